// Wiping of key material and the comparison of MACs.
#include <string.h>  // explicit_bzero (glibc)

#include "runtime/crypto/crypto.h"

namespace brenmoor {

void crypto_wipe(void* data, std::size_t size) {
  if (data != nullptr && size > 0) explicit_bzero(data, size);
}

void wipe_bytes(byte_buffer& buffer) {
  crypto_wipe(buffer.data(), buffer.size());
  buffer.clear();
}

bool equal_constant_time(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  if (a.size() != b.size()) return false;
  // Accumulate every difference with no early exit, so the time does not show
  // how long a forged MAC's matching prefix is.
  volatile std::uint8_t difference = 0;
  for (std::size_t i = 0; i < a.size(); ++i) difference = difference | (a[i] ^ b[i]);
  return difference == 0;
}

}  // namespace brenmoor
