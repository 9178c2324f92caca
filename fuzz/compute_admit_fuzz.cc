// Feeds arbitrary code to the compute admitter. Every answer must be a
// report, never a crash or a hang: the digest is always the code's, a refusal
// carries a rule text that starts with a rule word, and admitted code keeps
// within the size, line and nesting limits. Admission is deterministic.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "plan/session/compute_admission.h"
#include "plan/session/compute_tokens.h"
#include "plan/support/sha256.h"

namespace {

void Check(bool holds) {
  if (!holds) std::abort();
}

constexpr std::array<std::string_view, 11> kRuleWords = {
    "size: ", "syntax: ", "top-level: ", "import: ", "name: ", "builtin: ",
    "attribute: ", "try: ", "node: ", "number: ", "string: "};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Past the byte limit every input is refused alike; a little beyond it
  // still exercises that refusal.
  if (size > kiv::Compute::MaxCodeBytes + 64) return 0;
  const std::string_view code(reinterpret_cast<const char*>(data), size);
  const kiv::AdmissionReport report = kiv::Compute::Admit(code);
  Check(report.Sha256 == kiv::Sha256Hex(code));
  if (report.Admitted) {
    Check(report.Rule.empty() && report.Line == 0 && report.Refusal().empty());
    Check(size <= kiv::Compute::MaxCodeBytes);
    int depth = 0, deepest = 0;
    for (const kiv::Compute::Token& token : kiv::Compute::Tokens::Of(code, 1, true)) {
      if (token.Kind != kiv::Compute::Kind::Op) continue;
      if (token.Text == "(" || token.Text == "[" || token.Text == "{") deepest = std::max(deepest, ++depth);
      if (token.Text == ")" || token.Text == "]" || token.Text == "}") --depth;
    }
    Check(depth == 0 && deepest <= kiv::Compute::MaxNesting);
  } else {
    Check(report.Refusal() == "code_not_admitted" && report.Line >= 0);
    Check(std::any_of(kRuleWords.begin(), kRuleWords.end(), [&](std::string_view word) {
      return report.Rule.compare(0, word.size(), word) == 0 && report.Rule.size() > word.size();
    }));
    if (size > kiv::Compute::MaxCodeBytes) Check(report.Rule.compare(0, 6, "size: ") == 0);
  }
  const kiv::AdmissionReport again = kiv::Compute::Admit(code);
  Check(again.Admitted == report.Admitted && again.Rule == report.Rule && again.Line == report.Line);
  return 0;
}
