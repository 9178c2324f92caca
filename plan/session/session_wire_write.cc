// Writing the session wire's documents.
#include "plan/session/session_wire.h"

#include "plan/session/session.h"
#include "plan/support/errors.h"

namespace kiv {
namespace SessionWire {
namespace {

// Throws an argument error whose message reads "<name>: the <what> is missing" when `record` is
// null; each public writer calls it before writing anything, so a null argument leaves `out`
// untouched. For example, WriteContext(out, nullptr) throws "context: the session context is
// missing".
void RequireGiven(const void* record, std::string_view name, std::string_view what) {
  if (record == nullptr)
    throw Error(ErrorKind::kArgument, Concat({name, ": the ", what, " is missing"}));
}

// Keys are written in alphabetical order here, as in every writer in this file, so each document's
// members come in a fixed order.
void WriteChainStep(JsonWriter& out, const PlanStep& step) {
  out.BeginObject();
  out.Key("arguments");
  Map(out, step.Arguments);
  out.Key("depth").Int(step.Depth);
  out.Key("field").String(step.Field);
  out.Key("fills").String(step.Fills);
  out.Key("from").BeginObject();
  // Each input name maps to the index of the step that supplies it, in the order `From` iterates;
  // an empty map writes {}.
  for (const auto& [input, index] : step.From) out.Key(input).Int(index);
  out.EndObject();
  out.Key("tool").String(step.Tool);
  out.EndObject();
}

// An empty chain writes [].
void WriteChain(JsonWriter& out, const std::vector<PlanStep>& chain) {
  out.BeginArray();
  for (const PlanStep& step : chain) WriteChainStep(out, step);
  out.EndArray();
}

// Writes all four members as strings, even where they are empty.
void WriteValue(JsonWriter& out, const ContextValue& value) {
  out.BeginObject();
  out.Key("parameter").String(value.Parameter);
  out.Key("source").String(value.Source);
  out.Key("tool").String(value.Tool);
  out.Key("value").String(value.Value);
  out.EndObject();
}

// `sources` holds step indices, written as a plain array of integers.
void WriteCompute(JsonWriter& out, const PlanCompute& compute) {
  out.BeginObject();
  out.Key("instruction").String(compute.Instruction);
  out.Key("prompt_pack_digest").String(compute.PromptPackDigest);
  out.Key("result_type").String(compute.ResultType);
  out.Key("sources");
  Numbers(out, compute.Sources);
  out.EndObject();
}

// `compensable` lists the later step indices, written before `step` and `tool` to keep the
// alphabetical key order.
void WritePivot(JsonWriter& out, const SagaPivot& pivot) {
  out.BeginObject();
  out.Key("compensable");
  Numbers(out, pivot.Compensable);
  out.Key("step").Int(pivot.Step);
  out.Key("tool").String(pivot.Tool);
  out.EndObject();
}

// Merges the step's own members with those of its selection into one object, so a reader sees one
// flat record per step.
void WriteStep(JsonWriter& out, const PlanItem& step) {
  // A step without a selection is written from this default selection, built once and only read,
  // so that every key still appears with its default value.
  static const Selection kNone;
  const Selection& selection = step.Selection ? *step.Selection : kNone;
  out.BeginObject();
  out.Key("arguments");
  Map(out, selection.Arguments);
  out.Key("candidates");
  Array(out, selection.Candidates);
  out.Key("chain");
  WriteChain(out, selection.Plan);
  out.Key("compute");
  // Only a step with a calculation has one; the key is written as null otherwise, so every step
  // carries the same keys.
  if (step.Compute)
    WriteCompute(out, *step.Compute);
  else
    out.Null();
  out.Key("confirm").String(selection.Confirm);
  out.Key("decided_by").String(step.DecidedBy);
  out.Key("depends_on");
  Numbers(out, step.DependsOn);
  out.Key("guidance");
  // The guidance is derived from the selection and held locally, so the pointer passed to
  // WriteGuidance is never null and its check cannot throw here.
  const Guidance guidance = selection.Guide();
  WriteGuidance(out, &guidance);
  out.Key("index").Int(step.Index);
  out.Key("kind").String(step.Kind);
  out.Key("missing");
  Array(out, selection.Missing);
  out.Key("question").String(selection.Question);
  out.Key("rewrites");
  Array(out, selection.Rewrites);
  out.Key("sources");
  Map(out, selection.Sources);
  out.Key("text").String(step.Text);
  out.Key("tool").String(selection.Tool);
  out.Key("verdict").String(selection.Outcome());
  out.EndObject();
}

// The step the plan's guidance speaks for: the first that asks, declines
// or is unread, else the last; null for a plan without steps.
const PlanItem* LeadStep(const TurnPlan& plan) {
  for (const PlanItem& step : plan.Steps)
    if (step.Kind == Session::AskStep || step.Kind == Session::DeclineStep ||
        step.Kind == Session::UnreadStep)
      return &step;
  // With steps of kinds tool, ask and decline, the loop returns the ask step; with all tool steps,
  // the last one is returned.
  return plan.Steps.empty() ? nullptr : &plan.Steps.back();
}

}  // namespace

void Array(JsonWriter& out, const std::vector<std::string>& texts) {
  out.BeginArray();
  for (const std::string& text : texts) out.String(text);
  out.EndArray();
}

void Numbers(JsonWriter& out, const std::vector<int>& numbers) {
  out.BeginArray();
  for (int number : numbers) out.Int(number);
  out.EndArray();
}

// Every value is written as a string, in the map's own iteration order.
void Map(JsonWriter& out, const OrdinalMap<std::string>& map) {
  out.BeginObject();
  for (const auto& [name, value] : map) out.Key(name).String(value);
  out.EndObject();
}

// Unlike WriteStep, takes `decided_by` from the selection itself and adds `instruction`, with no
// `compute`, `index`, `kind` or `text`.
void WriteSelection(JsonWriter& out, const Selection* selection) {
  RequireGiven(selection, "selection", "selection");
  out.BeginObject();
  out.Key("arguments");
  Map(out, selection->Arguments);
  out.Key("candidates");
  Array(out, selection->Candidates);
  out.Key("chain");
  WriteChain(out, selection->Plan);
  out.Key("confirm").String(selection->Confirm);
  out.Key("decided_by").String(selection->DecidedBy);
  out.Key("instruction").String(selection->Instruction);
  out.Key("missing");
  Array(out, selection->Missing);
  out.Key("question").String(selection->Question);
  out.Key("rewrites");
  Array(out, selection->Rewrites);
  out.Key("sources");
  Map(out, selection->Sources);
  out.Key("tool").String(selection->Tool);
  out.Key("verdict").String(selection->Outcome());
  out.EndObject();
}

void WriteGuidance(JsonWriter& out, const Guidance* guidance) {
  RequireGiven(guidance, "guidance", "guidance");
  out.BeginObject();
  out.Key("candidates");
  Array(out, guidance->Candidates);
  out.Key("is_hard").Bool(guidance->IsHard);
  out.Key("matched");
  Array(out, guidance->Matched);
  out.Key("matched_axis").String(guidance->MatchedAxis);
  out.Key("missing");
  Array(out, guidance->Missing);
  out.Key("next").String(NameOf(guidance->Next));
  out.Key("outcome").String(guidance->Outcome);
  out.Key("related_more").Int(guidance->RelatedMore);
  out.Key("related_tools");
  Array(out, guidance->RelatedTools);
  // `render` is computed by Render() at write time rather than stored.
  out.Key("render").String(guidance->Render());
  out.Key("tool").String(guidance->Tool);
  out.Key("unmatched");
  Array(out, guidance->Unmatched);
  out.EndObject();
}

void WriteContext(JsonWriter& out, const SessionContext* context) {
  RequireGiven(context, "context", "session context");
  out.BeginObject();
  out.Key("ask_to_rephrase").Bool(context->AskToRephrase);
  out.Key("max_hops").Int(context->MaxHops);
  out.Key("max_rephrase").Int(context->MaxRephrase);
  out.Key("offered");
  Array(out, context->Offered);
  out.Key("offered_for").String(context->OfferedFor);
  out.Key("offered_tool").String(context->OfferedTool);
  out.Key("pending");
  // A pending selection is written in full through WriteSelection; without one, the key is null.
  if (context->Pending)
    WriteSelection(out, context->Pending.get());
  else
    out.Null();
  out.Key("pending_turn").String(context->PendingTurn);
  out.Key("returned");
  Array(out, context->Returned);
  out.Key("returned_by").String(context->ReturnedBy);
  out.Key("unread_asked").Int(context->UnreadAsked);
  out.Key("values").BeginArray();
  for (const ContextValue& value : context->Values) WriteValue(out, value);
  out.EndArray();
  out.EndObject();
}

// Writes members only, with no BeginObject or EndObject, so the caller must have an object open on
// `out` and must close it afterwards.
void Document(JsonWriter& out, const TurnPlan* plan) {
  RequireGiven(plan, "plan", "plan");
  out.Key("confirm");
  const PlanItem* confirming = nullptr;
  // Takes the first step whose selection has a non-empty confirm; later ones are ignored. With
  // step 0 having none, step 1 "Send?" and step 2 "Delete?", the result is "Send?".
  for (const PlanItem& step : plan->Steps)
    if (step.Selection && !step.Selection->Confirm.empty()) {
      confirming = &step;
      break;
    }
  if (confirming)
    out.String(confirming->Selection->Confirm);
  else
    out.Null();
  out.Key("declined_because").String(plan->DeclinedBecause);
  out.Key("guidance");
  // The guidance comes from the lead step's selection, or from a default selection if that step
  // has none; a plan without steps writes null.
  if (const PlanItem* lead = LeadStep(*plan)) {
    const Guidance guidance =
        lead->Selection ? lead->Selection->Guide() : Selection().Guide();
    WriteGuidance(out, &guidance);
  } else {
    out.Null();
  }
  out.Key("outcome").String(plan->Outcome);
  // Pivots are written in stored order, which the plan keeps as step order.
  out.Key("saga").BeginArray();
  for (const SagaPivot& pivot : plan->Saga.Pivots) WritePivot(out, pivot);
  out.EndArray();
  out.Key("steps").BeginArray();
  for (const PlanItem& step : plan->Steps) WriteStep(out, step);
  out.EndArray();
  // The step indices handed to the model, as plain integers.
  out.Key("to_model");
  Numbers(out, plan->ToModel);
}

}  // namespace SessionWire
}  // namespace kiv
