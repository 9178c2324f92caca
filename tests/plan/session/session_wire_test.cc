/*
 * Tests the SessionWire JSON layer, which reads a session context from a parsed JSON value and
 * writes contexts, selections, guidance and turn plans back as JSON, plus its Scalar and Hold
 * helpers. The small helpers at the top turn text into a JsonDocument and hand its root to
 * ReadContext, or run a JsonWriter and take its text, so every test works on plain strings. The
 * read tests pin the exact argument-error message for each bad member, a dotted path plus the kind
 * expected, and the fallbacks that absent or null members take. The write tests pin golden text,
 * whose members come out in name order, and check that a written context reads back to the same
 * text.
 */
#include "plan/session/session_wire.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "plan/session/session.h"
#include "plan/session/session_wire_roads.h"
#include "plan/support/errors.h"

namespace kiv {
namespace {

using Names = std::vector<std::string>;

SessionContext ReadContextText(std::string_view json) {
  const JsonDocument document = JsonDocument::Parse(json);
  return SessionWire::ReadContext(document.root());
}

// WriteContext emits a complete JSON object by itself, so the writer's text can be taken at once;
// compare DocumentText below, which must open and close the object around it.
std::string ContextText(const SessionContext& context) {
  JsonWriter out;
  SessionWire::WriteContext(out, &context);
  return out.Take();
}

// Document only writes members into an object that is already open, so this helper brackets it
// with BeginObject and EndObject to get a whole JSON object.
std::string DocumentText(const TurnPlan& plan) {
  JsonWriter out;
  out.BeginObject();
  SessionWire::Document(out, &plan);
  out.EndObject();
  return out.Take();
}

// Passes only when the call throws an Error whose kind is kArgument and whose message matches
// exactly; a normal return is recorded as a failure, and any exception that is not an Error
// escapes the try and fails the test.
void ExpectArgumentError(const std::function<void()>& call, std::string_view message) {
  try {
    call();
    ADD_FAILURE() << "no error; expected: " << message;
  } catch (const Error& error) {
    EXPECT_EQ(error.kind(), ErrorKind::kArgument);
    EXPECT_EQ(error.message(), message);
  }
}

TEST(SessionWireReadTest, BadContextsNameThePathAndTheKind) {
  struct Row {
    const char* name;
    const char* json;
    const char* message;
  };
  // Whole numbers must be written without a fraction or exponent and must fit in 31 bits:
  // 2147483648 is refused, while 2147483647 and -0 read in the next test. When several members are
  // bad, the error names max_hops even though it is written last, so the reader checks members in
  // its own fixed order rather than in text order.
  const std::array<Row, 27> rows = {{
      {"array", "[]", "context is a JSON object, not array"},
      {"true", "true", "context is a JSON object, not true"},
      {"false", "false", "context is a JSON object, not false"},
      {"negative count", R"({"max_hops": -1})", "context.max_hops is a whole number, zero or more"},
      {"fraction", R"({"max_hops": 2.0})", "context.max_hops is a whole number, zero or more"},
      {"exponent", R"({"max_rephrase": 1e3})",
       "context.max_rephrase is a whole number, zero or more"},
      {"beyond 32 bits", R"({"unread_asked": 2147483648})",
       "context.unread_asked is a whole number, zero or more"},
      {"count as text", R"({"max_hops": "3"})", "context.max_hops is a whole number, zero or more"},
      {"twenty digits", R"({"max_hops": 99999999999999999999})", "context.max_hops is a whole number, zero or more"},
      {"beyond a double", R"({"max_rephrase": 1E+400})", "context.max_rephrase is a whole number, zero or more"},
      {"switch as text", R"({"ask_to_rephrase": "no"})", "context.ask_to_rephrase is true or false"},
      {"text as number", R"({"pending_turn": 1})", "context.pending_turn is a string"},
      {"list with a number", R"({"offered": ["a", 1]})", "context.offered is a list of strings"},
      {"list as text", R"({"returned": "a"})", "context.returned is a list of strings"},
      {"values as object", R"({"values": {}})", "context.values is a JSON array, not object"},
      {"value as text", R"({"values": ["x"]})", "context.values[] is a JSON object, not string"},
      {"value member", R"({"values": [{"parameter": 1}]})",
       "context.values[].parameter is a string"},
      {"pending as array", R"({"pending": []})", "context.pending is a JSON object, not array"},
      {"pending arguments", R"({"pending": {"arguments": {"a": 1}}})",
       "context.pending.arguments is an object of strings"},
      {"pending sources", R"({"pending": {"sources": ["a"]}})",
       "context.pending.sources is an object of strings"},
      {"pending missing", R"({"pending": {"missing": [null]}})",
       "context.pending.missing is a list of strings"},
      {"chain as object", R"({"pending": {"chain": {}}})",
       "context.pending.chain is a JSON array, not object"},
      {"chain step", R"({"pending": {"chain": [1]}})",
       "context.pending.chain[] is a JSON object, not number"},
      {"chain input as text", R"({"pending": {"chain": [{"from": {"customer": "0"}}]}})",
       "context.pending.chain[].from: each input names an earlier step by index"},
      {"chain inputs as array", R"({"pending": {"chain": [{"from": []}]}})",
       "context.pending.chain[].from is a JSON object, not array"},
      {"chain depth", R"({"pending": {"chain": [{"depth": -2}]}})",
       "context.pending.chain[].depth is a whole number, zero or more"},
      {"first bad member in reading order",
       R"({"values": 1, "pending": 1, "unread_asked": -1, "max_hops": -1})",
       "context.max_hops is a whole number, zero or more"},
  }};
  for (const Row& row : rows) {
    // SCOPED_TRACE tags any failure inside the loop body with the row's name, so a failing row can
    // be found among the 27.
    SCOPED_TRACE(row.name);
    ExpectArgumentError([&] { ReadContextText(row.json); }, row.message);
  }
}

TEST(SessionWireReadTest, AbsentAndNullMembersTakeTheirFallbacks) {
  // An empty object and an object whose every member is null must give identical defaults, so null
  // is treated the same as absent.
  for (const char* json :
       {"{}", R"({"max_hops": null, "max_rephrase": null, "ask_to_rephrase": null,
                  "unread_asked": null, "pending": null, "values": null, "offered": null,
                  "pending_turn": null})"}) {
    SCOPED_TRACE(json);
    const SessionContext context = ReadContextText(json);
    EXPECT_EQ(context.MaxHops, 3);
    EXPECT_EQ(context.MaxRephrase, 1);
    EXPECT_TRUE(context.AskToRephrase);
    EXPECT_EQ(context.UnreadAsked, 0);
    EXPECT_EQ(context.Pending, nullptr);
    EXPECT_TRUE(context.Values.empty());
    EXPECT_TRUE(context.Offered.empty());
    EXPECT_EQ(context.PendingTurn, "");
  }
}

TEST(SessionWireReadTest, ValuesAndPendingSelection) {
  // The third value has no parameter and an empty source, and it is still kept, with its source
  // falling back to typed. The extra member is ignored, and the duplicate key a in arguments keeps
  // its last value. The verdict and axis members of pending are read past, and a chain step
  // written without a depth gets depth 1.
  const SessionContext context = ReadContextText(R"({
    "values": [{"parameter": "x", "value": "1"},
               {"parameter": "y", "value": "2", "tool": "t", "source": "call", "extra": 5},
               {"source": ""}],
    "pending": {"tool": "send", "candidates": ["send"], "missing": ["to"],
                "arguments": {"b": "2", "a": "1", "a": "3"}, "sources": {"a": "turn"},
                "rewrites": ["r"], "decided_by": "verb", "question": "q?", "confirm": "send",
                "instruction": "i", "verdict": "ignored", "axis": "ignored",
                "chain": [{"tool": "find", "arguments": {"k": "v"}, "fills": "to",
                           "field": "id", "from": {"b": 1, "a": 0}},
                          {"tool": "other"}]},
    "max_hops": 0, "unread_asked": 2147483647, "max_rephrase": -0})");
  ASSERT_EQ(context.Values.size(), 3u);
  EXPECT_EQ(context.Values[0].Parameter, "x");
  EXPECT_EQ(context.Values[0].Source, "typed");
  EXPECT_EQ(context.Values[0].Tool, "");
  EXPECT_EQ(context.Values[1].Source, "call");
  EXPECT_EQ(context.Values[2].Source, "typed");
  EXPECT_EQ(context.MaxHops, 0);
  EXPECT_EQ(context.UnreadAsked, 2147483647);
  EXPECT_EQ(context.MaxRephrase, 0);

