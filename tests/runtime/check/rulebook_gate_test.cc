// The tool check's rulebook gate through kiv_call: what the tenant's
// compiled rulebook decides under the host's truth values, and how that
// becomes the check's answer.
#include <array>

#include <gtest/gtest.h>

#include "check_harness.h"
#include "runtime/rulebook/artefact_text.h"

namespace brenmoor::check_test {
namespace {

using testing::action_symbol;
using testing::artefact_members;
using testing::joined;
using testing::place;
using testing::route_json;

// Flow "mail": send_mail when verified, otherwise "bot refuse".
// Flow "find": lookup when ok, otherwise "ask which account".
// Flow "web": execute_fetch_page when allowed, fetch_page itself unnamed.
// Flow "route": delete_file routes to restore_file when moving.
std::string rulebook_text() {
  // Each route places an action in a flow with a truth condition, and the gate reads these places
  // to decide calls. The symbols flagged true are the tool actions, while "bot refuse" and "ask
  // which account" are plain actions.
  artefact_members members;
  members.set("source_kind", "\"model\"")
      .set("symbols", "[" +
                          joined({action_symbol("send_mail", true), action_symbol("lookup", true),
                                  action_symbol("execute_fetch_page", true),
                                  action_symbol("restore_file", true),
                                  action_symbol("delete_file", true),
                                  action_symbol("bot refuse", false),
                                  action_symbol("ask which account", false)}) +
                          "]")
      .set("routes",
           "[" +
               joined({route_json("send_mail", place{"mail", 2, "verified"}),
                       route_json("bot refuse", place{"mail", 4, "T"}),
                       route_json("lookup", place{"find", 2, "ok"}),
                       route_json("ask which account", place{"find", 4, "T"}),
                       route_json("execute_fetch_page", place{"web", 2, "allowed"}),
                       route_json("restore_file", place{"route", 2, "moving"}),
                       route_json("delete_file", place{"route", 4, "!moving&sure"})}) +
               "]");
  // The text is spliced into each request's "rulebook" member as raw JSON, so it has to be a
  // complete JSON object.
  return members.text();
}

// One proposed call under a context of truth values, with what the check's result must show. A
// `reasons` of "*" marks the row that goes through the confirmation round trip, and `decided_by`
// and `detail` are unused for that row.
struct gate_case {
  const char* name;
  const char* tool;
  const char* arguments;
  const char* context;
  const char* reasons;
  const char* decided_by;
  const char* detail;
};

// The truth values are read strictly. True and non-zero numbers count as true, while the text
// "yes", zero and missing names count as false. With `verified` false the mail flow's other branch
// refuses with "bot refuse", and with `ok` missing the find flow asks to clarify. fetch_page is
// matched through the action execute_fetch_page.
const std::array<gate_case, 11> gate_cases = {{
    {"the governing flow calls the tool: the write still asks", "send_mail", R"({"to":"ann"})",
     R"({"verified":true})", R"(["write"])", "confirm", R"({"wording":"Run send_mail?"})"},
    {"a number other than zero is true", "send_mail", R"({"to":"ann"})", R"({"verified":2})",
     R"(["write"])", "confirm", R"({"wording":"Run send_mail?"})"},
    {"the flow's other branch refuses with its action", "send_mail", R"({"to":"ann"})",
     R"({"verified":0})", R"(["bot refuse"])", "gate", R"({"flow":"mail"})"},
    {"a truth that is text is false", "send_mail", R"({"to":"ann"})", R"({"verified":"yes"})",
     R"(["bot refuse"])", "gate", R"({"flow":"mail"})"},
    {"a read the flow allows", "lookup", "{}", R"({"ok":true})", R"(["allow"])", "allow", "{}"},
    {"a read the flow wants clarified asks to confirm", "lookup", "{}", "{}",
     R"(["gate_clarify"])", "confirm", R"({"wording":"Run lookup?"})"},
    {"an action named execute_ plus the tool decides it", "fetch_page", "{}",
     R"({"allowed":true})", R"(["allow"])", "allow", "{}"},
    {"and refuses when no branch applies", "fetch_page", "{}", "{}", R"(["no_match"])", "gate",
     R"({"flow":"web"})"},
    {"a branch that executes another tool routes to it", "delete_file", R"({"name":"x"})",
     R"({"moving":true})", R"(["routes_to:restore_file"])", "gate", R"({"flow":"route"})"},
    {"a tool no flow governs is left to the other tests", "post", R"({"url":"x"})", "{}",
     R"(["argument_origin: url"])", "confirm", R"({"wording":"Run post?"})"},
    {"a confirmed read that the flow wants clarified", "lookup", "{}", "{}", "*", "", ""},
}};

TEST(RulebookGateTest, DecisionsOfTheGate) {
  for (const gate_case& row : gate_cases) {
    SCOPED_TRACE(row.name);
    host_session host(shared_catalogue(), "s-gate");
    // The origins vouch for "to" and "name", so send_mail and delete_file get no argument_origin
    // reason. post's "url" is not vouched for, which is why its row expects argument_origin: url.
    const std::string extra = R"({"origins":{"to":"reply","name":"reply"},"rulebook":)" +
                              rulebook_text() + R"(,"context":)" + row.context + "}";
    // The confirmed row checks only the final reason and skips the field comparisons below.
    if (std::string(row.reasons) == "*") {
      const json_value asked = host.check(row.tool, row.arguments, extra);
      const std::string token = string_member(member_of(asked, "confirmation"), "token");
      std::string confirmed = extra;
      // The confirmation member is inserted at index 1, just after the opening brace, so it comes
      // before the origins and the result is still one JSON object.
      confirmed.insert(1, R"("confirmation":")" + token + "\",");
      EXPECT_EQ(string_member(host.check(row.tool, row.arguments, confirmed), "reason"),
                "confirmed");
      continue;
    }
    // The result is compared member by member rather than as whole text. The history and
    // confirmation tokens therefore do not enter the comparison.
    const json_value result =
        member_of(reply("tool_check", host.request(row.tool, row.arguments, extra)), "result");
    EXPECT_EQ(canonical_text(member_of(result, "reasons")), row.reasons);
    EXPECT_EQ(string_member(result, "decided_by"), row.decided_by);
    EXPECT_EQ(canonical_text(member_of(result, "detail")), row.detail);
  }
}

TEST(RulebookGateTest, ARulebookThatCannotBeReadIsAnError) {
  host_session host(shared_catalogue(), "s-gate-error");
  // A rulebook that has only an ir_version cannot be evaluated, and the reply is an error rather
  // than an answer.
  const std::string reply_text =
      call("tool_check", host.request("lookup", "{}", R"({"rulebook":{"ir_version":"1.0.0"}})"));
  // rfind with a start position of 0 tests for a prefix, because the error text goes on with a
  // detail that is not fixed here.
  EXPECT_EQ(reply_text.rfind(R"({"error":"the tenant's rulebook could not be evaluated: )", 0), 0u)
      << reply_text;
  // A null rulebook is no rulebook.
  EXPECT_EQ(string_member(host.check("lookup", "{}", R"({"rulebook":null})"), "reason"), "allow");
  // The gate comes after the catalogue, history and argument tests: an unknown tool is
  // refused even with a broken rulebook.
  EXPECT_EQ(string_member(host.check("nope", "{}", R"({"rulebook":{"ir_version":"1.0.0"}})"),
                          "reason"),
            "unknown_tool");
}

}  // namespace
}  // namespace brenmoor::check_test
