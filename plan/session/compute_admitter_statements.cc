// The program, imports, functions and statements of the admitted subset.
#include "plan/session/compute_admitter.h"

#include <algorithm>
#include <utility>

#include "plan/session/compute_admission_rules.h"

namespace kiv {
namespace Compute {

using Rules::In;

// Reads the whole program, which may hold only blank lines, imports and exactly one def named
// compute; anything else at top level is refused. Top-level imports go into s_.imported, which
// Close consults for every scope.
void Admitter::File() {
  bool function = false;
  while (Peek().Kind != Kind::End) {
    const Token& token = Peek();
    if (token.Kind == Kind::Newline) {
      Next();
    } else if (Is("import") || Is("from")) {
      Import(s_.imported, nullptr);
      Expect(Kind::Newline);
    } else if (Is("@")) {
      Refuse("node: a decorator", token.Line);
    } else if (!Is("def")) {
      if (token.Kind == Kind::Name && In(Rules::Refused, token.Text))
        Refuse("node: " + token.Text, token.Line);
      Refuse("top-level: a statement that is not an import or compute", token.Line);
    } else {
      if (function) Refuse("top-level: two functions", token.Line);
      // The token after def is peeked before Function consumes it, so the name can be checked
      // first. If no token follows, the name is empty.
      const std::string name = pos_ + 1 < tokens_.size() ? tokens_[pos_ + 1].Text : "";
      if (name != "compute") Refuse("top-level: no compute (a function named " + name + ")", token.Line);
      function = true;
      Function(true);
    }
  }
  if (!function) Refuse("top-level: no compute", 0);
}

// Parses a formatted string's field from its own token stream, which must end right after one
// expression.
Node Admitter::Field(std::int32_t line) {
  Node node = Test();
  if (Peek().Kind != Kind::End) Refuse("syntax: a formatted string's field is not one expression", line);
  return node;
}

// Builds a dotted module name such as a.b.c. A leading dot marks a relative import and is refused.
std::string Admitter::Dotted() {
  if (Peek().Kind == Kind::Op && StartsWith(Peek().Text, "."))
    Refuse("import: a relative import", Peek().Line);
  if (Peek().Kind != Kind::Name) Unrecognised("a module expected");
  std::string module = Next().Text;
  while (Accept(".")) module += "." + Identifier();
  return module;
}

// Only the first component must be an allowed module, so for os.path that is os. The module is
// also refused when its first component starts with an underscore, or when any later component
// does, which the search for "._" catches.
void Admitter::CheckModule(const std::string& module, std::int32_t line) {
  const std::string first = module.substr(0, module.find('.'));
  if (!s_.modules.count(first) || StartsWith(first, "_") ||
      module.find("._") != std::string::npos)
    Refuse("import: " + module, line);
}

// Binds imported names into `into`. imports is non-null only for imports inside functions; it
// records which bindings came from an import, so Close can refuse stores into them.
void Admitter::Import(OrdinalSet& into, OrdinalSet* imports) {
  const std::int32_t line = Peek().Line;
  auto bind = [&](const std::string& name) {
    into.insert(name);
    if (imports) imports->insert(name);
  };
  if (Accept("from")) {
    const std::string module = Dotted();
    CheckModule(module, line);
    Expect("import");
    if (Is("*")) Refuse("import: * from " + module, line);
    const bool parenthesised = Accept("(");
    do {
      // Lets a parenthesised list end with a trailing comma.
      if (parenthesised && Is(")")) break;
      const std::string name = Identifier();
      // A name taken from a module is one of its attributes.
      const std::string refusal = AttributeRefusal(name);
      if (!refusal.empty()) Refuse(refusal, line);
      std::string bound = name;
      // With as, only the new name is bound, while the original name is still checked as an
      // attribute above.
      if (Accept("as")) bound = Identifier();
      bind(bound);
    } while (Accept(","));
    if (parenthesised) Expect(")");
    return;
  }
  Expect("import");
  do {
    const std::string module = Dotted();
    CheckModule(module, line);
    // import a.b binds a, the name Python itself binds, unless as gives another name.
    std::string bound = module.substr(0, module.find('.'));
    if (Accept("as")) bound = Identifier();
    bind(bound);
  } while (Accept(","));
}

// Parses a def. A nested function's name is bound in the enclosing scope and its parameters in a
// new scope. compute must take exactly one parameter, with no default.
void Admitter::Function(bool top) {
  const std::int32_t def_line = Next().Line;  // "def"
  const std::string name = Identifier();
  if (!top) Here().Bound.insert(name);
  // Defaults and annotations run where the function is defined, in the
  // enclosing scope; reading them into the new one would let a parameter
  // shadow what its default reads (def g(eval=eval)).
  Scope scope;
  std::vector<Node> outside;  // defaults and annotations, read outside
  Expect("(");
  int parameters = 0;
  while (!Is(")")) {
    // Star, double-star and positional-only markers are refused before the identifier is read.
    if (Is("*") || Is("**") || Is("/")) Refuse("node: a star or positional-only parameter", Peek().Line);
    scope.Bound.insert(Identifier());
    ++parameters;
    if (Accept(":")) outside.push_back(Annotation());
    if (Accept("=")) {
      if (top) Refuse("top-level: compute's parameter takes no default", def_line);
      outside.push_back(Test());
    }
    if (!Accept(",")) break;
  }
  Expect(")");
  if (top && parameters != 1) Refuse("top-level: compute takes one parameter", def_line);
  if (Accept("->")) outside.push_back(Annotation());
  Expect(":");
  // compute has no enclosing function: its annotations are read in its own
  // scope, where they still reach nothing but imports and built-ins.
  if (top) s_.scopes.push_back(std::move(scope));
  for (const Node& node : outside) Load(node);
  if (!top) s_.scopes.push_back(std::move(scope));
  // The finally state is saved and cleared, so a return in a function defined inside a finally
  // block is judged by that function's own body. The state is restored afterwards.
  const bool in_finally = s_.in_finally;
  const int loops = s_.loops_in_finally;
  s_.in_finally = false;
  s_.loops_in_finally = 0;
  Suite();
  s_.in_finally = in_finally;
  s_.loops_in_finally = loops;
  // A nested function passes unresolved names to its enclosing scope; compute's unresolved names
  // are refused.
  Close(!top);
}

Node Admitter::Annotation() {
  Node node = Test();
  CheckAnnotation(node);
  return node;
}

// Walks parts, binds and clauses alike, so a string or call anywhere inside, as in list[f()], is
// refused.
void Admitter::CheckAnnotation(const Node& node) {
  if (node.IsString) Refuse("node: an annotation holding a string", node.Line);
  if (node.Kind == "call") Refuse("node: an annotation holding a call", node.Line);
  for (const Node& part : node.Parts) CheckAnnotation(part);
  for (const Node& part : node.Binds) CheckAnnotation(part);
  for (const Node& part : node.Clauses) CheckAnnotation(part);
}

// A body on the same line as its colon is one simple statement; otherwise it is an indented block.
void Admitter::Suite() {
  if (Peek().Kind != Kind::Newline) {
    Simple();
    return;
  }
  Next();
  Expect(Kind::Indent);
  while (Peek().Kind != Kind::Dedent && Peek().Kind != Kind::End) Statement();
  Expect(Kind::Dedent);
}

// Counts loops opened inside a finally block, so break and continue within those loops, which stay
// inside the block, are allowed.
void Admitter::LoopBody() {
  if (s_.in_finally) ++s_.loops_in_finally;
  Suite();
  if (s_.in_finally) --s_.loops_in_finally;
}

void Admitter::Statement() {
  Nest nest(s_);
  const Token& token = Peek();
  if (token.Kind == Kind::Name && In(Rules::Refused, token.Text)) Refuse("node: " + token.Text, token.Line);
  if (Is("@")) Refuse("node: a decorator", token.Line);
  if (Accept("if")) {
    Load(Test());
    Expect(":");
    Suite();
    while (Accept("elif")) {
      Load(Test());
      Expect(":");
      Suite();
    }
    Else();
  } else if (Accept("for")) {
    Node targets = Targets();
    Expect("in");
    Load(TestList(true));
    Target(targets);
    Expect(":");
    LoopBody();
    Else();
  } else if (Accept("while")) {
    Load(Test());
    Expect(":");
    LoopBody();
    Else();
  } else if (Is("try")) {
    Try();
  } else if (Is("def")) {
    Function(false);
  } else {
    Simple();
  }
}

void Admitter::Else() {
  if (!Accept("else")) return;
  Expect(":");
  Suite();
}

// Parses try with its handlers, an else allowed only after at least one handler, and an optional
// finally. A try with neither a handler nor finally is rejected.
void Admitter::Try() {
  Next();
  Expect(":");
  Suite();
  bool handler = false;
  while (Is("except")) {
    const std::int32_t line = Next().Line;
    handler = true;
    if (Is(":")) Refuse("try: a bare except swallows everything", line);
    // Each handler must name its exceptions: a bare except is refused, and so is a handler naming
    // a catch-all class.
    Node caught = Test();
    if (NamesCatchAll(caught)) Refuse("try: except Exception swallows everything", line);
    // Only plain (dotted) names of exception classes: an expression such
    // as StatisticsError.mro()[3] reaches BaseException.
    if (!IsPlainHandler(caught, true)) Refuse("try: a handler that is not a plain exception name", line);
    Load(caught);
    // The as name is bound in the current scope.
    if (Accept("as")) Here().Bound.insert(Identifier());
    Expect(":");
    Suite();
  }
  if (handler) Else();
  if (Accept("finally")) {
    Expect(":");
    const bool in_finally = s_.in_finally;
    const int loops = s_.loops_in_finally;
    // loops_in_finally restarts at 0, so a loop enclosing the try does not make break acceptable
    // inside the finally block.
    s_.in_finally = true;
    s_.loops_in_finally = 0;
    Suite();
    s_.in_finally = in_finally;
    s_.loops_in_finally = loops;
  } else if (!handler) {
    Unrecognised("except or finally expected");
  }
}

// Also searches the parts, so a tuple holding a catch-all name is found, as is an attribute whose
// Name is one.
bool Admitter::NamesCatchAll(const Node& node) {
  if ((node.Kind == "name" || node.Kind == "attribute") && In(Rules::CatchAll, node.Name)) return true;
  for (const Node& part : node.Parts)
    if (NamesCatchAll(part)) return true;
  return false;
}

// Accepts a name, an attribute chain ending at a name, or, at top level only, a non-empty tuple of
// those. (ValueError, statistics.StatisticsError) passes; a nested tuple or a call does not.
bool Admitter::IsPlainHandler(const Node& node, bool tuple_allowed) {
  if (node.Kind == "name") return true;
  if (node.Kind == "attribute") return IsPlainHandler(node.Parts[0], false);
  if (node.Kind == "tuple" && tuple_allowed && !node.Parts.empty()) {
    for (const Node& part : node.Parts)
      if (!IsPlainHandler(part, false)) return false;
    return true;
  }
  return false;
}

void Admitter::Simple() {
  Small();
  while (Accept(";")) {
    // A trailing semicolon before the newline is allowed.
    if (Peek().Kind == Kind::Newline || Peek().Kind == Kind::End) break;
    Small();
  }
  Expect(Kind::Newline);
}

// Inside a finally block, return and raise are always refused. break and continue are refused only
// when no loop opened within the block encloses them.
void Admitter::LeavesFinally(const Token& token, bool loop_bound) {
  if (s_.in_finally && (!loop_bound || s_.loops_in_finally == 0))
    Refuse("try: " + token.Text + " in a finally block, which can swallow an interrupt", token.Line);
}

void Admitter::Small() {
  const Token& token = Peek();
  if (token.Kind == Kind::Name && In(Rules::Refused, token.Text)) Refuse("node: " + token.Text, token.Line);
  if (Is("pass")) {
    Next();
  } else if (Is("break") || Is("continue")) {
    LeavesFinally(token, true);
    Next();
  } else if (Is("return")) {
    LeavesFinally(token, false);
    Next();
    // A bare return reads nothing.
    if (!EndsSmall()) Load(TestList(true));
  } else if (Is("raise")) {
    LeavesFinally(token, false);
    Next();
    if (!EndsSmall()) {
      Load(Test());
      if (Accept("from")) Load(Test());
    }
  } else if (Accept("assert")) {
    Load(Test());
    if (Accept(",")) Load(Test());
  } else if (Is("import") || Is("from")) {
    Import(Here().Bound, &Here().Imports);
  } else {
    ExpressionStatement();
  }
}

void Admitter::ExpressionStatement() {
  Node first = TestList(true);
  if (Accept(":")) {
    // Only a name may carry an annotation. Its annotation and any value are read before the name
    // is bound.
    if (first.Kind != "name") Refuse("syntax: an annotation on something other than a name", first.Line);
    Load(Annotation());
    if (Accept("=")) Load(TestList(true));
    Target(first);
    return;
  }
  if (Peek().Kind == Kind::Op && In(Rules::AugmentedAssignments, Peek().Text)) {
    Next();
    if (first.Kind != "name" && first.Kind != "attribute" && first.Kind != "subscript")
      Refuse("syntax: an augmented assignment to something that cannot take one", first.Line);
    // An augmented assignment such as x += 1 reads its target before writing it, so the target is
    // loaded and then bound.
    Load(first);
    Target(first);
    Load(TestList(true));
    return;
  }
  if (!Is("=")) {
    Load(first);
    return;
  }
  std::vector<Node> chain;
  chain.push_back(std::move(first));
  while (Accept("=")) chain.push_back(TestList(true));
  Load(chain.back());
  for (std::size_t i = 0; i + 1 < chain.size(); ++i) Target(chain[i]);
}
}  // namespace Compute
}  // namespace kiv