  ASSERT_NE(context.Pending, nullptr);
  const Selection& pending = *context.Pending;
  EXPECT_EQ(pending.Tool, "send");
  EXPECT_EQ(pending.Missing, Names{"to"});
  // The OrdinalMap holds keys in name order, a before b, whatever order they were written in, and
  // the later "a": "3" replaces "1".
  EXPECT_EQ(pending.Arguments, (OrdinalMap<std::string>{{"a", "3"}, {"b", "2"}}));
  EXPECT_EQ(pending.Confirm, "send");
  EXPECT_EQ(pending.Axis, "");
  ASSERT_EQ(pending.Plan.size(), 2u);
  // The from object is written b then a but compares equal to a then b, and the step's depth falls
  // back to 1 when it is not given.
  EXPECT_EQ(pending.Plan[0].From, (OrdinalMap<int>{{"a", 0}, {"b", 1}}));
  EXPECT_EQ(pending.Plan[0].Depth, 1);
  EXPECT_EQ(pending.Plan[0].Field, "id");
  EXPECT_EQ(pending.Plan[1].Tool, "other");
}

// Scalar gives number text exactly as written (1.50 keeps its trailing zero and 1e3 its exponent),
// the words true and false for booleans, and unescaped UTF-8 for strings. It gives nullopt for
// null, arrays and objects.
TEST(SessionWireReadTest, Scalars) {
  struct Row {
    const char* json;
    std::optional<std::string> text;
  };
  const std::array<Row, 8> rows = {{
      {"1.50", "1.50"},
      {"1e3", "1e3"},
      {"-0", "-0"},
      {"true", "true"},
      {"false", "false"},
      {R"("a\u00e9")", "a\xC3\xA9"},
      {"null", std::nullopt},
      {"[1]", std::nullopt},
  }};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.json);
    EXPECT_EQ(SessionWire::Scalar(JsonDocument::Parse(row.json).root()), row.text);
  }
  EXPECT_EQ(SessionWire::Scalar(JsonDocument::Parse("{}").root()), std::nullopt);
}

