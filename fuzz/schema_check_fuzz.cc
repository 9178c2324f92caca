// Fuzzes the argument schema checker with a schema and arguments read from
// the input (schema, a NUL byte, arguments), together with schema lint,
// normalisation and destination detection over the same documents.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz/schema_fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > brenmoor::fuzz_checks::kMaxSchemaInputBytes) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string violation = brenmoor::fuzz_checks::check_schema_input(input);
  if (!violation.empty()) {
    std::fprintf(stderr, "schema check: %s\n", violation.c_str());
    std::abort();
  }
  return 0;
}
