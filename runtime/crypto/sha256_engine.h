// The SHA-256 compression function in two forms, and the choice between them.
//
// The portable form follows FIPS 180-4 word by word. Where the processor has
// the SHA extensions (with SSSE3 and SSE4.1), the hardware form compresses a
// block some eight times faster; it is chosen once, at first use, from
// CPUID, and the portable form serves every other processor. Both give the
// same state for the same input; the tests run every vector through both.
//
// `scoped_sha256_engine` lets a test pin one form on its own thread; nothing
// else changes the choice. Thread-safe: the choice is a constant once made,
// the pin is thread-local.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/crypto/crypto.h"

namespace brenmoor {

// Compresses `blocks` consecutive 64-byte blocks into `state`.
using sha256_compress_fn = void (*)(sha256_state& state, const std::uint8_t* data,
                                    std::size_t blocks);

void sha256_compress_portable(sha256_state& state, const std::uint8_t* data, std::size_t blocks);
void sha256_compress_hardware(sha256_state& state, const std::uint8_t* data, std::size_t blocks);

// Whether this processor can run sha256_compress_hardware.
bool sha256_hardware_available();

// The form in use on this thread: a pinned one, else the hardware form when
// available, else the portable one.
sha256_compress_fn sha256_compress_in_use();

// Pins `engine` on the calling thread for the object's lifetime.
class scoped_sha256_engine {
 public:
  explicit scoped_sha256_engine(sha256_compress_fn engine);
  ~scoped_sha256_engine();
  scoped_sha256_engine(const scoped_sha256_engine&) = delete;
  scoped_sha256_engine& operator=(const scoped_sha256_engine&) = delete;

 private:
  sha256_compress_fn previous_;
};

}  // namespace brenmoor
