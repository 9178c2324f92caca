// Confirmation tokens: lifetimes, expiry at the second, the token's form,
// and what a token is bound to.
#include <array>

#include <gtest/gtest.h>

#include "check_harness.h"
#include "runtime/check/confirmation.h"
#include "runtime/crypto/crypto.h"

namespace brenmoor::check_test {
namespace {

// The "expires" of a confirm answer to a write under the given request members.
double expires_under(std::string_view extra) {
  // A fresh session for each call, so the only thing that varies between rows is `extra`.
  host_session host(shared_catalogue(), "s-ttl");
  const json_value result = host.check("send_mail", R"({"to":"ann"})", extra);
  return member_of(member_of(result, "confirmation"), "expires").number;
}

TEST(ConfirmationTest, LifetimeAndTime) {
  struct lifetime_case {
    const char* name;
    const char* extra;
    double expires;
  };
  // The default lifetime is 86400 seconds; zero, negative and text lifetimes fall back to it, and
  // 2.5 rounds to 3. A numeric `now` with half a second rounds up. String times accept Z, ±hh:mm,
  // ±hhmm and a fractional second, and every offset row lands on the base instant, e.g. 18:30-0530
  // plus 5h30 is the next midnight. A day past the month's end rolls into the next month.
  const std::array<lifetime_case, 12> cases = {{
      {"a day by default", R"({"origins":{"to":"reply"}})", 1767225600 + 86400},
      {"a lifetime of zero is a day",
       R"({"origins":{"to":"reply"},"settings":{"confirmation_ttl_seconds":0}})",
       1767225600 + 86400},
      {"a negative lifetime is a day",
       R"({"origins":{"to":"reply"},"settings":{"confirmation_ttl_seconds":-5}})",
       1767225600 + 86400},
      {"a lifetime of 2.5 rounds to 3",
       R"({"origins":{"to":"reply"},"settings":{"confirmation_ttl_seconds":2.5}})",
       1767225603},
      {"a lifetime that is text is a day",
       R"({"origins":{"to":"reply"},"settings":{"confirmation_ttl_seconds":"60"}})",
       1767225600 + 86400},
      {"a time with half a second rounds up", R"({"origins":{"to":"reply"},"now":1767225600.5})",
       1767225601 + 86400},
      {"a time in UTC", R"({"origins":{"to":"reply"},"now":"2026-01-01T00:00:00Z"})",
       1767225600 + 86400},
      {"an offset with a colon",
       R"({"origins":{"to":"reply"},"now":"2026-01-01T05:30:00+05:30"})", 1767225600 + 86400},
      {"an offset without a colon is the same offset",
       R"({"origins":{"to":"reply"},"now":"2026-01-01T05:30:00+0530"})", 1767225600 + 86400},
      {"a western offset without a colon",
       R"({"origins":{"to":"reply"},"now":"2025-12-31T18:30:00-0530"})", 1767225600 + 86400},
      {"a fraction before the zone",
       R"({"origins":{"to":"reply"},"now":"2025-12-31T23:00:00.250-01:00"})",
       1767225600 + 86400},
      {"the 31st of February is the 3rd of March",
       R"({"origins":{"to":"reply"},"now":"2026-02-31T00:00:00Z"})", 1772496000 + 86400},
  }};
  for (const lifetime_case& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(expires_under(row.extra), row.expires);
  }
}

// A token for send_mail {"to":"ann"} on a fresh session "s-tok" at the
// harness's time, with the parts given.
std::string token_with(std::string_view key_id, std::string_view expiry_text,
                       long long mac_expiry, std::string_view key_hex = key_one) {
  // The history token bound in is always the seed of "s-tok" under "k1", whichever key signs. A
  // fresh session's first check is judged against that seed.
  const std::string token =
      expected_confirmation(key_hex, key_id, "acme", "s-tok", expected_seed(key_one, "k1", "s-tok"),
                            "send_mail", sha256_hex(R"({"to":"ann"})"), mac_expiry);
  // The MAC is everything after the last point, since hex holds no points. Only the clear expiry
  // is then replaced with `expiry_text`.
  const std::string mac = token.substr(token.rfind('.') + 1);
  // The MAC stays over `mac_expiry`, so rows can vary how the clear expiry is written while the
  // signed value stays fixed.
  return "kivc1." + std::string(key_id) + "." + std::string(expiry_text) + "." + mac;
}

TEST(ConfirmationTest, WhichTokensAreAccepted) {
  // Equal to host_session::now, so "now + 60" is sixty seconds ahead of the check.
  const long long now = 1767225600;
  const std::string good = token_with("k1", std::to_string(now + 60), now + 60);
  std::string upper = good;
  // Only the MAC's hex is capitalised, so a rejection shows the MAC comparison is case-sensitive.
  for (std::size_t i = upper.rfind('.') + 1; i < upper.size(); ++i)
    upper[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(upper[i])));
  struct token_case {
    const char* name;
    std::string token;
    const char* extra;  // further members besides "confirmation"
    bool accepted;
  };
  // A token is accepted while now is strictly before its expiry: now + 1 passes, now fails. The
  // clear expiry is read as its leading digits, but one with no digits or beyond 64 bits fails.
  // The point count, the exact lowercase prefix, a key id in the ring, the tenant and the
  // arguments are all checked.
  const std::array<token_case, 14> cases = {{
      {"a good token", good, "", true},
      {"a token of the older key that is still in the ring",
       token_with("k0", std::to_string(now + 60), now + 60, key_zero), "", true},
      {"one second before expiry", token_with("k1", std::to_string(now + 1), now + 1), "", true},
      {"at the second of expiry", token_with("k1", std::to_string(now), now), "", false},
      {"leading zeros before the issued digits",
       token_with("k1", "000" + std::to_string(now + 60), now + 60), "", true},
      {"an expiry with trailing letters reads as its digits",
       token_with("k1", std::to_string(now + 60) + "x", now + 60), "", true},
      {"an expiry without digits", token_with("k1", "soon", now + 60), "", false},
      {"an expiry beyond 64 bits", token_with("k1", "99999999999999999999", now + 60), "", false},
      {"a MAC in capitals", upper, "", false},
      {"five parts", good + ".x", "", false},
      {"a first part in capitals", "KIVC1" + good.substr(5), "", false},
      {"a key id the ring does not hold", token_with("k7", std::to_string(now + 60), now + 60),
       "", false},
      {"another tenant", good, R"(,"tenant":"other")", false},
      {"other arguments", good, R"(,"arguments":{"to":"bob"})", false},
  }};
  for (const token_case& row : cases) {
    SCOPED_TRACE(row.name);
    host_session host(shared_catalogue(), "s-tok");
    // row.extra starts with a comma when present, so it continues this object after
    // "confirmation".
    const std::string extra = R"({"origins":{"to":"reply"},"confirmation":")" + row.token +
                              "\"" + row.extra + "}";
    const json_value result = host.check("send_mail", R"({"to":"ann"})", extra);
    // A rejected token leaves send_mail as a plain "write" to confirm instead of making the check
    // fail.
    EXPECT_EQ(string_member(result, "reason"), row.accepted ? "confirmed" : "write");
    // A token that is not accepted is never a refusal, and no reply repeats it.
    EXPECT_NE(string_member(result, "answer"), "refuse");
  }
}

