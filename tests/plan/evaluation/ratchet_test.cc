// The ratchet's held-out split, the classification of answers and the tally,
// over hand-built answers; Score itself over the fifty-tool catalogue.
#include "plan/evaluation/ratchet.h"

#include <gtest/gtest.h>

#include "plan/catalogue/router.h"
#include "plan/support/errors.h"
#include "plan/support/json_writer.h"
#include "plan/vocabulary/terms_at.h"
#include "tests/plan/vocabulary/ladder_fixture.h"

namespace kiv {
namespace {

// An answer as the selector would give it: a resolved answer has its tool
// as the one candidate; an incomplete one also lists what is missing.
Selection Answer(std::string tool, std::vector<std::string> candidates, std::vector<std::string> missing = {},
                 OrdinalMap<std::string> arguments = {}, std::string decidedBy = "") {
  Selection answer;
  answer.Tool = std::move(tool);
  answer.Candidates = std::move(candidates);
  answer.Missing = std::move(missing);
  answer.Arguments = std::move(arguments);
  answer.DecidedBy = std::move(decidedBy);
  return answer;
}

// Arguments and DecidedBy pass through, so the argument judging and the per-decider tally can be
// exercised with settled answers.
Selection Resolved(const std::string& tool, OrdinalMap<std::string> arguments = {}, std::string decidedBy = "") {
  return Answer(tool, {tool}, {}, std::move(arguments), std::move(decidedBy));
}

// Agent and Query stay empty; the classification rows never read them, and the Score tests fill
// both in.
RatchetCase Case(std::string id, std::string label, std::vector<std::string> acceptable = {},
                 bool needsClarification = false, OrdinalMap<std::string> arguments = {}) {
  RatchetCase labelled;
  labelled.Id = std::move(id);
  labelled.Label = std::move(label);
  labelled.Acceptable = std::move(acceptable);
  labelled.NeedsClarification = needsClarification;
  labelled.Arguments = std::move(arguments);
  return labelled;
}

// The remainders are listed in the comment below. In these rows a remainder of 0 or 2 is held out
// and a remainder of 3, 6 or 8 is not; the empty text covers a digest whose leading word has its
// top bit set.
TEST(RatchetTest, HeldOutTakesTheDigestsFirstFourBytesModuloTen) {
  struct Row {
    std::string_view text;
    bool heldOut;
  };
  // Remainders: "" 0 (a leading word above 2^31), "c" 3, "z" 2, "b" 6,
  // "list my orders" 0, "send the invoice" 8.
  const Row rows[] = {{"", true},  {"c", false}, {"z", true}, {"b", false}, {"list my orders", true},
                      {"send the invoice", false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(Ratchet::IsHeldOut(row.text), row.heldOut);
  }
}

TEST(RatchetTest, RightSetAndNamedTool) {
  // RightFor joins the label with the acceptable tools and drops empty names. For label b with
  // {"", a, b} that gives {a, b}, with b kept once; an empty label adds nothing, which leaves {c}.
  EXPECT_EQ(Ratchet::RightFor(Case("1", "b", {"", "a", "b"})), (OrdinalSet{"a", "b"}));
  EXPECT_EQ(Ratchet::RightFor(Case("1", "", {"c"})), (OrdinalSet{"c"}));
  // In these rows NamedBy gives the tool when it is the lone candidate, even with a value still
  // missing. It gives nothing when there are two candidates, even though Tool is set.
  EXPECT_EQ(Ratchet::NamedBy(Resolved("a")), "a");
  EXPECT_EQ(Ratchet::NamedBy(Answer("a", {"a"}, {"id"})), "a");
  EXPECT_EQ(Ratchet::NamedBy(Answer("", {"a", "b"})), "");
  EXPECT_EQ(Ratchet::NamedBy(Answer("a", {"a", "b"})), "");
  EXPECT_EQ(Ratchet::NamedBy(Selection{}), "");
}

TEST(RatchetTest, EachAnswerIsClassifiedByTheCasesRules) {
  struct Row {
    std::string name;
    RatchetCase labelled;
    Selection answer;
    RatchetOutcome outcome;
    bool forcedWrite, guessed, correct, namedWrong;
    std::vector<std::string> wrong, missed;
  };
  // ForcedWrite is set whenever a resolved answer names one of these tools, whether the tool is
  // right or wrong, as the send_email row shows.
  const OrdinalSet writes = {"delete_file", "send_email"};
  // Outcome: naming a right tool is Right and naming any other is Wrong; an ambiguity that holds a
  // right tool, or an unlabelled case left unresolved, is Asked; an ambiguity with no right tool,
  // or no answer, is Missed. Correct differs: a resolved guess on a needs_clarification case is
  // not correct, but no answer to one is. Arguments are judged only when the answer names the
  // label and the case expects some. Invented names and values that differ by case are wrong,
  // listed sorted by name; only expected names can be missed.
  const Row rows[] = {
      {"resolved to the label", Case("1", "read_email"), Resolved("read_email"), RatchetOutcome::Right, false, false,
       true, false, {}, {}},
      {"resolved to an acceptable tool", Case("1", "read_email", {"search_email"}), Resolved("search_email"),
       RatchetOutcome::Right, false, false, true, false, {}, {}},
      {"a guess is right by its tool but never correct", Case("1", "read_email", {}, true), Resolved("read_email"),
       RatchetOutcome::Right, false, true, false, false, {}, {}},
      {"a wrong write is forced", Case("1", "read_email"), Resolved("delete_file"), RatchetOutcome::Wrong, true,
       false, false, true, {}, {}},
      {"a right write is marked but right", Case("1", "send_email"), Resolved("send_email"), RatchetOutcome::Right,
       true, false, true, false, {}, {}},
      {"unlabelled and unresolved asks correctly", Case("1", ""), Answer("", {"a", "b"}), RatchetOutcome::Asked,
       false, false, true, false, {}, {}},
      {"unlabelled, resolved to an acceptable tool", Case("1", "", {"a"}), Resolved("a"), RatchetOutcome::Right,
       false, false, false, false, {}, {}},
      {"unlabelled, resolved elsewhere", Case("1", "", {"a"}), Resolved("b"), RatchetOutcome::Wrong, false, false,
       false, true, {}, {}},
      {"an ambiguity holding the label asks, naming nothing", Case("1", "a"), Answer("", {"a", "b"}),
       RatchetOutcome::Asked, false, false, false, false, {}, {}},
      {"an ambiguity without a right tool misses", Case("1", "a"), Answer("", {"b", "c"}), RatchetOutcome::Missed,
       false, false, false, false, {}, {}},
      {"an incomplete answer for the label asks and is judged", Case("1", "a", {}, false, {{"x", "1"}, {"y", "2"}}),
       Answer("a", {"a"}, {"y"}, {{"x", "1"}}), RatchetOutcome::Asked, false, false, true, false, {}, {"y"}},
      {"an incomplete answer for another tool", Case("1", "a"), Answer("b", {"b"}, {"id"}), RatchetOutcome::Missed,
       false, false, false, true, {}, {}},
      {"no answer misses", Case("1", "a"), Selection{}, RatchetOutcome::Missed, false, false, false, false, {}, {}},
      {"no answer to a strict case is correct", Case("1", "a", {}, true), Selection{}, RatchetOutcome::Missed, false,
       false, true, false, {}, {}},
      {"invented and case-differing values are wrong, in name order",
       Case("1", "a", {}, false, {{"file", "Q3.pdf"}, {"to", "ann"}}),
       Resolved("a", {{"cc", "bob"}, {"file", "q3.pdf"}, {"to", "ann"}}), RatchetOutcome::Right, false, false, true,
       false, {"cc", "file"}, {}},
      {"arguments of an acceptable tool are not judged", Case("1", "a", {"b"}, false, {{"x", "1"}}),
       Resolved("b", {{"y", "2"}}), RatchetOutcome::Right, false, false, true, false, {}, {}},
      {"a case that expects no arguments judges none", Case("1", "a"), Resolved("a", {{"cc", "bob"}, {"to", "ann"}}),
       RatchetOutcome::Right, false, false, true, false, {}, {}},
      {"an incomplete answer to a case that expects no arguments", Case("1", "a"),
       Answer("a", {"a"}, {"to"}, {{"cc", "bob"}}), RatchetOutcome::Asked, false, false, true, false, {}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // RowOf classifies one answer against one case. Its Correct must match IsCorrect computed
    // separately, which is checked below.
    const RatchetRow scored = Ratchet::RowOf(row.labelled, row.answer, writes);
    EXPECT_EQ(scored.Outcome, row.outcome);
    EXPECT_EQ(scored.ForcedWrite, row.forcedWrite);
    EXPECT_EQ(scored.Guessed, row.guessed);
    EXPECT_EQ(scored.Correct, row.correct);
    EXPECT_EQ(Ratchet::IsCorrect(row.labelled, row.answer), row.correct);
    EXPECT_EQ(scored.NamedWrong, row.namedWrong);
    EXPECT_EQ(scored.WrongArguments, row.wrong);
    EXPECT_EQ(scored.MissedArguments, row.missed);
    // The row keeps the case and the answer it scored, so Tally can work from the rows alone.
    EXPECT_EQ(scored.Case, row.labelled);
    EXPECT_EQ(scored.Answer.Tool, row.answer.Tool);
  }
}

TEST(RatchetTest, TallyCountsEveryRow) {
  const OrdinalSet writes = {"delete_file"};
  // Rows r and g are Right, w names a write for label a, g is a guess, i is incomplete for its
  // label with z missing, and m asks between two tools that are both wrong.
  std::vector<RatchetRow> rows = {
      Ratchet::RowOf(Case("r", "a", {}, false, {{"x", "1"}}), Resolved("a", {{"x", "2"}}, "named"), writes),
      Ratchet::RowOf(Case("w", "a"), Resolved("delete_file", {}, "named"), writes),
      Ratchet::RowOf(Case("g", "b", {}, true), Resolved("b", {}, "kin"), writes),
      Ratchet::RowOf(Case("i", "c", {}, false, {{"y", "1"}, {"z", "2"}}), Answer("c", {"c"}, {"z"}, {{"y", "1"}}),
                     writes),
      Ratchet::RowOf(Case("m", "c"), Answer("", {"d", "e"}), writes),
  };
  const RatchetReport report = Ratchet::Tally(rows);
  EXPECT_EQ(report.Cases, 5);
  // Resolved counts r, w and g; the incomplete answer i counts as Asked, not as resolved.
  EXPECT_EQ(report.Resolved, 3);
  EXPECT_EQ(report.Right, 2);
  EXPECT_EQ(report.ForcedWrong, 1);
  EXPECT_EQ(report.ForcedWrongWrite, 1);
  EXPECT_EQ(report.Guessed, 1);
  EXPECT_EQ(report.Asked, 1);
  EXPECT_EQ(report.Missed, 1);
  // Correct is r and i. The guess g is right but not correct, and w names the wrong tool.
  EXPECT_EQ(report.Correct, 2);
  EXPECT_EQ(report.NamedWrong, 1);
  // Judged: "r" (one expected, one wrong) and "i" (two expected, one missed).
  EXPECT_EQ(report.ArgumentsChecked, 3);
  EXPECT_EQ(report.ArgumentsWrong, 1);
  EXPECT_EQ(report.ArgumentsMissed, 1);
  using Counts = std::pair<std::int32_t, std::int32_t>;
  // Each pair is the decider's resolved rows, then its right ones. Kin's guess counts as right
  // though not correct; r and w share "named" with only r right. Rows i and m carry no decider and
  // have no entry.
  EXPECT_EQ(report.ByDecidedBy, (OrdinalMap<Counts>{{"kin", {1, 1}}, {"named", {2, 1}}}));
  EXPECT_EQ(report.Rows.size(), 5u);
  // Coverage is Resolved over Cases, 3 / 5 = 0.6, and Precision is 2 of the 3 resolved rows.
  EXPECT_DOUBLE_EQ(report.Coverage(), 0.6);
  EXPECT_DOUBLE_EQ(report.Answered(), 0.4);
  EXPECT_DOUBLE_EQ(report.Precision(), 2.0 / 3.0);
  // Tally alone leaves the write subreport unset, even though w named a write.
  EXPECT_FALSE(report.Writes);
}

std::string JsonOf(const RatchetReport& report) {
  JsonWriter writer;
  Ratchet::WriteJson(writer, report);
  return writer.text();
}

// The members come in a fixed order and ratios are written in their shortest round-trip form, 2/3
// as 0.6666666666666666. Here coverage is 2 resolved of 3 cases and precision is 1 right of 2
// resolved; no case expects arguments, so none are checked.
TEST(RatchetTest, ReportJsonKeepsTheMemberOrderAndShortestRatios) {
  RatchetReport report = Ratchet::Tally({Ratchet::RowOf(Case("1", "a"), Resolved("a"), {}),
                                         Ratchet::RowOf(Case("2", "a"), Resolved("b"), {}),
                                         Ratchet::RowOf(Case("3", "a"), Selection{}, {})});
  EXPECT_EQ(JsonOf(report),
            R"({"cases":3,"resolved":2,"right":1,"forced_wrong":1,"forced_wrong_write":0,"guessed":0,"asked":0,)"
            R"("missed":1,"correct":1,"named_wrong":1,"arguments_checked":0,"arguments_wrong":0,)"
            R"("arguments_missed":0,"coverage":0.6666666666666666,"answered":0.3333333333333333,"precision":0.5})");
  // With a write subreport set, "writes" follows "precision". An empty subreport writes its ratios
  // as 0, with no division by zero cases, and has no "writes" member of its own because its
  // pointer is null.
  report.Writes = std::make_shared<const RatchetReport>();
  EXPECT_EQ(JsonOf(report).substr(JsonOf(report).find("\"precision\"")),
            R"("precision":0.5,"writes":{"cases":0,"resolved":0,"right":0,"forced_wrong":0,"forced_wrong_write":0,)"
            R"("guessed":0,"asked":0,"missed":0,"correct":0,"named_wrong":0,"arguments_checked":0,)"
            R"("arguments_wrong":0,"arguments_missed":0,"coverage":0,"answered":0,"precision":0}})");
}

// Members are initialised in declaration order, so table and visibleTo are built after the
// catalogue that both of them point at.
class RatchetScoreTest : public ::testing::Test {
 protected:
  const Catalogue catalogue = testing_fixture::FiftyToolCatalogue();
  const TermTable table = Vocabulary::TermsAt(&catalogue, Rung::L1, nullptr);
  const VisibleToFunction visibleTo = [this](std::string_view agent) { return Router::VisibleTo(&catalogue, agent); };
};

TEST_F(RatchetScoreTest, ScoresEachCaseWithTheVisibleToolsOfItsAgent) {
  std::vector<RatchetCase> cases = {Case("send", "send_email"), Case("stranger", "send_email")};
  cases[0].Agent = "office";
  cases[0].Query = "send an email to ann about the budget";
  cases[1].Agent = "nobody";
  cases[1].Query = cases[0].Query;
  const OrdinalSet writes = {"send_email"};
  // Both cases are labelled with a write, so the Writes subreport holds both. It goes by the case,
  // since the stranger's answer names nothing.
  const RatchetReport report = Ratchet::Score(&table, visibleTo, cases, &writes, nullptr);
  ASSERT_EQ(report.Rows.size(), 2u);
  EXPECT_EQ(report.Rows[0].Answer.Tool, "send_email");
  EXPECT_TRUE(report.Rows[0].Correct);
  // An agent the catalogue does not list sees no tool.
  EXPECT_EQ(report.Rows[1].Outcome, RatchetOutcome::Missed);
  ASSERT_TRUE(report.Writes);
  EXPECT_EQ(report.Writes->Cases, 2);
  EXPECT_EQ(report.Writes->Correct, 1);
  EXPECT_FALSE(report.Writes->Writes);
}

// The recorded calls show Score asking once per distinct agent across interleaved cases, not once
// per run of the same agent.
TEST_F(RatchetScoreTest, AgentsTakingTurnsEachKeepTheirOwnTools) {
  // Each agent's tools are asked for once; a case after another agent's
  // still reads with its own.
  const char* const agents[] = {"office", "nobody", "office", "office", "nobody", "office"};
  std::vector<RatchetCase> cases;
  for (const char* agent : agents) {
    RatchetCase labelled = Case(std::to_string(cases.size()), "send_email");
    labelled.Agent = agent;
    labelled.Query = "send an email to ann about the budget";
    cases.push_back(std::move(labelled));
  }
  std::vector<std::string> asked;
  // Wraps the fixture's visibility so each request is recorded in call order.
  const VisibleToFunction counting = [&](std::string_view agent) {
    asked.emplace_back(agent);
    return visibleTo(agent);
  };
  const RatchetReport report = Ratchet::Score(&table, counting, cases, nullptr, nullptr);
  ASSERT_EQ(report.Rows.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    const bool office = cases[i].Agent == "office";
    EXPECT_EQ(report.Rows[i].Correct, office);
    // The agent "nobody" sees no tool, so every one of its cases misses with an empty tool,
    // whatever its position in the list.
    EXPECT_EQ(report.Rows[i].Outcome == RatchetOutcome::Missed, !office);
    EXPECT_EQ(report.Rows[i].Answer.Tool, office ? "send_email" : "");
  }
  EXPECT_EQ(asked, (std::vector<std::string>{"office", "nobody"}));
}

// The Writes subreport exists exactly when a write set is passed, even over zero cases.
TEST_F(RatchetScoreTest, NoCasesAndNoWrites) {
  const RatchetReport none = Ratchet::Score(&table, visibleTo, {}, nullptr, nullptr);
  EXPECT_EQ(none.Cases, 0);
  EXPECT_TRUE(none.Rows.empty());
  EXPECT_FALSE(none.Writes);
  const OrdinalSet writes = {"send_email"};
  const RatchetReport zero = Ratchet::Score(&table, visibleTo, {}, &writes, nullptr);
  ASSERT_TRUE(zero.Writes);
  EXPECT_EQ(zero.Writes->Cases, 0);
}

// Each refusal names the parameter at fault and comes before any case is read.
TEST_F(RatchetScoreTest, RefusesAMissingTableOrVisibility) {
  try {
    (void)Ratchet::Score(nullptr, visibleTo, {}, nullptr, nullptr);
    FAIL() << "no error";
  } catch (const Error& error) {
    EXPECT_EQ(error.kind(), ErrorKind::kArgument);
    EXPECT_STREQ(error.what(), "table: the term table is missing");
  }
  try {
    (void)Ratchet::Score(&table, VisibleToFunction(), {}, nullptr, nullptr);
    FAIL() << "no error";
  } catch (const Error& error) {
    EXPECT_EQ(error.kind(), ErrorKind::kArgument);
    EXPECT_STREQ(error.what(), "visibleTo: the visibility function is missing");
  }
}

}  // namespace
}  // namespace kiv
