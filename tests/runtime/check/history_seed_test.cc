// The history_seed operation through kiv_call: the first token of a
// session's chain, and the errors of reading the tenant keys.
#include <array>

#include <gtest/gtest.h>

#include "check_harness.h"

namespace brenmoor::check_test {
namespace {

// Both keys and session are parsed from JSON text, so a row can pass any JSON value, such as a
// session given as an object.
json_value seed_request(std::string_view keys, std::string_view session) {
  json_value request = make_object();
  set_member(request, "keys", parse(keys));
  set_member(request, "session", parse(session));
  return request;
}

TEST(HistorySeedTest, SeedsAndKeyErrors) {
  // keys_value() makes k1 current and keys_value("k0") makes k0 current, as the first two rows'
  // expected seeds show.
  const std::string keys = canonical_text(keys_value());
  const std::string k0_keys = canonical_text(keys_value("k0"));
  struct seed_case {
    const char* name;
    std::string keys;
    const char* session;
    std::string reply;
  };
  // 33 bytes: key_one and one more byte.
  const std::string long_key =
      "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1fab";
  // 65 bytes: longer than a key read on the stack.
  const std::string longer_key = long_key + std::string(key_one);
  // A 64-digit copy of key_one with one digit replaced by a letter outside hex, so only the digit
  // check can refuse it.
  std::string not_hex(key_one);
  not_hex[40] = 'g';
  // Four keys: the ring holds two in place and the rest apart.
  const std::string four_keys = R"({"current":"k4","tenant_keys":{"k1":")" + std::string(key_one) +
                                R"(","k2":")" + std::string(key_one) + R"(","k3":")" +
                                std::string(key_one) + R"(","k4":")" + std::string(key_zero) +
                                "\"}}";
  // Each reply is compared as exact text: ok with the seed as result, or ok false with an error
  // naming the key id. Keys of 66 and 130 digits are accepted while 62 digits are refused, so a
  // key shorter than 32 bytes fails and extra digits do not.
  const std::array<seed_case, 12> cases = {{
      {"the current key's seed of the session", keys, R"("s-1")",
       R"({"ok":true,"result":")" + expected_seed(key_one, "k1", "s-1") + "\"}"},
      {"another current key seeds under its own id", k0_keys, R"("s-1")",
       R"({"ok":true,"result":")" + expected_seed(key_zero, "k0", "s-1") + "\"}"},
      {"a session given as an object reads as the empty id", keys, R"({"id":"s-1"})",
       R"({"ok":true,"result":")" + expected_seed(key_one, "k1", "") + "\"}"},
      {"a key of 66 digits is accepted",
       R"({"current":"k1","tenant_keys":{"k1":")" + long_key + "\"}}", R"("s-1")",
       R"({"ok":true,"result":")" + expected_seed(long_key, "k1", "s-1") + "\"}"},
      {"a key of 62 digits names its key id",
       R"({"current":"k1","tenant_keys":{"k1":")" + std::string(key_one.substr(2)) + "\"}}",
       R"("s-1")", R"({"error":"tenant key 'k1' is not 32 bytes of hex","ok":false})"},
      {"a key that is not text", R"({"current":"k1","tenant_keys":{"k1":7}})", R"("s")",
       R"({"error":"tenant key 'k1' is not 32 bytes of hex","ok":false})"},
      {"no current key", R"({"tenant_keys":{"k1":")" + std::string(key_one) + "\"}}", R"("s")",
       R"({"error":"the keys name no current tenant key","ok":false})"},
      {"a current key the ring lacks", R"({"current":"k9","tenant_keys":{"k1":")" +
                                           std::string(key_one) + "\"}}",
       R"("s")", R"({"error":"the keys name no current tenant key","ok":false})"},
      {"a key id with a point would give tokens that never read back",
       R"({"current":"a.b","tenant_keys":{"a.b":")" + std::string(key_one) + "\"}}", R"("s")",
       R"({"error":"tenant key id 'a.b' must not contain a point","ok":false})"},
      {"a key of 130 digits is accepted",
       R"({"current":"k1","tenant_keys":{"k1":")" + longer_key + "\"}}", R"("s-1")",
       R"({"ok":true,"result":")" + expected_seed(longer_key, "k1", "s-1") + "\"}"},
      {"a key of 64 digits with a letter past f",
       R"({"current":"k1","tenant_keys":{"k1":")" + not_hex + "\"}}", R"("s")",
       R"({"error":"tenant key 'k1' is not 32 bytes of hex","ok":false})"},
      {"the last of four keys is current", four_keys, R"("s-1")",
       R"({"ok":true,"result":")" + expected_seed(key_zero, "k4", "s-1") + "\"}"},
  }};
  // call returns the reply as text, so member order and quoting are checked along with the values.
  for (const seed_case& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(call("history_seed", seed_request(row.keys, row.session)), row.reply);
  }
}

// An error about a malformed key must quote its id, never its digits.
TEST(HistorySeedTest, NoMessageNamesAKey) {
  // key_one with its last two digits not hexadecimal.
  const std::string bad = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1dzz";
  const std::string reply =
      call("history_seed", seed_request(R"({"current":"k1","tenant_keys":{"k1":")" + bad + "\"}}",
                                        R"("s")"));
  // The first 16 characters of the bad key, all valid hex digits, must not appear anywhere in the
  // reply text.
  EXPECT_EQ(reply.find(bad.substr(0, 16)), std::string::npos);
}

}  // namespace
}  // namespace brenmoor::check_test
