// Fuzzes the exported entry: an operation name, a line feed, the request.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz/runtime_fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > brenmoor::fuzz_checks::kMaxInputBytes) return 0;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string violation = brenmoor::fuzz_checks::check_kiv_call(input);
  if (!violation.empty()) {
    std::fprintf(stderr, "kiv_call: %s\n", violation.c_str());
    std::abort();
  }
  return 0;
}
