// The tenant keys a request carries under "keys": the id of the current key
// and the keys by id, each at least 32 bytes, given as hexadecimal.
//
// Key ids end up in front of the first point of history tokens and between
// points in confirmation tokens, so an id holding a point could never be
// read back from its own tokens: a current id with a point is refused here,
// before any token is made under it, and an older one, which can verify
// nothing, is accepted and left out of the ring. Decoded keys are wiped when the ring goes away. No
// message names a key's bytes.
//
// Pure functions; a ring belongs to one request.
#ifndef BRENMOOR_RUNTIME_CHECK_KEY_RING_H
#define BRENMOOR_RUNTIME_CHECK_KEY_RING_H

#include <array>
#include <cstddef>
#include <map>
#include <string>
#include <string_view>

#include "runtime/crypto/crypto.h"
#include "runtime/json/json.h"

namespace brenmoor {

// A tenant key, kept only as its HMAC pad states, worked out once when the
// keys are read: every chain step and confirmation MAC of the call reuses
// them. The decoded bytes are wiped as soon as the states are made.
struct tenant_key {
  hmac_key mac;
};

// The keys of one request. Nearly every request carries one or two keys;
// those are held in the ring itself, so reading them takes no heap block
// for ids of up to 15 bytes, and any further keys go into a map.
class key_ring {
 public:
  std::string current;  // the current key id

  // The key under `key_id`, or nullptr.
  const tenant_key* find(std::string_view key_id) const;
  // Puts `key` under `key_id`, replacing a key held under it.
  void put(std::string_view key_id, tenant_key key);
  void clear();

 private:
  static constexpr std::size_t kKeysInPlace = 2;
  std::array<std::string, kKeysInPlace> ids_in_place_;
  std::array<tenant_key, kKeysInPlace> keys_in_place_;
  std::size_t in_place_ = 0;
  std::map<std::string, tenant_key, std::less<>> more_;  // by key id
};

// Fills `ring` from the value of "keys". Fails with the first of:
// "tenant key id '<id>' must not contain a point" (the current id only),
// "tenant key '<id>' is not 32 bytes of hex" (in member order), then
// "the keys name no current tenant key".
[[nodiscard]] bool read_keys(const json_value& keys, key_ring& ring, std::string& error);

}  // namespace brenmoor

#endif  // BRENMOOR_RUNTIME_CHECK_KEY_RING_H
