// HMAC-SHA-256 (RFC 2104 with SHA-256, block size 64 bytes).
#include <algorithm>

#include "runtime/crypto/crypto.h"

namespace brenmoor {
namespace {

constexpr std::size_t kBlockSize = 64;

// The key padded (or first hashed) to one block; wiped by the caller.
std::array<std::uint8_t, kBlockSize> key_block_of(std::span<const std::uint8_t> key) {
  std::array<std::uint8_t, kBlockSize> key_block{};
  if (key.size() > kBlockSize) {
    sha256_digest hashed_key = sha256(key);
    std::copy(hashed_key.begin(), hashed_key.end(), key_block.begin());
    crypto_wipe(hashed_key.data(), hashed_key.size());
  } else {
    std::copy(key.begin(), key.end(), key_block.begin());
  }
  return key_block;
}

// The hash state after the one block of the key xor `pad_byte`.
sha256_state pad_state(const std::array<std::uint8_t, kBlockSize>& key_block,
                       std::uint8_t pad_byte) {
  std::array<std::uint8_t, kBlockSize> pad;
  for (std::size_t i = 0; i < kBlockSize; ++i) pad[i] = key_block[i] ^ pad_byte;
  sha256_context context;
  context.update(pad);
  crypto_wipe(pad.data(), pad.size());
  return context.state();
}

}  // namespace

hmac_key::hmac_key(std::span<const std::uint8_t> key) {
  std::array<std::uint8_t, kBlockSize> key_block = key_block_of(key);
  inner_ = pad_state(key_block, 0x36);
  outer_ = pad_state(key_block, 0x5c);
  crypto_wipe(key_block.data(), key_block.size());
}

hmac_key::hmac_key(hmac_key&& other) noexcept : inner_(other.inner_), outer_(other.outer_) {
  other.wipe();
}

hmac_key& hmac_key::operator=(hmac_key&& other) noexcept {
  if (this != &other) {
    inner_ = other.inner_;
    outer_ = other.outer_;
    other.wipe();
  }
  return *this;
}

hmac_key::~hmac_key() { wipe(); }

void hmac_key::wipe() {
  crypto_wipe(inner_.data(), sizeof inner_);
  crypto_wipe(outer_.data(), sizeof outer_);
}

hmac_sha256_stream::hmac_sha256_stream(const hmac_key& key)
    : key_(key), inner_(key.inner(), kBlockSize) {}

sha256_digest hmac_sha256_stream::finish() {
  sha256_digest inner_digest = inner_.finish();
  sha256_context outer(key_.outer(), kBlockSize);
  outer.update(inner_digest);
  crypto_wipe(inner_digest.data(), inner_digest.size());
  return outer.finish();
}

sha256_digest hmac_sha256(const hmac_key& key, std::span<const std::uint8_t> message) {
  hmac_sha256_stream stream(key);
  stream.update(message);
  return stream.finish();
}

sha256_digest hmac_sha256(std::span<const std::uint8_t> key, std::span<const std::uint8_t> message) {
  return hmac_sha256(hmac_key(key), message);
}

}  // namespace brenmoor
