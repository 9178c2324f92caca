// Reading the session wire's documents.
#include <limits>

#include "plan/session/session_wire.h"
#include "plan/support/errors.h"

namespace kiv {
namespace SessionWire {
namespace {

// Every reader failure below goes through here, so a caller sees a kiv::Error of kind kArgument
// whose message names the member path.
[[noreturn]] void Refuse(std::string message) {
  throw Error(ErrorKind::kArgument, std::move(message));
}

// Names a boolean by its value, so a mismatch reads "... not true" rather than the kind's name.
std::string_view KindWord(const JsonValue& value) {
  if (value.is_boolean()) return value.boolean() ? "true" : "false";
  return NameOf(value.kind());
}

// For example, path "context" and name "max_hops" give "context.max_hops", the prefix of every
// member's error message.
std::string MemberPath(std::string_view path, std::string_view name) {
  return Concat({path, ".", name});
}

// The member's value, or null when it is absent or JSON null.
const JsonValue* Given(const JsonValue& object, std::string_view name) {
  const JsonValue* value = object.Find(name);
  // A JSON null is treated as absence, so every reader below falls back to its default for it.
  return value == nullptr || value->is_null() ? nullptr : value;
}

// A whole number from 0 to the largest 32-bit integer, written without a
// fraction or an exponent.
std::optional<int> WholeNumber(const JsonValue& value) {
  const std::optional<std::int64_t> number = value.integer();
  // Values such as -1 or 2147483648 are refused here, which keeps the cast below within int's
  // range.
  if (!number || *number < 0 || *number > std::numeric_limits<int>::max()) return std::nullopt;
  return static_cast<int>(*number);
}

// Reads one step of a pending answer's chain. "from" maps each input name to the index of the step
// whose value fills it. An index is checked here only as a whole number; Bound treats an index
// that does not point to a step already walked as not ready.
PlanStep ReadChainStep(const JsonValue& value, const std::string& at) {
  Expect(value, JsonKind::kObject, at);
  PlanStep step;
  if (const JsonValue* from = Given(value, "from")) {
    const std::string from_at = at + ".from";
    Expect(*from, JsonKind::kObject, from_at);
    for (const JsonMember& member : from->members()) {
      const std::optional<int> index = WholeNumber(member.value);
      if (!index) Refuse(from_at + ": each input names an earlier step by index");
      // When a name repeats within "from", its later index counts.
      step.From.insert_or_assign(member.name, *index);
    }
  }
  step.Tool = Text(value, "tool", at);
  step.Arguments = Map(value, "arguments", at);
  step.Fills = Text(value, "fills", at);
  step.Field = Text(value, "field", at);
  // An absent depth is 1, the depth at which Bound fills the answer directly.
  step.Depth = Count(value, "depth", at, 1);
  return step;
}

// Reads one held context value; all four members are optional strings.
ContextValue ReadValue(const JsonValue& value, std::string_view at) {
  Expect(value, JsonKind::kObject, at);
  ContextValue read;
  read.Source = Text(value, "source", at);
  read.Parameter = Text(value, "parameter", at);
  read.Value = Text(value, "value", at);
  read.Tool = Text(value, "tool", at);
  // Text gives "" for an absent member, so both an absent and an empty source read as "typed".
  if (read.Source.empty()) read.Source = "typed";
  return read;
}

}  // namespace

void Expect(const JsonValue& value, JsonKind kind, std::string_view path) {
  if (value.kind() == kind) return;
  // The message joins the path and the two kinds, for example "context.values is a JSON array, not
  // " followed by the found kind's name.
  Refuse(Concat({path, " is a JSON ", NameOf(kind), ", not ", KindWord(value)}));
}

// Absence and null both give "", so callers cannot tell them from an empty string.
std::string Text(const JsonValue& object, std::string_view name, std::string_view path) {
  const JsonValue* value = Given(object, name);
  if (value == nullptr) return std::string();
  if (!value->is_string()) Refuse(MemberPath(path, name) + " is a string");
  return value->string();
}

// The loop stops at the first non-string item, so the size check fails for it. For example, ["a",
// 1] collects one text against two items and is refused; a non-array value also falls through to
// the refusal.
std::vector<std::string> Texts(const JsonValue& object, std::string_view name,
                               std::string_view path) {
  const JsonValue* value = Given(object, name);
  if (value == nullptr) return {};
  std::vector<std::string> texts;
  if (value->is_array()) {
    texts.reserve(value->items().size());
    for (const JsonValue& item : value->items()) {
      if (!item.is_string()) break;
      texts.push_back(item.string());
    }
    if (texts.size() == value->items().size()) return texts;
  }
  Refuse(MemberPath(path, name) + " is a list of strings");
}

OrdinalMap<std::string> Map(const JsonValue& object, std::string_view name,
                            std::string_view path) {
  const JsonValue* value = Given(object, name);
  if (value == nullptr) return {};
  if (!value->is_object()) Refuse(MemberPath(path, name) + " is an object of strings");
  OrdinalMap<std::string> map;
  for (const JsonMember& member : value->members()) {
    if (!member.value.is_string()) Refuse(MemberPath(path, name) + " is an object of strings");
    // Of a repeated name, the later value counts.
    map.insert_or_assign(member.name, member.value.string());
  }
  return map;
}

// The fallback applies only when the member is absent or null; a present 1.5 or -1 is refused
// rather than defaulted.
int Count(const JsonValue& object, std::string_view name, std::string_view path, int fallback) {
  const JsonValue* value = Given(object, name);
  if (value == nullptr) return fallback;
  const std::optional<int> number = WholeNumber(*value);
  if (!number) Refuse(MemberPath(path, name) + " is a whole number, zero or more");
  return *number;
}

bool Switch(const JsonValue& object, std::string_view name, std::string_view path,
            bool fallback) {
  const JsonValue* value = Given(object, name);
  if (value == nullptr) return fallback;
  if (!value->is_boolean()) Refuse(MemberPath(path, name) + " is true or false");
  return value->boolean();
}

// Renders a JSON scalar as text. A number keeps its raw text as written, and null, arrays and
// objects give nothing.
std::optional<std::string> Scalar(const JsonValue& value) {
  switch (value.kind()) {
    case JsonKind::kString: return value.string();
    case JsonKind::kNumber: return std::string(value.raw());
    case JsonKind::kBoolean: return std::string(value.boolean() ? "true" : "false");
    default: return std::nullopt;
  }
}

// Chain steps are read before the other members, each with the path "<path>.chain[]", so a step's
// error names the array rather than an index.
Selection ReadSelection(const JsonValue& value, std::string_view path) {
  Expect(value, JsonKind::kObject, path);
  Selection selection;
  if (const JsonValue* chain = Given(value, "chain")) {
    Expect(*chain, JsonKind::kArray, MemberPath(path, "chain"));
    const std::string step_at = MemberPath(path, "chain[]");
    selection.Plan.reserve(chain->items().size());
    for (const JsonValue& step : chain->items()) selection.Plan.push_back(ReadChainStep(step, step_at));
  }
  selection.Tool = Text(value, "tool", path);
  selection.Missing = Texts(value, "missing", path);
  selection.Candidates = Texts(value, "candidates", path);
  selection.Arguments = Map(value, "arguments", path);
  selection.Sources = Map(value, "sources", path);
  selection.Rewrites = Texts(value, "rewrites", path);
  selection.DecidedBy = Text(value, "decided_by", path);
  selection.Question = Text(value, "question", path);
  selection.Confirm = Text(value, "confirm", path);
  selection.Instruction = Text(value, "instruction", path);
  return selection;
}

// Absent members take these defaults: MaxHops 3, MaxRephrase 1, AskToRephrase true, UnreadAsked 0.
SessionContext ReadContext(const JsonValue& value) {
  constexpr std::string_view kPath = "context";
  Expect(value, JsonKind::kObject, kPath);
  SessionContext context;
  context.PendingTurn = Text(value, "pending_turn", kPath);
  context.Offered = Texts(value, "offered", kPath);
  context.OfferedFor = Text(value, "offered_for", kPath);
  context.OfferedTool = Text(value, "offered_tool", kPath);
  context.MaxHops = Count(value, "max_hops", kPath, 3);
  context.ReturnedBy = Text(value, "returned_by", kPath);
  context.Returned = Texts(value, "returned", kPath);
  context.MaxRephrase = Count(value, "max_rephrase", kPath, 1);
  context.AskToRephrase = Switch(value, "ask_to_rephrase", kPath, true);
  context.UnreadAsked = Count(value, "unread_asked", kPath, 0);
  // The pending answer is held through a shared pointer, the same object that later roads fill,
  // release or hand on as the next context's pending answer.
  if (const JsonValue* pending = Given(value, "pending"))
    context.Pending = std::make_shared<Selection>(ReadSelection(*pending, "context.pending"));
  if (const JsonValue* values = Given(value, "values")) {
    Expect(*values, JsonKind::kArray, "context.values");
    context.Values.reserve(values->items().size());
    for (const JsonValue& item : values->items())
      context.Values.push_back(ReadValue(item, "context.values[]"));
  }
  return context;
}

}  // namespace SessionWire
}  // namespace kiv
