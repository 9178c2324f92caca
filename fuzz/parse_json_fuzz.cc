// Fuzzes the runtime's JSON reader and both writers.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz/runtime_fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Oversized inputs return early, keeping each run short enough that a timeout means a fault.
  if (size > brenmoor::fuzz_checks::kMaxInputBytes) return 0;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string violation = brenmoor::fuzz_checks::check_parse_json(text);
  // A non-empty text names the broken property; it is printed before aborting so the fuzzer saves
  // the input.
  if (!violation.empty()) {
    std::fprintf(stderr, "parse_json: %s\n", violation.c_str());
    std::abort();
  }
  return 0;
}
