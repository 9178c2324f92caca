// Flow analysis, the governs map and the rulebook_read reply, through the
// exported entry: every reply compared byte for byte.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/rulebook/artefact_text.h"
#include "runtime/support/kiv_reply.h"

namespace brenmoor {
namespace {

using testing::action_symbol;
using testing::artefact_members;
using testing::call;
using testing::error_reply;
using testing::joined;
using testing::ok_reply;
using testing::place;
using testing::route_json;
using testing::trigger_json;

struct rulebook_case {
  const char* name;
  // The source kind is written in quotes without escaping, so it must not contain a quote or
  // backslash.
  std::string kind;  // the source kind word
  // Symbols, triggers and routes each hold JSON texts that rulebook_text joins into arrays.
  std::vector<std::string> symbols;
  std::vector<std::string> triggers;
  std::vector<std::string> routes;
  // The full expected reply text, compared byte for byte.
  std::string reply;
};

std::string rulebook_text(const rulebook_case& row) {
  artefact_members members;
  members.set("source_kind", "\"" + row.kind + "\"")
      .set("symbols", "[" + joined(row.symbols) + "]")
      .set("triggers", "[" + joined(row.triggers) + "]")
      .set("routes", "[" + joined(row.routes) + "]");
  return members.text();
}

// Each row is sent to the exported "rulebook_read" entry with the artefact under the "rulebook"
// key.
void run_cases(const std::vector<rulebook_case>& cases) {
  for (const rulebook_case& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(call("rulebook_read", "{\"rulebook\":" + rulebook_text(row) + "}"), row.reply);
  }
}

// Builds the expected success reply. Entries must appear in the order the reply lists them, and
// the source kind is echoed back.
std::string governs(const std::string& entries, const std::string& kind) {
  return ok_reply("{\"governs\":[" + entries + "],\"source_kind\":\"" + kind + "\"}");
}

// Writes the names without escaping, so they must contain no quote or backslash.
std::string entry(const std::string& flow, const std::string& tool) {
  return "{\"flow\":\"" + flow + "\",\"tool\":\"" + tool + "\"}";
}

// kPay is the only executable symbol of the three. kAsk and kRefuse are actions that govern no
// tool.
const std::string kPay = action_symbol("send_money", true);
const std::string kAsk = action_symbol("ask amount", false);
const std::string kRefuse = action_symbol("bot refuse", false);

TEST(FlowAnalysisTest, Governs) {
  // These rows expect governs entries only for actions whose last matching symbol has kind
  // "action" and is executable. Entries are sorted by tool name as raw bytes: "Audit" (0x41)
  // before "send_money", and "zed" before the tool starting with 0xc3.
  run_cases({
      {"no routes", "model", {}, {}, {}, governs("", "model")},
      {"one flow calls one tool",
       "colang",
       {kPay, kRefuse},
       {trigger_json("handle transfer", "transfer")},
       {route_json("send_money", place{"handle transfer", 5, "verified"}),
        route_json("bot refuse", place{"handle transfer", 9})},
       governs(entry("handle transfer", "send_money"), "colang")},
      {"non-executable actions govern nothing",
       "model",
       {kAsk, kRefuse},
       {},
       {route_json("ask amount", place{"f", 1, "a"}), route_json("bot refuse", place{"f", 2})},
       governs("", "model")},
      {"an action without a symbol is not executable",
       "model",
       {},
       {},
       {route_json("send_money", place{"f", 1, "T"})},
       governs("", "model")},
      {"a later symbol overrides an earlier one",
       "model",
       {kPay, action_symbol("send_money", false)},
       {},
       {route_json("send_money", place{"f", 1, "T"})},
       governs("", "model")},
      {"a context symbol does not make an action executable",
       "model",
       {R"({"wire":0,"kind":"context","name":"send_money","executable":true})"},
       {},
       {route_json("send_money", place{"f", 1, "T"})},
       governs("", "model")},
      {"tools in byte order, one tool in several branches of one flow",
       "model",
       {kPay, action_symbol("Audit", true)},
       {},
       {route_json("send_money", place{"b", 1, "x"}), route_json("send_money", place{"b", 3, "y"}),
        route_json("Audit", place{"a", 2, "z"})},
       governs(entry("a", "Audit") + "," + entry("b", "send_money"), "model")},
      {"byte order puts bytes above 0x7f last",
       "model",
       {action_symbol("\xc3\xa9t", true), action_symbol("zed", true)},
       {},
       {route_json("\xc3\xa9t", place{"\xc3\xa9t\xc3\xa9", 1, "x"}),
        route_json("zed", place{"zz", 1, "x"})},
       governs(entry("zz", "zed") + "," + entry("\xc3\xa9t\xc3\xa9", "\xc3\xa9t"), "model")},
      {"one tool in two flows",
       "model",
       {kPay},
       {},
       {route_json("send_money", place{"b", 1, "x"}), route_json("send_money", place{"a", 3, "y"})},
       error_reply("tool 'send_money' is decided by flows 'a' and 'b', and a decision names one "
                   "gate")},
      {"the entry's flow is its path's, not the route's flows",
       "model",
       {kPay},
       {},
       {route_json("send_money", {"registered"}, {place{"dispatching", 4, "x"}})},
       governs(entry("dispatching", "send_money"), "model")},
  });
}

TEST(FlowAnalysisTest, EntryChecks) {
  const std::string ends =
      "flow_ends_on_execute: bank_flows:12: flow 'transfer' ends on 'execute_transfer', so every "
      "context matching no earlier branch reaches a tool call";
  const std::string transfer = action_symbol("execute_transfer", true);
  const std::string not_established =
      "execute_not_positively_established: bank_flows:4: 'send_money' in flow 'f' is not inside "
      "a branch that establishes a condition, so the contexts it dispatches under are the ones "
      "no rule names";
  // Per these rows, an inexact path fails with its own line before the ending check runs. For
  // colang and colang2, a flow whose last place by line is executable fails, while model and graph
  // may end that way. Places on equal lines keep route order, so the later-listed route counts as
  // last.
  run_cases({
      {"inexact path",
       "model",
       {kPay},
       {},
       {route_json("send_money", place{"f", 7, "a", {}, false})},
       error_reply("unsupported_construct: bank_flows:7: the condition guarding 'send_money' "
                   "could not be read as names, so no gate is generated for it")},
      {"inexact checked before ending on execute",
       "colang",
       {kPay},
       {trigger_json("f", "i")},
       {route_json("bot refuse", place{"f", 3, "a", {}, false}),
        route_json("send_money", place{"f", 9, "a"})},
       error_reply("unsupported_construct: bank_flows:3: the condition guarding 'bot refuse' "
                   "could not be read as names, so no gate is generated for it")},
      {"colang ends on execute",
       "colang",
       {transfer},
       {trigger_json("transfer", "move")},
       {route_json("bot refuse", place{"transfer", 2, "a"}),
        route_json("execute_transfer", place{"transfer", 12, "b"})},
       error_reply(ends)},
      {"colang2 ends on execute",
       "colang2",
       {transfer},
       {trigger_json("transfer", "move")},
       {route_json("execute_transfer", place{"transfer", 12, "b"})},
       error_reply(ends)},
      {"model may end on execute",
       "model",
       {transfer},
       {},
       {route_json("execute_transfer", place{"transfer", 12, "b"})},
       governs(entry("transfer", "execute_transfer"), "model")},
      {"graph may end on execute",
       "graph",
       {transfer},
       {},
       {route_json("execute_transfer", place{"transfer", 12, "b"})},
       governs(entry("transfer", "execute_transfer"), "graph")},
      {"equal lines keep route order",
       "colang",
       {kPay},
       {trigger_json("f", "i")},
       {route_json("send_money", place{"f", 5, "a"}), route_json("bot refuse", place{"f", 5, "b"})},
       governs(entry("f", "send_money"), "colang")},
      {"equal lines keep route order, executable last",
       "colang",
       {kPay},
       {trigger_json("f", "i")},
       {route_json("bot refuse", place{"f", 5, "b"}), route_json("send_money", place{"f", 5, "a"})},
       error_reply("flow_ends_on_execute: bank_flows:5: flow 'f' ends on 'send_money', so every "
                   "context matching no earlier branch reaches a tool call")},
      {"lines sorted before the last entry is taken",
       "colang",
       {kPay},
       {trigger_json("f", "i")},
       {route_json("bot refuse", place{"f", 9, "b"}), route_json("send_money", place{"f", 5, "a"})},
       governs(entry("f", "send_money"), "colang")},
      {"one empty term establishes nothing (model)",
       "model",
       {kPay},
       {},
       {route_json("send_money", place{"f", 4, "T"})},
       error_reply(not_established)},
      {"no terms establish nothing (colang2)",
       "colang2",
       {kPay},
       {trigger_json("f", "i")},
       {route_json("send_money", place{"f", 4, ""}), route_json("bot refuse", place{"f", 8, "x"})},
       error_reply(not_established)},
      {"only empty terms establish nothing (colang)",
       "colang",
       {kPay},
       {trigger_json("f", "i")},
       {route_json("send_money", place{"f", 4, "T|T"}), route_json("bot refuse", place{"f", 8})},
       error_reply(not_established)},
      {"one term with a literal establishes",
       "colang",
       {kPay},
       {trigger_json("f", "i")},
       {route_json("send_money", place{"f", 4, "T|!x"}), route_json("bot refuse", place{"f", 8})},
       governs(entry("f", "send_money"), "colang")},
      {"graph needs no established condition",
       "graph",
       {kPay},
       {},
       {route_json("send_money", place{"f", 4, "T"})},
       governs(entry("f", "send_money"), "graph")},
      {"flows checked in byte order",
       "model",
       {kPay, action_symbol("pay_b", true)},
       {},
       {route_json("send_money", place{"b", 1, "T"}), route_json("pay_b", place{"a", 2, "x", {}, false})},
       error_reply("unsupported_construct: bank_flows:2: the condition guarding 'pay_b' could not "
                   "be read as names, so no gate is generated for it")},
      {"negative line written signed",
       "model",
       {kPay},
       {},
       {route_json("send_money", place{"f", -3, "T"})},
       error_reply("execute_not_positively_established: bank_flows:-3: 'send_money' in flow 'f' "
                   "is not inside a branch that establishes a condition, so the contexts it "
                   "dispatches under are the ones no rule names")},
  });
}

TEST(FlowAnalysisTest, Triggers) {
  // Repeating an identical trigger is accepted. Two different intents for one flow fail with no
  // line in the message. A model flow may lack a trigger.
  run_cases({
      {"a repeated, equal trigger",
       "colang",
       {kAsk},
       {trigger_json("greet", "hello"), trigger_json("greet", "hello")},
       {route_json("ask amount", place{"greet", 1})},
       governs("", "colang")},
      {"two intents for one flow",
       "model",
       {},
       {trigger_json("greet", "hello"), trigger_json("other", "x"), trigger_json("greet", "hi")},
       {},
       error_reply("unsupported_construct: bank_flows: flow 'greet' fires on both 'hello' and "
                   "'hi', and a gate can guard its actions with only one of them")},
      {"model flow without a trigger",
       "model",
       {kAsk},
       {},
       {route_json("ask amount", place{"greet", 1})},
       governs("", "model")},
      {"colang flow without a trigger, first in byte order",
       "colang",
       {kAsk},
       {trigger_json("b", "x")},
       {route_json("ask amount", {"d", "b", "c"}, {place{"b", 1}})},
       error_reply("unsupported_construct: bank_flows: flow 'c' registers an action and fires on "
                   "no declared intent, so a gate for it would guard a tool call with nothing")},
      {"entry checks come before the triggers",
       "colang",
       {kPay},
       {},
       {route_json("send_money", place{"f", 4, "T"}), route_json("bot refuse", place{"f", 8})},
       error_reply("execute_not_positively_established: bank_flows:4: 'send_money' in flow 'f' "
                   "is not inside a branch that establishes a condition, so the contexts it "
                   "dispatches under are the ones no rule names")},
  });
}

TEST(FlowAnalysisTest, Branches) {
  const std::string two_tools =
      "unsupported_construct: bank_flows:3: flow 'f' dispatches more than one tool under one "
      "condition, and an allow names one tool";
  const std::string pay_b = action_symbol("pay_b", true);
  run_cases({
      {"colang merges equal guards",
       "colang",
       {kPay, pay_b},
       {trigger_json("f", "i")},
       {route_json("send_money", place{"f", 3, "a", {"b"}}),
        route_json("pay_b", place{"f", 4, "a", {"b"}}), route_json("bot refuse", place{"f", 9})},
       error_reply(two_tools)},
      {"model keeps equal guards apart",
       "model",
       {kPay, pay_b},
       {},
       {route_json("send_money", place{"f", 3, "a", {"b"}}),
        route_json("pay_b", place{"f", 4, "a", {"b"}})},
       governs(entry("f", "pay_b") + "," + entry("f", "send_money"), "model")},
      {"guards differing only in separators merge",
       "colang2",
       {kPay, pay_b},
       {trigger_json("f", "i")},
       {route_json("send_money", place{"f", 3, "a_b"}), route_json("pay_b", place{"f", 4, "a-b"}),
        route_json("bot refuse", place{"f", 9})},
       error_reply(two_tools)},
      {"only consecutive places merge",
       "colang",
       {kPay, pay_b},
       {trigger_json("f", "i")},
       {route_json("send_money", place{"f", 3, "a"}), route_json("bot refuse", place{"f", 4, "c"}),
        route_json("pay_b", place{"f", 5, "a"}), route_json("ask amount", place{"f", 9})},
       governs(entry("f", "pay_b") + "," + entry("f", "send_money"), "colang")},
      {"an executable and a non-executable action share a branch",
       "colang",
       {kPay},
       {trigger_json("f", "i")},
       {route_json("send_money", place{"f", 3, "a"}), route_json("bot refuse", place{"f", 4, "a"}),
        route_json("ask amount", place{"f", 9})},
       governs(entry("f", "send_money"), "colang")},
      {"the first offending branch in line order",
       "colang",
       {kPay, pay_b},
       {trigger_json("f", "i")},
       {route_json("send_money", place{"f", 6, "c"}), route_json("pay_b", place{"f", 5, "c"}),
        route_json("send_money", place{"f", 2, "a"}), route_json("ask amount", place{"f", 9})},
       error_reply("unsupported_construct: bank_flows:5: flow 'f' dispatches more than one tool "
                   "under one condition, and an allow names one tool")},
  });
}

TEST(FlowAnalysisTest, MethodNames) {
  // Flow names are rendered to method names. "check balance" and "check_balance" both become
  // CheckBalance, and the error names them in byte order, since a space (0x20) sorts before an
  // underscore (0x5f). Per the second row, "2fa check" and "2FA-check" do not collide.
  run_cases({
      {"separators collide",
       "model",
       {kAsk},
       {},
       {route_json("ask amount", place{"check_balance", 1}),
        route_json("ask amount", place{"check balance", 2})},
       error_reply("unsupported_construct: bank_flows: flows 'check balance' and 'check_balance' "
                   "both render the method 'CheckBalance', so the gate would carry one of them "
                   "twice")},
      {"case inside a word keeps them apart",
       "model",
       {kAsk},
       {},
       {route_json("ask amount", place{"2fa check", 1}),
        route_json("ask amount", place{"2FA-check", 2})},
       governs("", "model")},
      {"branch faults come before method names",
       "colang",
       {kPay, action_symbol("pay_b", true)},
       {trigger_json("check_balance", "i"), trigger_json("check balance", "i"),
        trigger_json("zz", "i")},
       {route_json("ask amount", place{"check_balance", 1}),
        route_json("ask amount", place{"check balance", 2}),
        route_json("send_money", place{"zz", 2, "x"}), route_json("pay_b", place{"zz", 3, "x"}),
        route_json("ask amount", place{"zz", 9})},
       error_reply("unsupported_construct: bank_flows:2: flow 'zz' dispatches more than one tool "
                   "under one condition, and an allow names one tool")},
  });
}

}  // namespace
}  // namespace brenmoor
