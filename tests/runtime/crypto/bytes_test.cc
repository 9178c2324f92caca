// Framing, hexadecimal, constant-time comparison and wiping.
#include <array>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "runtime/crypto/crypto.h"

namespace brenmoor {
namespace {

// append_field writes a four-byte big-endian length and then the text's bytes. The empty text is
// therefore four zero bytes, and "ab" is 0,0,0,2 followed by 0x61 and 0x62.
TEST(FramingTest, LengthThenBytes) {
  struct row {
    const char* name;
    std::string text;
    byte_buffer framed;
  };
  // The 300-byte row leaves `framed` empty and is checked only by size and length bytes. 300 >> 8
  // is 1 and 300 & 0xFF is 44.
  const std::array<row, 3> cases = {{
      {"empty text", "", {0, 0, 0, 0}},
      {"two letters", "ab", {0, 0, 0, 2, 0x61, 0x62}},
      {"300 bytes", std::string(300, 'x'), {}},
  }};
  for (const row& r : cases) {
    SCOPED_TRACE(r.name);
    byte_buffer out;
    append_field(out, r.text);
    if (!r.framed.empty()) {
      EXPECT_EQ(out, r.framed);
    }
    ASSERT_EQ(out.size(), r.text.size() + 4);
    // Only the two low length bytes are compared, which covers texts shorter than 65536 bytes.
    EXPECT_EQ(out[2], r.text.size() >> 8);
    EXPECT_EQ(out[3], r.text.size() & 0xFF);
  }
}

// Without the length prefix both buffers would be the bytes "abc". With it, the first starts with
// length 2 and the second with length 1.
TEST(FramingTest, FieldsDoNotRunTogether) {
  byte_buffer ab_c, a_bc;
  append_field(ab_c, "ab");
  append_field(ab_c, "c");
  append_field(a_bc, "a");
  append_field(a_bc, "bc");
  EXPECT_NE(ab_c, a_bc);
}

TEST(HexTest, Decode) {
  struct row {
    const char* name;
    const char* text;
    bool ok;
    byte_buffer bytes;
  };
  const std::array<row, 7> cases = {{
      {"mixed case", "0A0b", true, {0x0A, 0x0B}},
      {"empty text", "", true, {}},
      {"odd length", "0A0", false, {}},
      {"not a digit", "0g", false, {}},
      {"bad digit after good pairs", "00ff0x", false, {}},
      {"upper case", "FFEE", true, {0xFF, 0xEE}},
      {"space", "0 ", false, {}},
  }};
  for (const row& r : cases) {
    SCOPED_TRACE(r.name);
    // The buffer starts with three bytes so that a failed decode must also clear it. Each failing
    // row expects an empty result.
    byte_buffer out = {1, 2, 3};  // replaced in every case
    EXPECT_EQ(hex_decode(r.text, out), r.ok);
    EXPECT_EQ(out, r.bytes);
  }
}

TEST(HexTest, EncodeIsLowerCaseHighHalfFirst) {
  // Each byte becomes two lower-case digits, high half first: 0x0A gives "0a" and 0xFF gives "ff".
  EXPECT_EQ(hex_encode(byte_buffer{0x0A, 0xFF}), "0aff");
  EXPECT_EQ(hex_encode(byte_buffer{}), "");
}

TEST(ConstantTimeTest, Compare) {
  byte_buffer a(32, 7);
  byte_buffer last_differs = a;
  last_differs.back() = 8;
  struct row {
    const char* name;
    byte_buffer left;
    byte_buffer right;
    bool equal;
  };
  // The rows cover unequal lengths, a difference in the last byte, a difference in the first byte,
  // and two empty buffers, which compare equal.
  const std::array<row, 5> cases = {{
      {"31 and 32 bytes", byte_buffer(31, 7), a, false},
      {"equal 32 bytes", a, a, true},
      {"last byte differs", a, last_differs, false},
      {"first byte differs", byte_buffer{1, 2}, byte_buffer{0, 2}, false},
      {"both empty", {}, {}, true},
  }};
  for (const row& r : cases) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(equal_constant_time(r.left, r.right), r.equal);
  }
}

TEST(WipeTest, EmptiesAndZeroesTheStorage) {
  byte_buffer key(48, 0xAB);
  // The data pointer is kept so the bytes can be read again after the wipe.
  const std::uint8_t* storage = key.data();
  wipe_bytes(key);
  EXPECT_TRUE(key.empty());
  // clear() keeps the allocation, so the old storage can still be inspected.
  ASSERT_EQ(key.data(), storage);
  // Every one of the 48 bytes that held 0xAB must now be zero.
  for (std::size_t i = 0; i < 48; ++i) EXPECT_EQ(storage[i], 0) << i;
}

TEST(WipeTest, KeyBytesMoveLeavesTheSourceEmpty) {
  // key_bytes is built from a byte buffer and replaced by move assignment, so `held` takes on the
  // four-byte buffer.
  key_bytes held(byte_buffer(16, 0xCD));
  held = key_bytes(byte_buffer(4, 1));
  EXPECT_EQ(held.size(), 4u);
  key_bytes moved = std::move(held);
  // After move construction the source reports size 0 and the new holder has all four bytes.
  EXPECT_EQ(held.size(), 0u);
  EXPECT_EQ(moved.size(), 4u);
}

}  // namespace
}  // namespace brenmoor
