/*
 * Routes one plan request through the session members it carries: the context, a confirm flag and
 * reported calls. Reports are first matched against the pending answer's chain through ChainSteps;
 * matched ones become chain results, and the rest are recorded into the context. Plan then takes
 * one road: it releases a held write, fills the pending answer from chain results (Bound), plans
 * the prompt as a new turn, or only records the reports. Every road ends in Next or Recorded,
 * which write the plan document followed by the next context. All state lives in the
 * SessionContext read from this request and in the selections it shares.
 */
#include "plan/session/session_wire_roads.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

#include "plan/selection/normaliser.h"
#include "plan/selection/word_forms.h"
#include "plan/session/call_key.h"
#include "plan/session/session.h"
#include "plan/session/session_wire.h"
#include "plan/support/errors.h"
#include "plan/support/json_writer.h"

namespace kiv {
namespace SessionWire {
namespace {

// Used as the path for each report's error messages.
constexpr std::string_view kReportPath = "answered[]";

[[noreturn]] void Refuse(std::string_view message) {
  throw Error(ErrorKind::kArgument, std::string(message));
}

bool Contains(const std::vector<std::string>& words, std::string_view word) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

// For example, ["a", "b"] with ", " gives "a, b"; an empty list gives "".
std::string Joined(const std::vector<std::string>& items, std::string_view separator) {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += separator;
    text += items[i];
  }
  return text;
}

// The session members as read, before any turn is.
struct SessionMembers {
  SessionContext Context;
  // True only when the request held a non-null context; Plan uses it to decide whether the planner
  // sees the context.
  bool CarriedContext = false;
  bool Confirm = false;
  // A copy of the "answered" array's items, in the order they were reported.
  std::vector<JsonValue> Reports;
};

// Checks run in the order context, "confirm", "answered", so the first bad member found is the one
// reported. A null or absent session gives the defaults.
SessionMembers ReadSession(const JsonValue* session) {
  SessionMembers read;
  if (session == nullptr || session->is_null()) return read;
  Expect(*session, JsonKind::kObject, "session");
  if (const JsonValue* context = session->Find("context"); context && !context->is_null()) {
    read.Context = ReadContext(*context);
    read.CarriedContext = true;
  }
  read.Confirm = Switch(*session, "confirm", "session", false);
  if (const JsonValue* answered = session->Find("answered"); answered && !answered->is_null()) {
    Expect(*answered, JsonKind::kArray, "answered");
    read.Reports = answered->items();
  }
  return read;
}

// The chain step a report answers: the first of the tool whose fixed
// arguments the report carries with equal values. Each step is filed under
// the rarest of its fixed arguments (one without any under its tool alone),
// so a report looks only at the steps filed under its own arguments: a
// context may carry thousands of steps against thousands of reports.
class ChainSteps {
 public:
  // Counts every (tool, argument, value) triple over the whole chain, then files each step under
  // its least-counted triple. Ties go to the first triple in argument order, because the
  // comparison is strict. For example, two steps both fix region=eu and the second also fixes
  // id=7; the counts are region 2 and id 1, so the second step is filed under id. Because steps
  // are pushed in index order, each filed list is ascending.
  explicit ChainSteps(const std::vector<PlanStep>& chain) : chain_(chain) {
    std::map<Fixed, std::size_t> counts;
    for (const PlanStep& step : chain)
      for (const auto& [name, value] : step.Arguments) ++counts[Fixed{step.Tool, name, value}];
    for (std::size_t i = 0; i < chain.size(); ++i) {
      const PlanStep& step = chain[i];
      if (step.Arguments.empty()) {
        // emplace keeps the earlier entry, so only a tool's first step with no fixed arguments is
        // remembered.
        unfixed_.emplace(step.Tool, i);
        continue;
      }
      const Fixed* rarest = nullptr;
      std::size_t fewest = 0;
      for (const auto& [name, value] : step.Arguments) {
        // The lookup always succeeds, since the counts were built from these same steps.
        const auto counted = counts.find(Fixed{step.Tool, name, value});
        if (rarest == nullptr || counted->second < fewest) {
          rarest = &counted->first;
          fewest = counted->second;
        }
      }
      filed_[*rarest].push_back(i);
    }
  }