// The path argument defaults to "selection" and, when given, replaces that word at the start of
// the message.
TEST(SessionWireReadTest, ReadSelectionNamesItsPath) {
  const JsonDocument document = JsonDocument::Parse("[]");
  ExpectArgumentError([&] { SessionWire::ReadSelection(document.root()); },
                      "selection is a JSON object, not array");
  ExpectArgumentError([&] { SessionWire::ReadSelection(document.root(), "x.y"); },
                      "x.y is a JSON object, not array");
}

TEST(SessionWireWriteTest, ContextGolden) {
  SessionContext context;
  context.Values = {{"customer", "Acme & Co", "find_customer", "typed"}};
  context.Offered = {"a1", "b2"};
  context.OfferedFor = "id";
  context.PendingTurn = "send it";
  context.Pending = std::make_shared<Selection>();
  context.Pending->Tool = "send_invoice";
  context.Pending->Candidates = {"send_invoice"};
  context.Pending->Missing = {"customer"};
  PlanStep step;
  step.Tool = "find_customer";
  step.Fills = "customer";
  step.Field = "id";
  step.From = {{"b", 1}, {"a", 0}};
  context.Pending->Plan = {step};
  EXPECT_EQ(
      ContextText(context),
      R"({"ask_to_rephrase":true,"max_hops":3,"max_rephrase":1,"offered":["a1","b2"],)"
      R"("offered_for":"id","offered_tool":"","pending":{"arguments":{},"candidates":["send_invoice"],)"
      R"("chain":[{"arguments":{},"depth":1,"field":"id","fills":"customer","from":{"a":0,"b":1},)"
      R"("tool":"find_customer"}],"confirm":"","decided_by":"","instruction":"","missing":["customer"],)"
      R"("question":"","rewrites":[],"sources":{},"tool":"send_invoice","verdict":"incomplete"},)"
      R"("pending_turn":"send it","returned":[],"returned_by":"","unread_asked":0,)"
      R"("values":[{"parameter":"customer","source":"typed","tool":"find_customer","value":"Acme \u0026 Co"}]})");
  EXPECT_EQ(ContextText(SessionContext()),
            R"({"ask_to_rephrase":true,"max_hops":3,"max_rephrase":1,"offered":[],)"
            R"("offered_for":"","offered_tool":"","pending":null,"pending_turn":"","returned":[],)"
            R"("returned_by":"","unread_asked":0,"values":[]})");
}

