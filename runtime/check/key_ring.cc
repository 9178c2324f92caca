#include "runtime/check/key_ring.h"

#include <array>
#include <cstdint>
#include <span>

namespace brenmoor {
namespace {

// Shorter keys would weaken every MAC made under them.
constexpr std::size_t minimum_key_bytes = 32;

}  // namespace

const tenant_key* key_ring::find(std::string_view key_id) const {
  for (std::size_t i = 0; i < in_place_; ++i)
    if (ids_in_place_[i] == key_id) return &keys_in_place_[i];
  const auto found = more_.find(key_id);
  return found == more_.end() ? nullptr : &found->second;
}

void key_ring::put(std::string_view key_id, tenant_key key) {
  for (std::size_t i = 0; i < in_place_; ++i) {
    if (ids_in_place_[i] == key_id) {
      keys_in_place_[i] = std::move(key);
      return;
    }
  }
  if (in_place_ < kKeysInPlace && !more_.contains(key_id)) {
    ids_in_place_[in_place_] = key_id;
    keys_in_place_[in_place_] = std::move(key);
    ++in_place_;
    return;
  }
  more_.insert_or_assign(std::string(key_id), std::move(key));
}

void key_ring::clear() {
  for (std::size_t i = 0; i < in_place_; ++i) keys_in_place_[i] = tenant_key{};
  in_place_ = 0;
  more_.clear();
}

namespace {

// Decodes a key's hexadecimal text and makes its pad states; false when the
// text is not hexadecimal of at least minimum_key_bytes. A key of up to 64
// bytes (every key the runtime derives has 32) is decoded on the stack.
bool read_key(std::string_view hex, tenant_key& key) {
  if (hex.size() % 2 != 0 || hex.size() / 2 < minimum_key_bytes) return false;
  constexpr std::size_t kBytesOnStack = 64;
  if (hex.size() / 2 <= kBytesOnStack) {
    std::array<std::uint8_t, kBytesOnStack> bytes;
    const std::span<std::uint8_t> decoded(bytes.data(), hex.size() / 2);
    if (!hex_decode(hex, decoded)) return false;
    key.mac = hmac_key(decoded);
    crypto_wipe(bytes.data(), bytes.size());
    return true;
  }
  key_bytes bytes;
  if (!hex_decode(hex, bytes.bytes())) return false;
  key.mac = hmac_key(bytes.bytes());
  return true;
}

}  // namespace

bool read_keys(const json_value& keys, key_ring& ring, std::string& error) {
  ring.current = string_member(keys, "current");
  ring.clear();
  const json_value& tenant_keys = member_of(keys, "tenant_keys");
  if (tenant_keys.is_object()) {
    for (const json_member& member : tenant_keys.members) {
      const bool has_point = member.name.find('.') != std::string::npos;
      if (has_point && std::string_view(member.name) == ring.current) {
        error = "tenant key id '" + std::string(member.name) + "' must not contain a point";
        return false;
      }
      tenant_key key;
      if (!member.value.is_string() || !read_key(member.value.string, key)) {
        error = "tenant key '" + std::string(member.name) + "' is not 32 bytes of hex";
        return false;
      }
      // An older id with a point made no token that could be read back, so
      // it can verify nothing; it is accepted and left out of the ring.
      if (has_point) continue;
      ring.put(member.name, std::move(key));
    }
  }
  if (ring.current.empty() || ring.find(ring.current) == nullptr) {
    error = "the keys name no current tenant key";
    return false;
  }
  return true;
}

}  // namespace brenmoor
