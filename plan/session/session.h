// The session facade: what the callers of the turn planner share. The
// rephrase bound on unread turns, the re-answering of a tool with more
// argument values, a fresh answer for one tool, and the saga of a plan's
// irreversible steps; the question sentence is in selection/question.h.
//
// Stateless and re-entrant. The answers and the context passed in are
// changed in place (UnreadAsked, Deferred); callers do not share them
// between threads. Missing required arguments raise kiv::Error (kArgument)
// naming the argument; nothing else raises.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "plan/selection/question.h"
#include "plan/selection/selection.h"
#include "plan/session/session_context.h"
#include "plan/session/turn_plan.h"
#include "plan/support/text.h"
#include "plan/vocabulary/host_vocabulary.h"
#include "plan/vocabulary/term_table.h"

namespace kiv {
namespace Session {

// The step kinds a PlanItem::Kind holds.
inline constexpr std::string_view ToolStep = "tool";
inline constexpr std::string_view AskStep = "ask";
inline constexpr std::string_view ComputeStep = "compute";
inline constexpr std::string_view DeclineStep = "decline";
inline constexpr std::string_view UnreadStep = "unread";

// Words that point back to something said before.
inline constexpr std::array<std::string_view, 3> Anaphors = {"that", "this", "same"};
inline constexpr std::array<std::string_view, 2> ObjectPronouns = {"it", "them"};

// Applies the rephrase bound to an answer. A null context changes nothing.
// An answer counts as unread when its outcome is "unread", it carries no
// Confirm and is not Refused; any other answer sets UnreadAsked to 0. An
// unread answer asks the user to rephrase (UnreadAsked grows by one) while
// AskToRephrase holds and MaxRephrase is 0 or not yet reached; otherwise it
// is Deferred, and so is each of its Steps whose own outcome is "unread",
// with UnreadAsked unchanged.
void Bounded(Selection& answer, SessionContext* context);

// A new answer for `row`'s tool: the held values as its arguments with
// their sources, the row's required parameters not held as missing, and
// `decided_by`. Its question is not set.
Selection Answer(const ToolTerms& row, const OrdinalMap<std::string>& held,
                 const OrdinalMap<std::string>& sources, std::string_view decided_by);

// The answer re-made with the added values: a parameter already held keeps
// its value and source (a held value without a recorded source counts as
// "turn"); each new one gets `source`. The new answer keeps the old one's
// evidence, rewrites and Verbal, and gets its question; the old answer's
// Confirm and chain are not carried. Returns `answer` itself when it is
// null, nothing is added, it names no tool, or no row of the table has its
// tool. A null table raises kiv::Error (kArgument) naming "table".
std::shared_ptr<Selection> With(const TermTable* table, std::shared_ptr<Selection> answer,
                                const OrdinalMap<std::string>& added, std::string_view source);

// The answer to one turn read against the session (the turn planner's
// reading of one utterance, which may hold several requests), with the
// rephrase bound applied. A null vocabulary means the shared English
// default; a null context means none. The context is not changed: the bound
// is decided on a copy of it (the session wire counts unread turns into the
// next context itself). A null table raises kiv::Error (kArgument) naming
// "table", a null visible list one naming "visible".
Selection Read(const TermTable* table, std::string_view utterance, const std::vector<std::string>* visible,
               const HostVocabulary* host, std::string_view agent, const SessionContext* context);

// The plan of a prompt with its saga. `writes` are the write tools;
// `irreversible` and `compensable` (null for none) feed the saga;
// `unread_to_model` hands unread steps to the host's model; `compute` says
// the host runs calculations. A null vocabulary means the shared English
// default; the context is never changed. A null table, visible list or write
// list raises kiv::Error (kArgument) naming "table", "visible" or "writes",
// checked in that order; nothing a user types raises.
TurnPlan Plan(const TermTable* table, std::string_view prompt, const std::vector<std::string>* visible,
              const HostVocabulary* host, std::string_view agent, const SessionContext* context,
              const OrdinalSet* writes, bool unread_to_model, const OrdinalSet* irreversible,
              const OrdinalSet* compensable, bool compute);

// The saga of a plan: for each "tool" step whose tool is irreversible, in
// plan order, a pivot listing the later "tool" steps whose tools are
// compensable and not irreversible; no pivot when there are none. A
// declined plan has an empty saga. Names compare ordinally (exactly).
PlanSaga SagaOf(const TurnPlan& plan, const OrdinalSet& irreversible,
                const OrdinalSet& compensable);

}  // namespace Session
}  // namespace kiv
