// HMAC-SHA-256 (RFC 2104 with SHA-256, block size 64 bytes).
#include <algorithm>

#include "runtime/crypto/crypto.h"

namespace brenmoor {

sha256_digest hmac_sha256(std::span<const std::uint8_t> key, std::span<const std::uint8_t> message) {
  constexpr std::size_t kBlockSize = 64;
  std::array<std::uint8_t, kBlockSize> key_block{};
  if (key.size() > kBlockSize) {
    sha256_digest hashed_key = sha256(key);
    std::copy(hashed_key.begin(), hashed_key.end(), key_block.begin());
    crypto_wipe(hashed_key.data(), hashed_key.size());
  } else {
    std::copy(key.begin(), key.end(), key_block.begin());
  }

  std::array<std::uint8_t, kBlockSize> pad;
  for (std::size_t i = 0; i < kBlockSize; ++i) pad[i] = key_block[i] ^ 0x36;
  sha256_context inner;
  inner.update(pad);
  inner.update(message);
  sha256_digest inner_digest = inner.finish();

  for (std::size_t i = 0; i < kBlockSize; ++i) pad[i] = key_block[i] ^ 0x5c;
  sha256_context outer;
  outer.update(pad);
  outer.update(inner_digest);
  sha256_digest mac = outer.finish();

  crypto_wipe(key_block.data(), key_block.size());
  crypto_wipe(pad.data(), pad.size());
  crypto_wipe(inner_digest.data(), inner_digest.size());
  return mac;
}

}  // namespace brenmoor
