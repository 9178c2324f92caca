#include "plan/session/compute_admission.h"

#include <algorithm>
#include <new>

#include "plan/session/compute_admitter.h"
#include "plan/session/compute_tokens.h"
#include "plan/support/sha256.h"

namespace kiv {
namespace Compute {
namespace {

std::size_t LineCount(std::string_view code) {
  std::string text;
  text.reserve(code.size());
  for (std::size_t i = 0; i < code.size(); ++i) {
    // A carriage return ends a line here as it does for the tokenizer and
    // for Python, alone or before a line feed.
    if (code[i] == '\r') {
      text += '\n';
      if (i + 1 < code.size() && code[i + 1] == '\n') ++i;
    } else {
      text += code[i];
    }
  }
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
}

}  // namespace

AdmissionReport Admit(std::string_view code, const PromptPack* pack_or_null) {
  AdmissionReport report;
  report.Sha256 = Sha256Hex(code);
  try {
    const PromptPack& pack = pack_or_null ? *pack_or_null : PromptPack::Default();
    if (code.size() > MaxCodeBytes)
      throw NotAdmitted("size: " + std::to_string(code.size()) + " bytes, over 8192", 0);
    const std::size_t lines = LineCount(code);
    if (lines > MaxCodeLines)
      throw NotAdmitted("size: " + std::to_string(lines) + " lines, over 200", 0);
    Shared shared;
    shared.modules.insert(pack.AllowedModules.begin(), pack.AllowedModules.end());
    shared.builtins.insert(pack.AllowedBuiltins.begin(), pack.AllowedBuiltins.end());
    Admitter(Tokens::Of(code, 1, true), shared).File();
    report.Admitted = true;
  } catch (const NotAdmitted& refusal) {
    report.Rule = std::string(refusal.Rule());
    report.Line = refusal.Line();
  } catch (const std::bad_alloc&) {
    throw;  // running out of memory says nothing about the code
  } catch (...) {
    report.Rule = "syntax: the admitted-subset reader could not read it";
    report.Line = 0;
  }
  return report;
}

}  // namespace Compute
}  // namespace kiv