TEST(ConfirmationTest, AConfirmationLiftsReasonsToAskButNoRefusal) {
  host_session host(shared_catalogue(), "s-lift");
  const json_value asked = host.check(
      "send_mail", R"({"body":"x","to":"ann"})", R"({"labels":{"call":["untrusted:fetch_page"]}})");
  ASSERT_EQ(canonical_text(member_of(asked, "reasons")),
            R"(["argument_origin: body","argument_origin: to","tainted_call: untrusted:fetch_page"])");
  const std::string token = string_member(member_of(asked, "confirmation"), "token");
  // A copy taken after the first check, so the refused attempt runs on the same history without
  // advancing `host`'s chain.
  host_session refusing = host;
  const json_value refused = refusing.check(
      "send_mail", R"({"body":"x","to":"ann"})",
      R"({"labels":{"call":["untrusted:fetch_page"]},"settings":{"taint_policy":"refuse"},"confirmation":")" +
          token + "\"}");
  EXPECT_EQ(string_member(refused, "reason"), "tainted_call");
  const json_value allowed = host.check(
      "send_mail", R"({"body":"x","to":"ann"})",
      R"({"labels":{"call":["untrusted:fetch_page"]},"confirmation":")" + token + "\"}");
  EXPECT_EQ(string_member(allowed, "reason"), "confirmed");
  EXPECT_EQ(string_member(allowed, "decided_by"), "confirmation");
}

TEST(ConfirmationTest, PartsAndArithmetic) {
  // Empty parts between points are kept, and an empty string yields one empty part.
  EXPECT_EQ(split_on_points("kivc1.k1..x"),
            (std::vector<std::string_view>{"kivc1", "k1", "", "x"}));
  EXPECT_EQ(split_on_points(""), (std::vector<std::string_view>{""}));
  // The expiry is now plus lifetime with an overflow check: INT64_MAX - 5 plus 5 fits, plus 6
  // gives nullopt.
  EXPECT_EQ(confirmation_expiry(9223372036854775807LL - 5, 5), 9223372036854775807LL);
  EXPECT_EQ(confirmation_expiry(9223372036854775807LL - 5, 6), std::nullopt);
  // A hugely negative lifetime falls back to the default, while a huge positive one is nullopt
  // rather than clamped.
  EXPECT_EQ(confirmation_lifetime(parse(R"({"confirmation_ttl_seconds":-1e300})")), 86400);
  EXPECT_EQ(confirmation_lifetime(parse(R"({"confirmation_ttl_seconds":1e300})")), std::nullopt);
}

}  // namespace
}  // namespace brenmoor::check_test
