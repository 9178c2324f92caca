// SHA-256 against the FIPS 180-4 examples and padding boundaries.
#include <array>
#include <string>

#include <gtest/gtest.h>

#include "runtime/crypto/crypto.h"
#include "runtime/crypto/sha256_engine.h"
#include "sha256_engines.h"

namespace brenmoor {
namespace {

// One expected digest. The name also labels the failure through SCOPED_TRACE.
struct digest_case {
  const char* name;
  std::string message;
  const char* hex;
};

TEST(Sha256Test, KnownDigests) {
  // The lengths bracket the padding rule. A final 0x80 byte plus an 8-byte length fits in the last
  // block only if the data leaves 55 bytes or fewer there: 55 + 9 = 64 takes one block, while 56
  // needs two. Likewise 119 fits in two blocks and 120 spills into a third.
  const std::array<digest_case, 12> cases = {{
      {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc (FIPS 180-4 one block)", "abc",
       "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"448-bit message (FIPS 180-4 two blocks)",
       "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"one million a", std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
      {"55 bytes: padding fits", std::string(55, 'a'),
       "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
      {"56 bytes: length spills", std::string(56, 'a'),
       "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
      {"63 bytes", std::string(63, 'a'),
       "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34"},
      {"64 bytes", std::string(64, 'a'),
       "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
      {"65 bytes", std::string(65, 'a'),
       "635361c48bb9eab14198e76ea8ab7f1a41685d6ad62aa9146d301d4f17eb0ae0"},
      {"119 bytes", std::string(119, 'a'),
       "31eba51c313a5c08226adf18d4a359cfdfd8d2e816b13f4af952f7ea6584dcfb"},
      {"120 bytes", std::string(120, 'a'),
       "2f3d335432c70b580af0e8e1b3674a7c020d683aa5f73aaaedfdc55af904c21c"},
      {"128 bytes", std::string(128, 'a'),
       "6836cf13bac400e9105071cd6af47084dfacad4e5e302c94bfed24e013afb73e"},
  }};
  for (const engine_case& engine : engines()) {
  SCOPED_TRACE(engine.name);
  const scoped_sha256_engine pinned(engine.compress);
  for (const digest_case& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(sha256_hex(row.message), row.hex);
    // The same bytes fed in uneven pieces give the same digest.
    sha256_context context;
    const byte_buffer bytes = bytes_of(row.message);
    std::span<const std::uint8_t> rest(bytes);
    // Piece sizes follow piece * 3 % 97 + 1, giving 1, 4, 13, 40, 24, 73, 26 and so on. Every size
    // stays between 1 and 97, so pieces land unevenly across the 64-byte block edges.
    for (std::size_t piece = 1; !rest.empty(); piece = piece * 3 % 97 + 1) {
      // The last piece is clipped to whatever remains. An empty message skips the loop and
      // finishes with no update at all.
      std::size_t take = std::min(piece, rest.size());
      context.update(rest.first(take));
      rest = rest.subspan(take);
    }
    EXPECT_EQ(hex_encode(context.finish()), row.hex);
  }
  }
}

// This calls the two compression functions directly, bypassing the public hash, so they can be
// compared from arbitrary chaining states rather than only from the standard initial one.
TEST(Sha256Test, BothEnginesAgreeOnEveryLengthAndState) {
  if (!sha256_hardware_available()) GTEST_SKIP() << "this processor has no SHA extensions";
  // A fixed linear congruential generator makes 2,560 bytes (40 blocks) that are the same on every
  // run. Each byte is bits 16 to 23 of the seed.
  std::uint32_t seed = 12345;
  byte_buffer data(64 * 40);
  for (std::uint8_t& byte : data) {
    seed = seed * 1103515245u + 12345u;
    byte = static_cast<std::uint8_t>(seed >> 16);
  }
  for (std::size_t blocks = 1; blocks <= 40; ++blocks) {
    SCOPED_TRACE(blocks);
    // The last word is set to the block count, so each of the 40 runs starts from a different
    // state.
    sha256_state portable = {1, 2, 3, 4, 5, 6, 7, static_cast<std::uint32_t>(blocks)};
    sha256_state hardware = portable;
    // Each call compresses the first `blocks` 64-byte blocks of data in place into its state.
    sha256_compress_portable(portable, data.data(), blocks);
    sha256_compress_hardware(hardware, data.data(), blocks);
    EXPECT_EQ(portable, hardware);
  }
}

}  // namespace
}  // namespace brenmoor
