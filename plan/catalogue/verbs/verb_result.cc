/*
 * Refuse and Note append findings in the order raised, and Say appends report lines; Refused and
 * Refusals scan the findings anew on each call, so they reflect every finding added so far.
 */
#include "plan/catalogue/verbs/verb_result.h"

#include <algorithm>

namespace kiv {

std::string Finding::ToString() const {
  return Kind == FindingKind::kRefusal ? "REFUSED: " + Message : Message;
}

bool VerbResult::Refused() const {
  return std::any_of(Findings.begin(), Findings.end(),
                     [](const Finding& f) { return f.Kind == FindingKind::kRefusal; });
}

std::vector<Finding> VerbResult::Refusals() const {
  std::vector<Finding> out;
  // Copies each refusal in the order raised; an empty vector when there are none.
  for (const Finding& finding : Findings)
    if (finding.Kind == FindingKind::kRefusal) out.push_back(finding);
  return out;
}

void VerbResult::Refuse(std::string_view message) {
  Findings.push_back({FindingKind::kRefusal, std::string(message)});
}

void VerbResult::Note(std::string_view message) {
  Findings.push_back({FindingKind::kNote, std::string(message)});
}

void VerbResult::Say(std::string line) { Report.push_back(std::move(line)); }

}  // namespace kiv
