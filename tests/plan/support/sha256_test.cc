/*
 * Compares Sha256Hex with fixed digests, including one input holding a zero byte, which shows the
 * whole length is hashed. Also checks that LowerHex writes each byte as two lower-case digits,
 * leading zero included.
 */
#include "plan/support/sha256.h"

#include <gtest/gtest.h>

#include <array>

namespace kiv {
namespace {

struct DigestCase {
  const char* name;
  std::string input;
  const char* hex;
};

TEST(Sha256, KnownDigests) {
  // The 56-byte input needs a second block, since 56 bytes plus the 0x80 pad byte and the 8-byte
  // length come to 65, over 64.
  const std::array<DigestCase, 4> cases = {{
      {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"two blocks", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"embedded zero byte", std::string("a\0b", 3),
       "59b271ae1bbcb1d31d41929817f4b16fb439eb4f31520b5ad1d5ce98920a7138"},
  }};
  for (const DigestCase& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Sha256Hex(row.input), row.hex);
  }
}

TEST(Sha256, LowerHexWritesTwoLowerCaseDigitsPerByte) {
  const std::uint8_t bytes[] = {0x00, 0x0A, 0xAB, 0xFF};
  EXPECT_EQ(LowerHex(bytes, 4), "000aabff");
}

}  // namespace
}  // namespace kiv
