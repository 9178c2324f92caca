// The tool receipt through kiv_call: the executor's call against the last
// entry of the session, reply by reply.
#include <array>
#include <functional>

#include <gtest/gtest.h>

#include "check_harness.h"
#include "runtime/crypto/crypto.h"

namespace brenmoor::check_test {
namespace {

json_value receipt_catalogue() {
  return parse(R"({"tools":[
    {"name":"read","read_only":true,"input_schema":{"type":"object"}},
    {"name":"pay","input_schema":{"type":"object"},"idempotency":{"argument":"request_key"}},
    {"name":"book","input_schema":{"type":"object"},"idempotent":true},
    {"name":"wipe","input_schema":{"type":"object"}}],
   "agents":[{"name":"assistant","allowed_tools":["read","pay","book","wipe"]},
             {"name":"other","allowed_tools":["read"]}]})");
}

// Runs the check for the tool until it is allowed (confirming a write once).
void allow(host_session& host, const char* tool, const char* arguments) {
  // Each call sends the same origins, marking "amount" as coming from the reply. Reads come back
  // as allow on this first check and return at once. Writes come back as confirm, which makes this
  // first entry step 0 and the confirmed retry step 1.
  const json_value first = host.check(tool, arguments, R"({"origins":{"amount":"reply"}})");
  // Any answer other than confirm ends the helper with a single entry. An allow ends it, and so
  // would a refusal, which then stays the last entry of the session.
  if (string_member(first, "answer") != "confirm") return;
  // The retry has to quote the token from the first reply's confirmation member. Without it the
  // second check would only ask again.
  const std::string token = string_member(member_of(first, "confirmation"), "token");
  // The token is spliced into the request text by concatenation, so it is expected to contain no
  // character that needs escaping in JSON.
  host.check(tool, arguments,
             R"({"origins":{"amount":"reply"},"confirmation":")" + token + "\"}");
}

// One receipt scenario: `before` builds the session's history, then a receipt is asked for `tool`
// with `arguments`, which may differ from the arguments that were allowed.
struct receipt_case {
  const char* name;
  std::function<void(host_session&)> before;
  const char* tool;
  const char* arguments;
  // Only the first "*" is replaced. It becomes the SHA-256 hex of the canonical text of
  // `arguments`, so a row's digest follows from its own arguments and not from those `before`
  // allowed.
  const char* reply;  // after {"answer": ...; "call_sha256" filled in for "allow"
};

