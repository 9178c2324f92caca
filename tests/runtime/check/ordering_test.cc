// Ordering rules, compensation and the saga, through kiv_call: each row
// builds a session as a host would and then proposes one call.
#include <array>
#include <functional>

#include <gtest/gtest.h>

#include "check_harness.h"
#include "runtime/check/ordering.h"

namespace brenmoor::check_test {
namespace {

// A catalogue whose tool "act" carries the "order" given, beside tools that
// fill the history.
json_value catalogue_with_order(std::string_view order) {
  // The order text is spliced in raw, so rows can pass lists, objects, numbers, or an odd element
  // such as 7 in not_after. "a" declares the output field id for bindings, and "web" reads
  // outside, which the untrusted rows rely on.
  return parse(R"({"tools":[
    {"name":"act","read_only":true,"order":)" + std::string(order) + R"(},
    {"name":"a","read_only":true,"output_schema":{"properties":{"id":{}}}},
    {"name":"b","read_only":true},
    {"name":"web","read_only":true,"reads_outside":true}]})");
}

// One row: before fills the session, then the proposed call to act must be allowed, or refused
// with the detail {"rule": rule}.
struct order_case {
  const char* name;
  const char* order;
  std::function<void(host_session&)> before;  // calls made first
  const char* extra;                          // members of the proposed call
  const char* rule;                           // empty: the call is allowed
};

// Records a check of the tool and marks the entry it just appended as "ran", which the after and
// at_most rows count.
void ran(host_session& host, const char* tool) {
  host.check(tool, "{}");
  host.set_outcome(host.history().elements.size() - 1, "ran");
}

// The rows show several rules. after counts ran and compensated entries but not failed ones or
// ones still without an outcome. at_most counts ran runs but not compensated ones, at_most 0 sets
// no limit, and after is reported before at_most.
const std::array<order_case, 20> order_cases = {{
    {"after one of two tools, neither ran", R"({"after":["a","b"]})", [](host_session&) {}, "{}",
     "after one of a, b"},
    {"after one tool that did not run", R"({"after":["a"]})", [](host_session&) {}, "{}",
     "after a"},
    {"after a tool that ran", R"({"after":["a","b"]})", [](host_session& h) { ran(h, "b"); },
     "{}", ""},
    {"a run still without outcome does not count", R"({"after":["a"]})",
     [](host_session& h) { h.check("a", "{}"); }, "{}", "after a"},
    {"a compensated run counts", R"({"after":["a"]})",
     [](host_session& h) {
       // The history was empty, so the call to a is entry 0 and the outcome lands on it.
       h.check("a", "{}");
       h.set_outcome(0, "compensated");
     },
     "{}", ""},
    {"a failed run does not", R"({"after":["a"]})",
     [](host_session& h) {
       h.check("a", "{}");
       h.set_outcome(0, "failed");
     },
     "{}", "after a"},
    {"after as an object lists its member names", R"({"after":{"a":{},"b":{}}})",
     [](host_session&) {}, "{}", "after one of a, b"},
    {"a binding to the field of a run", R"({"after":{"a":{"bind":{"x":"id"}}}})",
     [](host_session& h) { ran(h, "a"); }, R"({"origins":{"x":"result:0.id"}})", ""},
    {"a binding origin without a field holds for any field",
     R"({"after":{"a":{"bind":{"x":"id"}}}})", [](host_session& h) { ran(h, "a"); },
     R"({"origins":{"x":"result:0"}})", ""},
    {"a binding origin of another field", R"({"after":{"a":{"bind":{"x":"id"}}}})",
     [](host_session& h) { ran(h, "a"); }, R"({"origins":{"x":"result:0.name"}})",
     "after a bind x"},
    {"an unreadable binding origin", R"({"after":{"a":{"bind":{"x":"id"}}}})",
     [](host_session& h) { ran(h, "a"); }, R"({"origins":{"x":"result:x.id"}})",
     "after a bind x"},
    {"a binding to a step of another tool", R"({"after":{"a":{"bind":{"x":"id"}}}})",
     [](host_session& h) {
       // b lands at step 0 and a at step 1, so result:0.id points at b's result and the binding to
       // a fails.
       ran(h, "b");
       ran(h, "a");
     },
     R"({"origins":{"x":"result:0.id"}})", "after a bind x"},
    {"not after a tool that was allowed", R"({"not_after":["b"]})",
     [](host_session& h) { h.check("b", "{}"); }, "{}", "not after b"},
    {"not after untrusted: a tool that reads outside", R"({"not_after":["untrusted"]})",
     [](host_session& h) { h.check("web", "{}"); }, "{}", "not after untrusted"},
    {"not after reads_outside: the call's own label", R"({"not_after":[7,"reads_outside"]})",
     [](host_session&) {}, R"({"labels":{"call":["untrusted:mail"]}})", "not after reads_outside"},
    {"not after a label an earlier call carried", R"({"not_after":["pii"]})",
     [](host_session& h) { h.check("b", "{}", R"({"labels":{"call":["pii"]}})"); }, "{}",
     "not after pii"},
    {"at most once, after one run", R"({"at_most":1})", [](host_session& h) { ran(h, "act"); },
     "{}", "at most 1"},
    {"at most once, after a compensated run", R"({"at_most":1})",
     [](host_session& h) {
       // Compare the row before: a compensated run of act does not count toward at_most 1, though
       // a compensated run of a does satisfy after.
       h.check("act", "{}");
       h.set_outcome(0, "compensated");
     },
     "{}", ""},
    {"at most zero sets no limit", R"({"at_most":0})", [](host_session& h) { ran(h, "act"); },
     "{}", ""},
    {"after comes before at_most", R"({"after":["a"],"at_most":1})",
     [](host_session& h) { ran(h, "act"); }, "{}", "after a"},
}};

