// Nodes, attribute rules, and the reading, binding and resolving of names
// against Python 3's scopes.
#include "plan/session/compute_admitter.h"

#include <algorithm>
#include <utility>

#include "plan/session/compute_admission_rules.h"

namespace kiv {
namespace Compute {

using Rules::In;

// The node's Depth is one more than that of its deepest part, so parts at depths 0 and 3 give 4.
// Refusing a tree deeper than twice MaxNesting with Unreadable keeps the recursive walks over
// nodes bounded.
Node Make(std::string kind, std::int32_t line, std::vector<Node> parts) {
  Node node;
  node.Kind = std::move(kind);
  node.Line = line;
  node.Parts = std::move(parts);
  for (const Node& part : node.Parts) node.Depth = std::max(node.Depth, part.Depth + 1);
  if (node.Depth > 2 * MaxNesting) throw Unreadable{};
  return node;
}

// Never returns: every refusal leaves by throwing NotAdmitted, which carries the rule text and the
// line.
void Refuse(const std::string& rule, std::int32_t line) { throw NotAdmitted(rule, line); }

// substr stops at the end of text, so a prefix longer than text compares unequal instead of
// failing.
bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// Returns the refusal text for an attribute name, or an empty string when no rule applies. The
// first matching check wins, so any name starting with an underscore is refused before the rule
// lists are consulted.
std::string AttributeRefusal(std::string_view name) {
  const std::string word(name);
  if (StartsWith(name, "_")) return "attribute: " + word;
  for (std::string_view prefix : Rules::FramePrefixes)
    if (StartsWith(name, prefix)) return "attribute: " + word;
  if (In(Rules::FormatAttributes, name))
    return "attribute: " + word + ", whose fields reach attributes by name";
  if (In(Rules::ByNameAttributes, name)) return "attribute: " + word + ", which reaches attributes by name";
  if (In(Rules::DispatchAttributes, name)) return "attribute: " + word + ", which evaluates annotations";
  if (In(Rules::ModuleAttributes, name)) return "attribute: " + word + ", a module";
  if (In(Rules::InternalAttributes, name))
    return "attribute: " + word + ", which reaches the interpreter's internals";
  return "";
}

// Records each name read under the innermost scope, with its line. Nothing is resolved here; Close
// does that when the scope is popped. An attribute loads only its object, since the attribute name
// is not a variable.
void Admitter::Load(const Node& node) {
  if (node.Kind == "name") {
    Here().Loads.emplace_back(node.Name, node.Line);
  } else if (node.Kind == "attribute") {
    Load(node.Parts[0]);
  } else if (node.Kind == "lambda") {
    Scope scope;
    scope.Kind = ScopeKind::Lambda;
    for (const Node& parameter : node.Binds) scope.Bound.insert(parameter.Name);
    s_.scopes.push_back(std::move(scope));
    Load(node.Parts[0]);
    // Closed without passing names outward, so any name the lambda body reads must be a parameter,
    // an import or an allowed built-in.
    Close(false);
  } else if (node.Kind == "comprehension") {
    // Python 3: the first iterable runs in the enclosing scope; the
    // targets are local to the comprehension, which reads the rest.
    Load(node.Clauses[0].Parts[0]);
    Scope scope;
    scope.Kind = ScopeKind::Comprehension;
    s_.scopes.push_back(std::move(scope));
    // Targets are bound before the clauses and the result are read. Because resolution waits for
    // Close, this order does not change which reads count as local.
    for (const Node& targets : node.Binds) Target(targets);
    // j starts at 1 in the first clause because that clause's iterable was already read above,
    // outside the comprehension's scope.
    for (std::size_t i = 0; i < node.Clauses.size(); ++i)
      for (std::size_t j = i == 0 ? 1 : 0; j < node.Clauses[i].Parts.size(); ++j)
        Load(node.Clauses[i].Parts[j]);
    for (const Node& part : node.Parts) Load(part);
    Close(true);
  } else {
    for (const Node& part : node.Parts) Load(part);
  }
}

void Admitter::Target(const Node& node) {
  if (node.Kind == "name") {
    Here().Bound.insert(node.Name);
  } else if (node.Kind == "tuple" || node.Kind == "list" || node.Kind == "starred") {
    for (const Node& part : node.Parts) Target(part);
  } else if (node.Kind == "attribute") {
    // The program makes no object with attributes of its own; any
    // attribute it could set belongs to a module, a class or a built-in.
    Refuse("node: an assignment to the attribute " + node.Name + ", which the program did not make",
           node.Line);
  } else if (node.Kind == "subscript") {
    // For a[i][j] = v the walk reaches a. The store is recorded on that root name for Close to
    // check, and the whole target is also loaded, since its root and indices are read.
    const Node* root = &node.Parts[0];
    while (root->Kind == "subscript") root = &root->Parts[0];
    if (root->Kind != "name")
      Refuse("node: an assignment into a value the program did not make", node.Line);
    Here().Stores.emplace_back(root->Name, node.Line);
    Load(node);
  } else {
    Refuse("syntax: an assignment to something that cannot take one", node.Line);
  }
}

// Searches every open scope, the innermost included.
bool Admitter::AnyOpenScopeBinds(const std::string& name) const {
  for (const Scope& scope : s_.scopes)
    if (scope.Bound.count(name)) return true;
  return false;
}

// Pops the innermost scope and resolves what it recorded. When open is set and an enclosing scope
// remains, names this scope cannot settle move outward and are settled when that scope closes;
// otherwise they are refused.
void Admitter::Close(bool open) {
  Scope scope = std::move(s_.scopes.back());
  s_.scopes.pop_back();
  for (const auto& [name, line] : scope.Loads) {
    // Refused names are checked before the binding tests, so binding such a name locally does not
    // make reading it acceptable.
    if (In(Rules::Dangerous, name)) Refuse("builtin: " + name, line);
    if (scope.Bound.count(name) || s_.imported.count(name) || s_.builtins.count(name)) continue;
    if (open && !s_.scopes.empty()) {
      Here().Loads.emplace_back(name, line);
      continue;
    }
    // A lambda never passes names outward, so a name bound by an enclosing scope gets this message
    // rather than the generic one.
    if (scope.Kind == ScopeKind::Lambda && AnyOpenScopeBinds(name))
      Refuse("node: a lambda that captures " + name, line);
    Refuse("name: " + name + " is not bound, imported or an allowed built-in", line);
  }
  for (const auto& [name, line] : scope.Stores) {
    // A store passes only into a name this scope bound by means other than an import, so subscript
    // assignment into a locally imported name is refused.
    if (scope.Bound.count(name) && !scope.Imports.count(name)) continue;
    if (open && !scope.Bound.count(name) && !s_.scopes.empty()) {
      Here().Stores.emplace_back(name, line);
      continue;
    }
    Refuse("node: an assignment into " + name + ", which the program did not make", line);
  }
}
}  // namespace Compute
}  // namespace kiv