// Writing, reading back and writing again must give byte-identical text, which checks that every
// written member is read back into the same field, including the non-default counts, the false
// switch and a value holding four-byte UTF-8.
TEST(SessionWireWriteTest, ContextRoundTrips) {
  SessionContext context;
  context.MaxHops = 0;
  context.MaxRephrase = 7;
  context.AskToRephrase = false;
  context.UnreadAsked = 4;
  context.ReturnedBy = "list_orders";
  context.Returned = {"o1", "o\xF0\x9F\x98\x80"};
  context.OfferedTool = "t";
  context.Values = {{"a", "1", "t", "call"}, {"b", "2", "", "typed"}};
  context.Pending = std::make_shared<Selection>();
  context.Pending->Tool = "t";
  context.Pending->Candidates = {"t", "u"};
  context.Pending->Arguments = {{"k", "v"}};
  context.Pending->Sources = {{"k", "turn"}};
  context.Pending->Rewrites = {"r"};
  context.Pending->DecidedBy = "d";
  context.Pending->Question = "q";
  context.Pending->Confirm = "t";
  context.Pending->Instruction = "i";
  context.Pending->Axis = "both";  // evidence does not travel
  PlanStep step;
  step.Depth = 2;
  step.Arguments = {{"x", "y"}};
  context.Pending->Plan = {step, PlanStep()};

  const std::string text = ContextText(context);
  const SessionContext again = ReadContextText(text);
  EXPECT_EQ(ContextText(again), text);
  EXPECT_EQ(again.Pending->Axis, "");
  EXPECT_EQ(again.Pending->Plan[0].Depth, 2);
}

// A plan with no steps still writes all seven members; confirm and guidance are null because there
// is no step to take them from.
TEST(SessionWireWriteTest, PlanWithoutSteps) {
  TurnPlan plan;
  plan.Outcome = "run";
  EXPECT_EQ(DocumentText(plan),
            R"({"confirm":null,"declined_because":"","guidance":null,"outcome":"run",)"
            R"("saga":[],"steps":[],"to_model":[]})");
}

