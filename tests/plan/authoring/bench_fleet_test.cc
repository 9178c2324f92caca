/*
 * Tests the fleet benchmark: its four-decimal rounding, the check that a grammar report holds only
 * shapes and slug-like values, the scoring of an evaluation corpus whole or by its tuning part,
 * the reading and ordering of competitor configurations, the refusal of bad inputs, and a full
 * golden report over three weeks of feedback. A fixture sets options at L3 with a fixture lexicon
 * and one write tool. Its helpers build evaluation cases and canonical weekly feedback logs. Table
 * tests run each row under SCOPED_TRACE so that a failing row names itself. Failure rows compare
 * the "kind|message" text from Failure by prefix.
 */
#include "plan/authoring/bench_fleet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "plan/authoring/feedback.h"
#include "plan/authoring/grammar_shape.h"
#include "plan/vocabulary/lexicon.h"
#include "tests/plan/authoring/failure_text.h"
#include "tests/plan/authoring/three_tools.h"
#include "tests/plan/evaluation/test_files.h"

namespace kiv {
namespace {

using testing_authoring::Failure;

// Halves round away from zero: 0.00005 goes up to 0.0001 and -0.00005 goes down to -0.0001, while
// 0.000049 falls to 0. The value 0.99995 carries over to 1.
TEST(BenchFleetRound, FourDecimalsHalvesAwayFromZero) {
  struct Row {
    double value;
    double rounded;
  };
  const Row rows[] = {
      {0.12345, 0.1235},
      {-0.12345, -0.1235},
      {2.0 / 3.0, 0.6667},
      {0.99995, 1},
      {0.00005, 0.0001},
      {-0.00005, -0.0001},
      {0.000049, 0},
      {0.75, 0.75},
      {0, 0},
      {1234.56789, 1234.5679},
      // At 1e16 and beyond the value is returned unchanged.
      {1e16 + 2, 1e16 + 2},
      {-1.5e300, -1.5e300},
      {9007199254740.99, 9007199254740.99},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value);
    // EXPECT_EQ compares doubles exactly, so Round must return the very double the literal on the
    // right denotes, not merely a close one.
    EXPECT_EQ(BenchFleet::Round(row.value), row.rounded);
  }
  // Infinity passes through unchanged. NaN is checked with isnan because NaN never compares equal
  // to itself.
  EXPECT_EQ(BenchFleet::Round(std::numeric_limits<double>::infinity()), std::numeric_limits<double>::infinity());
  EXPECT_TRUE(std::isnan(BenchFleet::Round(std::numeric_limits<double>::quiet_NaN())));
}

// A report of the allowed members with one entry; `entry` is spliced in as
// the entry's members.
std::string Report(const std::string& entry, const std::string& extra = "") {
  // `extra` is spliced just before "shapes", so it must end with a comma to keep the JSON valid.
  // The test expects the row with the allowed members to pass with this digest text.
  return R"({"alphabet_digest":"d","k":2,"schema":"kiv-grammar-report/1",)" + extra + R"("shapes":[{)" + entry +
         "}]}";
}

// Shapes returns whether the report holds only allowed members with allowed values. It also adds
// every shape string it finds to `into`, even when it returns false, as in the rows with an extra
// member or a word outside the alphabet. A missing or non-array "shapes" member, non-object
// entries and null shapes add nothing and still count as "only shapes". A root that is not an
// object does not count.
TEST(BenchFleetShapes, TellsWhetherAReportHoldsOnlyShapes) {
  const std::string good = R"("decided_by":"object","rules":["english","lexicon"],"shape":"please ACTION my OBJECT",)"
                           R"("turns":5,"verdict":"resolved")";
  struct Row {
    const char* name;
    std::string report;
    bool only;
    std::vector<std::string> shapes;
  };
  // Value rules as the rows show. A verdict or decided_by must be a lower-case slug: hyphen and
  // underscore are allowed, but capitals, spaces, a leading digit, an empty text or null are not.
  // Rules must be an array of known rule names. Turns must be a positive integer written without a
  // fraction or exponent, so 3.0 and 1e3 fail.
  const Row rows[] = {
      {"an empty text", "", true, {}},
      {"white space", " \n\t", true, {}},
      {"a root that is not an object", "[]", false, {}},
      {"the allowed members", Report(good), true, {"please ACTION my OBJECT"}},
      {"no shapes member", R"({"k":5})", true, {}},
      {"shapes that are not an array", R"({"shapes":{"shape":"qqq"}})", true, {}},
      {"entries that are not objects are skipped", R"({"shapes":[1,"qqq",null,[]]})", true, {}},
      {"an entry without a shape", R"({"shapes":[{"turns":3}]})", true, {}},
      {"a null shape", R"({"shapes":[{"shape":null}]})", true, {}},
      {"another top-level member", Report(good, R"("tenant":"acme",)"), false, {"please ACTION my OBJECT"}},
      {"another entry member", Report(good + R"(,"turn":"mail bob")"), false, {"please ACTION my OBJECT"}},
      {"a word outside the alphabet", Report(R"("shape":"please ACTION qqq")"), false, {"please ACTION qqq"}},
      {"two spaces in a row", Report(R"("shape":"please  ACTION")"), false, {"please  ACTION"}},
      {"a leading space", Report(R"("shape":" ACTION")"), false, {" ACTION"}},
      {"an empty shape", Report(R"("shape":"")"), false, {""}},
      {"a lower-case placeholder", Report(R"("shape":"action")"), false, {"action"}},
      {"a repeated shapes member is read too",
       R"({"shapes":[{"shape":"ACTION"}],"shapes":[{"shape":"OBJECT","note":"x"}]})", false, {"ACTION", "OBJECT"}},
      // Values: free text there would leave the tenant.
      {"verdict other", Report(R"("verdict":"other","decided_by":"other")"), true, {}},
      {"a slug with hyphen and underscore", Report(R"("verdict":"needs-value","decided_by":"by_object")"), true, {}},
      {"a verdict with capitals", Report(R"("verdict":"Resolved")"), false, {}},
      {"a verdict of free text", Report(R"("verdict":"send bob the invoice")"), false, {}},
      {"an empty verdict", Report(R"("verdict":"")"), false, {}},
      {"a verdict that is no string", Report(R"("verdict":1)"), false, {}},
      {"a decided_by of free text", Report(R"("decided_by":"acme invoice 77")"), false, {}},
      {"a decided_by that starts with a digit", Report(R"("decided_by":"7up")"), false, {}},
      {"a null decided_by", Report(R"("decided_by":null)"), false, {}},
      {"no rules", Report(R"("rules":[])"), true, {}},
      {"a rule that is no rule name", Report(R"("rules":["lexicon","acme"])"), false, {}},
      {"a rule name with a colon", Report(R"("rules":["lexicon: mail"])"), false, {}},
      {"rules that are no array", Report(R"("rules":"lexicon")"), false, {}},
      {"a rule that is no string", Report(R"("rules":[1])"), false, {}},
      {"turns of 1", Report(R"("turns":1)"), true, {}},
      {"turns of 120", Report(R"("turns":120)"), true, {}},
      {"turns of 0", Report(R"("turns":0)"), false, {}},
      {"negative turns", Report(R"("turns":-3)"), false, {}},
      {"turns with a fraction", Report(R"("turns":2.5)"), false, {}},
      {"turns with an exponent", Report(R"("turns":1e3)"), false, {}},
      {"turns with a zero fraction", Report(R"("turns":3.0)"), false, {}},
      {"turns as a string", Report(R"("turns":"3")"), false, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // `into` starts with "earlier" to show that Shapes adds to the set rather than replacing it.
    OrdinalSet into = {"earlier"};
    EXPECT_EQ(BenchFleet::Shapes(row.report, into), row.only);
    std::vector<std::string> shapes = row.shapes;
    shapes.push_back("earlier");
    // The expected list is the row's shapes plus "earlier", sorted with the same ordinal order the
    // set uses, so it can be compared with the set's iteration order.
    std::sort(shapes.begin(), shapes.end(), OrdinalLess{});
    EXPECT_EQ(std::vector<std::string>(into.begin(), into.end()), shapes);
  }
}

// A null shape is accepted in the test above, but a number or an array is an error, not a false
// result. The message names the JSON pointer of the bad value, such as /shapes/1/shape for the
// second entry.
TEST(BenchFleetShapes, RefusesTextThatIsNotJsonAndShapesThatAreNotStrings) {
  struct Row {
    const char* name;
    const char* report;
    const char* failure;
  };
  const Row rows[] = {
      {"not JSON", "{", "json_reading|"},
      {"a number for a shape", R"({"shapes":[{"shape":"ACTION"},{"shape":5}]})",
       "json_reading|/shapes/1/shape: expected a string"},
      {"an array for a shape", R"({"shapes":[{"shape":["ACTION"]}]})",
       "json_reading|/shapes/0/shape: expected a string"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    OrdinalSet into;
    const std::string failure = Failure([&] { BenchFleet::Shapes(row.report, into); });
    EXPECT_TRUE(failure.starts_with(row.failure)) << failure;
  }
}

// The three tools read at L3 with the WordNet fixture lexicon, which reads
// neither "dispatch" nor "mail" as "send".
class BenchFleetTest : public testing_authoring::ThreeTools {
 protected:
  // The options point at the base fixture's catalogue_ and at the lexicon owned by lexicon_. Both
  // members outlive every Run and Score call made in a test. Marking send_invoice as a write makes
  // the three send_invoice cases the write subset that Score reports.
  BenchFleetTest()
      : lexicon_(Lexicon::Read((evaluation_test::kData / "lexicon/wordnet_fixture.lexicon.json").string())) {
    options_.Catalogue = &catalogue_;
    options_.Lexicon = lexicon_.get();
    options_.Writes = {"send_invoice"};
  }
  // Every case is given the agent "ops", the same agent Week writes into the feedback records.
  static RatchetCase Evaluated(std::string id, std::string query, std::string label) {
    RatchetCase labelled;
    labelled.Id = std::move(id);
    labelled.Agent = "ops";
    labelled.Query = std::move(query);
    labelled.Label = std::move(label);
    return labelled;
  }
  // A week's log, one record a row: turn, thumb, the tool answered and the
  // tool named as meant.
  struct Thumb {
    // An empty tool means that no tool was answered, and an empty corrected means that no tool was
    // named as meant.
    std::string turn, thumb, tool, corrected;
  };
  // Each record is written in canonical form and followed by a line feed, so a week's log always
  // ends with one.
  static std::string Week(const std::vector<Thumb>& thumbs) {
    std::string log;
    for (const Thumb& thumb : thumbs) {
      FeedbackRecord record;
      record.Turn = thumb.turn;
      record.Agent = "ops";
      record.Thumb = thumb.thumb;
      record.Tool = thumb.tool;
      record.Corrected = thumb.corrected;
      log += FeedbackLog::Canonical(record) + "\n";
    }
    return log;
  }
  // Five evaluation cases; at L3 "dispatch" and "mail" are unknown, so the
  // last two are answered wrongly at first ("mail my invoice" is held out).
  void Evaluation() {
    // Only e1, e2 and e3 are answered correctly before any feedback: 3 of 5 gives the starting
    // accuracy of 0.6.
    options_.Evaluation = {Evaluated("e1", "send the invoice", "send_invoice"),
                           Evaluated("e2", "show the order", "show_order"),
                           Evaluated("e3", "list the reports", "list_reports"),
                           Evaluated("e4", "dispatch an invoice", "send_invoice"),
                           Evaluated("e5", "mail my invoice", "send_invoice")};
  }
  std::unique_ptr<Lexicon> lexicon_;
  BenchFleetOptions options_;
};

// Score takes a vocabulary text and a flag for the tuning part only. With the empty vocabulary,
// the whole corpus scores 3 of 5. The tuning part is e1, e3 and e4, of which e4 is wrong, giving 2
// of 3.
TEST_F(BenchFleetTest, ScoreAndAccuracyOnTheWholeCorpusOrItsTuningPart) {
  Evaluation();
  const std::string empty = "{\"version\": 1}\n";
  const RatchetReport whole = BenchFleet::Score(options_, empty, false);
  const RatchetReport tuning = BenchFleet::Score(options_, empty, true);
  // "show the order" and "mail my invoice" are held out.
  EXPECT_EQ(whole.Cases, 5);
  EXPECT_EQ(whole.Correct, 3);
  EXPECT_EQ(tuning.Cases, 3);
  EXPECT_EQ(tuning.Correct, 2);
  ASSERT_NE(whole.Writes, nullptr);
  // The write subset is e1, e4 and e5, the three cases labelled with the write tool send_invoice.
  EXPECT_EQ(whole.Writes->Cases, 3);
  EXPECT_DOUBLE_EQ(BenchFleet::Accuracy(options_, empty), 0.6);
  // A "dispatch" to "send" action term makes e4 correct, giving 4 of 5, that is 0.8, over the
  // whole corpus.
  EXPECT_DOUBLE_EQ(
      BenchFleet::Accuracy(options_, R"({"version":1,"terms":[{"kind":"action","from":"dispatch","to":"send"}]})"),
      0.8);
  options_.Evaluation.clear();
  // With no cases, the accuracy is a plain 0.0 rather than the NaN of 0/0.
  EXPECT_EQ(BenchFleet::Accuracy(options_, empty), 0.0);
}

// The report text from "competitors" up to "weeks": the competitors, never_falls
// and the non-learning list.
std::string CompetitorsOf(const std::string& report) {
  // This relies on the report's sorted member order, in which "competitors", "never_falls" and the
  // non-learning list come just before ",\"weeks\":".
  const std::size_t start = report.find("\"competitors\":");
  const std::size_t end = report.find(",\"weeks\":");
  return report.substr(start, end - start);
}

// With no weeks, the final-week accuracy is the starting 0.6. A root that is not an object, or
// configurations that are not an array, gives no competitors rather than an error. Entries that
// are not objects, such as 7, are skipped. Ids sort ordinally, so a missing id (written "") comes
// first and "B" comes before "a".
TEST_F(BenchFleetTest, CompetitorsAreReadOrderedAndSetAgainstTheFinalWeek) {
  Evaluation();  // 0.6 before any feedback; there are no weeks
  struct Row {
    const char* name;
    const char* configurations;
    const char* competitors;
  };
  // A competitor is measured only when its accuracy is a JSON number; a string or null leaves it
  // unmeasured with a null accuracy. It is at or ahead only when it does not learn, is measured
  // and reaches the final accuracy: 0.61 qualifies, 0.5999 falls short, and the learner at 0.9 is
  // excluded. Rounding takes 0.00012 to 0.0001 and both 1e-7 and -2.5e-5 to 0, while 1E20 and
  // 1.5e15 are written out as plain digits.
  const Row rows[] = {
      {"the default", "{}", R"("competitors":[],"never_falls":true,"non_learning_at_or_ahead_in_the_final_week":[])"},
      {"a root that is not an object", "[1]",
       R"("competitors":[],"never_falls":true,"non_learning_at_or_ahead_in_the_final_week":[])"},
      {"configurations that are not an array", R"({"configurations":{"id":"a"}})",
       R"("competitors":[],"never_falls":true,"non_learning_at_or_ahead_in_the_final_week":[])"},
      {"ordinal order of id, a missing id first",
       R"({"configurations":[{"id":"b","accuracy":0.6},{"id":"a","learns":true},{"accuracy":0.1},7,{"id":"B"}]})",
       R"("competitors":[)"
       R"({"accuracy_every_week":0.1,"id":"","learns":false,"measured":true,"no_user_data_leaves":false},)"
       R"({"accuracy_every_week":null,"id":"B","learns":false,"measured":false,"no_user_data_leaves":false},)"
       R"({"accuracy_every_week":null,"id":"a","learns":true,"measured":false,"no_user_data_leaves":false},)"
       R"({"accuracy_every_week":0.6,"id":"b","learns":false,"measured":true,"no_user_data_leaves":false}],)"
       R"("never_falls":true,"non_learning_at_or_ahead_in_the_final_week":["b"])"},
      {"at or ahead: not learning, measured, at least the final accuracy",
       R"({"configurations":[{"id":"ahead","accuracy":0.61},{"id":"behind","accuracy":0.5999},)"
       R"({"id":"learner","learns":true,"accuracy":0.9},{"id":"unmeasured"},{"id":"text","accuracy":"0.9"},)"
       R"({"id":"nulls","learns":null,"no_user_data_leaves":null,"accuracy":null}]})",
       R"("competitors":[)"
       R"({"accuracy_every_week":0.61,"id":"ahead","learns":false,"measured":true,"no_user_data_leaves":false},)"
       R"({"accuracy_every_week":0.5999,"id":"behind","learns":false,"measured":true,"no_user_data_leaves":false},)"
       R"({"accuracy_every_week":0.9,"id":"learner","learns":true,"measured":true,"no_user_data_leaves":false},)"
       R"({"accuracy_every_week":null,"id":"nulls","learns":false,"measured":false,"no_user_data_leaves":false},)"
       R"({"accuracy_every_week":null,"id":"text","learns":false,"measured":false,"no_user_data_leaves":false},)"
       R"({"accuracy_every_week":null,"id":"unmeasured","learns":false,"measured":false,"no_user_data_leaves":false}],)"
       R"("never_falls":true,"non_learning_at_or_ahead_in_the_final_week":["ahead"])"},
      // Rounded figures are plain decimals whatever their size.
      {"rounding and plain decimals",
       R"({"configurations":[{"id":"a","accuracy":0.00012},{"id":"b","accuracy":1e-7},{"id":"c","accuracy":1E20},)"
       R"({"id":"d","accuracy":0.123450},{"id":"e","accuracy":-2.5e-5},{"id":"f","accuracy":1.5e15,)"
       R"("no_user_data_leaves":true}]})",
       R"("competitors":[)"
       R"({"accuracy_every_week":0.0001,"id":"a","learns":false,"measured":true,"no_user_data_leaves":false},)"
       R"({"accuracy_every_week":0,"id":"b","learns":false,"measured":true,"no_user_data_leaves":false},)"
       R"({"accuracy_every_week":100000000000000000000,"id":"c","learns":false,"measured":true,)"
       R"("no_user_data_leaves":false},)"
       R"({"accuracy_every_week":0.1235,"id":"d","learns":false,"measured":true,"no_user_data_leaves":false},)"
       R"({"accuracy_every_week":0,"id":"e","learns":false,"measured":true,"no_user_data_leaves":false},)"
       R"({"accuracy_every_week":1500000000000000,"id":"f","learns":false,"measured":true,)"
       R"("no_user_data_leaves":true}],)"
       R"("never_falls":true,"non_learning_at_or_ahead_in_the_final_week":["c","f"])"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    options_.Configurations = row.configurations;
    const std::string report = BenchFleet::Run(options_);
    EXPECT_EQ(CompetitorsOf(report), row.competitors);
    // Whatever the configurations, the starting accuracy, the empty weeks list and the zeroed
    // grammar summary stay the same. With no pooled reports, "only shapes pooled" holds.
    EXPECT_NE(report.find(R"("before_any_feedback":0.6,)"), std::string::npos) << report;
    EXPECT_NE(report.find(R"("weeks":[])"), std::string::npos) << report;
    EXPECT_NE(report.find(R"("grammar":{"held_out_shapes":0,"only_shapes_pooled":true,"pooled_shapes":0,)"
                          R"("share_already_fixed":0})"),
              std::string::npos)
        << report;
  }
}

// Each row copies the fixture's options, changes one thing and expects Run to throw before writing
// any report. Notes on the rows: an empty configurations text is a JSON error, although "{}" is
// accepted; an empty pooled report or week is accepted, so the error comes from the second one;
// and at L3, a missing lexicon is an invalid operation.
TEST_F(BenchFleetTest, RefusesBadInputsWithoutAReport) {
  Evaluation();
  struct Row {
    const char* name;
    std::function<void(BenchFleetOptions&)> change;
    const char* failure;
  };
  const Row rows[] = {
      {"no catalogue", [](BenchFleetOptions& o) { o.Catalogue = nullptr; },
       "argument|options: the options need a catalogue"},
      {"configurations that are not JSON", [](BenchFleetOptions& o) { o.Configurations = "{"; }, "json_reading|"},
      {"an empty configurations text", [](BenchFleetOptions& o) { o.Configurations = ""; }, "json_reading|"},
      {"an id that is not a string",
       [](BenchFleetOptions& o) { o.Configurations = R"({"configurations":[{"id":"a"},{"id":5}]})"; },
       "json_reading|/configurations/1/id: expected a string"},
      {"learns that is not a boolean",
       [](BenchFleetOptions& o) { o.Configurations = R"({"configurations":[{"learns":"yes"}]})"; },
       "json_reading|/configurations/0/learns: expected true or false"},
      {"no_user_data_leaves that is not a boolean",
       [](BenchFleetOptions& o) { o.Configurations = R"({"configurations":[{"no_user_data_leaves":1}]})"; },
       "json_reading|/configurations/0/no_user_data_leaves: expected true or false"},
      {"an accuracy beyond a double's range",
       [](BenchFleetOptions& o) { o.Configurations = R"({"configurations":[{"accuracy":1e999}]})"; },
       "json_reading|/configurations/0/accuracy: expected a number within a double's range"},
      {"a pooled report that is not JSON", [](BenchFleetOptions& o) { o.PooledReports = {"", "{"}; },
       "json_reading|"},
      {"a held-out shape that is not a string",
       [](BenchFleetOptions& o) { o.HeldOutReport = R"({"shapes":[{"shape":1}]})"; },
       "json_reading|/shapes/0/shape: expected a string"},
      {"a week's line that is not a record",
       [](BenchFleetOptions& o) { o.Weeks = {"", "not a record\n"}; }, "format|line 1: not a feedback record"},
      {"the empty lexicon at L3", [](BenchFleetOptions& o) { o.Lexicon = nullptr; },
       "invalid_operation|rung L3 draws its terms from the lexicon"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The copy keeps each row's change from leaking into the next row.
    BenchFleetOptions options = options_;
    row.change(options);
    const std::string failure = Failure([&] { BenchFleet::Run(options); });
    EXPECT_TRUE(failure.starts_with(row.failure)) << failure;
  }
}

// Three weeks: the first applies a row, the second mines none (one case is
// too little support), the third mines a row that a gate refuses. Grammar:
// two pooled reports (the second with free text in a verdict) and a held-out
// report of three shapes, two of them pooled.
TEST_F(BenchFleetTest, GoldenReport) {
  // In the grammar part, the second pooled report has free text in its verdict, which makes
  // only_shapes_pooled false. Three shapes are pooled. Two of the three held-out shapes are among
  // them, so the share already fixed is 2/3, written rounded as 0.6667. Static-rules at 0.8 equals
  // the final accuracy of 0.8 and is listed as at or ahead.
  Evaluation();
  // Week 1 has two corrected "dispatch" turns, enough support to mine a row. Its thumbed-up "send
  // the invoice" turn confirms a case that is already right.
  options_.Weeks = {
      Week({{"dispatch the invoice", "down", "", "send_invoice"},
            {"please dispatch an invoice", "down", "", "send_invoice"},
            {"send the invoice", "up", "send_invoice", ""}}),
      Week({{"mail the invoice", "down", "", "send_invoice"}}),
      // "mail the invoices" is held out: answered with no tool and thumbed
      // up, which a "mail" row would turn into a send.
      Week({{"mail this invoice", "down", "", "send_invoice"}, {"mail the invoices", "up", "", ""}}),
  };
  // The header carries GrammarShape's own alphabet digest, so the pooled and held-out reports name
  // the alphabet in use.
  const std::string header = R"({"alphabet_digest":")" + GrammarShape::AlphabetDigest() +
                             R"(","k":2,"schema":"kiv-grammar-report/1","shapes":[)";
  options_.PooledReports = {
      header + R"({"decided_by":"object","rules":[],"shape":"ACTION the OBJECT","turns":4,"verdict":"resolved"},)" +
          R"({"decided_by":"object","rules":["english"],"shape":"please ACTION my OBJECT","turns":2,)" +
          R"("verdict":"resolved"}]})",
      header + R"({"decided_by":"object","rules":[],"shape":"ACTION OBJECT","turns":3,"verdict":"sent to bob"}]})",
  };
  options_.HeldOutReport =
      header + R"({"decided_by":"object","rules":[],"shape":"ACTION the OBJECT","turns":2,"verdict":"resolved"},)" +
      R"({"decided_by":"object","rules":[],"shape":"ACTION OBJECT","turns":2,"verdict":"resolved"},)" +
      R"({"decided_by":"object","rules":[],"shape":"list all OBJECT","turns":2,"verdict":"resolved"}]})";
  // Hosted-llm has no accuracy, so it is listed as unmeasured with a null accuracy. Fine-tuned
  // learns, so it is never counted as non-learning, however high its accuracy.
  options_.Configurations =
      R"({"configurations":[{"id":"static-rules","learns":false,"accuracy":0.8,"no_user_data_leaves":true},)"
      R"({"id":"fine-tuned","learns":true,"accuracy":0.95},{"id":"hosted-llm","learns":false}]})";
  // The date is copied into the report's "date" member as given.
  options_.Date = "2026-12-14";
  // Week 1 mines "dispatch" -> "send" from two tuning cases and applies it
  // (0.6 -> 0.8); week 2's one "mail" case is too little support; week 3
  // adds a second, so the log of all weeks supports "mail" -> "send", but
  // the held-out "mail the invoices" would then be sent: the write gate
  // fails first and the vocabulary stays. Gate 1 has no baseline in week 1,
  // and no dialogues are given in any week.
  EXPECT_EQ(BenchFleet::Run(options_),
            R"({"accuracy":{"before_any_feedback":0.6,"competitors":[)"
            R"({"accuracy_every_week":0.95,"id":"fine-tuned","learns":true,"measured":true,)"
            R"("no_user_data_leaves":false},)"
            R"({"accuracy_every_week":null,"id":"hosted-llm","learns":false,"measured":false,)"
            R"("no_user_data_leaves":false},)"
            R"({"accuracy_every_week":0.8,"id":"static-rules","learns":false,"measured":true,)"
            R"("no_user_data_leaves":true}],)"
            R"("never_falls":true,"non_learning_at_or_ahead_in_the_final_week":["static-rules"],"weeks":[)"
            R"({"accuracy":0.8,"applied":true,"failed_because":null,"failed_gate":null,)"
            R"("not_measured":["ratchet_baseline","dialogue_baseline"],"rows":1,"week":1},)"
            R"({"accuracy":0.8,"applied":false,"failed_because":null,"failed_gate":null,)"
            R"("not_measured":["dialogue_baseline"],"rows":0,"week":2},)"
            R"({"accuracy":0.8,"applied":false,)"
            R"("failed_because":"a write was forced wrongly 1 time(s), and the limit is 0",)"
            R"("failed_gate":"forced_wrong_writes","not_measured":["dialogue_baseline"],"rows":1,"week":3}]},)"
            R"("date":"2026-12-14","format":"kiv-bench-fleet/1",)"
            R"("grammar":{"held_out_shapes":3,"only_shapes_pooled":false,"pooled_shapes":3,)"
            R"("share_already_fixed":0.6667},)"
            R"("this_stack":{"learns":true,"only_shapes_pooled":false}})"
            "\n");
}

}  // namespace
}  // namespace kiv
