#include "plan/session/compute_admission.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "plan/session/compute_admission_rules.h"
#include "plan/session/compute_tokens.h"
#include "plan/support/sha256.h"
#include "plan/support/text.h"

namespace kiv {
namespace Compute {
namespace {

using Rules::In;

// Nesting deeper than MaxNesting, or a state the reader cannot be in:
// refused as unreadable, never a crash.
struct Unreadable {};

// A node of the read program, made only as far as the checks need it.
struct Node {
  std::string Kind;  // "name", "constant", "tuple", "list", "display", ...
  std::string Name;  // a name node's name, an attribute node's attribute
  std::int32_t Line = 0;
  std::vector<Node> Parts;
  std::vector<Node> Binds;  // a lambda's parameters, a comprehension's targets
  // A comprehension's clauses: each a "for" node whose Binds hold its
  // targets and whose Parts hold its iterable and then its conditions.
  std::vector<Node> Clauses;
  bool IsString = false;  // a constant made of string literals
  int Depth = 1;
};

Node Make(std::string kind, std::int32_t line, std::vector<Node> parts = {}) {
  Node node;
  node.Kind = std::move(kind);
  node.Line = line;
  node.Parts = std::move(parts);
  for (const Node& part : node.Parts) node.Depth = std::max(node.Depth, part.Depth + 1);
  if (node.Depth > 2 * MaxNesting) throw Unreadable{};
  return node;
}

enum class ScopeKind { Function, Lambda, Comprehension };

struct Scope {
  ScopeKind Kind = ScopeKind::Function;
  OrdinalSet Bound;
  OrdinalSet Imports;  // names bound here by an import
  std::vector<std::pair<std::string, std::int32_t>> Loads;
  // Names whose items the code assigns (x[i] = v): each must be a variable
  // of the program, never a module or a built-in.
  std::vector<std::pair<std::string, std::int32_t>> Stores;
};

// What a reader of a formatted string's field shares with the program's.
struct Shared {
  OrdinalSet modules;
  OrdinalSet builtins;
  OrdinalSet imported;
  std::vector<Scope> scopes;
  int depth = 0;
  // Control-flow context: inside a finally block, and the loops opened in it.
  bool in_finally = false;
  int loops_in_finally = 0;
};

[[noreturn]] void Refuse(const std::string& rule, std::int32_t line) { throw NotAdmitted(rule, line); }

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// The refusal of an attribute (or a name taken from a module by
// "from m import name"), or "" when it may be read.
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

class Admitter {
 public:
  Admitter(std::vector<Token> tokens, Shared& shared) : tokens_(std::move(tokens)), s_(shared) {}

  // ---- the program ----

  void File() {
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
        const std::string name = pos_ + 1 < tokens_.size() ? tokens_[pos_ + 1].Text : "";
        if (name != "compute") Refuse("top-level: no compute (a function named " + name + ")", token.Line);
        function = true;
        Function(true);
      }
    }
    if (!function) Refuse("top-level: no compute", 0);
  }

  // One expression filling the whole token list (a formatted string's field).
  Node Field(std::int32_t line) {
    Node node = Test();
    if (Peek().Kind != Kind::End) Refuse("syntax: a formatted string's field is not one expression", line);
    return node;
  }

 private:
  // Counts the reader's recursion; deeper than MaxNesting is unreadable.
  class Nest {
   public:
    explicit Nest(Shared& shared) : shared_(shared) {
      if (++shared_.depth > MaxNesting) throw Unreadable{};
    }
    ~Nest() { --shared_.depth; }
    Nest(const Nest&) = delete;
    Nest& operator=(const Nest&) = delete;

   private:
    Shared& shared_;
  };

  // ---- basic operations ----

