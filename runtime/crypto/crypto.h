// The runtime's byte-level primitives: framing of MAC inputs, SHA-256 and
// HMAC-SHA-256 (the runtime's own, no system cryptography), hexadecimal,
// a comparison whose time does not depend on where two MACs differ, and the
// wiping of key material.
//
// All functions are pure or work on buffers owned by the caller; they share no
// state and may be called from any thread. None fails on valid input apart
// from running out of memory (std::bad_alloc) and framing a text longer than a
// 4-byte length can state (std::length_error); the entry turns both into an
// error reply. Nothing here stores a key: every key comes with its request.
#ifndef BRENMOOR_RUNTIME_CRYPTO_CRYPTO_H
#define BRENMOOR_RUNTIME_CRYPTO_CRYPTO_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brenmoor {

using byte_buffer = std::vector<std::uint8_t>;
using sha256_digest = std::array<std::uint8_t, 32>;  // also an HMAC-SHA-256 MAC
using sha256_state = std::array<std::uint32_t, 8>;

// Overwrites `size` bytes at `data` with zeros in a way the compiler may not
// drop as a dead store (glibc explicit_bzero).
void crypto_wipe(void* data, std::size_t size);

// Zeroes every byte of `buffer` through crypto_wipe, then empties it.
void wipe_bytes(byte_buffer& buffer);

// A decoded key that wipes its bytes when it goes away. Use it for every key
// decoded from a request (master keys, tenant keys) so that no copy outlives
// its use. Move-only; a moved-from key is empty.
class key_bytes {
 public:
  key_bytes() = default;
  explicit key_bytes(byte_buffer bytes) : bytes_(std::move(bytes)) {}
  key_bytes(key_bytes&& other) noexcept : bytes_(std::move(other.bytes_)) { other.bytes_.clear(); }
  key_bytes& operator=(key_bytes&& other) noexcept {
    if (this != &other) {
      wipe_bytes(bytes_);
      bytes_ = std::move(other.bytes_);
      other.bytes_.clear();
    }
    return *this;
  }
  key_bytes(const key_bytes&) = delete;
  key_bytes& operator=(const key_bytes&) = delete;
  ~key_bytes() { wipe_bytes(bytes_); }

  const byte_buffer& bytes() const { return bytes_; }
  byte_buffer& bytes() { return bytes_; }
  std::size_t size() const { return bytes_.size(); }

 private:
  byte_buffer bytes_;
};

// Appends one framed field: the text's byte length as a 4-byte unsigned
// big-endian number, then its bytes. A MAC input is a fixed sequence of
// fields, so no two different sequences give the same bytes. Throws
// std::length_error for a text of 2^32 bytes or more.
void append_field(byte_buffer& out, std::string_view text);
void append_field(byte_buffer& out, std::span<const std::uint8_t> bytes);

// The FIPS 180-4 compression function over one 64-byte block, portable
// form (sha256_engine.h chooses between it and the hardware form).
void sha256_block(sha256_state& state, const std::uint8_t* block);

// Incremental SHA-256, for inputs that come in pieces (the HMAC pads, framed
// fields). Blocks are compressed by the engine in use on the thread when
// the context was made.
class sha256_context {
 public:
  sha256_context();
  // Resumes from a state reached after `bytes_done` bytes, a multiple of 64
  // (an HMAC pad state).
  sha256_context(const sha256_state& midstate, std::uint64_t bytes_done);
  ~sha256_context();  // wipes the state: after an HMAC pad it is key material
  sha256_context(const sha256_context&) = delete;
  sha256_context& operator=(const sha256_context&) = delete;

  void update(std::span<const std::uint8_t> bytes);
  void update(std::string_view text);
  // One framed field (see append_field), without building it first.
  void update_field(std::string_view text);
  sha256_digest finish();
  // The state after the bytes so far; only meaningful on a block boundary.
  const sha256_state& state() const { return state_; }

