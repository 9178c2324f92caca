#include "runtime/check/key_ring.h"

namespace brenmoor {
namespace {

// Shorter keys would weaken every MAC made under them.
constexpr std::size_t minimum_key_bytes = 32;

}  // namespace

const tenant_key* key_ring::find(std::string_view key_id) const {
  const auto found = keys.find(key_id);
  return found == keys.end() ? nullptr : &found->second;
}

bool read_keys(const json_value& keys, key_ring& ring, std::string& error) {
  ring.current = string_member(keys, "current");
  ring.keys.clear();
  const json_value& tenant_keys = member_of(keys, "tenant_keys");
  if (tenant_keys.is_object()) {
    for (const json_member& member : tenant_keys.members) {
      const bool has_point = member.name.find('.') != std::string::npos;
      if (has_point && std::string_view(member.name) == ring.current) {
        error = "tenant key id '" + std::string(member.name) + "' must not contain a point";
        return false;
      }
      byte_buffer bytes;
      if (!member.value.is_string() || !hex_decode(member.value.string, bytes) ||
          bytes.size() < minimum_key_bytes) {
        wipe_bytes(bytes);
        error = "tenant key '" + std::string(member.name) + "' is not 32 bytes of hex";
        return false;
      }
      // An older id with a point made no token that could be read back, so
      // it can verify nothing; it is accepted and left out of the ring.
      if (has_point) {
        wipe_bytes(bytes);
        continue;
      }
      hmac_key mac(bytes);
      ring.keys.insert_or_assign(std::string(member.name),
                                 tenant_key{key_bytes(std::move(bytes)), std::move(mac)});
    }
  }
  if (ring.current.empty() || ring.find(ring.current) == nullptr) {
    error = "the keys name no current tenant key";
    return false;
  }
  return true;
}

}  // namespace brenmoor
