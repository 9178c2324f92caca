/*
 * Keeps the session facade stateless: the rephrase bound on unread turns, the building of a fresh
 * answer for one tool, the re-making of a shared answer with added values, and the saga of a
 * plan's irreversible steps. Answer is the single builder; With merges the values and then
 * re-makes the answer through it, recomputing Missing from the tool's row. Bounded changes the
 * answer and the context in place, while SagaOf only reads the plan.
 */
#include "plan/session/session.h"

#include <algorithm>
#include <limits>

#include "plan/selection/guidance.h"
#include "plan/support/errors.h"

namespace kiv {
namespace Session {
namespace {

bool CountsAsUnread(const Selection& answer) {
  return answer.Outcome() == Guidance::Unread && answer.Confirm.empty() && !answer.Refused;
}

}  // namespace

void Bounded(Selection& answer, SessionContext* context) {
  if (context == nullptr) return;
  if (!CountsAsUnread(answer)) {
    context->UnreadAsked = 0;
    return;
  }
  // For example, with MaxRephrase 1, a first unread turn asks and the count becomes 1. A second
  // one fails 1 < 1 and is deferred, and the count stays at 1. Any read answer resets it to 0.
  if (context->AskToRephrase &&
      (context->MaxRephrase == 0 || context->UnreadAsked < context->MaxRephrase)) {
    // Without a limit the count would overflow after 2^31 - 1 unread turns
    // in a row; it stays at the largest count the wire can carry.
    if (context->UnreadAsked < std::numeric_limits<int>::max()) ++context->UnreadAsked;
    return;
  }
  answer.Deferred = true;
  // Each step's Deferred is set from its own outcome, so steps that are not unread are cleared.
  for (Selection& step : answer.Steps) step.Deferred = step.Outcome() == Guidance::Unread;
}

// Missing follows the order of the row's Needs. Held names that are not Needs are still kept as
// arguments.
Selection Answer(const ToolTerms& row, const OrdinalMap<std::string>& held,
                 const OrdinalMap<std::string>& sources, std::string_view decided_by) {
  Selection answer;
  answer.Tool = row.Name;
  answer.Candidates = {row.Name};
  for (const std::string& need : row.Needs)
    if (!held.contains(need)) answer.Missing.push_back(need);
  answer.Arguments = held;
  answer.Sources = sources;
  answer.DecidedBy = std::string(decided_by);
  return answer;
}

std::shared_ptr<Selection> With(const TermTable* table, std::shared_ptr<Selection> answer,
                                const OrdinalMap<std::string>& added, std::string_view source) {
  if (table == nullptr) throw Error(ErrorKind::kArgument, "table: the term table is missing");
  // A null table is rejected before the no-op cases, so it raises even when nothing would change.
  if (answer == nullptr || added.empty() || answer->Tool.empty()) return answer;
  const auto row = std::find_if(table->begin(), table->end(),
                                [&](const ToolTerms& terms) { return terms.Name == answer->Tool; });
  if (row == table->end()) return answer;

  OrdinalMap<std::string> held = answer->Arguments;
  OrdinalMap<std::string> sources;
  for (const auto& [name, value] : held) {
    const auto recorded = answer->Sources.find(name);
    sources.emplace(name, recorded != answer->Sources.end() ? recorded->second : "turn");
  }
  for (const auto& [name, value] : added) {
    // try_emplace leaves an existing value in place, and the new source is recorded only when the
    // value was inserted.
    if (held.try_emplace(name, value).second) sources.insert_or_assign(name, std::string(source));
  }

  auto remade = std::make_shared<Selection>(Answer(*row, held, sources, answer->DecidedBy));
  remade->Evidenced(answer.get());
  remade->Rewrites = answer->Rewrites;
  remade->Verbal = answer->Verbal;
  // The question is asked only after Missing has been recomputed for the merged values.
  remade->Question = QuestionFor(remade.get());
  return remade;
}

PlanSaga SagaOf(const TurnPlan& plan, const OrdinalSet& irreversible,
                const OrdinalSet& compensable) {
  PlanSaga saga;
  if (plan.Outcome == "declined") return saga;
  const auto is_tool_step = [](const PlanItem& step) {
    return step.Kind == ToolStep && step.Selection != nullptr;
  };
  // The compensable steps in plan order. Indices are positions, so they
  // rise, and each pivot's list is the tail after the pivot's index: the
  // work is that of the output, not steps times steps.
  std::vector<int> compensable_steps;
  for (const PlanItem& step : plan.Steps) {
    if (!is_tool_step(step)) continue;
    const std::string& tool = step.Selection->Tool;
    if (compensable.contains(tool) && !irreversible.contains(tool))
      compensable_steps.push_back(step.Index);
  }
  // A hand-made plan may number its steps otherwise; then each pivot scans.
  const bool rising = std::is_sorted(compensable_steps.begin(), compensable_steps.end());
  for (const PlanItem& step : plan.Steps) {
    if (!is_tool_step(step) || !irreversible.contains(step.Selection->Tool)) continue;
    SagaPivot pivot;
    if (rising) {
      // upper_bound finds the first index greater than the pivot's. For example, with compensable
      // steps [2, 5, 7] and a pivot at 4, the list is [5, 7].
      pivot.Compensable.assign(
          std::upper_bound(compensable_steps.begin(), compensable_steps.end(), step.Index),
          compensable_steps.end());
    } else {
      for (int index : compensable_steps)
        if (index > step.Index) pivot.Compensable.push_back(index);
    }
    // An irreversible step with no compensable step after it gets no pivot.
    if (pivot.Compensable.empty()) continue;
    pivot.Step = step.Index;
    pivot.Tool = step.Selection->Tool;
    saga.Pivots.push_back(std::move(pivot));
  }
  return saga;
}

}  // namespace Session
}  // namespace kiv