// Three steps are built, indexed 0 to 2, where step 1 asks and steps 0 and 2 are tools. The root's
// confirm comes from step 2's selection, the root's guidance is copied from the first asking step,
// and step 2 carries a compute record.
TEST(SessionWireWriteTest, PlanDocument) {
  TurnPlan plan;
  plan.Outcome = "ask";
  plan.ToModel = {2};
  for (int i = 0; i < 3; ++i) {
    PlanItem step;
    step.Index = i;
    step.Kind = i == 1 ? "ask" : "tool";
    step.Text = "text " + std::to_string(i);
    step.DecidedBy = "rule";
    // Each PlanItem already carries a Selection, since it is dereferenced here without one being
    // made.
    step.Selection->Tool = "tool" + std::to_string(i);
    step.Selection->Candidates = {step.Selection->Tool};
    plan.Steps.push_back(step);
  }
  plan.Steps[1].Selection->Missing = {"customer_id"};
  plan.Steps[1].Selection->Question = "To tool1, which customer id?";
  plan.Steps[1].DependsOn = {0};
  plan.Steps[2].Selection->Confirm = "tool2";
  // The fields map to the written members instruction, sources, result_type and
  // prompt_pack_digest, as the compute text checked below shows.
  plan.Steps[2].Compute = PlanCompute{"add them", {0, 1}, "decimal", "abc"};
  // The pivot is written as step 0, tool tool0 and compensable [2] in the saga list.
  plan.Saga.Pivots = {{0, "tool0", {2}}};

  const std::string text = DocumentText(plan);
  const JsonDocument document = JsonDocument::Parse(text);
  const JsonValue& root = document.root();
  Names members;
  // members() keeps document order, so this list shows the order in which Document wrote the
  // members, which is name order.
  for (const JsonMember& member : root.members()) members.push_back(member.name);
  EXPECT_EQ(members, (Names{"confirm", "declined_because", "guidance", "outcome", "saga", "steps",
                            "to_model"}));
  EXPECT_EQ(root.Find("confirm")->string(), "tool2");
  EXPECT_EQ(root.Find("guidance")->raw(),
            root.Find("steps")->items()[1].Find("guidance")->raw())
      << "the lead step is the first that asks";
  EXPECT_EQ(root.Find("saga")->raw(), R"([{"compensable":[2],"step":0,"tool":"tool0"}])");
  EXPECT_EQ(root.Find("to_model")->raw(), "[2]");

  const JsonValue& ask = root.Find("steps")->items()[1];
  Names step_members;
  for (const JsonMember& member : ask.members()) step_members.push_back(member.name);
  EXPECT_EQ(step_members,
            (Names{"arguments", "candidates", "chain", "compute", "confirm", "decided_by",
                   "depends_on", "guidance", "index", "kind", "missing", "question", "rewrites",
                   "sources", "text", "tool", "verdict"}));
  EXPECT_EQ(ask.Find("verdict")->string(), "incomplete");
  EXPECT_EQ(ask.Find("depends_on")->raw(), "[0]");
  // Step 1 has no compute set, so the member is still present but written as null.
  EXPECT_TRUE(ask.Find("compute")->is_null());
  EXPECT_EQ(ask.Find("question")->string(), "To tool1, which customer id?");
  EXPECT_EQ(root.Find("steps")->items()[2].Find("compute")->raw(),
            R"({"instruction":"add them","prompt_pack_digest":"abc","result_type":"decimal",)"
            R"("sources":[0,1]})");

  const JsonValue& guidance = *ask.Find("guidance");
  Names guidance_members;
  for (const JsonMember& member : guidance.members()) guidance_members.push_back(member.name);
  EXPECT_EQ(guidance_members,
            (Names{"candidates", "is_hard", "matched", "matched_axis", "missing", "next",
                   "outcome", "related_more", "related_tools", "render", "tool", "unmatched"}));
  EXPECT_EQ(guidance.Find("render")->string(), plan.Steps[1].Selection->Guide().Render());
  // Step 1's selection lacks customer_id, and its guidance advises Supply as the next move.
  EXPECT_EQ(guidance.Find("next")->string(), "Supply");

  // Without an asking step the last step leads.
  plan.Steps[1].Kind = "tool";
  const JsonDocument last = JsonDocument::Parse(DocumentText(plan));
  EXPECT_EQ(last.root().Find("guidance")->raw(),
            last.root().Find("steps")->items()[2].Find("guidance")->raw());
}