  const Token& Peek() const { return tokens_[std::min(pos_, tokens_.size() - 1)]; }
  const Token& Next() {
    const Token& token = Peek();
    if (pos_ < tokens_.size() - 1) ++pos_;
    return token;
  }
  static bool Matches(const Token& token, std::string_view text) {
    return (token.Kind == Kind::Name || token.Kind == Kind::Op) && token.Text == text;
  }
  bool Is(std::string_view text) const { return Matches(Peek(), text); }
  bool IsAt(std::size_t offset, std::string_view text) const {
    return pos_ + offset < tokens_.size() && Matches(tokens_[pos_ + offset], text);
  }
  bool Accept(std::string_view text) {
    if (!Is(text)) return false;
    Next();
    return true;
  }
  void Expect(std::string_view text) {
    if (!Accept(text)) Unrecognised("'" + std::string(text) + "' expected");
  }
  void Expect(Kind kind) {
    if (Peek().Kind != kind) Unrecognised(AsciiLower(NameOf(kind)) + " expected");
    Next();
  }
  [[noreturn]] void Unrecognised(const std::string& what) const {
    const Token& token = Peek();
    std::string found = token.Kind == Kind::Newline ? "the end of the line"
                        : token.Kind == Kind::End   ? "the end"
                                                    : "'" + token.Text + "'";
    Refuse("syntax: " + what + ", at " + found, token.Line);
  }
  static bool IsKeyword(const Token& token) {
    return token.Kind == Kind::Name && In(Rules::Keywords, token.Text);
  }
  std::string Identifier() {
    const Token& token = Peek();
    if (token.Kind != Kind::Name || IsKeyword(token)) Unrecognised("a name expected");
    Next();
    Underscored(token.Text, token.Line, "name");
    return token.Text;
  }
  static void Underscored(const std::string& name, std::int32_t line, std::string_view what) {
    if (StartsWith(name, "_")) Refuse(std::string(what) + ": " + name, line);
  }
  Scope& Here() {
    if (s_.scopes.empty()) throw Unreadable{};  // every read happens inside compute
    return s_.scopes.back();
  }

  // ---- imports ----

  std::string Dotted() {
    if (Peek().Kind == Kind::Op && StartsWith(Peek().Text, "."))
      Refuse("import: a relative import", Peek().Line);
    if (Peek().Kind != Kind::Name) Unrecognised("a module expected");
    std::string module = Next().Text;
    while (Accept(".")) module += "." + Identifier();
    return module;
  }

  void CheckModule(const std::string& module, std::int32_t line) {
    const std::string first = module.substr(0, module.find('.'));
    if (!s_.modules.count(first) || StartsWith(first, "_") ||
        module.find("._") != std::string::npos)
      Refuse("import: " + module, line);
  }

  // Binds into `into` (and, inside a function, into its Imports too).
  void Import(OrdinalSet& into, OrdinalSet* imports) {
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
        if (parenthesised && Is(")")) break;
        const std::string name = Identifier();
        // A name taken from a module is one of its attributes.
        const std::string refusal = AttributeRefusal(name);
        if (!refusal.empty()) Refuse(refusal, line);
        std::string bound = name;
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
      std::string bound = module.substr(0, module.find('.'));
      if (Accept("as")) bound = Identifier();
      bind(bound);
    } while (Accept(","));
  }

  // ---- functions and statements ----

  void Function(bool top) {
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
    if (top) s_.scopes.push_back(std::move(scope));
    for (const Node& node : outside) Load(node);
    if (!top) s_.scopes.push_back(std::move(scope));
    const bool in_finally = s_.in_finally;
    const int loops = s_.loops_in_finally;
    s_.in_finally = false;
    s_.loops_in_finally = 0;
    Suite();
    s_.in_finally = in_finally;
    s_.loops_in_finally = loops;
    Close(!top);
  }

  // An annotation holding a string or a call: dispatch helpers and type-hint
  // readers evaluate string annotations as code, outside this check.
  Node Annotation() {
    Node node = Test();
    CheckAnnotation(node);
    return node;
  }
  static void CheckAnnotation(const Node& node) {
    if (node.IsString) Refuse("node: an annotation holding a string", node.Line);
    if (node.Kind == "call") Refuse("node: an annotation holding a call", node.Line);
    for (const Node& part : node.Parts) CheckAnnotation(part);
    for (const Node& part : node.Binds) CheckAnnotation(part);
    for (const Node& part : node.Clauses) CheckAnnotation(part);
  }

