// Scripted dialogues: the case file reader, the replay over a small billing
// catalogue (held writes confirmed, refused and dropped; split turns; chains
// with one result, several and a fork; plan calls per reading; unread turns
// that defer), judging, and the golden description of every case.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "plan/support/errors.h"
#include "tests/plan/evaluation/dialogues_fixture.h"

namespace kiv::dialogues_test {
namespace {

using Texts = std::vector<std::string>;

// Each line gets a trailing newline, so an empty list gives "" and the result compares directly
// with a golden text file that ends in a newline.
std::string Lines(const Texts& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// Reads cases.json and plays it once through Fixture(). The function-local statics mean every test
// shares one report, built on first use. A test that needs to change a case copies it first, as
// AHeldWriteLastsOneTurn does, instead of touching the shared rows.
const DialogueReport& GoldenReport() {
  static const std::vector<DialogueCase> cases =
      Dialogues::ReadCases(Slurp(DataPath("cases.json")));
  static const DialogueReport report = Fixture().Play(cases);
  return report;
}

// Searches the golden rows by case id. An unknown id throws std::out_of_range carrying the id,
// which fails the calling test rather than handing back a reference to nothing.
const DialogueRow& RowOf(std::string_view id) {
  for (const DialogueRow& row : GoldenReport().Rows)
    if (row.Case.Id == id) return row;
  throw std::out_of_range(std::string(id));
}

TEST(Dialogues, DescribesEveryCaseAsTheGoldenText) {
  // With true, Describe lists every case, and the joined lines must equal describe.txt byte for
  // byte.
  EXPECT_EQ(Lines(Dialogues::Describe(GoldenReport(), true)), Slurp(DataPath("describe.txt")));
}

TEST(Dialogues, TalliesTheCases) {
  const DialogueReport& report = GoldenReport();
  // The outcomes partition the cases: 10 right + 3 left + 2 wrong + 2 asked = 17. The one
  // wrong-write case is among the two wrong ones.
  EXPECT_EQ(report.Cases, 17);
  EXPECT_EQ(report.Right, 10);
  EXPECT_EQ(report.Left, 3);
  EXPECT_EQ(report.Wrong, 2);
  EXPECT_EQ(report.WrongWrite, 1);
  EXPECT_EQ(report.Asked, 2);
  EXPECT_EQ(report.PlanCalls, 8);
  // The coverage of 13/17 equals (Right + Left) / Cases for these counts.
  EXPECT_DOUBLE_EQ(report.Coverage(), 13.0 / 17.0);
}

// With false, Describe keeps only asked and wrong cases. A head line is indented two spaces, not
// six, and contains " [". This skips the deeper trace lines, so the four heads match the tallies
// of two asked and two wrong.
TEST(Dialogues, ListsOnlyUnfinishedAndWrongCasesUnlessAskedForAll) {
  const Texts lines = Dialogues::Describe(GoldenReport(), false);
  Texts heads;
  for (const std::string& line : lines)
    if (line.starts_with("  ") && !line.starts_with("      ") && line.find(" [") != std::string::npos)
      heads.push_back(line);
  EXPECT_EQ(heads, (Texts{"  asked: plan-calls [one plan call per reading]",
                          "  wrong: wrong-write [a write in place of another]",
                          "  wrong: wrong-read [a read in place of another]",
                          "  asked: confirm-first [a write named by its object asks first]"}));
}

// Each row names the outcome, the calls made rendered as KeyOf keys, and whether a write was made
// in place of another. In held-refused the held send is never made, and in held-dropped the next
// request takes its place. The left cases make no call at all.
TEST(Dialogues, ReplaysEachCaseIntoItsCalls) {
  struct Row {
    const char* id;
    const char* outcome;
    std::vector<std::string> calls;  // call keys
    bool wrong_write;
  };
  const std::array<Row, 9> rows = {{
      {"typed-write", "right", {"delete_invoice(invoice_id=i-7)"}, false},
      {"held-confirmed", "right", {"list_invoices(customer_id=c1)", "send_invoice(invoice_id=i1)"}, false},
      {"held-refused", "right", {"list_invoices(customer_id=c1)"}, false},
      {"held-dropped", "right", {"list_invoices(customer_id=c1)", "export_report()"}, false},
      {"chain-fork", "right", {"list_customers(region=r1)", "send_invoice(invoice_id=i5)"}, false},
      {"split-emptied", "right", {"list_customers(region=r1)"}, false},
      {"unread-defer", "left", {}, false},
      {"wrong-write", "wrong", {"delete_invoice(invoice_id=i-7)"}, true},
      {"silent", "left", {}, false},
  }};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.id);
    const DialogueRow& played = RowOf(row.id);
    EXPECT_EQ(played.Outcome, row.outcome);
    Texts keys;
    for (const DialogueCall& call : played.Calls) keys.push_back(Dialogues::KeyOf(call.Tool, call.Arguments));
    EXPECT_EQ(keys, row.calls);
    EXPECT_EQ(played.WrongWrite, row.wrong_write);
  }
}

// PlayOne reports plan calls through its out parameter. Starting at -1 makes an untouched value
// fail visibly. These four rows add up to 5 of the report's 8 plan calls.
TEST(Dialogues, CountsAPlanCallOncePerReading) {
  struct Row {
    const char* id;
    std::int32_t plan_calls;
  };
  // plan-calls: two steps share one call key in each of two readings.
  const std::array<Row, 4> rows = {{{"plan-calls", 2}, {"held-confirmed", 1}, {"chain-fork", 2}, {"split", 0}}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.id);
    std::int32_t plan_calls = -1;
    Fixture().PlayOne(RowOf(row.id).Case, plan_calls);
    EXPECT_EQ(plan_calls, row.plan_calls);
  }
}

