// A whole session as a host lives it, reply by reply: a read is allowed, a
// write asks to confirm, the confirmed write is allowed, its receipt is
// given once, and neither the receipt nor the confirmation can be used again.
#include <gtest/gtest.h>

#include "check_harness.h"
#include "runtime/crypto/crypto.h"

namespace brenmoor::check_test {
namespace {

TEST(ConversationTest, AllowConfirmConfirmedReceiptSpent) {
  host_session host(shared_catalogue(), "s-1");
  const std::string seed = expected_seed(key_one, "k1", "s-1");

  // 0: a read is allowed at once and chained from the seed.
  std::string token0;
  const std::string read_reply = call("tool_check", host.request("lookup", R"({"q":"ann"})"));
  EXPECT_EQ(read_reply, expected_reply_text({.answer = "allow",
                                             .reasons = {"allow"},
                                             .decided_by = "allow",
                                             .tool = "lookup",
                                             .arguments = R"({"q":"ann"})",
                                             .step = 0,
                                             .previous_token = seed},
                                            &token0));
  host.check("lookup", R"({"q":"ann"})");
  ASSERT_EQ(host.token(), token0);
  host.set_outcome(0, "ran");

  // 1: a write with a typed argument found in the user's turn asks to confirm.
  const std::string mail_extra =
      R"({"origins":{"to":"typed"},"evidence":{"turns":["Mail   ANN please"]}})";
  const long long expiry = 1767225600LL + 86400;
  const std::string mail_digest = sha256_hex(R"({"to":"ann"})");
  const std::string confirmation = expected_confirmation(
      key_one, "k1", "acme", "s-1", token0, "send_mail", mail_digest, expiry);
  std::string token1;
  const std::string confirm_reply =
      call("tool_check", host.request("send_mail", R"({"to":"ann"})", mail_extra));
  EXPECT_EQ(confirm_reply,
            expected_reply_text({.answer = "confirm",
                                 .reasons = {"write"},
                                 .decided_by = "confirm",
                                 .detail = R"({"wording":"Run send_mail?"})",
                                 .tool = "send_mail",
                                 .arguments = R"({"to":"ann"})",
                                 .origins = R"({"to":"typed"})",
                                 .step = 1,
                                 .previous_token = token0,
                                 .previous_outcome = "ran",
                                 .confirmation = R"({"expires":1767312000,"token":")" +
                                                 confirmation +
                                                 R"(","wording":"Run send_mail?"})"},
                                &token1));
  host.check("send_mail", R"({"to":"ann"})", mail_extra);
  ASSERT_EQ(host.token(), token1);

  // 2: the same call with the token is allowed as confirmed.
  const std::string confirmed_extra =
      R"({"origins":{"to":"typed"},"evidence":{"turns":["Mail   ANN please"]},"confirmation":")" +
      confirmation + "\"}";
  std::string token2;
  const std::string confirmed_reply =
      call("tool_check", host.request("send_mail", R"({"to":"ann"})", confirmed_extra));
  EXPECT_EQ(confirmed_reply, expected_reply_text({.answer = "allow",
                                                  .reasons = {"confirmed"},
                                                  .decided_by = "confirmation",
                                                  .tool = "send_mail",
                                                  .arguments = R"({"to":"ann"})",
                                                  .origins = R"({"to":"typed"})",
                                                  .step = 2,
                                                  .previous_token = token1},
                                                 &token2));
  host.check("send_mail", R"({"to":"ann"})", confirmed_extra);

  // The executor presents the call, with its members in another order.
  const std::string receipt_request = canonical_text(host.request("send_mail", R"({"to":"ann"})"));
  EXPECT_EQ(call("tool_receipt", receipt_request),
            R"({"ok":true,"result":{"answer":"allow","call_sha256":")" + mail_digest +
                R"(","format":"kiv-tool-receipt/1","reason":"receipt","repeatable":false,"step":2}})");

  // Once the host records the outcome, the allowance is spent.
  host.set_outcome(2, "ran");
  EXPECT_EQ(call("tool_receipt", host.request("send_mail", R"({"to":"ann"})")),
            R"({"ok":true,"result":{"answer":"refuse","format":"kiv-tool-receipt/1","reason":"receipt_spent","step":2}})");

  // The confirmation token is good for one call: offered again it only asks again.
  const json_value reused = host.check("send_mail", R"({"to":"ann"})", confirmed_extra);
  EXPECT_EQ(string_member(reused, "answer"), "confirm");
  EXPECT_EQ(canonical_text(member_of(reused, "reasons")), R"(["write"])");
}

TEST(ConversationTest, ConfirmationWorksWhetherOrNotTheConfirmEntryWasKept) {
  host_session host(shared_catalogue(), "s-2");
  const std::string extra = R"({"origins":{"to":"reply"}})";
  const json_value asked = host.check("send_mail", R"({"to":"bo"})", extra);
  const std::string token = string_member(member_of(asked, "confirmation"), "token");
  ASSERT_FALSE(token.empty());
  const std::string confirmed = R"({"origins":{"to":"reply"},"confirmation":")" + token + "\"}";

  // The host kept the "confirm" entry and its token.
  host_session kept = host;
  EXPECT_EQ(string_member(kept.check("send_mail", R"({"to":"bo"})", confirmed), "reason"),
            "confirmed");

  // The host dropped the "confirm" entry and kept the token before it.
  host_session dropped = host;
  dropped.history().elements.pop_back();
  dropped.token() = "";
  EXPECT_EQ(string_member(dropped.check("send_mail", R"({"to":"bo"})", confirmed), "reason"),
            "confirmed");

  // Other arguments or another tool are asked again, never refused.
  host_session other = host;
  const json_value changed = other.check("send_mail", R"({"to":"cy"})", confirmed);
  EXPECT_EQ(string_member(changed, "answer"), "confirm");
}

}  // namespace
}  // namespace brenmoor::check_test