  void Suite() {
    if (Peek().Kind != Kind::Newline) {
      Simple();
      return;
    }
    Next();
    Expect(Kind::Indent);
    while (Peek().Kind != Kind::Dedent && Peek().Kind != Kind::End) Statement();
    Expect(Kind::Dedent);
  }

  void LoopBody() {
    if (s_.in_finally) ++s_.loops_in_finally;
    Suite();
    if (s_.in_finally) --s_.loops_in_finally;
  }

  void Statement() {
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

  void Else() {
    if (!Accept("else")) return;
    Expect(":");
    Suite();
  }

  void Try() {
    Next();
    Expect(":");
    Suite();
    bool handler = false;
    while (Is("except")) {
      const std::int32_t line = Next().Line;
      handler = true;
      if (Is(":")) Refuse("try: a bare except swallows everything", line);
      Node caught = Test();
      if (NamesCatchAll(caught)) Refuse("try: except Exception swallows everything", line);
      // Only plain (dotted) names of exception classes: an expression such
      // as StatisticsError.mro()[3] reaches BaseException.
      if (!IsPlainHandler(caught, true)) Refuse("try: a handler that is not a plain exception name", line);
      Load(caught);
      if (Accept("as")) Here().Bound.insert(Identifier());
      Expect(":");
      Suite();
    }
    if (handler) Else();
    if (Accept("finally")) {
      Expect(":");
      const bool in_finally = s_.in_finally;
      const int loops = s_.loops_in_finally;
      s_.in_finally = true;
      s_.loops_in_finally = 0;
      Suite();
      s_.in_finally = in_finally;
      s_.loops_in_finally = loops;
    } else if (!handler) {
      Unrecognised("except or finally expected");
    }
  }

  static bool NamesCatchAll(const Node& node) {
    if ((node.Kind == "name" || node.Kind == "attribute") && In(Rules::CatchAll, node.Name)) return true;
    for (const Node& part : node.Parts)
      if (NamesCatchAll(part)) return true;
    return false;
  }
  static bool IsPlainHandler(const Node& node, bool tuple_allowed) {
    if (node.Kind == "name") return true;
    if (node.Kind == "attribute") return IsPlainHandler(node.Parts[0], false);
    if (node.Kind == "tuple" && tuple_allowed && !node.Parts.empty()) {
      for (const Node& part : node.Parts)
        if (!IsPlainHandler(part, false)) return false;
      return true;
    }
    return false;
  }

  void Simple() {
    Small();
    while (Accept(";")) {
      if (Peek().Kind == Kind::Newline || Peek().Kind == Kind::End) break;
      Small();
    }
    Expect(Kind::Newline);
  }

  // Leaving a finally block by return, break, continue or raise drops the
  // exception in flight, KeyboardInterrupt and SystemExit included.
  void LeavesFinally(const Token& token, bool loop_bound) {
    if (s_.in_finally && (!loop_bound || s_.loops_in_finally == 0))
      Refuse("try: " + token.Text + " in a finally block, which can swallow an interrupt", token.Line);
  }

  bool EndsSmall() const { return Peek().Kind == Kind::Newline || Peek().Kind == Kind::End || Is(";"); }

  void Small() {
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

  void ExpressionStatement() {
    Node first = TestList(true);
    if (Accept(":")) {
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

  // ---- expressions ----

  bool Opens() const {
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

  Node TestList(bool starred) {
    const std::int32_t line = Peek().Line;
    std::vector<Node> items;
    items.push_back(starred ? TestOrStarred() : Test());
    bool tuple = false;
    while (Accept(",")) {
      tuple = true;
      if (!Opens()) break;
      items.push_back(starred ? TestOrStarred() : Test());
    }
    if (!tuple) return std::move(items[0]);
    return Make("tuple", line, std::move(items));
  }

  Node TestOrStarred() {
    if (Is("*")) return Starred();
    return Test();
  }

  Node Starred() {
    const std::int32_t line = Next().Line;
    return Make("starred", line, {Or()});
  }

  Node Test() {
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

  Node Lambda() {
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

  Node Or() {
    const std::int32_t line = Peek().Line;
    std::vector<Node> items;
    items.push_back(And());
    while (Accept("or")) items.push_back(And());
    return items.size() == 1 ? std::move(items[0]) : Make("boolean", line, std::move(items));
  }

  Node And() {
    const std::int32_t line = Peek().Line;
    std::vector<Node> items;
    items.push_back(Not());
    while (Accept("and")) items.push_back(Not());
    return items.size() == 1 ? std::move(items[0]) : Make("boolean", line, std::move(items));
  }

  Node Not() {
    if (!Is("not")) return Comparison();
    Nest nest(s_);
    const std::int32_t line = Next().Line;
    return Make("unary", line, {Not()});
  }

  bool AcceptComparison() {
    for (std::string_view op : {"<", ">", "==", ">=", "<=", "!=", "in"})
      if (Accept(op)) return true;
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

  Node Comparison() {
    const std::int32_t line = Peek().Line;
    std::vector<Node> items;
    items.push_back(Binary(0));
    while (AcceptComparison()) items.push_back(Binary(0));
    return items.size() == 1 ? std::move(items[0]) : Make("comparison", line, std::move(items));
  }

  bool AcceptLevel(int level) {
    static constexpr std::string_view kLevels[6][4] = {
        {"|"}, {"^"}, {"&"}, {"<<", ">>"}, {"+", "-"}, {"*", "/", "//", "%"}};
    if (Peek().Kind != Kind::Op) return false;
    for (std::string_view op : kLevels[level])
      if (!op.empty() && Accept(op)) return true;
    return false;
  }

  Node Binary(int level) {
    const std::int32_t line = Peek().Line;
    std::vector<Node> items;
    items.push_back(level == 5 ? Factor() : Binary(level + 1));
    while (AcceptLevel(level)) items.push_back(level == 5 ? Factor() : Binary(level + 1));
    if (Is("@")) Refuse("syntax: the matrix operator", Peek().Line);
    return items.size() == 1 ? std::move(items[0]) : Make("binary", line, std::move(items));
  }

  Node Factor() {
    Nest nest(s_);
    const std::int32_t line = Peek().Line;
    if (Accept("-") || Accept("+") || Accept("~")) return Make("unary", line, {Factor()});
    if (Is("await")) Refuse("node: await", line);
    Node base = Trailed();
    if (!Accept("**")) return base;
    return Make("binary", line, {std::move(base), Factor()});
  }

  Node Trailed() {
    Node node = Atom();
    while (true) {
      if (Is(".")) {
        const std::int32_t line = Next().Line;
        if (Peek().Kind != Kind::Name) Unrecognised("an attribute expected");
        const std::string name = Next().Text;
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

  void Arguments(std::vector<Node>& parts) {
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

  Node Slice() {
    const std::int32_t line = Peek().Line;
    auto ends = [&] { return Is(":") || Is(",") || Is("]"); };
    std::vector<Node> parts;
    if (!Is(":")) parts.push_back(Test());
    if (!Is(":")) return std::move(parts[0]);
    while (Accept(":")) {
      if (!ends()) parts.push_back(Test());
      if (parts.size() > 3) Unrecognised("']' expected");
    }
    return Make("slice", line, std::move(parts));
  }

  Node Atom() {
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

  Node Display(std::int32_t line) {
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

  bool StartsComprehension() const { return Is("for") || Is("async"); }

  Node Comprehension(std::int32_t line, const char* kind, Node element, Node* value) {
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
      node.Depth = std::max(node.Depth, std::max(clause.Depth, targets.Depth) + 1);
      node.Binds.push_back(std::move(targets));
      node.Clauses.push_back(std::move(clause));
    }
    if (node.Depth > 2 * MaxNesting) throw Unreadable{};
    return node;
  }

  Node Targets() {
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

  // One or more string literals in a row. Adjacent literals join into one
  // value, which is judged whole: '_' '_class__' is "__class__".
  Node Strings() {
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
    if (joined.find("__") != std::string::npos) Refuse("string: a string holding __", node.Line);
    return node;
  }

  // ---- names: reading, binding and resolving ----

  // Walks an expression taken as read.
  void Load(const Node& node) {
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
      Close(false);
    } else if (node.Kind == "comprehension") {
      // Python 3: the first iterable runs in the enclosing scope; the
      // targets are local to the comprehension, which reads the rest.
      Load(node.Clauses[0].Parts[0]);
      Scope scope;
      scope.Kind = ScopeKind::Comprehension;
      s_.scopes.push_back(std::move(scope));
      for (const Node& targets : node.Binds) Target(targets);
      for (std::size_t i = 0; i < node.Clauses.size(); ++i)
        for (std::size_t j = i == 0 ? 1 : 0; j < node.Clauses[i].Parts.size(); ++j)
          Load(node.Clauses[i].Parts[j]);
      for (const Node& part : node.Parts) Load(part);
      Close(true);
    } else {
      for (const Node& part : node.Parts) Load(part);
    }
  }

  // Binds an assignment's target in the current scope.
  void Target(const Node& node) {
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

  // Whether an open scope binds the name (the closing one is popped first).
  bool AnyOpenScopeBinds(const std::string& name) const {
    for (const Scope& scope : s_.scopes)
      if (scope.Bound.count(name)) return true;
    return false;
  }

  // Closes the current scope and resolves its names; an open scope (nested
  // function, comprehension) hands what it cannot resolve to the enclosing.
  void Close(bool open) {
    Scope scope = std::move(s_.scopes.back());
    s_.scopes.pop_back();
    for (const auto& [name, line] : scope.Loads) {
      if (In(Rules::Dangerous, name)) Refuse("builtin: " + name, line);
      if (scope.Bound.count(name) || s_.imported.count(name) || s_.builtins.count(name)) continue;
      if (open && !s_.scopes.empty()) {
        Here().Loads.emplace_back(name, line);
        continue;
      }
      if (scope.Kind == ScopeKind::Lambda && AnyOpenScopeBinds(name))
        Refuse("node: a lambda that captures " + name, line);
      Refuse("name: " + name + " is not bound, imported or an allowed built-in", line);
    }
    for (const auto& [name, line] : scope.Stores) {
      if (scope.Bound.count(name) && !scope.Imports.count(name)) continue;
      if (open && !scope.Bound.count(name) && !s_.scopes.empty()) {
        Here().Stores.emplace_back(name, line);
        continue;
      }
      Refuse("node: an assignment into " + name + ", which the program did not make", line);
    }
  }

  std::vector<Token> tokens_;
  std::size_t pos_ = 0;
  Shared& s_;
};

std::size_t LineCount(std::string_view code) {
  std::string text;
  text.reserve(code.size());
  for (std::size_t i = 0; i < code.size(); ++i) {
    // A carriage return ends a line here as it does for the tokenizer and
    // for Python, alone or before a line feed.
    if (code[i] == '\r') {
      text += '\n';
      if (i + 1 < code.size() && code[i + 1] == '\n') ++i;
    } else {
      text += code[i];
    }
  }
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
}

}  // namespace

AdmissionReport Admit(std::string_view code, const PromptPack* pack_or_null) {
  AdmissionReport report;
  report.Sha256 = Sha256Hex(code);
  try {
    const PromptPack& pack = pack_or_null ? *pack_or_null : PromptPack::Default();
    if (code.size() > MaxCodeBytes)
      throw NotAdmitted("size: " + std::to_string(code.size()) + " bytes, over 8192", 0);
    const std::size_t lines = LineCount(code);
    if (lines > MaxCodeLines)
      throw NotAdmitted("size: " + std::to_string(lines) + " lines, over 200", 0);
    Shared shared;
    shared.modules.insert(pack.AllowedModules.begin(), pack.AllowedModules.end());
    shared.builtins.insert(pack.AllowedBuiltins.begin(), pack.AllowedBuiltins.end());
    Admitter(Tokens::Of(code, 1, true), shared).File();
    report.Admitted = true;
  } catch (const NotAdmitted& refusal) {
    report.Rule = std::string(refusal.Rule());
    report.Line = refusal.Line();
  } catch (...) {
    report.Rule = "syntax: the admitted-subset reader could not read it";
    report.Line = 0;
  }
  return report;
}

}  // namespace Compute
}  // namespace kiv