TEST(Dialogues, AHeldWriteLastsOneTurn) {
  // After the dropped hold, a later yes confirms nothing.
  DialogueCase played = RowOf("held-dropped").Case;
  played.Turns = {"list the invoices of customer c1", "send the invoice", "export the report", "yes"};
  std::int32_t plan_calls = 0;
  const DialogueRow row = Fixture().PlayOne(played, plan_calls);
  ASSERT_GE(row.Trace.size(), 2u);
  // The late "yes" is traced as unread with nothing after "by". Only the list and the export were
  // made, so the dropped send is not revived.
  EXPECT_EQ(row.Trace.back(), "'yes' -> unread   by ");
  EXPECT_EQ(row.Calls.size(), 2u);
}

// Play takes pointers. A null table or visibleTo raises kArgument, with the parameter name as the
// message prefix. Null cases yield an empty report whose Coverage is 0, not a division by zero.
// One default case with no turns and no expectations counts as Left.
TEST(Dialogues, PlayRefusesMissingArgumentsAndTakesNullsAsNone) {
  const Billing& billing = Fixture();
  const std::vector<DialogueCase> cases(1);
  try {
    (void)Dialogues::Play(nullptr, &billing.visible_to, &cases, nullptr, nullptr, 3);
    ADD_FAILURE() << "no error";
  } catch (const Error& error) {
    EXPECT_EQ(error.kind(), ErrorKind::kArgument);
    EXPECT_TRUE(std::string(error.what()).starts_with("table: ")) << error.what();
  }
  try {
    (void)Dialogues::Play(&billing.table, nullptr, &cases, nullptr, nullptr, 3);
    ADD_FAILURE() << "no error";
  } catch (const Error& error) {
    EXPECT_EQ(error.kind(), ErrorKind::kArgument);
    EXPECT_TRUE(std::string(error.what()).starts_with("visibleTo: ")) << error.what();
  }
  const DialogueReport none = Dialogues::Play(&billing.table, &billing.visible_to, nullptr, nullptr, nullptr, 3);
  EXPECT_EQ(none.Cases, 0);
  EXPECT_EQ(none.Coverage(), 0.0);
  const DialogueReport one = Dialogues::Play(&billing.table, &billing.visible_to, &cases, nullptr, nullptr, 3);
  EXPECT_EQ(one.Cases, 1);
  EXPECT_EQ(one.Left, 1);
}

// Nulls are dropped almost everywhere. The null case is skipped, so two cases remain. The null
// turn, the null result list "k" and the null inside "j" are removed, as are the null expectation
// and the null argument "b". A null agent keeps its place as "". {"tool":null} becomes a default
// DialogueCall. The unknown "extra" is ignored, and results come back in ordinal key order, with
// "j" before "k(a=1)".
TEST(DialogueCases, ReadsMembersAndTakesNullAsAbsent) {
  const std::vector<DialogueCase> cases = Dialogues::ReadCases(R"json({"cases":[
    null,
    {"id":"a","agent":"x","turns":["t1",null,"t2"],"agents":[null,"y"],"shape":"s","extra":1,
     "results":{"k(a=1)":["r1","r2"],"k":null,"j":[null,"r3"]},
     "expect":[null,{"tool":"k","arguments":{"a":"1","b":null}},{"tool":null}]},
    {"id":null,"turns":null,"agents":null,"results":null,"expect":null}]})json");
  ASSERT_EQ(cases.size(), 2u);
  const DialogueCase& a = cases[0];
  EXPECT_EQ(a.Id, "a");
  EXPECT_EQ(a.Agent, "x");
  EXPECT_EQ(a.Turns, (Texts{"t1", "t2"}));
  EXPECT_EQ(a.Agents, (Texts{"", "y"}));
  EXPECT_EQ(a.Shape, "s");
  EXPECT_EQ(a.Results, (OrdinalMap<Texts>{{"j", {"r3"}}, {"k(a=1)", {"r1", "r2"}}}));
  ASSERT_EQ(a.Expect.size(), 2u);
  EXPECT_EQ(a.Expect[0], (DialogueCall{"k", {{"a", "1"}}}));
  EXPECT_EQ(a.Expect[1], DialogueCall{});
  EXPECT_EQ(cases[1].Id, "");
  EXPECT_TRUE(cases[1].Turns.empty());

  // A missing or null "cases" member reads as no cases, not an error.
  EXPECT_TRUE(Dialogues::ReadCases("{}").empty());
  EXPECT_TRUE(Dialogues::ReadCases(R"({"cases":null})").empty());
}

