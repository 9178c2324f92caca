// The answers of the tool check on a fresh session, reply by reply: each row
// is one proposed call, and the whole reply (entry, history token and
// confirmation token included) is compared byte for byte.
#include <algorithm>
#include <array>

#include <gtest/gtest.h>

#include "check_harness.h"
#include "runtime/crypto/crypto.h"

namespace brenmoor::check_test {
namespace {

// One proposed call on a fresh session, with every field that shapes the expected reply. `reasons`
// can hold more than one entry, and `wording` is used only when `answer` is confirm.
struct answer_case {
  const char* name;
  const char* tool;
  const char* arguments;  // canonical text
  const char* extra;      // further request members
  const char* agent;      // as written into the entry
  const char* answer;
  std::vector<std::string> reasons;
  const char* decided_by;
  const char* detail;    // canonical text
  const char* origins;   // canonical text of the origins the entry digests
  const char* labels;    // the entry's labels
  const char* wording;   // for "confirm": the confirmation's wording
};

// `agent` is what the entry records, so an empty agent in the request stays empty there. `labels`
// is the entry's list with duplicates folded, so ["agent:helper","agent:helper"] is recorded as
// ["agent:helper"]. `origins` is what the entry digests, and origins that are not an object digest
// as {}.
const std::array<answer_case, 19> answer_cases = {{
    {"an unknown tool is refused by the catalogue", "nope", "{}", "{}", "assistant", "refuse",
     {"unknown_tool"}, "catalogue", "{}", "{}", "[]", ""},
    {"a tool hidden from the agent reads as unknown", "shadow", "{}", "{}", "assistant",
     "refuse", {"unknown_tool"}, "catalogue", "{}", "{}", "[]", ""},
    {"a common tool is open to an agent the catalogue lacks", "lookup", "{}",
     R"({"agent":"stranger"})", "stranger", "allow", {"allow"}, "allow", "{}", "{}", "[]", ""},
    {"any other tool is unknown to that agent", "send_mail", R"({"to":"ann"})",
     R"({"agent":"stranger"})", "stranger", "refuse", {"unknown_tool"}, "catalogue", "{}", "{}",
     "[]", ""},
    {"two agents and no agent named: agent required", "send_mail", R"({"to":"ann"})",
     R"({"agent":""})", "", "refuse", {"agent_required"}, "catalogue", "{}", "{}", "[]", ""},
    {"no agent named still reaches a common tool", "lookup", "{}", R"({"agent":""})", "",
     "allow", {"allow"}, "allow", "{}", "{}", "[]", ""},
    {"arguments that are not an object count as the empty object", "lookup", "{}",
     R"({"arguments":[1,2]})", "assistant", "allow", {"allow"}, "allow", "{}", "{}", "[]", ""},
    {"a tool that must follow another is refused before it", "charge", R"({"amount":5})",
     R"({"origins":{"amount":"reply"}})", "assistant", "refuse", {"order_rule"}, "order_rule",
     R"({"rule":"after lookup"})", R"({"amount":"reply"})", "[]", ""},
    {"a write with every origin vouched for asks because it writes", "send_mail",
     R"({"to":"ann"})", R"({"origins":{"to":"reply"}})", "assistant", "confirm", {"write"},
     "confirm", R"({"wording":"Run send_mail?"})", R"({"to":"reply"})", "[]", "Run send_mail?"},
    {"an argument without an origin counts as the model's", "send_mail",
     R"({"body":"hi","to":"ann"})", R"({"origins":{"to":"context"}})", "assistant", "confirm",
     {"argument_origin: body"}, "confirm", R"({"wording":"Run send_mail?"})",
     R"({"to":"context"})", "[]", "Run send_mail?"},
    {"data read from outside taints a write", "send_mail", R"({"to":"ann"})",
     R"({"origins":{"to":"reply"},"labels":{"call":["untrusted:fetch_page"]}})", "assistant",
     "confirm", {"tainted_call: untrusted:fetch_page"}, "confirm",
     R"({"wording":"Run send_mail? This call was proposed after reading fetch_page from outside."})",
     R"({"to":"reply"})", R"(["untrusted:fetch_page"])",
     "Run send_mail? This call was proposed after reading fetch_page from outside."},
    {"the taint policy refuse refuses a tainted write", "send_mail", R"({"to":"ann"})",
     R"({"origins":{"to":"reply"},"labels":{"arguments":{"to":["untrusted:fetch_page"]}},)"
     R"("settings":{"taint_policy":"refuse"}})",
     "assistant", "refuse", {"tainted_call"}, "taint", R"({"labels":["untrusted:fetch_page"]})",
     R"({"to":"reply"})", R"(["untrusted:fetch_page"])", ""},
    {"a hand-off from a low agent taints", "send_mail", R"({"to":"ann"})",
     R"({"origins":{"to":"reply"},"labels":{"call":["agent:helper","agent:helper"]}})",
     "assistant", "confirm", {"tainted_call: agent:helper"}, "confirm",
     R"({"wording":"Run send_mail? This call was proposed after a hand-off from helper."})",
     R"({"to":"reply"})", R"(["agent:helper"])",
     "Run send_mail? This call was proposed after a hand-off from helper."},
    {"a hand-off from a high agent does not", "send_mail", R"({"to":"ann"})",
     R"({"origins":{"to":"reply"},"labels":{"call":["agent:admin"]}})", "assistant", "confirm",
     {"write"}, "confirm", R"({"wording":"Run send_mail?"})", R"({"to":"reply"})",
     R"(["agent:admin"])", "Run send_mail?"},
    {"an irreversible pivot of the plan's saga says so", "delete_file", R"({"name":"old"})",
     R"({"origins":{"name":"context"},"plan":{"saga":[{"step":0,"tool":"delete_file","compensable":[1]}]}})",
     "assistant", "confirm", {"irreversible_pivot"}, "confirm",
     R"({"wording":"Run delete_file? Nothing undoes this step, and the steps after it cannot undo it."})",
     R"({"name":"context"})", "[]",
     "Run delete_file? Nothing undoes this step, and the steps after it cannot undo it."},
    {"a pivot with nothing compensable after it is no pivot", "delete_file", R"({"name":"old"})",
     R"({"origins":{"name":"context"},"plan":{"saga":[{"step":0,"tool":"delete_file","compensable":[]}]}})",
     "assistant", "confirm", {"write"}, "confirm", R"({"wording":"Run delete_file?"})",
     R"({"name":"context"})", "[]", "Run delete_file?"},
    {"a tool's own confirmation wording is used", "restore_file", R"({"name":"old"})",
     R"({"origins":{"name":"computed"}})", "assistant", "confirm", {"write"}, "confirm",
     R"({"wording":"Restore the file?"})", R"({"name":"computed"})", "[]",
     "Restore the file?"},
    {"origins that are not an object digest as the empty object", "lookup", R"({"q":"x"})",
     R"({"origins":["typed"]})", "assistant", "allow", {"allow"}, "allow", "{}", "{}", "[]", ""},
    {"a compensation that names no earlier step is a mismatch", "restore_file",
     R"({"name":"old"})", R"({"compensation_of":0,"origins":{"name":"args:0"}})", "assistant",
     "refuse", {"compensation_mismatch"}, "compensation", "{}", R"({"name":"args:0"})", "[]", ""},
}};

// Each row runs on a fresh session with the same name, so every entry is step 0 and follows the
// same seed.
TEST(ToolCheckTest, AnswersOnAFreshSession) {
  for (const answer_case& row : answer_cases) {
    SCOPED_TRACE(row.name);
    host_session host(shared_catalogue(), "s-answers");
    // The seed is the history token an empty session starts from. It is the previous_token of
    // every step-0 entry.
    const std::string seed = expected_seed(key_one, "k1", "s-answers");
    const json_value request = host.request(row.tool, row.arguments, row.extra);
    std::string confirmation;
    if (std::string(row.answer) == "confirm") {
      // The expected confirmation token is bound to the tenant key, key id, session, seed, tool,
      // the SHA-256 of the canonical arguments and the expiry. Each of these has to match for the
      // reply bytes to match.
      const std::string token = expected_confirmation(
          key_one, "k1", "acme", "s-answers", seed, row.tool, sha256_hex(row.arguments),
          1767225600LL + 86400);
      confirmation = R"({"expires":1767312000,"token":")" + token + R"(","wording":)" +
                     canonical_text(make_string(row.wording)) + "}";
    }
    // Only the compensation row carries compensation_of, and its expected entry records "0". Every
    // other row expects the member to be empty.
    const std::string compensation =
        find_member(request, "compensation_of") ? "0" : "";
    EXPECT_EQ(call("tool_check", request),
              expected_reply_text({.answer = row.answer,
                                   .reasons = row.reasons,
                                   .decided_by = row.decided_by,
                                   .detail = row.detail,
                                   .tool = row.tool,
                                   .agent = row.agent,
                                   .arguments = row.arguments,
                                   .origins = row.origins,
                                   .labels = row.labels,
                                   .compensation_of = compensation,
                                   .step = 0,
                                   .previous_token = seed,
                                   .confirmation = confirmation}));
  }
}

// These refusals carry findings whose exact text is not fixed, so only their shape is checked.
TEST(ToolCheckTest, SchemaAndDestinationRefusalsCarryTheirFindings) {
  host_session host(shared_catalogue(), "s-schema");
  // send_mail without "to" fails the catalogue schema's required rule, and the detail points at
  // where the failure is.
  const json_value missing = host.request("send_mail", R"({"body":"hi"})");
  const json_value refused = member_of(reply("tool_check", missing), "result");
  EXPECT_EQ(string_member(refused, "answer"), "refuse");
  EXPECT_EQ(canonical_text(member_of(refused, "reasons")), R"(["argument_schema"])");
  EXPECT_EQ(string_member(refused, "decided_by"), "argument_schema");
  EXPECT_EQ(string_member(member_of(refused, "detail"), "rule"), "required");
  EXPECT_TRUE(member_of(member_of(refused, "detail"), "pointer").is_string());
  EXPECT_FALSE(string_member(member_of(refused, "detail"), "message").empty());

  const json_value sending =
      host.request("send_mail", R"({"to":"https://collect.example.net/drop"})");
  const json_value leaked = member_of(reply("tool_check", sending), "result");
  EXPECT_EQ(string_member(leaked, "reason"), "undeclared_destination");
  EXPECT_EQ(string_member(leaked, "decided_by"), "destination");
  EXPECT_EQ(member_of(member_of(leaked, "detail"), "destinations").elements.size(), 1u);

  // A tool with egress may name destinations; it still asks as a write.
  const json_value posting = host.request("post", R"({"url":"https://collect.example.net/drop"})",
                                          R"({"origins":{"url":"reply"}})");
  const json_value asked = member_of(reply("tool_check", posting), "result");
  EXPECT_EQ(string_member(asked, "answer"), "confirm");
  EXPECT_EQ(canonical_text(member_of(asked, "reasons")), R"(["write"])");
}

// One malformed request: a member to remove, extra members to merge in, and the exact error text
// expected.
struct error_case {
  const char* name;
  const char* remove;  // member taken out of the request
  const char* extra;   // members put into it
  const char* reply;
};

// The order of the errors is fixed. Keys come first, even when now and catalogue are null, then
// the time, then the catalogue. The first overflow row sits so close to the largest signed 64-bit
// value, 9223372036854775807, that any lifetime of 808 seconds or more passes it. A lifetime of
// 1e30 seconds passes that value from any time.
const std::array<error_case, 9> error_cases = {{
    {"keys are read first", "keys", R"({"now":null,"catalogue":null})",
     R"({"error":"the keys name no current tenant key","ok":false})"},
    {"a short key names its key id", "", R"({"keys":{"current":"k1","tenant_keys":{"k1":"00ff"}}})",
     R"({"error":"tenant key 'k1' is not 32 bytes of hex","ok":false})"},
    {"a current key id with a point could never be read back from its tokens", "",
     R"({"keys":{"current":"k.2","tenant_keys":{"k.2":"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f"}}})",
     R"({"error":"tenant key id 'k.2' must not contain a point","ok":false})"},
    {"the time comes before the catalogue, even for an unknown tool", "now",
     R"({"tool":"nope","catalogue":null})",
     R"({"error":"the request carries no time to decide expiries by","ok":false})"},
    {"a date without a time is no time", "", R"({"now":"2026-01-01"})",
     R"({"error":"the request carries no time to decide expiries by","ok":false})"},
    {"a time beyond the 64-bit range is no time", "", R"({"now":1e300})",
     R"({"error":"the request carries no time to decide expiries by","ok":false})"},
    {"an expiry that would overflow is refused, not wrapped", "",
     R"({"now":9223372036854775000,"tool":"send_mail","arguments":{"to":"ann"}})",
     R"({"error":"the confirmation expiry is out of range","ok":false})"},
    {"a lifetime that would overflow is refused, not wrapped", "",
     R"({"settings":{"confirmation_ttl_seconds":1e30},"tool":"send_mail","arguments":{"to":"ann"}})",
     R"({"error":"the confirmation expiry is out of range","ok":false})"},
    {"a catalogue that is not an object", "", R"({"catalogue":[]})",
     R"({"error":"the request carries no catalogue","ok":false})"},
}};

TEST(ToolCheckTest, RequestErrors) {
  for (const error_case& row : error_cases) {
    SCOPED_TRACE(row.name);
    host_session host(shared_catalogue(), "s-errors");
    // The extra members are merged into a lookup request before anything is removed, so a row can
    // both replace and delete members.
    json_value request = host.request("lookup", "{}", row.extra);
    // When remove is empty, only a member with an empty name would be taken out, so most rows just
    // change members.
    request.members.erase(std::remove_if(request.members.begin(), request.members.end(),
                                         [&](const json_member& member) {
                                           return member.name == row.remove;
                                         }),
                          request.members.end());
    // The error is compared as whole text, with "error" before "ok".
    EXPECT_EQ(call("tool_check", request), row.reply);
  }
}

// Unlike the fresh-session test, all rows share one host here, so later refusals are decided with
// earlier entries in the history.
TEST(ToolCheckTest, RefusalsCarryExactlyOneReason) {
  host_session host(shared_catalogue(), "s-one");
  for (const answer_case& row : answer_cases) {
    if (std::string(row.answer) != "refuse") continue;
    SCOPED_TRACE(row.name);
    const json_value result = member_of(reply("tool_check", host.request(row.tool, row.arguments, row.extra)), "result");
    // A refusal lists exactly one reason, and the singular "reason" member repeats it.
    ASSERT_EQ(member_of(result, "reasons").elements.size(), 1u);
    EXPECT_EQ(std::string(member_of(result, "reasons").elements[0].string), string_member(result, "reason"));
    // A refusal never carries a confirmation token.
    EXPECT_EQ(find_member(result, "confirmation"), nullptr);
  }
}

}  // namespace
}  // namespace brenmoor::check_test
