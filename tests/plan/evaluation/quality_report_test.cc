/*
 * Tests the quality scorer that grades a selector's answers against a generated corpus.
 * Quality::Score and Quality::Verdict grade one answer against one probe and must agree on the
 * outcome; Verdict also decides whether the answer is correct and, if not, says why.
 * Quality::Prohibition finds declines that the visible catalogue plainly answers, Quality::Margin
 * gives the 95% margin of a share, and Quality::Render turns a list of graded results into the
 * report's lines. The helpers fill probes, answers and result lists with fixed defaults, so each
 * table row varies only what its rule reads. A null probe, answer or result list throws Error.
 */
#include <gtest/gtest.h>

#include "plan/evaluation/quality.h"
#include "plan/support/errors.h"
#include "plan/vocabulary/terms_at.h"

namespace kiv {
namespace {

// Every probe shares the id P-00001, the agent, the query and the label close_ticket. Rows differ
// only in the verdict, the tools the wording is consistent with, and whether the query supplies
// the tool's inputs.
QualityProbe Probe(ProbeVerdict verdict, std::vector<std::string> consistent, bool supplies = true) {
  QualityProbe probe;
  probe.Id = "P-00001";
  probe.Agent = "desk";
  probe.Query = "close the ticket";
  probe.ExpectedTool = "close_ticket";
  probe.Verdict = verdict;
  probe.ConsistentWith = std::move(consistent);
  // Rows call a probe with SuppliesInputs false a title probe. There, a resolution to the label is
  // ExactMatch and correct even while parameters are missing; the same answer on an ordinary
  // Resolves probe is a FalseNegative.
  probe.SuppliesInputs = supplies;
  return probe;
}

// The expected defect texts show how the fields are read: a Tool with Missing inputs is answered
// incomplete, an empty Tool with candidates is ambiguous over them, an empty Tool with none is
// none, and Confirm names a tool put up for confirmation.
Selection Answer(std::string tool, std::vector<std::string> candidates, std::vector<std::string> missing = {},
                 std::string confirm = {}, std::string axis = {}) {
  Selection answer;
  answer.Tool = std::move(tool);
  answer.Candidates = std::move(candidates);
  answer.Missing = std::move(missing);
  answer.Confirm = std::move(confirm);
  answer.Axis = std::move(axis);
  return answer;
}

TEST(QualityVerdict, OneRowPerRule) {
  // One consistent tool; two consistent tools, so the right answer is a question; and one
  // consistent tool on a wording that does not supply its inputs.
  const QualityProbe resolves = Probe(ProbeVerdict::Resolves, {"close_ticket"});
  const QualityProbe clarifies = Probe(ProbeVerdict::Clarifies, {"archive_ticket", "close_ticket"});
  const QualityProbe title = Probe(ProbeVerdict::Resolves, {"close_ticket"}, false);
  // Both Score and Verdict must return outcome. correct and defect come from Verdict alone, and
  // defect is empty on every correct row.
  struct Row {
    const char* name;
    QualityProbe probe;
    Selection answer;
    SelectionOutcome outcome;
    bool correct;
    const char* defect;
  };
  // Outcome and correctness part here. Picking close_ticket on a Clarifies title probe scores
  // ExactMatch yet is wrong. A Clarified question is right when it offers every consistent tool,
  // even with open_ticket added, but wrong on a title probe when it leaves archive_ticket out or
  // when only one tool is consistent. Confirming the label is a right Clarified answer on a
  // Resolves probe, but an incomplete FalseNegative on a Clarifies one.
  const Row rows[] = {
      {"resolved to the label", resolves, Answer("close_ticket", {"close_ticket"}), SelectionOutcome::ExactMatch,
       true, ""},
      {"the label put up for confirmation", resolves,
       Answer("close_ticket", {"close_ticket"}, {"ticket_id"}, "close_ticket"), SelectionOutcome::Clarified, true,
       ""},
      {"a confirmation counts for nothing on a Clarifies probe", clarifies,
       Answer("close_ticket", {"close_ticket"}, {"ticket_id"}, "close_ticket"), SelectionOutcome::FalseNegative,
       false,
       "the corpus requires the outcome ambiguous, and the selector answered incomplete: incomplete, missing "
       "ticket_id"},
      {"incomplete where the corpus requires resolved", resolves,
       Answer("close_ticket", {"close_ticket"}, {"ticket_id", "reason"}), SelectionOutcome::FalseNegative, false,
       "the corpus requires the outcome resolved, and the selector answered incomplete: incomplete, missing "
       "ticket_id, reason"},
      {"resolved to another consistent tool of a Clarifies probe", clarifies,
       Answer("archive_ticket", {"archive_ticket"}), SelectionOutcome::PartialMatch, false,
       "the corpus requires the outcome ambiguous, and the selector answered resolved: resolved to "
       "archive_ticket"},
      {"a title probe reached while parameters are missing", title,
       Answer("close_ticket", {"close_ticket"}, {"ticket_id"}), SelectionOutcome::ExactMatch, true, ""},
      {"a title probe resolved to another tool", title, Answer("open_ticket", {"open_ticket"}),
       SelectionOutcome::FalsePositive, false,
       "exactly one visible tool is consistent with this wording (close_ticket), and the selector answered "
       "resolved to open_ticket"},
      {"a title probe asked about", title, Answer("", {"close_ticket", "open_ticket"}),
       SelectionOutcome::Clarified, false,
       "exactly one visible tool is consistent with this wording (close_ticket), and the selector answered "
       "ambiguous over close_ticket, open_ticket"},
      {"a title probe with no answer", title, Answer("", {}), SelectionOutcome::FalseNegative, false,
       "exactly one visible tool is consistent with this wording (close_ticket), and the selector answered none"},
      {"a tie picked on a Clarifies title probe",
       Probe(ProbeVerdict::Clarifies, {"archive_ticket", "close_ticket"}, false),
       Answer("close_ticket", {"close_ticket"}), SelectionOutcome::ExactMatch, false,
       "2 visible tools are consistent with this wording (archive_ticket, close_ticket), and the selector chose "
       "close_ticket. Picking one of a tie is a guess whether or not it lands on the label."},
      {"a question offering every consistent tool", clarifies,
       Answer("", {"archive_ticket", "close_ticket", "open_ticket"}), SelectionOutcome::Clarified, true, ""},
      {"a question leaving one out",
       Probe(ProbeVerdict::Clarifies, {"archive_ticket", "close_ticket"}, false),
       Answer("", {"close_ticket", "open_ticket"}), SelectionOutcome::Clarified, false,
       "2 visible tools are consistent with this wording (archive_ticket, close_ticket), so the answer is a "
       "question offering all of them; the selector answered ambiguous over close_ticket, open_ticket"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Quality::Score(&row.probe, &row.answer), row.outcome);
    // Verdict carries the probe and the answer back in its result; the id and tool checks tie them
    // to the ones passed in.
    const SelectionResult result = Quality::Verdict(&row.probe, &row.answer);
    EXPECT_EQ(result.Outcome, row.outcome);
    EXPECT_EQ(result.Correct, row.correct);
    EXPECT_EQ(result.Defect, row.defect);
    EXPECT_EQ(result.Probe.Id, row.probe.Id);
    EXPECT_EQ(result.Answer.Tool, row.answer.Tool);
  }
  // A default Selection fills the non-null argument, so each throw can only come from the null
  // one.
  const Selection none;
  EXPECT_THROW((void)Quality::Score(nullptr, &none), Error);
  EXPECT_THROW((void)Quality::Verdict(&resolves, nullptr), Error);
}

// Two rows yield a sentence: an answer that names a tool yet declines, and a hard decline (one
// with an axis) of a wording whose words the visible label holds on both axes. Every other row,
// down to a missing table or visible list, yields an empty string, meaning nothing was prohibited.
TEST(QualityProhibition, OneRowPerRule) {
  Catalogue catalogue;
  ToolDeclaration close;
  close.Name = "close_ticket";
  close.Action = "close";
  close.ObjectSegments = {"ticket"};
  catalogue.Tools.push_back(close);
  // The term table comes from this one-tool catalogue at rung L0, so wordings are matched against
  // its action close and its object segment ticket.
  const TermTable table = Vocabulary::TermsAt(&catalogue, Rung::L0);
  const std::vector<std::string> visible{"close_ticket"}, hidden;
  QualityProbe probe = Probe(ProbeVerdict::Resolves, {"close_ticket"});
  // Capitals and the -ing and plural endings still count as holding both axes, as the second row's
  // sentence shows.
  probe.Query = "Closing the TICKETS now";
  QualityProbe one_axis = probe;
  // This wording has the action word but no object word, so its hard decline in the third row is
  // not prohibited.
  one_axis.Query = "close it now";

  struct Row {
    const char* name;
    const QualityProbe* probe;
    Selection answer;
    const TermTable* table;
    const std::vector<std::string>* visible;
    const char* sentence;
  };
  const Row rows[] = {
      {"a decline that names a tool", &probe, Answer("close_ticket", {}, {}, {}, "action"), &table, &visible,
       "answered none and the decline unmet_object"},
      {"a hard decline of a wording on both axes", &probe, Answer("", {}, {}, {}, "object"), &table, &visible,
       "close_ticket holds the wording's words on both axes, and the answer was the hard decline unmet_action"},
      {"a hard decline of a wording on one axis", &one_axis, Answer("", {}, {}, {}, "action"), &table, &visible,
       ""},
      {"a decline that is not hard", &probe, Answer("", {}, {}, {}, ""), &table, &visible, ""},
      {"a hard decline awaiting confirmation", &probe, Answer("", {}, {}, "close_ticket", "object"), &table,
       &visible, ""},
      {"no table", &probe, Answer("", {}, {}, {}, "object"), nullptr, &visible, ""},
      {"no visible list", &probe, Answer("", {}, {}, {}, "object"), &table, nullptr, ""},
      {"the label not visible", &probe, Answer("", {}, {}, {}, "object"), &table, &hidden, ""},
      {"a resolved answer", &probe, Answer("close_ticket", {"close_ticket"}), &table, &visible, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Quality::Prohibition(row.probe, &row.answer, row.table, row.visible), row.sentence);
  }
}

TEST(QualityMargin, TheWaldMarginAndItsArgument) {
  // The margin is 0 with no cases, with no hits and with every hit; at both ends p(1 − p) is 0.
  EXPECT_EQ(Quality::Margin(0, 0), 0);
  EXPECT_EQ(Quality::Margin(0, 10), 0);
  EXPECT_EQ(Quality::Margin(10, 10), 0);
  // 45 of 50 gives p = 0.9, and 1.959964 × sqrt(0.9 × 0.1 / 50) = 1.959964 × 0.0424264 ≈
  // 0.0831542. The report prints this as 8.3pp.
  EXPECT_NEAR(Quality::Margin(45, 50), 0.0831542, 1e-7);
  // Hits below 0 or above the case count, here -1 and 11 of 10, throw an argument error whose
  // message starts with the parameter name.
  for (const int hits : {-1, 11}) {
    SCOPED_TRACE(hits);
    try {
      (void)Quality::Margin(hits, 10);
      ADD_FAILURE() << "no error";
    } catch (const Error& error) {
      EXPECT_EQ(error.kind(), ErrorKind::kArgument);
      EXPECT_TRUE(std::string_view(error.what()).starts_with("hits: ")) << error.what();
    }
  }
}

// Makes exact ExactMatch results, correct and answered close_ticket, followed by other results
// with the given outcome, not correct and with a default answer. Every probe stays default.
std::vector<SelectionResult> Results(int exact, int other, SelectionOutcome outcome = SelectionOutcome::FalseNegative) {
  std::vector<SelectionResult> results;
  for (int i = 0; i < exact + other; ++i) {
    SelectionResult result;
    result.Outcome = i < exact ? SelectionOutcome::ExactMatch : outcome;
    result.Correct = i < exact;
    // Only the exact results get an answer. Render's outcomes line is read from the answers, so
    // the others count as unread whatever their Outcome.
    if (i < exact) result.Answer = Answer("close_ticket", {"close_ticket"});
    results.push_back(result);
  }
  return results;
}

TEST(QualityRender, Reports) {
  struct Row {
    const char* name;
    std::vector<SelectionResult> results;
    const char* selector;
    const char* provenance;
    std::vector<std::string> lines;
  };
  // One FalseNegative result carrying a Prohibited sentence. Render counts it under prohibited and
  // lists it last, with its id and its quoted query.
  std::vector<SelectionResult> prohibited = Results(0, 1);
  prohibited[0].Probe.Id = "P-00007";
  prohibited[0].Probe.Query = "close the ticket";
  prohibited[0].Prohibited = "answered none and the decline unmet_object";
  // A non-empty provenance is echoed after the targets on the exact-match and answered-correctly
  // lines; an empty one reads provenance not stated, with no echo. Worked: 45/50 is 90.0% ± 8.3pp,
  // 1/16 is 6.25% printed 6.3% ± 11.9pp, 14/16 is 87.5% ± 16.2pp, and with no results every share
  // and margin is 0.
  const Row rows[] = {
      {"45 of 50", Results(45, 5), "kiv_plan at L0", "generated",
       {"selector          : kiv_plan at L0", "cases             : 50", "corpus            : generated",
        "exact match       :    45    90.0%   +/-  8.3pp (95%)      target > 90%; generated",
        "partial match     :     0     0.0%   +/-  0.0pp (95%)",
        "false positive    :     0     0.0%   +/-  0.0pp (95%)      target < 5%",
        "false negative    :     5    10.0%   +/-  8.3pp (95%)",
        "clarified         :     0     0.0%   +/-  0.0pp (95%)      their scorer counts these as false negatives",
        "", "answered correctly:    45    90.0%   +/-  8.3pp (95%)      this is the one that is asserted; generated",
        "", "outcomes          : resolved 45, incomplete 0, ambiguous 0, unmet_object 0, unmet_action 0, unread 5",
        "prohibited        : 0      an answer that named a tool declined, or a hard decline its tool plainly "
        "answers"}},
      {"no results", {}, "s", "",
       {"selector          : s", "cases             : 0", "corpus            : provenance not stated",
        "exact match       :     0     0.0%   +/-  0.0pp (95%)      target > 90%",
        "partial match     :     0     0.0%   +/-  0.0pp (95%)",
        "false positive    :     0     0.0%   +/-  0.0pp (95%)      target < 5%",
        "false negative    :     0     0.0%   +/-  0.0pp (95%)",
        "clarified         :     0     0.0%   +/-  0.0pp (95%)      their scorer counts these as false negatives",
        "", "answered correctly:     0     0.0%   +/-  0.0pp (95%)      this is the one that is asserted", "",
        "outcomes          : resolved 0, incomplete 0, ambiguous 0, unmet_object 0, unmet_action 0, unread 0",
        "prohibited        : 0      an answer that named a tool declined, or a hard decline its tool plainly "
        "answers"}},
      {"1 of 16 and a prohibited answer", [&] {
         // 1 exact result and 14 Clarified ones with default answers, then the prohibited
         // FalseNegative: false negative is 1 and unread is 15.
         std::vector<SelectionResult> results = Results(1, 14, SelectionOutcome::Clarified);
         results.push_back(prohibited[0]);
         return results;
       }(),
       "s", "",
       {"selector          : s", "cases             : 16", "corpus            : provenance not stated",
        "exact match       :     1     6.3%   +/- 11.9pp (95%)      target > 90%",
        "partial match     :     0     0.0%   +/-  0.0pp (95%)",
        "false positive    :     0     0.0%   +/-  0.0pp (95%)      target < 5%",
        "false negative    :     1     6.3%   +/- 11.9pp (95%)",
        "clarified         :    14    87.5%   +/- 16.2pp (95%)      their scorer counts these as false negatives",
        "", "answered correctly:     1     6.3%   +/- 11.9pp (95%)      this is the one that is asserted", "",
        "outcomes          : resolved 1, incomplete 0, ambiguous 0, unmet_object 0, unmet_action 0, unread 15",
        "prohibited        : 1      an answer that named a tool declined, or a hard decline its tool plainly "
        "answers",
        "  prohibited P-00007: \"close the ticket\" answered none and the decline unmet_object"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Quality::Render(&row.results, row.selector, row.provenance), row.lines);
  }
  // The provenance argument can be left out, but the result list cannot be null.
  EXPECT_THROW((void)Quality::Render(nullptr, "s"), Error);
}

TEST(QualityRender, OutsideTextStaysOnItsLine) {
  std::vector<SelectionResult> results = Results(0, 1);
  // The id, query, selector and provenance carry line breaks, a tab, Unicode separators and
  // control bytes; Render escapes them so that each report line stays one line.
  results[0].Probe.Id = "P-\x1b[2J";
  results[0].Probe.Query = "close\nthe\tticket\r\u2028\u0085 caf\u00e9 \\n";
  results[0].Prohibited = "answered none and the decline unmet_object";
  const std::vector<std::string> lines =
      Quality::Render(&results, "sel\u2029ector\x7f", "made\nby hand");
  EXPECT_EQ(lines[0], "selector          : sel\\u2029ector\\u007F");
  // A newline in the provenance becomes a backslash and n, both on the corpus line and after the
  // exact-match target.
  EXPECT_EQ(lines[2], "corpus            : made\\nby hand");
  EXPECT_EQ(lines[3], "exact match       :     0     0.0%   +/-  0.0pp (95%)      target > 90%; made\\nby hand");
  EXPECT_EQ(lines.back(),
            "  prohibited P-\\u001B[2J: \"close\\nthe\\tticket\\r\\u2028\\u0085 caf\u00e9 \\n\" answered none and the "
            "decline unmet_object");
}

}  // namespace
}  // namespace kiv
