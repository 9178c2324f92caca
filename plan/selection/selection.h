// The answer to one turn (or one instruction of a turn), and the steps of a
// tool chain that must run before the selected tool.
//
// Plain mutable records: the reader creates and fills a Selection, the
// session planner adds the session members, the evaluation and authoring
// toolkits score it. Its derived members (Coverage, the Is* tests, Outcome)
// are computed here on every read and nowhere else, so every part of the
// library classifies an answer the same way.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "plan/vocabulary/rung.h"
#include "plan/support/text.h"

namespace kiv {

class Guidance;

// One tool of a chain, run before the selected tool because its result
// supplies one of the selected tool's missing values.
struct PlanStep {
  std::string Tool;
  // Argument values already known for this step.
  OrdinalMap<std::string> Arguments;
  // The parameter this step's result supplies: a missing parameter of the
  // selected tool at depth 1, otherwise an input of the later step.
  std::string Fills;
  // The field of the result that carries it: the last segment of Fills
  // ("id" for "customer_id").
  std::string Field;
  // For each input supplied by an earlier step, that step's index in Plan.
  OrdinalMap<int> From;
  // 1 when the result goes to the selected tool, one more per step between.
  int Depth = 1;
};

struct Selection {
  // ---- What was read ----
  std::string Tool;                   // empty when none was settled
  std::vector<std::string> Missing;   // unfilled required parameters of Tool
  std::vector<std::string> Candidates;  // Tool alone, two or more sorted, or none
  Rung Reached = Rung::L0;
  int MatchedTerms = 0;
  int ClauseTokens = 0;
  std::string DecidedBy;              // the deciding rule of the tie-break cascade
  OrdinalMap<std::string> Arguments;  // parameter name to value
  std::vector<std::string> Rewrites;  // rewrites applied to the turn, in order
  OrdinalMap<std::string> Sources;    // parameter name to "turn", "reply", ...
  std::vector<PlanStep> Plan;         // the chain to run first, in order
  std::vector<Selection> Steps;       // one per instruction of a longer turn
  std::string Instruction;
  std::string Question;               // from Session::QuestionFor
  std::string Confirm;                // a writing tool awaiting confirmation
  bool Verbal = false;
  bool GenericVerb = false;
  bool UnreadSlip = false;
  std::string Relating;
  std::vector<std::string> Slips;     // "typed -> read"

  // ---- Evidence for the reply sentence ----
  std::string Axis;  // "action", "object", "both", or empty
  std::vector<std::string> MatchedWords;
  std::vector<std::string> ActionWords;
  std::vector<std::string> ObjectWords;
  std::vector<std::string> OtherWords;
  std::string VerbWord;
  std::vector<std::string> Related;  // at most 8, ordinal
  int RelatedMore = 0;
  std::string DoubtedVerb;
  std::string DoubtedThing;
  std::vector<std::string> DoubtedTools;
  std::vector<std::string> Offered;

  // ---- Session members ----
  bool Deferred = false;
  bool Refused = false;

  // ---- Derived ----
  // MatchedTerms / ClauseTokens; 0 when ClauseTokens is 0.
  double Coverage() const;
  bool IsNone() const { return Tool.empty() && Candidates.empty(); }
  bool IsAmbiguous() const { return Candidates.size() > 1; }
  bool IsIncomplete() const { return !Missing.empty(); }
  // Exactly one candidate and nothing missing (Tool is not consulted).
  bool IsResolved() const { return Candidates.size() == 1 && Missing.empty(); }
  // "resolved", "incomplete", "ambiguous", "unmet_object", "unread" or
  // "unmet_action"; the first that holds, in that order.
  std::string_view Outcome() const;
  std::string_view Verdict() const { return Outcome(); }
  // A hard miss: nothing awaits confirmation and the turn met only one axis
  // of the visible tools' terms.
  bool IsHard() const;
  // The guidance for this answer, built anew on every call.
  Guidance Guide() const;

  // Copies the evidence members of `source` into this selection and returns
  // it; a null source changes nothing.
  Selection& Evidenced(const Selection* source);
};

}  // namespace kiv
