/*
 * Derives an answer's readings from its recorded fields: a coverage ratio, an outcome label picked
 * by a fixed precedence, whether a miss is hard, and a copy of another answer's evidence. Outcome
 * builds on IsResolved, and IsHard builds on Outcome, so changing that precedence changes both.
 */
#include "plan/selection/selection.h"

#include "plan/selection/guidance.h"

namespace kiv {

// For example, 3 matched terms over 4 clause tokens gives 0.75.
double Selection::Coverage() const {
  if (ClauseTokens == 0) return 0.0;
  return static_cast<double>(MatchedTerms) / static_cast<double>(ClauseTokens);
}

// Order decides the label: two candidates with one missing parameter read as incomplete, not
// ambiguous, and no candidates with Axis "object" read as an unmet action.
std::string_view Selection::Outcome() const {
  if (IsResolved()) return Guidance::Resolved;
  if (!Missing.empty()) return Guidance::Incomplete;
  if (Candidates.size() > 1) return Guidance::Ambiguous;
  if (Axis == "action") return Guidance::UnmetObject;
  if (Axis.empty()) return Guidance::Unread;
  return Guidance::UnmetAction;
}

bool Selection::IsHard() const {
  // A pending confirmation rules out a hard miss whatever the outcome.
  if (!Confirm.empty()) return false;
  const std::string_view outcome = Outcome();
  return outcome == Guidance::UnmetObject || outcome == Guidance::UnmetAction;
}

Guidance Selection::Guide() const { return Guidance(*this); }

// Only the evidence members are copied; Tool, Candidates, Missing, Arguments and the session
// members keep their own values, and copying from itself is skipped.
Selection& Selection::Evidenced(const Selection* source) {
  if (source == nullptr || source == this) return *this;
  Axis = source->Axis;
  MatchedWords = source->MatchedWords;
  ActionWords = source->ActionWords;
  ObjectWords = source->ObjectWords;
  OtherWords = source->OtherWords;
  VerbWord = source->VerbWord;
  Related = source->Related;
  RelatedMore = source->RelatedMore;
  DoubtedVerb = source->DoubtedVerb;
  DoubtedThing = source->DoubtedThing;
  DoubtedTools = source->DoubtedTools;
  Offered = source->Offered;
  return *this;
}

}  // namespace kiv
