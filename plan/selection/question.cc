#include "plan/selection/question.h"

#include "plan/selection/guidance.h"
#include "plan/selection/word_forms.h"

namespace kiv {
namespace Session {
namespace {

std::vector<std::string> SpokenAll(const std::vector<std::string>& names) {
  std::vector<std::string> spoken;
  spoken.reserve(names.size());
  for (const std::string& name : names) spoken.push_back(WordForms::Spoken(name));
  return spoken;
}

}  // namespace

std::string QuestionFor(const Selection* answer) {
  if (answer == nullptr) return std::string();
  if (answer->Candidates.size() > 1)
    return "Which do you mean: " + Guidance::Joined(SpokenAll(answer->Candidates), "or") + "?";
  if (!answer->Missing.empty())
    return "To " + WordForms::Spoken(answer->Tool) + ", which " +
           Guidance::Joined(SpokenAll(answer->Missing), "and") + "?";
  return std::string();
}

}  // namespace Session
}  // namespace kiv
