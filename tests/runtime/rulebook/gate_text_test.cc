// Gate texts and method names, compared byte for byte.
#include <array>
#include <string>

#include <gtest/gtest.h>

#include "runtime/rulebook/gate_text.h"

namespace brenmoor {
namespace {

// Table-driven tests pin the exact text render_guard builds from an enclosing condition and its
// escape conditions, and the method name method_name_of derives from a flow name. yes and no build
// a literal that must hold true or false. Each row runs under SCOPED_TRACE, so a failure names its
// row.
condition_literal yes(const char* name) { return {name, true}; }
condition_literal no(const char* name) { return {name, false}; }

TEST(GateTextTest, Guards) {
  // A condition is a list of terms and each term a list of literals. Literals join with &&, terms
  // join with ||, and parentheses wrap a term of several literals and a condition of several
  // terms. Each escape follows as && !(...).
  struct guard_case {
    const char* name;
    condition enclosing;
    std::vector<condition> escapes;
    const char* text;
  };
  // An empty term renders as true and a condition with no terms as false. Variable names lose
  // their separators and take capitals, with a V before a leading digit, so "___" leaves an empty
  // GateVar member and "a-b" gives AB.
  const std::array<guard_case, 9> cases = {{
      {"one literal and one escape",
       {{yes("user_is_admin")}},
       {{{yes("account_locked")}}},
       "ctx.Require(GateVar.UserIsAdmin) && !(ctx.Require(GateVar.AccountLocked))"},
      {"two terms, one of two literals",
       {{yes("a"), no("b")}, {yes("c")}},
       {},
       "((ctx.Require(GateVar.A) && !ctx.Require(GateVar.B)) || ctx.Require(GateVar.C))"},
      {"a term without literals is true and left out", {{}}, {}, "true"},
      {"true enclosing with an escape", {{}}, {{{no("x")}}}, "!(!ctx.Require(GateVar.X))"},
      {"a condition without terms is false", {}, {{}}, "false && !(false)"},
      {"a true term among others stays", {{}, {yes("a")}}, {}, "(true || ctx.Require(GateVar.A))"},
      {"escapes in order",
       {{yes("a")}},
       {{{yes("b")}}, {{yes("c"), yes("d")}}},
       "ctx.Require(GateVar.A) && !(ctx.Require(GateVar.B)) && "
       "!((ctx.Require(GateVar.C) && ctx.Require(GateVar.D)))"},
      {"variable names take the gate spelling",
       {{yes("2fa_passed"), yes("___")}},
       {},
       "(ctx.Require(GateVar.V2faPassed) && ctx.Require(GateVar.))"},
      {"separators vanish", {{yes("a-b")}}, {}, "ctx.Require(GateVar.AB)"},
  }};
  for (const guard_case& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(render_guard(row.enclosing, row.escapes), row.text);
  }
}

TEST(GateTextTest, MethodNames) {
  // Flow names split at spaces, hyphens and underscores into capitalized words, and capitals
  // inside a word stay as written. A leading digit gets a Flow prefix. Text made only of
  // separators and punctuation gives an empty name, and the two-byte e-acute is dropped, so the
  // last row yields CafBar.
  const std::array<std::pair<const char*, const char*>, 9> cases = {{
      {"greet user", "GreetUser"},
      {"2fa_check", "Flow2faCheck"},
      {"check-balance", "CheckBalance"},
      {"check balance", "CheckBalance"},
      {"2FA-check", "Flow2FACheck"},
      {"userName", "UserName"},
      {"", ""},
      {"-- !", ""},
      {"caf\xc3\xa9 bar", "CafBar"},
  }};
  for (const auto& [flow, method] : cases) {
    SCOPED_TRACE(flow);
    EXPECT_EQ(method_name_of(flow), method);
  }
}

}  // namespace
}  // namespace brenmoor
