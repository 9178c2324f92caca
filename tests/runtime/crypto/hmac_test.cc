// HMAC-SHA-256 against the RFC 4231 test vectors.
#include <array>
#include <string>

#include <gtest/gtest.h>

#include "runtime/crypto/crypto.h"
#include "runtime/crypto/sha256_engine.h"
#include "sha256_engines.h"

namespace brenmoor {
namespace {

// Builds a buffer of count copies of byte; a count of 0 gives an empty buffer.
byte_buffer repeated(std::uint8_t byte, std::size_t count) { return byte_buffer(count, byte); }

// Returns every byte from first to last inclusive, so counting(0x01, 0x19) is the 25 bytes 1
// through 25. The loop counter is unsigned rather than uint8_t, so last = 0xff stops at 256
// instead of wrapping back to 0 forever.
byte_buffer counting(std::uint8_t first, std::uint8_t last) {
  byte_buffer bytes;
  for (unsigned b = first; b <= last; ++b) bytes.push_back(static_cast<std::uint8_t>(b));
  return bytes;
}

// One published case: key and data as raw bytes, and the expected MAC as lower-case hex.
struct vector_case {
  const char* name;
  byte_buffer key;
  byte_buffer data;
  const char* mac_hex;  // test case 5 publishes only the first 128 bits
};

TEST(HmacTest, Rfc4231Vectors) {
  const std::array<vector_case, 7> cases = {{
      {"test case 1", repeated(0x0b, 20), bytes_of("Hi There"),
       "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
      {"test case 2: key shorter than the output", bytes_of("Jefe"),
       bytes_of("what do ya want for nothing?"),
       "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      {"test case 3", repeated(0xaa, 20), repeated(0xdd, 50),
       "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
      {"test case 4", counting(0x01, 0x19), repeated(0xcd, 50),
       "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
      {"test case 5: truncated output", repeated(0x0c, 20), bytes_of("Test With Truncation"),
       "a3b6167473100ee06e0c796c2955552b"},
      {"test case 6: key longer than a block", repeated(0xaa, 131),
       bytes_of("Test Using Larger Than Block-Size Key - Hash Key First"),
       "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
      {"test case 7: key and data longer than a block", repeated(0xaa, 131),
       bytes_of("This is a test using a larger than block-size key and a larger than block-size "
                "data. The key needs to be hashed before being used by the HMAC algorithm."),
       "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
  }};
  // The whole table runs once per engine that engines() reports, and each engine is held by
  // scoped_sha256_engine for the body of the iteration.
  for (const engine_case& engine : engines()) {
    SCOPED_TRACE(engine.name);
    const scoped_sha256_engine pinned(engine.compress);
    for (const vector_case& row : cases) {
      SCOPED_TRACE(row.name);
      const std::string mac = hex_encode(hmac_sha256(row.key, row.data));
      // Only the first mac_hex.size() characters are compared. That is all 64 hex digits for most
      // rows, and 32 digits (16 bytes) for the truncated row.
      EXPECT_EQ(mac.substr(0, std::string(row.mac_hex).size()), row.mac_hex);
      // With the pad states worked out once, streamed in two pieces.
      const hmac_key key(row.key);
      hmac_sha256_stream stream(key);
      const std::span<const std::uint8_t> data(row.data);
      // The data is split at size / 2, with the odd byte going to the second piece. For example,
      // the 20-byte "Test With Truncation" is fed as 10 + 10, and a 9-byte input would be fed as 4
      // + 5.
      stream.update(data.first(data.size() / 2));
      stream.update(data.subspan(data.size() / 2));
      EXPECT_EQ(hex_encode(stream.finish()).substr(0, std::string(row.mac_hex).size()),
                row.mac_hex);
    }
  }
}

// 64 bytes is the SHA-256 block size, so these two keys sit on either side of the point where a
// key gets hashed down first.
TEST(HmacTest, KeyOfExactlyOneBlockIsUsedAsItIs) {
  // A 64-byte key is not hashed first, so it differs from the key's digest.
  const byte_buffer key = repeated(0x5a, 64);
  const sha256_digest digest = sha256(key);
  const byte_buffer hashed_key(digest.begin(), digest.end());
  const byte_buffer message = bytes_of("m");
  // If a 64-byte key were wrongly hashed first, these two MACs would be equal.
  EXPECT_NE(hmac_sha256(key, message), hmac_sha256(hashed_key, message));
  // A 65-byte key is hashed first.
  const byte_buffer long_key = repeated(0x5a, 65);
  const sha256_digest long_digest = sha256(long_key);
  // Above 64 bytes, the key and its 32-byte digest must give the same MAC.
  EXPECT_EQ(hmac_sha256(long_key, message),
            hmac_sha256(byte_buffer(long_digest.begin(), long_digest.end()), message));
}

}  // namespace
}  // namespace brenmoor
