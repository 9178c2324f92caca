// The session wire's roads: how one plan call reads the session members the
// request carried ("context", "answered", "confirm") and which of five roads
// it takes.
//  - confirm: the user said yes to a write held for confirmation;
//  - held write: the user's new turn answers that write's question;
//  - chain results: the host reports the results of the calls the pending
//    answer's chain asked for, and the pending answer is filled from them;
//  - plan: the prompt is planned as a new turn (Session::Plan);
//  - record: the host reports calls without a prompt and without chain
//    results; they are only recorded in the context.
// Every road returns the plan document with the next context as its last
// member, written compact with the plan reply's escaping.
//
// Chain results map a call key (call_key.h) to the values the call returned,
// compared ordinally.
//
// Errors: kiv::Error (kArgument) for bad session members, found before any
// turn is read, in this order: the context, "confirm", "answered" (as an
// array), each report, then the combination checks. Messages name the
// member ("answered[]: `tool` names the tool called"). Stateless and
// re-entrant; every call works on its own records.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plan/selection/selection.h"
#include "plan/session/session_context.h"
#include "plan/session/turn_plan.h"
#include "plan/support/json.h"
#include "plan/support/text.h"
#include "plan/vocabulary/host_vocabulary.h"
#include "plan/vocabulary/term_table.h"

namespace kiv {
namespace SessionWire {

using ChainResults = OrdinalMap<std::vector<std::string>>;

// What a plan call hands the session wire.
struct PlanCall {
  const TermTable* Table = nullptr;
  std::string_view Prompt;
  // The tools the agent may see, in ordinal order.
  const std::vector<std::string>* Visible = nullptr;
  // Null means the shared English default.
  const HostVocabulary* Host = nullptr;
  std::string_view Agent;
  // An object holding the request's "context", "answered" and "confirm",
  // each only when the request has it; null or absent means none.
  const JsonValue* Session = nullptr;
  const OrdinalSet* Writes = nullptr;
  bool UnreadToModel = false;
  const OrdinalSet* Irreversible = nullptr;
  const OrdinalSet* Compensable = nullptr;
  bool Compute = true;
};

// The plan document of the call, "context" last. A null table raises
// kiv::Error (kArgument) naming "table".
std::string Plan(const PlanCall& call);

// The chain results of the reports that match a step of the pending
// answer's chain, or nothing when none does; every other report is recorded
// in the context (its arguments held with source "call", its values as
// Returned).
std::optional<ChainResults> Answered(const HostVocabulary& host, SessionContext& context,
                                     const std::vector<JsonValue>& reports);

// The values a call's result holds for `field` (see the rows rule in the
// source); an empty field picks the one member named as an identity or a
// scope.
std::vector<std::string> ResultValues(const HostVocabulary& host, std::string_view field,
                                      const JsonValue& result);

// The pending answer filled from the chain results; offers the values of a
// step that returned more than one. Clears the context's offer first.
std::shared_ptr<Selection> Bound(const TermTable* table, SessionContext& context,
                                 const ChainResults& results);

// Whether the selection is a resolved write held for confirmation.
bool IsHeldWrite(const Selection* selection);

// The pending write released by a reply that names its tool and was
// decided by "reply", with its Confirm and Question cleared; null otherwise.
std::shared_ptr<Selection> Held(const SessionContext& context, const Selection* reply);

// The document of a one-step plan for the answer. With `writes`, a write
// whose values came from the context, a chain or results is asked first.
std::string Resumed(std::shared_ptr<Selection> answer, const SessionContext& context,
                    const OrdinalSet* writes);

// The document of an empty "run" plan with the context as it stands.
std::string Recorded(const SessionContext& context);

// The plan's document with the next context made from `old`.
std::string Next(TurnPlan& plan, const SessionContext& old);

// Puts each held value at the front of the list in turn (so the last
// stands first), each dropping its exact repeats: in one pass, as a request
// may report thousands of arguments against thousands of values.
void Hold(std::vector<ContextValue>& values, const std::vector<ContextValue>& held);

// A report's scalar arguments (path "answered[].arguments").
OrdinalMap<std::string> Arguments(const JsonValue& report);

// The last lower-case word segment of an identifier, or "".
std::string Last(std::string_view name);

}  // namespace SessionWire
}  // namespace kiv
