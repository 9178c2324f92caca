/*
 * Builds the clarifying question for a finished Selection; ambiguity among candidates outranks
 * missing values, so a tool's missing values are asked about only once at most one candidate
 * remains.
 */
#include "plan/selection/question.h"

#include "plan/selection/guidance.h"
#include "plan/selection/word_forms.h"

namespace kiv {
namespace Session {

std::string QuestionFor(const Selection* answer) {
  if (answer == nullptr) return std::string();
  if (answer->Candidates.size() > 1)
    return "Which do you mean: " + Guidance::JoinedSpoken(answer->Candidates, "or") + "?";
  if (!answer->Missing.empty())
    return "To " + WordForms::Spoken(answer->Tool) + ", which " +
           Guidance::JoinedSpoken(answer->Missing, "and") + "?";
  return std::string();
}

}  // namespace Session
}  // namespace kiv
