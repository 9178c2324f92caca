// The reader of code admission (compute_admission.h): a recursive-descent
// reader of the admitted subset of Python over the tokenizer's tokens, with
// the stack of scopes against which it resolves the names the code reads.
// Internal to admission: Compute::Admit builds one reader per call (and one
// per formatted-string field, sharing the program reader's state) and turns
// its refusals into the report.
//
// Refusals raise Compute::NotAdmitted; nesting past MaxNesting and any state
// the reader cannot be in raise Compute::Unreadable. Not thread-safe: a
// reader and its shared state belong to one admission.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plan/session/compute_admission.h"
#include "plan/session/compute_tokens.h"
#include "plan/support/text.h"

namespace kiv {
namespace Compute {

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

// A node with its parts; raises Unreadable past twice MaxNesting levels, so
// the walks over the tree stay within the stack.
Node Make(std::string kind, std::int32_t line, std::vector<Node> parts = {});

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

[[noreturn]] void Refuse(const std::string& rule, std::int32_t line);

bool StartsWith(std::string_view text, std::string_view prefix);

// The refusal of an attribute (or of a name taken from a module by
// "from m import name"), or "" when it may be read.
std::string AttributeRefusal(std::string_view name);

class Admitter {
 public:
  Admitter(std::vector<Token> tokens, Shared& shared) : tokens_(std::move(tokens)), s_(shared) {}

  // Reads a whole program.
  void File();
  // One expression filling the whole token list (a formatted string's field).
  Node Field(std::int32_t line);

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

  // ---- basic operations (token texts compare ordinally; only names and
  // operators match a text) ----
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
  void Expect(std::string_view text);
  void Expect(Kind kind);
  [[noreturn]] void Unrecognised(const std::string& what) const;
  static bool IsKeyword(const Token& token);
  std::string Identifier();
  static void Underscored(const std::string& name, std::int32_t line, std::string_view what);
  Scope& Here() {
    if (s_.scopes.empty()) throw Unreadable{};  // every read happens inside compute
    return s_.scopes.back();
  }

  // ---- imports, functions and statements ----
  std::string Dotted();
  void CheckModule(const std::string& module, std::int32_t line);
  // Binds into `into` (and, inside a function, into its Imports too).
  void Import(OrdinalSet& into, OrdinalSet* imports);
  void Function(bool top);
  // An annotation holding a string or a call: dispatch helpers and type-hint
  // readers evaluate string annotations as code, outside this check.
  Node Annotation();
  static void CheckAnnotation(const Node& node);
  void Suite();
  void LoopBody();
  void Statement();
  void Else();
  void Try();
  static bool NamesCatchAll(const Node& node);
  static bool IsPlainHandler(const Node& node, bool tuple_allowed);
  void Simple();
  // Leaving a finally block by return, break, continue or raise drops the
  // exception in flight, KeyboardInterrupt and SystemExit included.
  void LeavesFinally(const Token& token, bool loop_bound);
  void Small();
  void ExpressionStatement();
  bool EndsSmall() const { return Peek().Kind == Kind::Newline || Peek().Kind == Kind::End || Is(";"); }

  // ---- expressions ----
  bool Opens() const;
  Node TestList(bool starred);
  Node TestOrStarred();
  Node Starred();
  Node Test();
  Node Lambda();
  Node Or();
  Node And();
  Node Not();
  bool AcceptComparison();
  Node Comparison();
  bool AcceptLevel(int level);
  Node Binary(int level);
  Node Factor();
  Node Trailed();
  void Arguments(std::vector<Node>& parts);
  Node Slice();
  Node Atom();
  Node Display(std::int32_t line);
  Node Comprehension(std::int32_t line, const char* kind, Node element, Node* value);
  Node Targets();
  // One or more string literals in a row. Adjacent literals join into one
  // value, which is judged whole: '_' '_class__' is "__class__".
  Node Strings();
  bool StartsComprehension() const { return Is("for") || Is("async"); }

  // ---- names: reading, binding and resolving ----
  // Walks an expression taken as read.
  void Load(const Node& node);
  // Binds an assignment's target in the current scope.
  void Target(const Node& node);
  // Whether an open scope binds the name (the closing one is popped first).
  bool AnyOpenScopeBinds(const std::string& name) const;
  // Closes the current scope and resolves its names; an open scope (nested
  // function, comprehension) hands what it cannot resolve to the enclosing.
  void Close(bool open);

  std::vector<Token> tokens_;
  std::size_t pos_ = 0;
  Shared& s_;
};

}  // namespace Compute
}  // namespace kiv
