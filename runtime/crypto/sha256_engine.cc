/*
 * Picks the SHA-256 compression routine for the calling thread: a pin set by scoped_sha256_engine
 * wins, else a routine chosen once per process from sha256_hardware_available.
 */
#include "runtime/crypto/sha256_engine.h"

namespace brenmoor {
namespace {

thread_local sha256_compress_fn pinned_engine = nullptr;

sha256_compress_fn detected_engine() {
  static const sha256_compress_fn engine =
      sha256_hardware_available() ? &sha256_compress_hardware : &sha256_compress_portable;
  return engine;
}

}  // namespace

void sha256_compress_portable(sha256_state& state, const std::uint8_t* data, std::size_t blocks) {
  for (; blocks > 0; --blocks, data += 64) sha256_block(state, data);
}

sha256_compress_fn sha256_compress_in_use() {
  return pinned_engine != nullptr ? pinned_engine : detected_engine();
}

// Keeps the prior pin so nested scopes put the outer one back, in reverse order, as they end.
scoped_sha256_engine::scoped_sha256_engine(sha256_compress_fn engine) : previous_(pinned_engine) {
  pinned_engine = engine;
}

scoped_sha256_engine::~scoped_sha256_engine() { pinned_engine = previous_; }

}  // namespace brenmoor