 private:
  using compress_fn = void (*)(sha256_state&, const std::uint8_t*, std::size_t);
  sha256_state state_;
  std::array<std::uint8_t, 64> block_;
  std::size_t block_used_ = 0;
  std::uint64_t total_bytes_ = 0;
  compress_fn compress_;
};

// The 64 lower-case hexadecimal digits of a digest or MAC, held in place so
// that one made per call costs no heap block.
class digest_hex {
 public:
  explicit digest_hex(const sha256_digest& digest);
  std::string_view view() const { return {digits_.data(), digits_.size()}; }
  operator std::string_view() const { return view(); }  // NOLINT
  friend bool operator==(const digest_hex& a, std::string_view b) { return a.view() == b; }

 private:
  std::array<char, 64> digits_;
};

// The SHA-256 digest of the bytes (FIPS 180-4).
sha256_digest sha256(std::span<const std::uint8_t> bytes);
sha256_digest sha256(std::string_view text);

// hex_encode(sha256(text)): 64 lower-case hexadecimal digits.
std::string sha256_hex(std::string_view text);

// HMAC-SHA-256 (RFC 2104, block size 64): a key longer than 64 bytes is first
// replaced by its SHA-256. The padded key block and the hash states derived
// from it are wiped before returning.
sha256_digest hmac_sha256(std::span<const std::uint8_t> key, std::span<const std::uint8_t> message);

// An HMAC-SHA-256 key with the hash states of its two pads worked out once:
// every MAC under it then costs the message's blocks and one more, instead
// of two further blocks for the pads. The states are key material and are
// wiped when the key goes away. Move-only.
class hmac_key {
 public:
  hmac_key() = default;
  explicit hmac_key(std::span<const std::uint8_t> key);
  hmac_key(hmac_key&& other) noexcept;
  hmac_key& operator=(hmac_key&& other) noexcept;
  hmac_key(const hmac_key&) = delete;
  hmac_key& operator=(const hmac_key&) = delete;
  ~hmac_key();

  const sha256_state& inner() const { return inner_; }
  const sha256_state& outer() const { return outer_; }

 private:
  void wipe();
  sha256_state inner_{};
  sha256_state outer_{};
};

// One MAC under an `hmac_key`, fed in pieces.
class hmac_sha256_stream {
 public:
  explicit hmac_sha256_stream(const hmac_key& key);
  void update(std::span<const std::uint8_t> bytes) { inner_.update(bytes); }
  void update(std::string_view text) { inner_.update(text); }
  void update_field(std::string_view text) { inner_.update_field(text); }
  sha256_digest finish();

 private:
  const hmac_key& key_;
  sha256_context inner_;
};

// The MAC of `message` under `key`: equal to hmac_sha256 of the key's bytes.
sha256_digest hmac_sha256(const hmac_key& key, std::span<const std::uint8_t> message);

// Two lower-case hexadecimal digits per byte, high half first.
std::string hex_encode(std::span<const std::uint8_t> bytes);

// Decodes pairs of hexadecimal digits (either case). On failure (odd length,
// a character outside 0-9a-fA-F) returns false with `out` empty. The empty
// text decodes to no bytes. Bytes decoded before a failure are wiped.
[[nodiscard]] bool hex_decode(std::string_view text, byte_buffer& out);
// As hex_decode, into `out`, which has room for exactly text.size() / 2
// bytes (the caller checks the length is even). On failure `out` is wiped.
[[nodiscard]] bool hex_decode(std::string_view text, std::span<std::uint8_t> out);

// The text's bytes as a buffer.
byte_buffer bytes_of(std::string_view text);

// True when both have the same length and the same bytes. Lengths are not
// secret; for equal lengths the time does not depend on where bytes differ.
bool equal_constant_time(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b);

}  // namespace brenmoor

#endif  // BRENMOOR_RUNTIME_CRYPTO_CRYPTO_H
