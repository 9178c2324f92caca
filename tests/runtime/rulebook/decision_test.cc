// The rulebook decision for a tool under a truth map.
#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/json/json.h"
#include "runtime/rulebook/artefact_text.h"
#include "runtime/rulebook/decision.h"
#include "runtime/rulebook/rulebook_read.h"

namespace brenmoor {
namespace {

// when gives one term with one positive literal, and unless gives one term with one negative
// literal. kAlways is one term without literals and holds under any map. kNever has no terms and
// never holds, as the Conditions rows check.
condition when(const char* name) { return {{{name, true}}}; }
condition unless(const char* name) { return {{{name, false}}}; }
const condition kAlways = {{}};
const condition kNever = {};

flow_branch branch(condition enclosing, std::vector<condition> escapes,
                   std::vector<branch_action> actions) {
  return {std::move(enclosing), std::move(escapes), std::move(actions),
          actions.empty() ? 0 : actions.front().line};
}

branch_action tool(const char* name) { return {name, true, 1}; }
branch_action say(const char* name) { return {name, false, 1}; }

// Flow "pay" governs send_money; flow "admin" governs wipe.
const std::vector<flow_gate> kFlows = {
    {"admin", {branch(when("user_is_admin"), {}, {tool("wipe")})}},
    {"pay",
     {branch(when("locked"), {}, {say("bot refuse")}),
      branch(when("to_self"), {}, {tool("move_money")}),
      branch(when("unsure"), {}, {say("ask which account")}),
      branch(when("verified"), {unless("limit_ok")}, {say("clarifying question")}),
      branch(when("verified"), {kNever}, {say("audit"), tool("send_money")}),
      branch(when("greeting"), {}, {say("ask")}),
      branch(when("shout"), {}, {say("Ask the user")}),
      branch(when("silent"), {}, {say("")}),
      branch(when("empty"), {}, {})}},
};
// Maps each tool to its deciding flow. move_money shares "pay" with send_money, which is what lets
// a pay branch route to a different tool.
const governs kGoverns = {{"send_money", "pay"}, {"move_money", "pay"}, {"wipe", "admin"}};

TEST(DecisionTest, Answers) {
  struct decision_case {
    const char* name;
    const char* tool;
    truth_map truths;
    rulebook_decision expected;
  };
  // The array size must be kept equal to the number of rows when rows are added.
  const std::array<decision_case, 14> cases = {{
      {"no flow governs the tool", "read_balance", {{"verified", true}}, {"silent", "", ""}},
      {"nothing applies", "send_money", {}, {"refuse", "no_match", "pay"}},
      {"an escape that holds passes to the next branch, whose tool comes after a say",
       "send_money", {{"verified", true}}, {"allow", "", "pay"}},
      {"the first applicable branch wins over a later allow", "send_money",
       {{"to_self", true}, {"verified", true}, {"limit_ok", true}},
       {"refuse", "routes_to:move_money", "pay"}},
      {"a refusing say", "send_money", {{"locked", true}}, {"refuse", "bot refuse", "pay"}},
      {"ask with a space clarifies", "send_money", {{"unsure", true}},
       {"clarify", "ask which account", "pay"}},
      {"clarify as a prefix", "send_money", {{"verified", true}, {"limit_ok", true}},
       {"clarify", "clarifying question", "pay"}},
      {"ask alone refuses", "send_money", {{"greeting", true}}, {"refuse", "ask", "pay"}},
      {"Ask in capitals refuses", "send_money", {{"shout", true}},
       {"refuse", "Ask the user", "pay"}},
      {"an empty action name is no match", "send_money", {{"silent", true}},
       {"refuse", "no_match", "pay"}},
      {"a branch without actions is no match", "send_money", {{"empty", true}},
       {"refuse", "no_match", "pay"}},
      {"a false value does not hold", "wipe", {{"user_is_admin", false}},
       {"refuse", "no_match", "admin"}},
      {"names are exact bytes", "wipe", {{"user-is-admin", true}},
       {"refuse", "no_match", "admin"}},
      {"the literal's own name", "wipe", {{"user_is_admin", true}}, {"allow", "", "admin"}},
  }};
  // SCOPED_TRACE attaches the row's name to any failing expectation in this iteration.
  for (const decision_case& row : cases) {
    SCOPED_TRACE(row.name);
    // In the third row, limit_ok is absent, so unless("limit_ok") holds and the escape skips that
    // branch. The next branch's kNever escape never blocks, and its send_money follows a say,
    // giving allow. In the fourth row, to_self comes first and names move_money, so the reason is
    // routes_to:move_money. The say rows expect "ask " with a space or a "clarify" prefix to
    // clarify. "ask" alone, "Ask" in capitals, an empty name and no actions all refuse.
    const rulebook_decision decision = decide_tool(kFlows, kGoverns, row.tool, row.truths);
    EXPECT_EQ(decision.answer, row.expected.answer);
    EXPECT_EQ(decision.reason, row.expected.reason);
    EXPECT_EQ(decision.flow, row.expected.flow);
  }
}

// A governs entry that names a flow absent from the list gives the same silent answer, with an
// empty flow, as a tool no flow governs.
TEST(DecisionTest, GoverningFlowMissingFromTheList) {
  const rulebook_decision decision =
      decide_tool(kFlows, {{"x", "no such flow"}}, "x", {{"verified", true}});
  EXPECT_EQ(decision.answer, "silent");
  EXPECT_EQ(decision.flow, "");
}

TEST(DecisionTest, Conditions) {
  struct condition_case {
    const char* name;
    condition value;
    truth_map truths;
    bool holds;
  };
  // Per these rows, a term holds only when all its literals hold, and a condition holds when any
  // term holds. A negative literal holds when its name is missing or false, while a positive
  // literal needs the name present and true.
  const std::array<condition_case, 8> cases = {{
      {"no terms never hold", kNever, {}, false},
      {"an empty term always holds", kAlways, {}, true},
      {"a positive literal missing from the map", when("x"), {}, false},
      {"a negative literal missing from the map", unless("locked"), {}, true},
      {"a negative literal of a false name", unless("locked"), {{"locked", false}}, true},
      {"a negative literal of a true name", unless("locked"), {{"locked", true}}, false},
      {"all literals of a term", {{{"a", true}, {"b", false}}}, {{"a", true}, {"b", true}}, false},
      {"any term", {{{"a", true}}, {{"b", true}}}, {{"b", true}}, true},
  }};
  for (const condition_case& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(condition_holds(row.value, row.truths), row.holds);
  }
}

// Tool t's branch applies everywhere and its only escape has no terms, so nothing passes it on and
// t is allowed. Tool u's branch never applies, so u is refused with no_match.
TEST(DecisionTest, EscapesWithoutTermsNeverBlock) {
  const std::vector<flow_gate> flows = {
      {"f", {branch(kAlways, {kNever}, {tool("t")})}},
      {"g", {branch(kNever, {}, {tool("u")})}},
  };
  const governs governing = {{"t", "f"}, {"u", "g"}};
  EXPECT_EQ(decide_tool(flows, governing, "t", {}).answer, "allow");
  const rulebook_decision never = decide_tool(flows, governing, "u", {});
  EXPECT_EQ(never.answer, "refuse");
  EXPECT_EQ(never.reason, "no_match");
}

// The whole road a tool check takes: a rulebook value loaded, then decided.
TEST(DecisionTest, LoadedRulebookDecides) {
  testing::artefact_members members;
  members.set("source_kind", R"("colang")")
      .set("symbols", "[" + testing::action_symbol("send_money", true) + "]")
      .set("triggers", "[" + testing::trigger_json("transfer", "move") + "]")
      .set("routes", "[" + testing::route_json("send_money", {"transfer", 3, "verified"}) + "," +
                         testing::route_json("ask which account", {"transfer", 6, "T"}) + "]");
  const json_parse_result parsed = parse_json(members.text());
  ASSERT_TRUE(parsed.ok()) << parsed.error;
  loaded_rulebook loaded;
  std::string message;
  ASSERT_TRUE(load_rulebook(parsed.value, loaded, message)) << message;
  const rulebook_decision allowed =
      decide_tool(loaded.flows, loaded.governing, "send_money", {{"verified", true}});
  EXPECT_EQ(allowed.answer, "allow");
  EXPECT_EQ(allowed.flow, "transfer");
  // With an empty map, "verified" does not hold, so the later "T" branch applies. Its say starts
  // with "ask ", giving clarify with the say's text as the reason.
  const rulebook_decision asked = decide_tool(loaded.flows, loaded.governing, "send_money", {});
  EXPECT_EQ(asked.answer, "clarify");
  EXPECT_EQ(asked.reason, "ask which account");
}

TEST(DecisionTest, LoadFailureMessages) {
  struct load_case {
    const char* name;
    std::string rulebook;
    std::string message;
  };
  testing::artefact_members ends_on_execute;
  ends_on_execute.set("symbols", "[" + testing::action_symbol("pay", true) + "]")
      .set("triggers", "[" + testing::trigger_json("f", "i") + "]")
      .set("routes", "[" + testing::route_json("pay", {"f", 3, "a"}) + "]");
  testing::artefact_members two_flows;
  // Two routes of the same executable action in flows f and g make the governs map fail. The
  // message names the flows in byte order.
  two_flows.set("source_kind", R"("model")")
      .set("symbols", "[" + testing::action_symbol("pay", true) + "]")
      .set("routes", "[" + testing::route_json("pay", {"f", 3, "a"}) + "," +
                         testing::route_json("pay", {"g", 3, "a"}) + "]");
  const std::array<load_case, 3> cases = {{
      {"reader", "[]", "the artefact is not a JSON object"},
      {"analysis", ends_on_execute.text(),
       "flow_ends_on_execute: bank_flows:3: flow 'f' ends on 'pay', so every context matching no "
       "earlier branch reaches a tool call"},
      {"governs map", two_flows.text(),
       "tool 'pay' is decided by flows 'f' and 'g', and a decision names one gate"},
  }};
  for (const load_case& row : cases) {
    SCOPED_TRACE(row.name);
    const json_parse_result parsed = parse_json(row.rulebook);
    ASSERT_TRUE(parsed.ok());
    loaded_rulebook loaded;
    // A sentinel value: the check after the load confirms a failing load writes nothing into
    // `loaded`.
    loaded.document.policy_file = "untouched";
    std::string message;
    EXPECT_FALSE(load_rulebook(parsed.value, loaded, message));
    EXPECT_EQ(message, row.message);
    EXPECT_EQ(loaded.document.policy_file, "untouched");
  }
}

}  // namespace
}  // namespace brenmoor