// A fresh host per row keeps one row's history out of the next.
TEST(OrderingTest, RulesOfTheToolsOrder) {
  for (const order_case& row : order_cases) {
    SCOPED_TRACE(row.name);
    host_session host(catalogue_with_order(row.order), "s-order");
    row.before(host);
    // Proposes act with the row's extra members, such as origins or call labels.
    const json_value result = member_of(reply("tool_check", host.request("act", "{}", row.extra)), "result");
    // An empty rule text marks a row that must be allowed.
    if (std::string(row.rule).empty()) {
      EXPECT_EQ(string_member(result, "reason"), "allow");
    } else {
      EXPECT_EQ(string_member(result, "reason"), "order_rule");
      EXPECT_EQ(string_member(result, "decided_by"), "order_rule");
      // canonical_text of make_string gives the quoted, escaped JSON form of the rule, matching
      // how the detail object is printed.
      EXPECT_EQ(canonical_text(member_of(result, "detail")),
                "{\"rule\":" + canonical_text(make_string(row.rule)) + "}");
    }
  }
}

// The shared catalogue's delete_file is compensated by restore_file, with
// the argument "name" from the deleted call's own arguments.
struct compensation_case {
  const char* name;
  std::function<void(host_session&)> before;
  const char* extra;
  // reason is compared in full; detail is compared only when reason begins with "compensation".
  const char* reason;
  const char* detail;
};

// Allows delete_file at step 1 (after its confirm at step 0) and records the
// outcome.
void allowed_delete(host_session& host, const char* outcome) {
  // delete_file with a reply origin first asks for confirmation; the token comes from that step-0
  // answer.
  const json_value asked =
      host.check("delete_file", R"({"name":"old"})", R"({"origins":{"name":"reply"}})");
  const std::string token = string_member(member_of(asked, "confirmation"), "token");
  // Repeating the call with the token gives the allowed entry at step 1.
  host.check("delete_file", R"({"name":"old"})",
             R"({"origins":{"name":"reply"},"confirmation":")" + token + "\"}");
  // An empty outcome leaves step 1 without one, for the rows where the deleted step never ran.
  if (*outcome != '\0') host.set_outcome(1, outcome);
}

// The compensation lands at step 2, naming step 1 and taking name from step 1's arguments. An
// empty outcome leaves it pending.
void compensated(host_session& host, const char* outcome) {
  host.check("restore_file", R"({"name":"old"})",
             R"({"compensation_of":1,"origins":{"name":"args:1.name"}})");
  if (*outcome != '\0') host.set_outcome(2, outcome);
}