// Each writer refuses a null record with an argument error naming that record, rather than writing
// null.
TEST(SessionWireWriteTest, MissingRecordsAreArgumentErrors) {
  JsonWriter out;
  ExpectArgumentError([&] { SessionWire::WriteContext(out, nullptr); },
                      "context: the session context is missing");
  ExpectArgumentError([&] { SessionWire::WriteSelection(out, nullptr); },
                      "selection: the selection is missing");
  ExpectArgumentError([&] { SessionWire::WriteGuidance(out, nullptr); },
                      "guidance: the guidance is missing");
  ExpectArgumentError([&] { SessionWire::Document(out, nullptr); }, "plan: the plan is missing");
}

// Hold moves each held value to the front of the list, processing the held values in order so that
// the last one held ends up first. It drops every copy of a held value already in the list, where
// a copy must match in all four fields, and leaves repeats of values not held alone. Traced with
// held a, b, a on an empty list: after a the list is [a], after b it is [b, a], and after the
// second a the old a is removed, giving [a, b].
TEST(SessionWireRoadsTest, HoldPutsEachValueFirstInTurnDroppingExactRepeats) {
  // Values as "parameter=value@tool/source", newest first.
  const auto value = [](std::string_view text) {
    // Relies on each text holding '=', '@' and '/' in that order, and cuts it into parameter,
    // value, tool and source.
    const std::size_t equals = text.find('='), at = text.find('@'), slash = text.find('/');
    return ContextValue{std::string(text.substr(0, equals)), std::string(text.substr(equals + 1, at - equals - 1)),
                        std::string(text.substr(at + 1, slash - at - 1)), std::string(text.substr(slash + 1))};
  };
  const auto values = [&](std::initializer_list<std::string_view> texts) {
    std::vector<ContextValue> list;
    for (std::string_view text : texts) list.push_back(value(text));
    return list;
  };
  // Joins all four fields of each value, so comparing two texts compares every field in order.
  const auto text = [](const std::vector<ContextValue>& list) {
    std::string out;
    for (const ContextValue& v : list) out += v.Parameter + "=" + v.Value + "@" + v.Tool + "/" + v.Source + " ";
    return out;
  };
  struct Row {
    const char* name;
    std::vector<ContextValue> before;
    std::vector<ContextValue> held;
    std::vector<ContextValue> after;
  };
  const std::vector<Row> rows = {
      {"nothing held", values({"a=1@t/typed"}), {}, values({"a=1@t/typed"})},
      {"the last held stands first", values({"z=9@t/typed"}), values({"a=1@t/call", "b=2@t/call"}),
       values({"b=2@t/call", "a=1@t/call", "z=9@t/typed"})},
      {"an exact repeat moves to the front", values({"z=9@t/typed", "a=1@t/call", "y=8@t/typed"}),
       values({"a=1@t/call"}), values({"a=1@t/call", "z=9@t/typed", "y=8@t/typed"})},
      {"every repeat of a held value goes", values({"a=1@t/call", "z=9@t/typed", "a=1@t/call"}),
       values({"a=1@t/call"}), values({"a=1@t/call", "z=9@t/typed"})},
      {"a value held twice stands where it was held last", {},
       values({"a=1@t/call", "b=2@t/call", "a=1@t/call"}), values({"a=1@t/call", "b=2@t/call"})},
      {"one field apart is another value", values({"a=1@t/typed", "a=1@u/call", "a=2@t/call"}),
       values({"a=1@t/call"}), values({"a=1@t/call", "a=1@t/typed", "a=1@u/call", "a=2@t/call"})},
      {"repeats not held stay", values({"z=9@t/typed", "z=9@t/typed"}), values({"a=1@t/call"}),
       values({"a=1@t/call", "z=9@t/typed", "z=9@t/typed"})},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<ContextValue> list = row.before;
    SessionWire::Hold(list, row.held);
    EXPECT_EQ(text(list), text(row.after));
  }
}

}  // namespace
}  // namespace kiv