  // Finds the earliest step of the tool whose fixed arguments the report carries. It starts from
  // the tool's first unfixed step, which matches any arguments. For each report triple it then
  // scans the filed indexes in ascending order, stopping at the current best because only an
  // earlier step can win. The chosen step must carry the triple the scan looked up, so checking
  // the report's own triples reaches every possible match.
  const PlanStep* Matching(const std::string& tool, const OrdinalMap<std::string>& arguments) const {
    std::size_t first = chain_.size();
    if (const auto unfixed = unfixed_.find(tool); unfixed != unfixed_.end()) first = unfixed->second;
    for (const auto& [name, value] : arguments) {
      const auto filed = filed_.find(Fixed{tool, name, value});
      if (filed == filed_.end()) continue;
      for (std::size_t i : filed->second) {
        if (i >= first) break;
        if (Carries(chain_[i], arguments)) {
          first = i;
          break;
        }
      }
    }
    return first < chain_.size() ? &chain_[first] : nullptr;
  }

 private:
  using Fixed = std::tuple<std::string, std::string, std::string>;  // tool, argument, value

  // Extra report arguments are ignored; only the step's fixed arguments must appear with equal
  // values.
  static bool Carries(const PlanStep& step, const OrdinalMap<std::string>& arguments) {
    return std::all_of(step.Arguments.begin(), step.Arguments.end(), [&](const auto& fixed) {
      auto found = arguments.find(fixed.first);
      return found != arguments.end() && found->second == fixed.second;
    });
  }

