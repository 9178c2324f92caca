// Expressions of the admitted subset, and the reader's basic token operations.
#include "plan/session/compute_admitter.h"

#include <algorithm>
#include <utility>

#include "plan/session/compute_admission_rules.h"
#include "plan/session/compute_tokens.h"

namespace kiv {
namespace Compute {

using Rules::In;

// Consumes the name or operator, or refuses with a syntax rule naming what was expected.
void Admitter::Expect(std::string_view text) {
  if (!Accept(text)) Unrecognised("'" + std::string(text) + "' expected");
}

void Admitter::Expect(Kind kind) {
  if (Peek().Kind != kind) Unrecognised(AsciiLower(NameOf(kind)) + " expected");
  Next();
}

// Newline and end tokens are described in words, and other tokens are quoted by their text. Refuse
// never returns.
void Admitter::Unrecognised(const std::string& what) const {
  const Token& token = Peek();
  std::string found = token.Kind == Kind::Newline ? "the end of the line"
                      : token.Kind == Kind::End   ? "the end"
                                                  : "'" + token.Text + "'";
  Refuse("syntax: " + what + ", at " + found, token.Line);
}

bool Admitter::IsKeyword(const Token& token) {
  return token.Kind == Kind::Name && In(Rules::Keywords, token.Text);
}

// Keywords are never names. A name with a leading underscore is refused under the rule name; for
// example _x gives name: _x.
std::string Admitter::Identifier() {
  const Token& token = Peek();
  if (token.Kind != Kind::Name || IsKeyword(token)) Unrecognised("a name expected");
  Next();
  Underscored(token.Text, token.Line, "name");
  return token.Text;
}

void Admitter::Underscored(const std::string& name, std::int32_t line, std::string_view what) {
  if (StartsWith(name, "_")) Refuse(std::string(what) + ": " + name, line);
}

// Reports whether the next token can start an operand, so TestList can tell a trailing comma from
// one before a further item. Of the keywords, only not, lambda, None, True and False open an
// operand.
bool Admitter::Opens() const {
  const Token& token = Peek();
  if (token.Kind == Kind::Name)
    return !IsKeyword(token) || token.Text == "not" || token.Text == "lambda" ||
           token.Text == "None" || token.Text == "True" || token.Text == "False";
  if (token.Kind == Kind::Number || token.Kind == Kind::String) return true;
  if (token.Kind != Kind::Op) return false;
  for (std::string_view op : {"(", "[", "{", "*", "+", "-", "~"})
    if (token.Text == op) return true;
  return false;
}

Node Admitter::TestList(bool starred) {
  const std::int32_t line = Peek().Line;
  std::vector<Node> items;
  items.push_back(starred ? TestOrStarred() : Test());
  bool tuple = false;
  while (Accept(",")) {
    tuple = true;
    // A comma with nothing after it ends the list, so a, still makes a one-item tuple.
    if (!Opens()) break;
    items.push_back(starred ? TestOrStarred() : Test());
  }
  if (!tuple) return std::move(items[0]);
  return Make("tuple", line, std::move(items));
}

Node Admitter::TestOrStarred() {
  if (Is("*")) return Starred();
  return Test();
}

Node Admitter::Starred() {
  // The star is consumed and its operand is read at the Or level, so no bare conditional or lambda
  // follows it.
  const std::int32_t line = Next().Line;
  return Make("starred", line, {Or()});
}

// Each Test counts one nesting level. A conditional's parts are the value before if, the test,
// then the else branch. The else branch reads through Test again, so chained conditionals nest to
// the right.
Node Admitter::Test() {
  Nest nest(s_);
  if (Is("lambda")) return Lambda();
  Node condition = Or();
  if (!Is("if")) return condition;
  const std::int32_t line = Next().Line;
  Node test = Or();
  Expect("else");
  Node other = Test();
  return Make("conditional", line, {std::move(condition), std::move(test), std::move(other)});
}

// Parameters become Binds, and the body is the one part. Star parameters and defaults are refused,
// and a trailing comma before the colon is accepted.
Node Admitter::Lambda() {
  const std::int32_t line = Next().Line;
  std::vector<Node> parameters;
  while (!Is(":")) {
    if (Is("*") || Is("**")) Refuse("node: a lambda with a star parameter", Peek().Line);
    const std::int32_t at = Peek().Line;
    Node parameter = Make("name", at);
    parameter.Name = Identifier();
    parameters.push_back(std::move(parameter));
    if (Is("=")) Refuse("node: a lambda default, which captures what it names", Peek().Line);
    if (!Accept(",")) break;
  }
  Expect(":");
  Node node = Make("lambda", line, {Test()});
  node.Binds = std::move(parameters);
  return node;
}

// Chains of or (and of and, below) fold into one flat boolean node. A single operand passes
// through unwrapped.
Node Admitter::Or() {
  const std::int32_t line = Peek().Line;
  std::vector<Node> items;
  items.push_back(And());
  while (Accept("or")) items.push_back(And());
  return items.size() == 1 ? std::move(items[0]) : Make("boolean", line, std::move(items));
}

Node Admitter::And() {
  const std::int32_t line = Peek().Line;
  std::vector<Node> items;
  items.push_back(Not());
  while (Accept("and")) items.push_back(Not());
  return items.size() == 1 ? std::move(items[0]) : Make("boolean", line, std::move(items));
}

// Only the not path counts nesting, once for each not, so not not not x costs three levels.
Node Admitter::Not() {
  if (!Is("not")) return Comparison();
  Nest nest(s_);
  const std::int32_t line = Next().Line;
  return Make("unary", line, {Not()});
}

bool Admitter::AcceptComparison() {
  for (std::string_view op : {"<", ">", "==", ">=", "<=", "!=", "in"})
    if (Accept(op)) return true;
  // not is consumed only when in follows, so not in reads as one operator. After is, a single not
  // may follow.
  if (Is("not") && IsAt(1, "in")) {
    Next();
    Next();
    return true;
  }
  if (Accept("is")) {
    Accept("not");
    return true;
  }
  return false;
}

Node Admitter::Comparison() {
  const std::int32_t line = Peek().Line;
  std::vector<Node> items;
  items.push_back(Binary(0));
  while (AcceptComparison()) items.push_back(Binary(0));
  return items.size() == 1 ? std::move(items[0]) : Make("comparison", line, std::move(items));
}

// Rows run from the lowest precedence, |, to the highest, * / // %. Empty cells pad the shorter
// rows and are skipped. Example: level 4 accepts + or -.
bool Admitter::AcceptLevel(int level) {
  static constexpr std::string_view kLevels[6][4] = {
      {"|"}, {"^"}, {"&"}, {"<<", ">>"}, {"+", "-"}, {"*", "/", "//", "%"}};
  if (Peek().Kind != Kind::Op) return false;
  for (std::string_view op : kLevels[level])
    if (!op.empty() && Accept(op)) return true;
  return false;
}

// Level 5 reads factors, and each lower level reads its operands one level up, so every operand
// passes through all six levels. Operators of one level fold into one flat binary node.
Node Admitter::Binary(int level) {
  const std::int32_t line = Peek().Line;
  std::vector<Node> items;
  items.push_back(level == 5 ? Factor() : Binary(level + 1));
  while (AcceptLevel(level)) items.push_back(level == 5 ? Factor() : Binary(level + 1));
  // @ is in no row, so it is refused by name here rather than left as an unexpected token.
  if (Is("@")) Refuse("syntax: the matrix operator", Peek().Line);
  return items.size() == 1 ? std::move(items[0]) : Make("binary", line, std::move(items));
}

// Prefix -, + and ~ recurse with a nesting count. The right side of ** is itself a Factor, so
// a**b**c reads as a**(b**c) and 2**-1 is read.
Node Admitter::Factor() {
  Nest nest(s_);
  const std::int32_t line = Peek().Line;
  if (Accept("-") || Accept("+") || Accept("~")) return Make("unary", line, {Factor()});
  if (Is("await")) Refuse("node: await", line);
  Node base = Trailed();
  if (!Accept("**")) return base;
  return Make("binary", line, {std::move(base), Factor()});
}

Node Admitter::Trailed() {
  Node node = Atom();
  while (true) {
    if (Is(".")) {
      const std::int32_t line = Next().Line;
      if (Peek().Kind != Kind::Name) Unrecognised("an attribute expected");
      const std::string name = Next().Text;
      // Each attribute name is judged as soon as it is read, and the refusal carries the line of
      // its dot.
      const std::string refusal = AttributeRefusal(name);
      if (!refusal.empty()) Refuse(refusal, line);
      Node attribute = Make("attribute", line, {std::move(node)});
      attribute.Name = name;
      node = std::move(attribute);
    } else if (Is("(")) {
      const std::int32_t line = Next().Line;
      std::vector<Node> parts;
      parts.push_back(std::move(node));
      Arguments(parts);
      node = Make("call", line, std::move(parts));
    } else if (Is("[")) {
      const std::int32_t line = Next().Line;
      std::vector<Node> parts;
      parts.push_back(std::move(node));
      do {
        if (Is("]")) break;
        parts.push_back(Slice());
      } while (Accept(","));
      if (!Accept("]")) Unrecognised("']' expected");
      node = Make("subscript", line, std::move(parts));
    } else {
      return node;
    }
  }
}

// Three argument forms: * and ** operands both become starred nodes; name=value keeps only the
// value, once the name has passed the underscore check; and a bare argument followed by for
// becomes a comprehension.
void Admitter::Arguments(std::vector<Node>& parts) {
  while (!Is(")")) {
    if (Is("*") || Is("**")) {
      const std::int32_t line = Next().Line;
      parts.push_back(Make("starred", line, {Test()}));
    } else if (Peek().Kind == Kind::Name && !IsKeyword(Peek()) && IsAt(1, "=")) {
      const Token& keyword = Next();
      Underscored(keyword.Text, keyword.Line, "name");
      Next();  // "="
      parts.push_back(Test());
    } else {
      Node argument = Test();
      if (StartsComprehension()) argument = Comprehension(argument.Line, "comprehension", std::move(argument), nullptr);
      parts.push_back(std::move(argument));
    }
    if (!Accept(",")) break;
  }
  Expect(")");
}

// Takes up to three parts, and empty bounds are left out. x[:] gives a slice with no parts,
// x[a::c] gives the parts a and c, and a fourth part is refused.
Node Admitter::Slice() {
  const std::int32_t line = Peek().Line;
  auto ends = [&] { return Is(":") || Is(",") || Is("]"); };
  std::vector<Node> parts;
  if (!Is(":")) parts.push_back(Test());
  // With no colon after it, the expression is a plain index and is returned unwrapped.
  if (!Is(":")) return std::move(parts[0]);
  while (Accept(":")) {
    if (!ends()) parts.push_back(Test());
    if (parts.size() > 3) Unrecognised("']' expected");
  }
  return Make("slice", line, std::move(parts));
}

// Refused words are caught before any other name handling. Parentheses give an empty tuple, a
// comprehension, the inner expression unwrapped or a tuple. Brackets give a list or a
// comprehension.
Node Admitter::Atom() {
  const Token& token = Peek();
  const std::int32_t line = token.Line;
  if (token.Kind == Kind::String) return Strings();
  if (token.Kind == Kind::Number) {
    Next();
    return Make("constant", line);
  }
  if (token.Kind == Kind::Name) {
    if (In(Rules::Refused, token.Text)) Refuse("node: " + token.Text, line);
    if (Accept("None") || Accept("True") || Accept("False")) return Make("constant", line);
    Node name = Make("name", line);
    name.Name = Identifier();
    return name;
  }
  if (Accept("(")) {
    if (Accept(")")) return Make("tuple", line);
    if (Is("yield")) Refuse("node: yield", Peek().Line);
    Node first = TestOrStarred();
    if (StartsComprehension()) {
      Node node = Comprehension(line, "comprehension", std::move(first), nullptr);
      Expect(")");
      return node;
    }
    if (!Is(",")) {
      Expect(")");
      return first;
    }
    std::vector<Node> items;
    items.push_back(std::move(first));
    while (Accept(",")) {
      if (Is(")")) break;
      items.push_back(TestOrStarred());
    }
    Expect(")");
    return Make("tuple", line, std::move(items));
  }
  if (Accept("[")) {
    if (Accept("]")) return Make("list", line);
    Node first = TestOrStarred();
    if (StartsComprehension()) {
      Node node = Comprehension(line, "comprehension", std::move(first), nullptr);
      Expect("]");
      return node;
    }
    std::vector<Node> items;
    items.push_back(std::move(first));
    while (Accept(",")) {
      if (Is("]")) break;
      items.push_back(TestOrStarred());
    }
    Expect("]");
    return Make("list", line, std::move(items));
  }
  if (Accept("{")) return Display(line);
  if (Is("...")) Refuse("syntax: an ellipsis", line);
  Unrecognised("an expression expected");
}

// Empty braces give an empty display. A leading ** or a key: value pair makes a mapping, whose
// keys and values sit flat in Parts in order. A comprehension is taken only after the first item.
Node Admitter::Display(std::int32_t line) {
  if (Accept("}")) return Make("display", line);
  std::vector<Node> items;
  bool mapping = false;
  if (Accept("**")) {
    items.push_back(Binary(0));
    mapping = true;
  } else {
    items.push_back(TestOrStarred());
    if (Accept(":")) {
      Node value = Test();
      if (StartsComprehension()) {
        Node node = Comprehension(line, "comprehension", std::move(items[0]), &value);
        Expect("}");
        return node;
      }
      items.push_back(std::move(value));
      mapping = true;
    } else if (StartsComprehension()) {
      Node node = Comprehension(line, "comprehension", std::move(items[0]), nullptr);
      Expect("}");
      return node;
    }
  }
  while (Accept(",")) {
    if (Is("}")) break;
    if (Accept("**")) {
      items.push_back(Binary(0));
      if (!mapping && Is(":")) Unrecognised("a mapping expected");
    } else if (mapping) {
      items.push_back(Test());
      if (!Accept(":")) Unrecognised("':' expected");
      items.push_back(Test());
    } else {
      items.push_back(TestOrStarred());
      if (Accept(":")) items.push_back(Test());
    }
  }
  Expect("}");
  return Make("display", line, std::move(items));
}

// Parts hold the element and, for a mapping, its value. Each for clause reads targets, then after
// in an iterable and any if conditions at the Or level. Its targets are kept both in the clause
// and in the node's Binds.
Node Admitter::Comprehension(std::int32_t line, const char* kind, Node element, Node* value) {
  std::vector<Node> parts;
  parts.push_back(std::move(element));
  if (value) parts.push_back(std::move(*value));
  Node node = Make(kind, line, std::move(parts));
  while (Is("for") || Is("async")) {
    if (Is("async")) Refuse("node: async", Peek().Line);
    const std::int32_t at = Next().Line;
    Node targets = Targets();
    if (!Accept("in")) Unrecognised("'in' expected");
    std::vector<Node> clause_parts;
    clause_parts.push_back(Or());
    while (Accept("if")) clause_parts.push_back(Or());
    Node clause = Make("for", at, std::move(clause_parts));
    clause.Binds.push_back(targets);
    // Depth is the deepest clause or target plus one; a clause of depth 3 makes the node at least
    // 4. Past twice MaxNesting the code is unreadable.
    node.Depth = std::max(node.Depth, std::max(clause.Depth, targets.Depth) + 1);
    node.Binds.push_back(std::move(targets));
    node.Clauses.push_back(std::move(clause));
  }
  if (node.Depth > 2 * MaxNesting) throw Unreadable{};
  return node;
}

// Targets are read at Binary(0), below comparisons, so the clause's in is never consumed as an
// operator. A lone target is unwrapped, and x, gives a one-item tuple.
Node Admitter::Targets() {
  const std::int32_t line = Peek().Line;
  std::vector<Node> items;
  bool tuple = false;
  while (true) {
    items.push_back(Is("*") ? Starred() : Binary(0));
    if (!Accept(",")) break;
    tuple = true;
    if (Is("in")) break;
  }
  if (!tuple) return std::move(items[0]);
  return Make("tuple", line, std::move(items));
}

// Joins adjacent string tokens. Each formatted field is read by a new Admitter over the field's
// text that shares this reader's state, so its names resolve in the current scope and its nesting
// adds to the same depth.
Node Admitter::Strings() {
  Node node = Make("constant", Peek().Line);
  node.IsString = true;
  std::string joined;
  while (Peek().Kind == Kind::String) {
    const Token& token = Next();
    joined += token.Value;
    for (const auto& [text, line] : token.Parts) {
      Nest nest(s_);
      Admitter field(Tokens::Of(text, line, false), s_);
      node.Parts.push_back(field.Field(line));
      node.Depth = std::max(node.Depth, node.Parts.back().Depth + 1);
    }
  }
  // Any __ in the joined text refuses the whole string, on the line of its first literal.
  if (joined.find("__") != std::string::npos) Refuse("string: a string holding __", node.Line);
  return node;
}
}  // namespace Compute
}  // namespace kiv