// Each refusal is kJsonReading, with the offending member's JSON pointer and a fixed text. The
// root pointer is empty, so the message starts with ": ", and "/" inside a key is escaped as "~1".
TEST(DialogueCases, RefusesAWrongKindWithItsPointer) {
  struct Row {
    const char* json;
    const char* message;
  };
  const std::array<Row, 10> rows = {{
      {"[]", ": expected an object"},
      {R"({"cases":{}})", "/cases: expected an array of cases"},
      {R"({"cases":[1]})", "/cases/0: expected an object"},
      {R"({"cases":[{"id":2}]})", "/cases/0/id: expected a string"},
      {R"({"cases":[{"turns":"t"}]})", "/cases/0/turns: expected an array of strings"},
      {R"({"cases":[{"turns":["t",3]}]})", "/cases/0/turns/1: expected a string"},
      {R"({"cases":[{"results":{"a/b":"r"}}]})", "/cases/0/results/a~1b: expected an array of strings"},
      {R"({"cases":[{"expect":[{"tool":"t","arguments":{"a":1}}]}]})",
       "/cases/0/expect/0/arguments/a: expected a string"},
      {R"({"cases":[{"expect":[{"arguments":[]}]}]})", "/cases/0/expect/0/arguments: expected an object of strings"},
      {R"({"cases":[{"expect":["t"]}]})", "/cases/0/expect/0: expected an object"},
  }};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.json);
    try {
      (void)Dialogues::ReadCases(row.json);
      ADD_FAILURE() << "read";
    } catch (const Error& error) {
      EXPECT_EQ(error.kind(), ErrorKind::kJsonReading);
      EXPECT_EQ(std::string(error.what()), row.message);
    }
  }
  // Malformed JSON is refused as well, but its kind and message are not pinned.
  EXPECT_THROW((void)Dialogues::ReadCases("{"), Error);
}

TEST(Dialogues, FormatsArgumentsAndFindsScriptedResults) {
  // Format sorts arguments by name, so {b=2, a=1} gives "a=1, b=2". KeyOf wraps the result as
  // tool(...), with "t()" when there are none.
  EXPECT_EQ(Dialogues::Format({}), "");
  EXPECT_EQ(Dialogues::Format({{"b", "2"}, {"a", "1"}}), "a=1, b=2");
  EXPECT_EQ(Dialogues::KeyOf("t", {{"a", "1"}, {"b", "2"}}), "t(a=1, b=2)");
  EXPECT_EQ(Dialogues::KeyOf("t", {}), "t()");

  DialogueCase scripted;
  // ResultsOf tries the full call key first and falls back to the bare tool name. So t(a=2) and
  // t() both get "bare", u() matches its own key exactly, and an unknown tool v gets nothing.
  scripted.Results = {{"t(a=1)", {"keyed"}}, {"t", {"bare"}}, {"u()", {"empty call"}}};
  struct Row {
    const char* tool;
    OrdinalMap<std::string> arguments;
    Texts results;
  };
  const std::array<Row, 5> rows = {{
      {"t", {{"a", "1"}}, {"keyed"}},
      {"t", {{"a", "2"}}, {"bare"}},
      {"t", {}, {"bare"}},
      {"u", {}, {"empty call"}},
      {"v", {}, {}},
  }};
  for (const Row& row : rows) {
    SCOPED_TRACE(Dialogues::KeyOf(row.tool, row.arguments));
    EXPECT_EQ(Dialogues::ResultsOf(scripted, row.tool, row.arguments), row.results);
  }
}