  // Held by reference, so the chain must outlive this index; Answered passes the pending plan or a
  // static empty chain.
  const std::vector<PlanStep>& chain_;
  std::map<std::string, std::size_t> unfixed_;  // a tool's first step without fixed arguments
  std::map<Fixed, std::vector<std::size_t>> filed_;
};

// A row's value for the field: its own scalar, or the one scalar member the
// field (or, without a field, an identity or scope word) picks.
std::optional<std::string> RowValue(const HostVocabulary& host, std::string_view field,
                                    const std::string& folded_field, const JsonValue& row) {
  // A row that is itself a scalar is its own value, and the field does not apply to it.
  if (std::optional<std::string> scalar = Scalar(row)) return scalar;
  if (!row.is_object()) return std::nullopt;
  std::vector<const JsonMember*> scalars;
  for (const JsonMember& member : row.members())
    if (Scalar(member.value)) scalars.push_back(&member);

  std::vector<const JsonMember*> picked;
  if (!field.empty()) {
    for (const JsonMember* member : scalars)
      if (member->name == field) picked.push_back(member);
    // When no member name equals the field exactly, members are matched by comparing their last
    // segment with the folded field.
    if (picked.empty())
      for (const JsonMember* member : scalars)
        if (Last(member->name) == folded_field) picked.push_back(member);
  } else {
    const VocabularyParameterKinds& kinds = host.ParameterKinds();
    for (const JsonMember* member : scalars) {
      const std::string last = Last(member->name);
      if (Contains(kinds.Identity(), last) || Contains(kinds.Scope(), last))
        picked.push_back(member);
    }
  }
  // Zero or several picked members give no value, so an ambiguous row contributes nothing.
  if (picked.size() != 1) return std::nullopt;
  return Scalar(picked.front()->value);
}

TurnPlan OneStepPlan(std::shared_ptr<Selection> answer, const SessionContext& context,
                     std::string_view kind) {
  TurnPlan plan;
  // A tool step's outcome is "run"; any other kind uses its own name as the outcome.
  plan.Outcome = kind == Session::ToolStep ? "run" : std::string(kind);
  PlanItem step;
  step.Index = 0;
  step.Kind = std::string(kind);
  step.Text = context.PendingTurn;
  step.DecidedBy = answer->DecidedBy;
  step.Selection = std::move(answer);
  plan.Steps.push_back(std::move(step));
  return plan;
}

bool FromContextOrResults(const Selection& answer) {
  for (const auto& [parameter, source] : answer.Sources)
    if (source == "context" || source == "chain" || source == "result") return true;
  return false;
}

// Document writes the plan's own members, and "context" follows as the last member.
std::string DocumentWith(const TurnPlan& plan, const SessionContext& context) {
  JsonWriter out;
  out.BeginObject();
  Document(out, &plan);
  out.Key("context");
  WriteContext(out, &context);
  out.EndObject();
  return out.Take();
}

}  // namespace

std::string Plan(const PlanCall& call) {
  if (call.Table == nullptr) Refuse("table");
  const HostVocabulary& host = call.Host != nullptr ? *call.Host : HostVocabulary::Shared();
  // These statics stand in for an absent visible list and an absent writes set, so references to
  // them stay valid for the whole call.
  static const std::vector<std::string> kNone;
  static const OrdinalSet kNoNames;
  const std::vector<std::string>& visible = call.Visible != nullptr ? *call.Visible : kNone;

  SessionMembers session = ReadSession(call.Session);
  SessionContext& context = session.Context;
  // Answered runs before the combination checks below. Its report errors come first, and unmatched
  // reports are already recorded into the context.
  const std::optional<ChainResults> results = Answered(host, context, session.Reports);
  const bool prompted = !TrimWhiteSpace(call.Prompt).empty();

  if (session.Confirm && (prompted || results))
    Refuse("confirm: a yes comes alone, with no prompt and no chain results");
  if (prompted && results)
    Refuse("answered: a chain's results come alone, with no prompt; the plan they make is the "
           "pending answer's");

  // A yes is read as the host's first yes word, or "yes", against the carried context. If that
  // reading releases the held write, the write is resumed; otherwise the reading itself is
  // resumed. A null writes set keeps the released write from being asked for confirmation again.
  if (session.Confirm) {
    if (!context.Pending || context.Pending->Confirm.empty())
      Refuse("confirm: nothing is pending confirmation in the context");
    const std::vector<std::string>& yes = host.Harness().Yes();
    const std::string word = yes.empty() ? std::string("yes") : yes.front();
    Selection reading = Session::Read(call.Table, word, &visible, &host, call.Agent, &context);
    std::shared_ptr<Selection> released = Held(context, &reading);
    if (!released) released = std::make_shared<Selection>(std::move(reading));
    return Resumed(std::move(released), context, nullptr);
  }

  // When the reply does not release the held write, control falls through and the prompt is
  // planned as a new turn.
  if (prompted && IsHeldWrite(context.Pending.get())) {
    Selection reading = Session::Read(call.Table, call.Prompt, &visible, &host, call.Agent, &context);
    if (std::shared_ptr<Selection> released = Held(context, &reading))
      return Resumed(std::move(released), context, nullptr);
  }

  // call.Writes is passed through, so a write filled from chain results is asked for confirmation
  // before it runs.
  if (!prompted && results)
    return Resumed(Bound(call.Table, context, *results), context, call.Writes);

  if (prompted) {
    // The planner sees the context the request carried; a request that only
    // reported calls hands on the context those calls were recorded in.
    const SessionContext* given =
        session.CarriedContext || !session.Reports.empty() ? &context : nullptr;
    TurnPlan plan = Session::Plan(call.Table, call.Prompt, &visible, &host, call.Agent, given,
                                  call.Writes != nullptr ? call.Writes : &kNoNames,
                                  call.UnreadToModel, call.Irreversible, call.Compensable,
                                  call.Compute);
    return Next(plan, context);
  }

  // Reached only without a prompt, confirm or chain results; the reports are already in the
  // context.
  if (!session.Reports.empty()) return Recorded(context);
  Refuse("prompt: a plan reads a prompt, a yes or a chain's results");
}

// Matched reports are keyed by Key(tool, arguments), and a later report with the same key replaces
// the earlier values. Each unmatched report overwrites ReturnedBy and Returned, so only the last
// unmatched report's values stay.
std::optional<ChainResults> Answered(const HostVocabulary& host, SessionContext& context,
                                     const std::vector<JsonValue>& reports) {
  static const std::vector<PlanStep> kNoChain;
  const ChainSteps chain(context.Pending ? context.Pending->Plan : kNoChain);
  std::optional<ChainResults> results;
  std::vector<ContextValue> held;
  for (const JsonValue& report : reports) {
    Expect(report, JsonKind::kObject, kReportPath);
    const std::string tool = Text(report, "tool", kReportPath);
    if (tool.empty()) Refuse("answered[]: `tool` names the tool called");
    const OrdinalMap<std::string> arguments = Arguments(report);
    const JsonValue* result = report.Find("result");
    if (result == nullptr) Refuse("answered[]: `result` is what the call returned");

    if (const PlanStep* step = chain.Matching(tool, arguments)) {
      if (!results) results.emplace();
      (*results)[Key(tool, arguments)] = ResultValues(host, step->Field, *result);
      continue;
    }
    for (const auto& [name, value] : arguments) held.push_back(ContextValue{name, value, tool, "call"});
    context.ReturnedBy = tool;
    context.Returned = ResultValues(host, "", *result);
  }
  // One Hold after the loop puts the arguments of the last report first.
  Hold(context.Values, held);
  return results;
}

// Rows rule: an array's items are the rows; an object whose only member is an array uses that
// array; anything else is a single row. For example, {"items": [{"id": 1}, {"id": 2}]} with field
// "id" gives ["1", "2"].
std::vector<std::string> ResultValues(const HostVocabulary& host, std::string_view field,
                                      const JsonValue& result) {
  std::vector<JsonValue> single;
  const std::vector<JsonValue>* rows = nullptr;
  if (result.is_array()) {
    rows = &result.items();
  } else if (result.is_object() && result.members().size() == 1 &&
             result.members().front().value.is_array()) {
    rows = &result.members().front().value.items();
  } else {
    single.push_back(result);
    rows = &single;
  }
  const std::string folded_field = Normaliser::Folded(field);
  std::vector<std::string> values;
  for (const JsonValue& row : *rows)
    if (std::optional<std::string> value = RowValue(host, field, folded_field, row))
      values.push_back(std::move(*value));
  return values;
}

// Walks the chain in order. A step is ready only when no deeper step has blocked and each of its
// inputs names a step already walked that yielded exactly one value. A depth-1 step with one value
// fills its parameter, and with several values keeps them as a list to offer. Any other depth with
// several values blocks every later step.
std::shared_ptr<Selection> Bound(const TermTable* table, SessionContext& context,
                                 const ChainResults& results) {
  if (table == nullptr) Refuse("table");
  std::shared_ptr<Selection> pending = context.Pending;
  if (!pending) pending = std::make_shared<Selection>();
  const std::vector<PlanStep>& chain = pending->Plan;

  OrdinalMap<std::string> fill;
  OrdinalMap<std::vector<std::string>> lists;
  std::vector<std::vector<std::string>> step_values;
  step_values.reserve(chain.size());
  // -1 means no step has blocked.
  int blocking = -1;
  std::vector<std::string> blocking_values;

  for (std::size_t i = 0; i < chain.size(); ++i) {
    const PlanStep& step = chain[i];
    const bool ready = blocking < 0 && std::all_of(step.From.begin(), step.From.end(), [&](const auto& input) {
      return input.second >= 0 && static_cast<std::size_t>(input.second) < step_values.size() &&
             step_values[static_cast<std::size_t>(input.second)].size() == 1;
    });
    if (!ready) {
      // An empty entry keeps step_values aligned with chain indexes, so later steps' "from"
      // indexes still point to the right step, and any input from this step reads as not ready.
      step_values.emplace_back();
      continue;
    }
    OrdinalMap<std::string> arguments = step.Arguments;
    for (const auto& [input, from] : step.From)
      arguments[input] = step_values[static_cast<std::size_t>(from)].front();
    auto found = results.find(Key(step.Tool, arguments));
    std::vector<std::string> values = found != results.end() ? found->second : std::vector<std::string>{};
    if (step.Depth == 1) {
      if (values.size() == 1) fill[step.Fills] = values.front();
      else if (values.size() > 1) lists[step.Fills] = values;
    } else if (values.size() > 1) {
      blocking = static_cast<int>(i);
      blocking_values = values;
    }
    step_values.push_back(std::move(values));
  }

  // When nothing was filled, the pending answer itself is returned unchanged; otherwise
  // Session::With fills it with "chain" as the values' source.
  std::shared_ptr<Selection> answer =
      fill.empty() ? pending : Session::With(table, pending, fill, "chain");
  // The previous offer is cleared before any new one is made, so a resolved answer carries no
  // offer.
  context.Offered.clear();
  context.OfferedFor.clear();
  context.OfferedTool.clear();
  if (answer->IsResolved()) return answer;

  if (!answer->Missing.empty()) {
    const std::string& first = answer->Missing.front();
    // Only the first missing parameter is offered. Its list is appended to the question, for
    // example " (eu, us)".
    if (auto list = lists.find(first); list != lists.end()) {
      answer->Question += " (" + Joined(list->second, ", ") + ")";
      context.Offered = list->second;
      context.OfferedFor = first;
      context.OfferedTool = answer->Tool;
      return answer;
    }
  }
  if (blocking >= 0) {
    const PlanStep& block = chain[static_cast<std::size_t>(blocking)];
    std::string tool = answer->Tool;
    // The question names the first step that consumes the blocking step's output, or the answer's
    // own tool when no step does. It reads, for example, "To <tool>, which <fills>? (a, b)".
    for (const PlanStep& step : chain) {
      const bool consumes = std::any_of(step.From.begin(), step.From.end(),
                                        [&](const auto& input) { return input.second == blocking; });
      if (consumes) {
        tool = step.Tool;
        break;
      }
    }
    answer->Question = "To " + WordForms::Spoken(tool) + ", which " + WordForms::Spoken(block.Fills) +
                       "? (" + Joined(blocking_values, ", ") + ")";
    context.Offered = blocking_values;
    context.OfferedFor = block.Fills;
    context.OfferedTool = tool;
  }
  return answer;
}

bool IsHeldWrite(const Selection* selection) {
  // Confirm equals the tool only when Resumed has marked the write for confirmation.
  return selection != nullptr && selection->IsResolved() && !selection->Confirm.empty() &&
         selection->Confirm == selection->Tool;
}

std::shared_ptr<Selection> Held(const SessionContext& context, const Selection* reply) {
  if (!IsHeldWrite(context.Pending.get()) || reply == nullptr) return nullptr;
  if (reply->Tool != context.Pending->Tool || reply->DecidedBy != "reply") return nullptr;
  // This mutates the shared pending selection through the context's pointer. Clearing Confirm
  // makes IsHeldWrite false, so the released answer runs rather than asks again.
  context.Pending->Confirm.clear();
  context.Pending->Question.clear();
  return context.Pending;
}

std::string Resumed(std::shared_ptr<Selection> answer, const SessionContext& context,
                    const OrdinalSet* writes) {
  // The checks run in order. A write filled from the context, a chain or results is asked as
  // "<tool>?". Any other resolved answer runs. An answer with missing parameters, several
  // candidates or a confirmation asks. Anything else is unread.
  std::string_view kind;
  if (writes != nullptr && answer->IsResolved() && writes->count(answer->Tool) > 0 &&
      FromContextOrResults(*answer)) {
    answer->Confirm = answer->Tool;
    answer->Question = WordForms::Spoken(answer->Tool) + "?";
    kind = Session::AskStep;
  } else if (answer->IsResolved()) {
    kind = Session::ToolStep;
  } else if (!answer->Missing.empty() || answer->Candidates.size() > 1 || !answer->Confirm.empty()) {
    kind = Session::AskStep;
  } else {
    kind = Session::UnreadStep;
  }
  TurnPlan plan = OneStepPlan(std::move(answer), context, kind);
  return Next(plan, context);
}

std::string Recorded(const SessionContext& context) {
  TurnPlan plan;
  plan.Outcome = "run";
  return DocumentWith(plan, context);
}

// Every member except Pending is copied, so the next context has no pending answer unless a step
// below asks.
std::string Next(TurnPlan& plan, const SessionContext& old) {
  SessionContext next;
  next.Values = old.Values;
  next.MaxHops = old.MaxHops;
  next.MaxRephrase = old.MaxRephrase;
  next.AskToRephrase = old.AskToRephrase;
  next.UnreadAsked = old.UnreadAsked;
  next.ReturnedBy = old.ReturnedBy;
  next.Returned = old.Returned;
  next.Offered = old.Offered;
  next.OfferedFor = old.OfferedFor;
  next.OfferedTool = old.OfferedTool;
  next.PendingTurn = old.PendingTurn;

  std::vector<PlanItem*> unread;
  for (PlanItem& step : plan.Steps)
    if (step.Kind == Session::UnreadStep) unread.push_back(&step);
  // Only the first unread step is bounded against the next context, and the other unread steps
  // share its Deferred. Any other outcome resets the unread count to 0.
  if (plan.Outcome == "unread" && !unread.empty()) {
    Session::Bounded(*unread.front()->Selection, &next);
    for (std::size_t i = 1; i < unread.size(); ++i)
      unread[i]->Selection->Deferred = unread.front()->Selection->Deferred;
  } else {
    next.UnreadAsked = 0;
  }

  // A declined plan drops the pending turn and holds none of its typed values.
  if (plan.Outcome == "declined") {
    next.PendingTurn.clear();
    return DocumentWith(plan, next);
  }

  std::vector<ContextValue> held;
  for (const PlanItem& step : plan.Steps) {
    const Selection& selection = *step.Selection;
    if (selection.Tool.empty()) continue;
    for (const auto& [name, value] : selection.Arguments) {
      auto source = selection.Sources.find(name);
      // Arguments with no source entry, and those that came from the context, are not held again;
      // the rest are held as "typed".
      if (source == selection.Sources.end() || source->second == "context") continue;
      held.push_back(ContextValue{name, value, selection.Tool, "typed"});
    }
  }
  Hold(next.Values, held);

  const PlanItem* asking = nullptr;
  for (const PlanItem& step : plan.Steps)
    if (step.Kind == Session::AskStep || !step.Selection->Confirm.empty()) {
      asking = &step;
      break;
    }
  if (asking != nullptr) {
    next.Pending = asking->Selection;
    // A reply to an existing pending answer keeps the original turn's text; any other asking step
    // makes its own text the pending turn.
    if (!(old.Pending && asking->Selection->DecidedBy == "reply")) next.PendingTurn = asking->Text;
  } else {
    next.PendingTurn.clear();
  }
  return DocumentWith(plan, next);
}

// Duplicates are compared by content through the pointed-to fields. For example, values [A, B] and
// held [C, A] give [A, C, B]. Repeats among the existing values themselves are kept; only repeats
// of held values are dropped.
void Hold(std::vector<ContextValue>& values, const std::vector<ContextValue>& held) {
  if (held.empty()) return;
  const auto fields = [](const ContextValue* value) {
    return std::tie(value->Parameter, value->Value, value->Tool, value->Source);
  };
  const auto before = [&](const ContextValue* a, const ContextValue* b) { return fields(a) < fields(b); };
  std::set<const ContextValue*, decltype(before)> placed(before);
  std::vector<ContextValue> next;
  next.reserve(held.size() + values.size());
  for (auto value = held.rbegin(); value != held.rend(); ++value)
    if (placed.insert(&*value).second) next.push_back(*value);
  for (ContextValue& value : values)
    if (!placed.contains(&value)) next.push_back(std::move(value));
  values = std::move(next);
}

// Non-scalar arguments are dropped, and a repeated name keeps its later value. An absent or null
// "arguments" gives an empty map.
OrdinalMap<std::string> Arguments(const JsonValue& report) {
  OrdinalMap<std::string> arguments;
  const JsonValue* given = report.Find("arguments");
  if (given == nullptr || given->is_null()) return arguments;
  Expect(*given, JsonKind::kObject, "answered[].arguments");
  for (const JsonMember& member : given->members())
    if (std::optional<std::string> value = Scalar(member.value)) arguments[member.name] = *value;
  return arguments;
}

// Segments are split by WordForms::Segments; a name with no segments gives "".
std::string Last(std::string_view name) {
  const std::vector<std::string> segments = WordForms::Segments(name);
  return segments.empty() ? std::string() : segments.back();
}

}  // namespace SessionWire
}  // namespace kiv