// The steps follow from `allow`. A read is allowed at once as step 0, while a write takes a
// confirm entry and then an allowed entry, so it is step 1. With "request_key" missing from
// `before` but present in the receipt's arguments, pay still matches, and its digest is computed
// over the arguments as the receipt gives them.
const std::array<receipt_case, 12> receipt_cases = {{
    {"a read just allowed", [](host_session& h) { allow(h, "read", R"({"q":1})"); }, "read",
     R"({"q":1.0})",
     R"({"answer":"allow","call_sha256":"*","format":"kiv-tool-receipt/1","reason":"receipt","repeatable":true,"step":0})"},
    {"a write without idempotency", [](host_session& h) { allow(h, "wipe", R"({"amount":1})"); },
     "wipe", R"({"amount":1})",
     R"({"answer":"allow","call_sha256":"*","format":"kiv-tool-receipt/1","reason":"receipt","repeatable":false,"step":1})"},
    {"an idempotent write", [](host_session& h) { allow(h, "book", R"({"amount":1})"); }, "book",
     R"({"amount":1})",
     R"({"answer":"allow","call_sha256":"*","format":"kiv-tool-receipt/1","reason":"receipt","repeatable":true,"step":1})"},
    {"the executor's idempotency key is left out of the comparison",
     [](host_session& h) { allow(h, "pay", R"({"amount":1})"); }, "pay",
     R"({"request_key":"r-1","amount":1})",
     R"({"answer":"allow","call_sha256":"*","format":"kiv-tool-receipt/1","reason":"receipt","repeatable":true,"step":1})"},
    {"other arguments", [](host_session& h) { allow(h, "pay", R"({"amount":1})"); }, "pay",
     R"({"amount":2})",
     R"({"answer":"refuse","format":"kiv-tool-receipt/1","reason":"receipt_mismatch","step":1})"},
    {"another tool", [](host_session& h) { allow(h, "book", R"({"amount":1})"); }, "wipe",
     R"({"amount":1})",
     R"({"answer":"refuse","format":"kiv-tool-receipt/1","reason":"receipt_mismatch","step":1})"},
    {"a last entry that asked to confirm",
     [](host_session& h) { h.check("wipe", R"({"amount":1})", R"({"origins":{"amount":"reply"}})"); },
     "wipe", R"({"amount":1})",
     R"({"answer":"refuse","format":"kiv-tool-receipt/1","reason":"receipt_not_allowed","step":0})"},
    {"an earlier allowance does not count once another call was decided",
     [](host_session& h) {
       // The read is allowed as step 0, and the unknown tool is then refused as step 1. The
       // receipt looks only at that last entry, so the read's allowance no longer counts.
       allow(h, "read", R"({"q":1})");
       h.check("nope", "{}");
     },
     "read", R"({"q":1})",
     R"({"answer":"refuse","format":"kiv-tool-receipt/1","reason":"receipt_not_allowed","step":1})"},
    {"an outcome of failed spends the allowance too",
     [](host_session& h) {
       allow(h, "read", R"({"q":1})");
       // The outcome is recorded against entry 0, the read just allowed. The receipt then reports
       // receipt_spent for that same step.
       h.set_outcome(0, "failed");
     },
     "read", R"({"q":1})",
     R"({"answer":"refuse","format":"kiv-tool-receipt/1","reason":"receipt_spent","step":0})"},
    {"no history", [](host_session&) {}, "read", "{}",
     R"({"answer":"refuse","format":"kiv-tool-receipt/1","reason":"receipt_missing","step":null})"},
    {"a tool the catalogue lacks, before the history is replayed",
     [](host_session& h) { h.token() = "garbage"; }, "nope", "{}",
     R"({"answer":"refuse","format":"kiv-tool-receipt/1","reason":"unknown_tool","step":null})"},
    {"a tool the last entry's agent may not use",
     [](host_session& h) { h.check("read", "{}", R"({"agent":"other"})"); },
     "wipe", "{}",
     R"({"answer":"refuse","format":"kiv-tool-receipt/1","reason":"unknown_tool","step":0})"},
}};

// Each row gets a fresh session with the same name, so steps count from 0 and no row sees
// another's history.
TEST(ReceiptTest, ReceiptsOfTheLastEntry) {
  for (const receipt_case& row : receipt_cases) {
    SCOPED_TRACE(row.name);
    host_session host(receipt_catalogue(), "s-receipt");
    row.before(host);
    std::string expected = row.reply;
    // Refusals carry no call_sha256, so their replies contain no "*" and are compared as written.
    const std::size_t star = expected.find('*');
    if (star != std::string::npos)
      expected.replace(star, 1, sha256_hex(canonical_text(parse(row.arguments))));
    // The whole reply text is compared byte for byte. That fixes the member order as well as the
    // values, and the expected result is wrapped in {"ok":true,"result":...}.
    EXPECT_EQ(call("tool_receipt", host.request(row.tool, row.arguments)),
              R"({"ok":true,"result":)" + expected + "}");
  }
}

// The read is allowed once, and then the same receipt request is sent twice.
TEST(ReceiptTest, ReceiptsNeverChangeTheHistory) {
  host_session host(receipt_catalogue(), "s-receipt-2");
  allow(host, "read", "{}");
  const json_value request = host.request("read", "{}");
  const std::string first = call("tool_receipt", request);
  // The second receipt equals the first, so the first left nothing behind that changes what the
  // last entry is.
  EXPECT_EQ(call("tool_receipt", request), first);
  // A fresh check of the same read is still a plain allow, with no trace of the receipts in
  // between.
  EXPECT_EQ(string_member(host.check("read", "{}"), "reason"), "allow");
}

TEST(ReceiptTest, Errors) {
  host_session host(receipt_catalogue(), "s-receipt-3");
  json_value request = host.request("read", "{}");
  // A catalogue that is a string instead of an object counts as no catalogue at all.
  set_member(request, "catalogue", make_string("x"));
  EXPECT_EQ(call("tool_receipt", request),
            R"({"error":"the request carries no catalogue","ok":false})");
  // The catalogue is still broken here, yet the keys error comes back. Keys are therefore checked
  // before the catalogue.
  set_member(request, "keys", make_object());
  EXPECT_EQ(call("tool_receipt", request),
            R"({"error":"the keys name no current tenant key","ok":false})");
}

}  // namespace
}  // namespace brenmoor::check_test
