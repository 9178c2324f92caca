#include "runtime/json/keyed_hash.h"

#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace brenmoor {

keyed_hash_key make_keyed_hash_key() noexcept {
  std::uint64_t bits[2] = {0, 0};
  std::size_t filled = 0;
  auto* bytes = reinterpret_cast<unsigned char*>(bits);
  while (filled < sizeof bits) {
    // Never blocks: a library loaded before the kernel's pool is ready must
    // not hang its host for a hash key.
    const ssize_t got = ::getrandom(bytes + filled, sizeof bits - filled, GRND_NONBLOCK);
    if (got < 0) {
      if (errno == EINTR) continue;
      break;
    }
    filled += static_cast<std::size_t>(got);
  }
  if (filled < sizeof bits) {
    int on_stack = 0;
    const auto now = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    bits[0] ^= now * 0x9E3779B97F4A7C15ULL ^ reinterpret_cast<std::uintptr_t>(&on_stack);
    bits[1] ^= (static_cast<std::uint64_t>(::getpid()) << 32) ^
               reinterpret_cast<std::uintptr_t>(&make_keyed_hash_key) ^ (now >> 17);
  }
  return {bits[0], bits[1]};
}

}  // namespace brenmoor
