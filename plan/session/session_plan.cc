// The facade's two roads into the turn planner: reading one turn and
// planning a prompt. Each call makes its own Reading over the vocabulary.
#include "plan/session/reading.h"
#include "plan/session/session.h"
#include "plan/support/errors.h"

namespace kiv {
namespace Session {

// The table is checked before the visible list. Each call builds its own Reading and Turn over the
// host vocabulary, which keeps calls re-entrant.
Selection Read(const TermTable* table, std::string_view utterance, const std::vector<std::string>* visible,
               const HostVocabulary* host, std::string_view agent, const SessionContext* context) {
  if (table == nullptr) throw Error(ErrorKind::kArgument, "table: the term table is missing");
  if (visible == nullptr) throw Error(ErrorKind::kArgument, "visible: the names of the visible tools are missing");
  const Reading reading(host);
  const Reading::Turn turn(*table, *visible, agent, reading.Reader());
  Selection answer = reading.Read(turn, utterance, context);
  // The bound runs on a copy, so the caller's context keeps its UnreadAsked. Only the answer's
  // Deferred flags carry the result, and the count on the copy is discarded.
  if (context != nullptr) {
    SessionContext bound = *context;
    Bounded(answer, &bound);
  }
  return answer;
}

TurnPlan Plan(const TermTable* table, std::string_view prompt, const std::vector<std::string>* visible,
              const HostVocabulary* host, std::string_view agent, const SessionContext* context,
              const OrdinalSet* writes, bool unread_to_model, const OrdinalSet* irreversible,
              const OrdinalSet* compensable, bool compute) {
  if (table == nullptr) throw Error(ErrorKind::kArgument, "table: the term table is missing");
  if (visible == nullptr) throw Error(ErrorKind::kArgument, "visible: the names of the visible tools are missing");
  if (writes == nullptr) throw Error(ErrorKind::kArgument, "writes: the names of the write tools are missing");
  const Reading reading(host);
  const Reading::Turn turn(*table, *visible, agent, reading.Reader());
  // The saga is computed after planning, from the finished plan's steps.
  TurnPlan plan = reading.Plan(turn, prompt, context, *writes, unread_to_model, compute);
  // A static empty set stands in for a null irreversible or compensable list, so such a plan gets
  // no pivots.
  static const OrdinalSet kNone;
  plan.Saga = SagaOf(plan, irreversible != nullptr ? *irreversible : kNone,
                     compensable != nullptr ? *compensable : kNone);
  return plan;
}

}  // namespace Session
}  // namespace kiv