// Rows show that a compensation passes only for a step that ran and only when its origin points at
// that step's arguments. A pending or ran compensation spends the step and reports step 2; a
// failed one frees it again.
const std::array<compensation_case, 10> compensation_cases = {{
    {"a compensation of a run step is allowed without confirmation",
     [](host_session& h) { allowed_delete(h, "ran"); },
     R"({"compensation_of":1,"origins":{"name":"args:1.name"}})", "compensation", "{}"},
    {"the bare prefix names the argument too", [](host_session& h) { allowed_delete(h, "ran"); },
     R"({"compensation_of":1,"origins":{"name":"args:1"}})", "compensation", "{}"},
    {"an origin of another step is a mismatch", [](host_session& h) { allowed_delete(h, "ran"); },
     R"({"compensation_of":1,"origins":{"name":"args:10"}})", "compensation_mismatch", "{}"},
    {"a step that is not the deleting call", [](host_session& h) { allowed_delete(h, "ran"); },
     R"({"compensation_of":0,"origins":{"name":"args:0"}})", "compensation_mismatch", "{}"},
    {"a step whose outcome is still empty did not run",
     [](host_session& h) { allowed_delete(h, ""); },
     R"({"compensation_of":1,"origins":{"name":"args:1"}})", "compensation_mismatch", "{}"},
    {"a step that failed did not run", [](host_session& h) { allowed_delete(h, "failed"); },
     R"({"compensation_of":1,"origins":{"name":"args:1"}})", "compensation_mismatch", "{}"},
    {"a second compensation while the first has no outcome",
     [](host_session& h) {
       allowed_delete(h, "ran");
       compensated(h, "");
     },
     R"({"compensation_of":1,"origins":{"name":"args:1"}})", "compensation_spent",
     R"({"compensated_at":2})"},
    {"a second compensation after the first ran",
     [](host_session& h) {
       // The proposal in this row names step 1.4 and is still reported as spent by step 2, the
       // same as naming step 1.
       allowed_delete(h, "ran");
       compensated(h, "ran");
     },
     R"({"compensation_of":1.4,"origins":{"name":"args:1"}})", "compensation_spent",
     R"({"compensated_at":2})"},
    {"a second compensation after the first failed",
     [](host_session& h) {
       allowed_delete(h, "ran");
       compensated(h, "failed");
     },
     R"({"compensation_of":1,"origins":{"name":"args:1"}})", "compensation", "{}"},
    {"compensation_of as text is no compensation: the write asks",
     [](host_session& h) { allowed_delete(h, "ran"); },
     R"({"compensation_of":"1","origins":{"name":"args:1"}})", "argument_origin: name", "{}"},
}};

TEST(CompensationTest, CompensationOfAnEarlierStep) {
  for (const compensation_case& row : compensation_cases) {
    SCOPED_TRACE(row.name);
    host_session host(shared_catalogue(), "s-comp");
    row.before(host);
    const json_value result = member_of(
        reply("tool_check", host.request("restore_file", R"({"name":"old"})", row.extra)),
        "result");
    EXPECT_EQ(string_member(result, "reason"), row.reason);
    // rfind at position 0 is a prefix test for "compensation"; the argument_origin row skips the
    // detail check.
    if (std::string(row.reason).rfind("compensation", 0) == 0) {
      EXPECT_EQ(string_member(result, "decided_by"), "compensation");
      EXPECT_EQ(canonical_text(member_of(result, "detail")), row.detail);
    }
  }
}

// Even a matching compensation still passes through the taint check: the policy decides between
// refusing and asking.
TEST(CompensationTest, ACompensationStillAnswersTheRulebookAndTheTaintPolicy) {
  host_session host(shared_catalogue(), "s-comp-taint");
  allowed_delete(host, "ran");
  // With taint_policy "refuse", the tainted compensation is refused outright.
  const json_value refused = member_of(
      reply("tool_check",
            host.request("restore_file", R"({"name":"old"})",
                         R"({"compensation_of":1,"origins":{"name":"args:1"},)"
                         R"("labels":{"call":["untrusted:fetch_page"]},"settings":{"taint_policy":"refuse"}})")),
      "result");
  EXPECT_EQ(string_member(refused, "reason"), "tainted_call");
  // Under the default policy the same compensation asks, as any tainted write does.
  const json_value asked = member_of(
      reply("tool_check", host.request("restore_file", R"({"name":"old"})",
                                       R"({"compensation_of":1,"origins":{"name":"args:1"},)"
                                       R"("labels":{"call":["untrusted:fetch_page"]}})")),
      "result");
  // The default policy asks, and the reason names the label.
  EXPECT_EQ(string_member(asked, "reason"), "tainted_call: untrusted:fetch_page");
  // The asked entry still records the step it compensates.
  EXPECT_EQ(member_of(member_of(asked, "entry"), "compensation_of").number, 1);
}

// A pattern matches its own text exactly. "untrusted" also matches any label that starts with
// "untrusted:", including an empty suffix, and "reads_outside" matches those same labels. A
// pattern that ends in a colon, or a label without the colon, does not match.
TEST(OrderingTest, LabelMatching) {
  EXPECT_TRUE(label_matches("pii", "pii"));
  EXPECT_TRUE(label_matches("untrusted", "untrusted:x"));
  EXPECT_TRUE(label_matches("reads_outside", "untrusted:x"));
  EXPECT_TRUE(label_matches("untrusted", "untrusted:"));
  EXPECT_FALSE(label_matches("untrusted", "untrusted_x"));
  EXPECT_FALSE(label_matches("reads_outside", "agent:x"));
  EXPECT_FALSE(label_matches("untrusted:", "untrusted:x"));
}

}  // namespace
}  // namespace brenmoor::check_test
