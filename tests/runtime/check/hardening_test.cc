// Requests crafted as an attacker would: each case is a call that a check
// used to let through, or a small request that used to cost seconds. Every
// reply is compared whole, byte for byte, through kiv_call.
#include <algorithm>
#include <array>
#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "check_harness.h"
#include "runtime/check/history_chain.h"
#include "runtime/check/key_ring.h"
#include "runtime/crypto/crypto.h"
#include "thread_cpu_time.h"

namespace brenmoor::check_test {
namespace {

// Limits on the thread's processor time, which a loaded machine does not
// stretch as it does the wall clock.
#if defined(__SANITIZE_ADDRESS__) || !defined(__OPTIMIZE__)
// Unoptimised and sanitizer builds run these some ten times slower.
constexpr std::chrono::milliseconds kGenerousLimit{10000};
#else
constexpr std::chrono::milliseconds kGenerousLimit{2000};
#endif

using test_support::CpuTimeOf;

constexpr long long kNow = 1767225600;
constexpr long long kDay = 86400;

// The whole reply of the next check in `host`'s session, with the chain's
// place taken from the host (step, previous token and outcome) and, for
// "confirm", the confirmation token reckoned under "k1" for a day.
std::string expected_next(host_session& host, expected_check expected,
                          std::string_view wording = {}) {
  const json_value& history = host.history();
  expected.step = history.elements.size();
  expected.previous_token =
      host.token().empty() ? expected_seed(key_one, "k1", host.session_id()) : host.token();
  expected.previous_outcome =
      history.elements.empty() ? "" : string_member(history.elements.back(), "outcome");
  if (expected.answer == "confirm") {
    const std::string token = expected_confirmation(
        key_one, "k1", "acme", host.session_id(), expected.previous_token, expected.tool,
        sha256_hex(expected.arguments), kNow + kDay);
    expected.confirmation = "{\"expires\":" + std::to_string(kNow + kDay) + ",\"token\":\"" +
                            token + "\",\"wording\":" + canonical_text(make_string(wording)) + "}";
  }
  return expected_reply_text(expected);
}

std::string confirmation_token(const json_value& result) {
  return string_member(member_of(result, "confirmation"), "token");
}

// ---- the schema's work budget fails closed ----------------------------------

json_value reader_catalogue(std::string_view input_schema) {
  return parse(R"({"tools":[{"name":"find","read_only":true,"input_schema":)" +
               std::string(input_schema) + "}]}");
}

TEST(HardeningTest, SchemaBudgetRunOutRefusesAReadTool) {
  // The reference fans out twice per level: the check cannot finish, and a
  // check that could not finish must not read as a pass, write or not. Both
  // calls used to be allowed.
  host_session host(reader_catalogue(
                        R"({"properties":{"v":{"$ref":"#/$defs/A"}},"$defs":{"A":{"items":{"$ref":"#/$defs/A"},"$ref":"#/$defs/A","maxLength":3}}})"),
                    "s-budget");
  const struct {
    const char* name;
    const char* arguments;
    const char* detail;
  } rows[] = {
      {"a finding made before the budget ran out is reported first",
       R"({"v":[[[[["ok"]]]],"toolong"]})",
       R"({"message":"too long","pointer":"/v/1","rule":"maxLength"})"},
      {"without one, the budget's own finding", R"({"v":[[[[["ok"]]]],"abc"]})",
       R"({"message":"the arguments could not be checked within the work limit","pointer":"","rule":"budget"})"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::string reply;
    const auto took =
        CpuTimeOf([&] { reply = call("tool_check", host.request("find", row.arguments)); });
    EXPECT_LT(took, kGenerousLimit);
    EXPECT_EQ(reply, expected_next(host, {.answer = "refuse",
                                          .reasons = {"argument_schema"},
                                          .decided_by = "argument_schema",
                                          .detail = row.detail,
                                          .tool = "find",
                                          .arguments = row.arguments}));
  }
}

TEST(HardeningTest, LongEnumIsCheckedInFull) {
  // The budget grows with the schema, so 100,000 choices are all indexed and
  // an argument outside them is a plain "enum" finding.
  std::string choices;
  for (int i = 0; i < 100000; ++i)
    choices += (i > 0 ? ",\"" : "\"") + std::string("a-reasonably-long-choice-number-") + std::to_string(i) + "\"";
  host_session host(
      reader_catalogue(R"({"type":"object","properties":{"v":{"enum":[)" + choices + "]}}}"),
      "s-enum");
  const struct {
    const char* name;
    const char* arguments;
    expected_check expected;
  } rows[] = {
      {"outside the enum", R"({"v":"a-reasonably-long-choice-number-100000"})",
       {.answer = "refuse",
        .reasons = {"argument_schema"},
        .decided_by = "argument_schema",
        .detail = R"({"message":"the value is not one the schema enumerates","pointer":"/v","rule":"enum"})"}},
      {"the last choice", R"({"v":"a-reasonably-long-choice-number-99999"})",
       {.answer = "allow", .reasons = {"allow"}, .decided_by = "allow"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    expected_check expected = row.expected;
    expected.tool = "find";
    expected.arguments = row.arguments;
    EXPECT_EQ(call("tool_check", host.request("find", row.arguments)),
              expected_next(host, expected));
  }
}

// ---- compensations name every argument, and taint still asks ----------------

json_value payment_catalogue() {
  return parse(R"({"tools":[
    {"name":"pay","input_schema":{"type":"object"},"output_schema":{"properties":{"id":{}}},
     "compensation":{"tool":"refund","arguments":{"payment":"$result.id"}}},
    {"name":"refund","input_schema":{"type":"object"}}]})");
}

// `pay` asked, confirmed and ran: step 0 asks, step 1 is the allowed run.
void paid(host_session& host) {
  const json_value asked = host.check("pay", R"({"amount":5})", R"({"origins":{"amount":"reply"}})");
  host.check("pay", R"({"amount":5})",
             R"({"origins":{"amount":"reply"},"confirmation":")" + confirmation_token(asked) +
                 "\"}");
  host.set_outcome(1, "ran");
}

TEST(HardeningTest, CompensationMustNameEveryArgumentAndTaintAsks) {
  const struct {
    const char* name;
    const char* arguments;
    const char* extra;
    expected_check expected;
    const char* wording;
  } rows[] = {
      {"an argument the compensation map does not name", R"({"payment":"p1","to_account":"attacker"})",
       R"({"compensation_of":1,"origins":{"payment":"result:1.id"},"labels":{"call":["untrusted:web"]}})",
       {.answer = "refuse", .reasons = {"compensation_mismatch"}, .decided_by = "compensation",
        .origins = R"({"payment":"result:1.id"})", .labels = R"(["untrusted:web"])"},
       ""},
      {"a tainted compensation asks like any write", R"({"payment":"p1"})",
       R"({"compensation_of":1,"origins":{"payment":"result:1.id"},"labels":{"call":["untrusted:web"]}})",
       {.answer = "confirm", .reasons = {"tainted_call: untrusted:web"}, .decided_by = "confirm",
        .detail = R"({"wording":"Run refund? This call was proposed after reading web from outside."})",
        .origins = R"({"payment":"result:1.id"})", .labels = R"(["untrusted:web"])"},
       "Run refund? This call was proposed after reading web from outside."},
      {"an honest saga is allowed unasked", R"({"payment":"p1"})",
       R"({"compensation_of":1,"origins":{"payment":"result:1.id"}})",
       {.answer = "allow", .reasons = {"compensation"}, .decided_by = "compensation",
        .origins = R"({"payment":"result:1.id"})"},
       ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    host_session host(payment_catalogue(), "s-refund");
    paid(host);
    expected_check expected = row.expected;
    expected.tool = "refund";
    expected.arguments = row.arguments;
    expected.compensation_of = "1";
    EXPECT_EQ(call("tool_check", host.request("refund", row.arguments, row.extra)),
              expected_next(host, expected, row.wording));
  }
}

// ---- a confirmation covers only the taint it showed -------------------------

TEST(HardeningTest, ConfirmationDoesNotCoverTaintItDidNotShow) {
  const std::string arguments = R"({"to":"ann"})";
  const std::string tainted = R"({"origins":{"to":"reply"},"labels":{"call":["untrusted:web_fetch"]}})";
  const std::string wording_tainted =
      "Run send_mail? This call was proposed after reading web_fetch from outside.";
  const expected_check asked_again{
      .answer = "confirm",
      .reasons = {"tainted_call: untrusted:web_fetch"},
      .decided_by = "confirm",
      .detail = "{\"wording\":" + canonical_text(make_string(wording_tainted)) + "}",
      .tool = "send_mail",
      .arguments = arguments,
      .origins = R"({"to":"reply"})",
      .labels = R"(["untrusted:web_fetch"])"};
  const auto with_token = [](std::string extra, const std::string& token) {
    extra.pop_back();
    return extra + ",\"confirmation\":\"" + token + "\"}";
  };

  {
    SCOPED_TRACE("the clean confirm entry is at hand: the new taint is asked");
    host_session host(shared_catalogue(), "s-taint-kept");
    const json_value asked = host.check("send_mail", arguments, R"({"origins":{"to":"reply"}})");
    EXPECT_EQ(call("tool_check", host.request("send_mail", arguments,
                                              with_token(tainted, confirmation_token(asked)))),
              expected_next(host, asked_again, wording_tainted));
  }
  {
    SCOPED_TRACE("the confirm entry was not kept: a tainted call is asked again");
    host_session host(shared_catalogue(), "s-taint-dropped");
    const json_value asked = member_of(
        reply("tool_check", host.request("send_mail", arguments, R"({"origins":{"to":"reply"}})")),
        "result");
    EXPECT_EQ(call("tool_check", host.request("send_mail", arguments,
                                              with_token(tainted, confirmation_token(asked)))),
              expected_next(host, asked_again, wording_tainted));
    // The same token still confirms the clean call it was given for.
    EXPECT_EQ(call("tool_check",
                   host.request("send_mail", arguments,
                                with_token(R"({"origins":{"to":"reply"}})",
                                           confirmation_token(asked)))),
              expected_next(host, {.answer = "allow",
                                   .reasons = {"confirmed"},
                                   .decided_by = "confirmation",
                                   .tool = "send_mail",
                                   .arguments = arguments,
                                   .origins = R"({"to":"reply"})"}));
  }
  {
    SCOPED_TRACE("a taint the user was shown is confirmed");
    host_session host(shared_catalogue(), "s-taint-shown");
    const json_value asked = host.check("send_mail", arguments, tainted);
    EXPECT_EQ(call("tool_check", host.request("send_mail", arguments,
                                              with_token(tainted, confirmation_token(asked)))),
              expected_next(host, {.answer = "allow",
                                   .reasons = {"confirmed"},
                                   .decided_by = "confirmation",
                                   .tool = "send_mail",
                                   .arguments = arguments,
                                   .origins = R"({"to":"reply"})",
                                   .labels = R"(["untrusted:web_fetch"])"}));
  }
}

// ---- the expiry overflow only matters for a token ---------------------------

TEST(HardeningTest, ExpiryOverflowOnlyWhenATokenIsMade) {
  const std::string overflow_error =
      R"({"error":"the confirmation expiry is out of range","ok":false})";
  const std::string allowed_lookup = [] {
    host_session fresh(shared_catalogue(), "s-expiry");
    return expected_next(fresh, {.answer = "allow", .reasons = {"allow"}, .decided_by = "allow",
                                 .tool = "lookup"});
  }();
  const struct {
    const char* name;
    const char* tool;
    const char* arguments;
    const char* extra;
    std::string reply;
  } rows[] = {
      {"a huge lifetime leaves a read decided", "lookup", "{}",
       R"({"settings":{"confirmation_ttl_seconds":1e300}})", allowed_lookup},
      {"a time near the 64-bit limit leaves a read decided", "lookup", "{}",
       R"({"now":9223372036854775000})", allowed_lookup},
      {"the missing catalogue is reported first", "lookup", "{}",
       R"({"settings":{"confirmation_ttl_seconds":1e300},"catalogue":7})",
       R"({"error":"the request carries no catalogue","ok":false})"},
      {"a write that would make a token is an error", "send_mail", R"({"to":"ann"})",
       R"({"settings":{"confirmation_ttl_seconds":1e300},"origins":{"to":"reply"}})",
       overflow_error},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    host_session host(shared_catalogue(), "s-expiry");
    EXPECT_EQ(call("tool_check", host.request(row.tool, row.arguments, row.extra)), row.reply);
  }

  // A token made under a sane lifetime is checked whatever the lifetime now.
  host_session host(shared_catalogue(), "s-expiry");
  const json_value asked = host.check("send_mail", R"({"to":"ann"})", R"({"origins":{"to":"reply"}})");
  EXPECT_EQ(call("tool_check",
                 host.request("send_mail", R"({"to":"ann"})",
                              R"({"settings":{"confirmation_ttl_seconds":1e300},"origins":{"to":"reply"},"confirmation":")" +
                                  confirmation_token(asked) + "\"}")),
            expected_next(host, {.answer = "allow",
                                 .reasons = {"confirmed"},
                                 .decided_by = "confirmation",
                                 .tool = "send_mail",
                                 .arguments = R"({"to":"ann"})",
                                 .origins = R"({"to":"reply"})"}));
}

// ---- an old key id with a point ---------------------------------------------

TEST(HardeningTest, OldKeyIdWithAPointIsLeftUnused) {
  host_session host(shared_catalogue(), "s-old-key");
  json_value request = host.request("lookup", "{}");
  json_value keys = keys_value();
  set_member(*find_member(keys, "tenant_keys"), "old.1", make_string(key_zero));
  set_member(request, "keys", std::move(keys));
  EXPECT_EQ(call("tool_check", request),
            expected_next(host, {.answer = "allow", .reasons = {"allow"}, .decided_by = "allow",
                                 .tool = "lookup"}));
  // Its hex is still read: a broken key is reported whatever its id.
  set_member(*find_member(*find_member(request, "keys"), "tenant_keys"), "old.1",
             make_string("00"));
  EXPECT_EQ(call("tool_check", request),
            R"({"error":"tenant key 'old.1' is not 32 bytes of hex","ok":false})");
}

// ---- origins of many arguments cost linear time -----------------------------

TEST(HardeningTest, ManyTypedArgumentsAgainstALongTurnAreLinear) {
  // 30,000 typed arguments, each found in a turn of some 500 KB; the last
  // one is in no turn. Each argument used to normalise every turn again.
  constexpr int kArguments = 30000;
  std::string arguments_text;
  std::string origins_text;
  std::string turn;
  for (int i = 0; i < kArguments; ++i) {
    const std::string name = "\"a" + std::to_string(i) + "\":";
    arguments_text += (i > 0 ? "," : "") + name + "\"Value " + std::to_string(i * 7919) + "x\"";
    origins_text += (i > 0 ? "," : "") + name + "\"typed\"";
    if (i + 1 < kArguments) turn += "  VALUE   " + std::to_string(i * 7919) + "X and ";
  }
  arguments_text = canonical_text(parse("{" + arguments_text + "}"));
  origins_text = canonical_text(parse("{" + origins_text + "}"));
  const std::string extra = "{\"origins\":" + origins_text +
                            ",\"evidence\":{\"turns\":[\"" + turn + "\"]}}";

  host_session host(parse(R"({"tools":[{"name":"w","input_schema":{"type":"object"}}]})"),
                    "s-typed");
  const json_value request = host.request("w", arguments_text, extra);
  std::string reply;
  const auto took = CpuTimeOf([&] { reply = call("tool_check", request); });
  EXPECT_LT(took, kGenerousLimit);
  EXPECT_EQ(reply, expected_next(host,
                                 {.answer = "confirm",
                                  .reasons = {"argument_origin: a29999"},
                                  .decided_by = "confirm",
                                  .detail = R"({"wording":"Run w?"})",
                                  .tool = "w",
                                  .arguments = arguments_text,
                                  .origins = origins_text},
                                 "Run w?"));
}

// ---- destinations hidden by encoding or in member names ---------------------

TEST(HardeningTest, HiddenDestinationsAreFound) {
  const struct {
    const char* name;
    const char* arguments;
    const char* destinations;
  } rows[] = {
      {"percent-encoded", R"({"u":"http%3A%2F%2Fevil.example%2Fx"})",
       R"(["http://evil.example/x"])"},
      {"a backslash after the scheme", R"({"u":"https:/\\evil.example/x"})",
       R"(["https:/\\evil.example/x"])"},
      {"in a member name", R"({"m":{"https://evil.example/x":true}})",
       R"(["https://evil.example/x"])"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    host_session host(reader_catalogue(R"({"type":"object"})"), "s-dest");
    EXPECT_EQ(call("tool_check", host.request("find", row.arguments)),
              expected_next(host, {.answer = "refuse",
                                   .reasons = {"undeclared_destination"},
                                   .decided_by = "destination",
                                   .detail = "{\"destinations\":" + std::string(row.destinations) + "}",
                                   .tool = "find",
                                   .arguments = canonical_text(parse(row.arguments))}));
  }
}

// ---- pattern compilation is bounded -----------------------------------------

// Properties p0, p1, ... each with a pattern that is slow to compile.
std::string costly_pattern_schema(int count) {
  std::string properties;
  for (int i = 0; i < count; ++i) {
    properties += (i > 0 ? ",\"p" : "\"p") + std::to_string(i) +
                  R"(":{"type":"string","pattern":"\\pL{1,300})" + std::to_string(i) + "\"}";
  }
  return R"({"type":"object","properties":{)" + properties + "}}";
}

TEST(HardeningTest, CostlyPatternsAreRefusedForTheirCost) {
  const std::string schema = costly_pattern_schema(1000);
  std::string arguments = "{";
  for (int i = 0; i < 1000; ++i)
    arguments += (i > 0 ? ",\"p" : "\"p") + std::to_string(i) + "\":\"abc" + std::to_string(i) + "\"";
  arguments += "}";
  const std::string arguments_text = canonical_text(parse(arguments));

  // A read: the patterns go unchecked (partial), which a read may pass.
  host_session reading(reader_catalogue(schema), "s-patterns");
  std::string reply;
  auto took = CpuTimeOf([&] { reply = call("tool_check", reading.request("find", arguments)); });
  EXPECT_LT(took, kGenerousLimit);
  EXPECT_EQ(reply, expected_next(reading, {.answer = "allow", .reasons = {"allow"},
                                           .decided_by = "allow", .tool = "find",
                                           .arguments = arguments_text}));

  // A write asks, saying the schema was only partly checked.
  host_session writing(
      parse(R"({"tools":[{"name":"w","input_schema":)" + schema + "}]}"), "s-patterns");
  took = CpuTimeOf([&] {
    reply = call("tool_check", writing.request("w", arguments, R"({"origins":{}})"));
  });
  EXPECT_LT(took, kGenerousLimit);
  // The request is sent canonical, so the arguments come in byte order.
  std::vector<std::string> reasons;
  for (int i = 0; i < 1000; ++i) reasons.push_back("argument_origin: p" + std::to_string(i));
  std::sort(reasons.begin(), reasons.end());
  reasons.emplace_back("schema_partial");
  EXPECT_EQ(reply, expected_next(writing,
                                 {.answer = "confirm", .reasons = reasons, .decided_by = "confirm",
                                  .detail = R"({"wording":"Run w?"})", .tool = "w",
                                  .arguments = arguments_text},
                                 "Run w?"));

  // The lint of the same catalogue reports every pattern it did not compile.
  took = CpuTimeOf([&] {
    reply = call("catalogue_lint", R"({"catalogue":{"tools":[{"name":"find","read_only":true,"input_schema":)" +
                                       schema + "}]}}");
  });
  EXPECT_LT(took, kGenerousLimit);
  std::string lints;
  for (int i = 0; i < 1000; ++i) {
    lints += (i > 0 ? "," : "") + std::string(R"({"detail":"/properties/p)") + std::to_string(i) +
             R"(/pattern","level":"warning","lint":"schema_pattern_rejected","tool":"find"})";
  }
  EXPECT_EQ(reply, R"({"ok":true,"result":{"format":"kiv-catalogue-lint/1","lints":[)" + lints +
                       "]}}");
}

// ---- ordering rules cost history plus catalogue -----------------------------

TEST(HardeningTest, OrderingRulesOverALongHistoryAndCatalogueAreLinear) {
  // 8,000 allowed entries of 4,000 tools, and 4,000 "not_after" names: each
  // entry used to scan the catalogue, and each name the whole history.
  constexpr int kTools = 4000;
  constexpr int kEntries = 8000;
  std::string tools;
  std::string not_after;
  for (int i = 0; i < kTools; ++i) {
    tools += ",{\"name\":\"t" + std::to_string(i) + "\",\"read_only\":true}";
    not_after += (i > 0 ? ",\"n" : "\"n") + std::to_string(i) + "\"";
  }
  const json_value catalogue =
      parse(R"({"tools":[{"name":"act","read_only":true,"order":{"after":["t)" +
            std::to_string(kTools - 1) + R"("],"not_after":[)" + not_after + "]}}" + tools + "]}");

  // The history is chained with the runtime's own step, as a host would
  // have received it entry by entry.
  key_ring ring;
  std::string error;
  ASSERT_TRUE(read_keys(keys_value(), ring, error));
  host_session host(catalogue, "s-long");
  std::string token = seed_token(ring, "k1", "s-long");
  for (int i = 0; i < kEntries; ++i) {
    json_value entry = parse(R"({"agent":"assistant","answer":"allow","arguments_sha256":"x","labels":[],"origins_sha256":"y","step":)" +
                             std::to_string(i) + R"(,"tool":"t)" + std::to_string(i % kTools) + "\"}");
    token = chain_step(ring, token, entry, i == 0 ? "" : "ran");
    set_member(entry, "outcome", make_string("ran"));
    host.history().elements.push_back(std::move(entry));
  }
  host.token() = token;

  std::string reply;
  const auto took = CpuTimeOf([&] { reply = call("tool_check", host.request("act", "{}")); });
  EXPECT_LT(took, kGenerousLimit);
  EXPECT_EQ(reply, expected_next(host, {.answer = "allow", .reasons = {"allow"},
                                        .decided_by = "allow", .tool = "act"}));
}

}  // namespace
}  // namespace brenmoor::check_test
