// Fuzzes the rulebook_read operation: the input is the whole request text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz/rulebook_fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > brenmoor::fuzz_checks::kMaxInputBytes) return 0;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string violation = brenmoor::fuzz_checks::check_rulebook_read(input);
  if (!violation.empty()) {
    std::fprintf(stderr, "rulebook_read: %s\n", violation.c_str());
    std::abort();
  }
  return 0;
}
