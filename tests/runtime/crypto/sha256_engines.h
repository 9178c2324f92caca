// The SHA-256 engines this processor can run, for tests that put every
// vector through each of them.
#pragma once

#include <vector>

#include "runtime/crypto/sha256_engine.h"

namespace brenmoor {

struct engine_case {
  const char* name;
  sha256_compress_fn compress;
};

inline std::vector<engine_case> engines() {
  std::vector<engine_case> found = {{"portable", &sha256_compress_portable}};
  if (sha256_hardware_available()) found.push_back({"hardware", &sha256_compress_hardware});
  return found;
}

}  // namespace brenmoor