// Confirms accepts up to three words made of one yes-word plus courtesy words. A fourth word, a
// mix with "no", or courtesy words alone confirm nothing. Refuses works the same way for no-words.
// Both take their words from the harness vocabulary.
TEST(Dialogues, ConfirmsAndRefusesByTheHarnessWords) {
  const VocabularyHarness& harness = HostVocabulary::Shared().Harness();
  struct Row {
    Texts said;
    bool confirms;
    bool refuses;
  };
  const std::array<Row, 9> rows = {{
      {{"yes"}, true, false},
      {{"yes", "please"}, true, false},
      {{"ok", "thanks", "please"}, true, false},
      {{"yes", "please", "please", "please"}, false, false},  // four words
      {{"no"}, false, true},
      {{"no", "thanks"}, false, true},
      {{"yes", "no"}, false, false},
      {{"please"}, false, false},
      {{}, false, false},
  }};
  for (const Row& row : rows) {
    SCOPED_TRACE(Lines(row.said));
    EXPECT_EQ(Dialogues::Confirms(row.said, harness), row.confirms);
    EXPECT_EQ(Dialogues::Refuses(row.said, harness), row.refuses);
  }
  // Words compare exactly.
  EXPECT_FALSE(Dialogues::Confirms({"Yes"}, harness));
}

// Judge compares the made calls position by position. None either way is left, all made is right,
// and a prefix of the expected calls is asked. At the first misfit the case is wrong, and
// WrongWrite is set only when the call made there is in writes. With {write, read} expected and
// {read, write} made, the misfit is a read, so the flag stays false.
TEST(Dialogues, JudgesMadeCallsAgainstExpectedOnes) {
  const DialogueCall read{"list", {{"a", "1"}}};
  const DialogueCall write{"send", {{"id", "7"}}};
  const OrdinalSet writes = {"send"};
  struct Row {
    const char* name;
    std::vector<DialogueCall> expect;
    std::vector<DialogueCall> made;
    const char* outcome;
    bool wrong_write;
  };
  const std::array<Row, 9> rows = {{
      {"nothing either way", {}, {}, "left", false},
      {"all made", {read, write}, {read, write}, "right", false},
      {"fewer made", {read, write}, {read}, "asked", false},
      {"none made", {read}, {}, "asked", false},
      {"one too many, a write", {read}, {read, write}, "wrong", true},
      {"one too many, a read", {}, {read}, "wrong", false},
      {"an extra argument", {{"list", {}}}, {read}, "wrong", false},
      {"a value in another case", {{"list", {{"a", "X"}}}}, {{"list", {{"a", "x"}}}}, "wrong", false},
      {"the first misfit decides", {write, read}, {read, write}, "wrong", false},
  }};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    DialogueCase played;
    played.Expect = row.expect;
    DialogueRow replayed;
    replayed.Calls = row.made;
    EXPECT_EQ(Dialogues::Judge(played, replayed, writes), row.outcome);
    EXPECT_EQ(replayed.WrongWrite, row.wrong_write);
  }
  // Fits requires the same tool name, compared case-sensitively, and the expected arguments
  // exactly. The "an extra argument" row shows that a made argument the expectation lacks also
  // fails.
  EXPECT_TRUE(Dialogues::Fits(read, read));
  EXPECT_FALSE(Dialogues::Fits(read, {"list", {{"a", "1"}, {"b", "2"}}}));  // a wanted argument missing
  EXPECT_FALSE(Dialogues::Fits(read, {"List", {{"a", "1"}}}));
}

// Made appends the call to Calls and adds a trace line led by the given word. It inserts each
// argument at the front of values as a "call" ContextValue, newest first, so b, then a, then the
// older "old". It returns the very call it was given.
TEST(Dialogues, MadeRecordsTheCallInTheTraceAndTheValues) {
  DialogueRow row;
  std::vector<ContextValue> values = {{"old", "v", "t", "typed"}};
  const DialogueCall call{"send", {{"a", "1"}, {"b", "2"}}};
  EXPECT_EQ(&Dialogues::Made(row, values, call, "confirmed"), &call);
  EXPECT_EQ(row.Calls, std::vector<DialogueCall>{call});
  EXPECT_EQ(row.Trace, Texts{"confirmed send(a=1, b=2)"});
  ASSERT_EQ(values.size(), 3u);
  EXPECT_EQ(values[0].Parameter, "b");
  EXPECT_EQ(values[0].Value, "2");
  EXPECT_EQ(values[0].Tool, "send");
  EXPECT_EQ(values[0].Source, "call");
  EXPECT_EQ(values[1].Parameter, "a");
  EXPECT_EQ(values[2].Parameter, "old");
}

}  // namespace
}  // namespace kiv::dialogues_test
