// Reads arbitrary bytes as a host term table. A read either fails with a
// format error or gives rows that hold only named columns with trimmed,
// non-empty values free of tabs and line breaks.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "plan/support/errors.h"
#include "plan/vocabulary/host_vocabulary.h"

namespace {

void Check(bool holds) {
  if (!holds) std::abort();
}

constexpr std::array<std::string_view, 4> kColumns{"kind", "from", "to", "agent"};

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 1 << 16) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<kiv::HostVocabulary::TabRow> rows;
  try {
    rows = kiv::HostVocabulary::TabRows(text, "lexicon", kColumns);
  } catch (const kiv::Error& error) {
    Check(error.kind() == kiv::ErrorKind::kFormat);
    return 0;
  }
  for (const auto& row : rows) {
    for (const auto& [column, value] : row) {
      Check(std::find(kColumns.begin(), kColumns.end(), column) != kColumns.end());
      Check(!value.empty() && !IsBlank(value.front()) && !IsBlank(value.back()));
      Check(value.find_first_of("\t\r\n") == std::string::npos);
    }
  }
  return 0;
}
