// The ratchet's breaches, tighter limits, baselines and report lines as
// golden text, and the baseline's JSON read and written.
#include "plan/evaluation/ratchet_baseline.h"

#include <gtest/gtest.h>

#include "plan/support/errors.h"
#include "plan/support/json_writer.h"

namespace kiv {
namespace {

using Lines = std::vector<std::string>;

// A resolved answer: the tool is its only candidate, decidedBy names the rule that chose it, and
// arguments are the values it filled.
Selection Resolved(const std::string& tool, std::string decidedBy, OrdinalMap<std::string> arguments = {}) {
  Selection answer;
  answer.Tool = tool;
  answer.Candidates = {tool};
  answer.DecidedBy = std::move(decidedBy);
  answer.Arguments = std::move(arguments);
  return answer;
}

// A labelled case. needsClarification marks a case whose right answer is a question, so resolving
// it, even to the label, counts as a guess. arguments are the values the answer is expected to
// fill.
RatchetCase Case(std::string id, std::string label, bool needsClarification = false,
                 OrdinalMap<std::string> arguments = {}) {
  RatchetCase labelled;
  labelled.Id = std::move(id);
  labelled.Label = std::move(label);
  labelled.NeedsClarification = needsClarification;
  labelled.Arguments = std::move(arguments);
  return labelled;
}

// Eight cases: two right, two guesses, a wrong write, a wrong read, a right
// write with a wrong argument, a missed argument, and an unanswered case.
RatchetReport Sample() {
  // writes is the set RowOf checks tools against. c4 forcing delete_file is the only forced answer
  // in it, so c4 alone is reported as a write forced wrongly.
  const OrdinalSet writes = {"delete_file", "send_email"};
  // c6 fills to with Ann where ann is expected, so the comparison is case-sensitive and the
  // argument counts as wrong. c6 still counts among the 3 correct answers, with c1 and c2. c8 is
  // the one unanswered case.
  std::vector<RatchetRow> rows = {
      Ratchet::RowOf(Case("c1", "read_email"), Resolved("read_email", "named"), writes),
      Ratchet::RowOf(Case("c2", "list_files"), Resolved("list_files", "kin"), writes),
      Ratchet::RowOf(Case("c3", "read_email", true), Resolved("read_email", "named"), writes),
      Ratchet::RowOf(Case("c4", "list_files"), Resolved("delete_file", "object-only"), writes),
      Ratchet::RowOf(Case("c5", "read_email"), Resolved("search_email", "named"), writes),
      Ratchet::RowOf(Case("c6", "send_email", false, {{"to", "ann"}}), Resolved("send_email", "named", {{"to", "Ann"}}),
                     writes),
      Ratchet::RowOf(Case("c7", "send_email", true, {{"to", "bob"}}), Resolved("send_email", "named"), writes),
      Ratchet::RowOf(Case("c8", "share_file"), Selection{}, writes),
  };
  // The write sub-report is tallied from the two send_email cases, c6 and c7, and attached by
  // hand. It gives 1 of 2 correct and 1 guessed, which the write limits read.
  std::vector<RatchetRow> written = {rows[5], rows[6]};
  RatchetReport report = Ratchet::Tally(rows);
  report.Writes = std::make_shared<const RatchetReport>(Ratchet::Tally(written));
  return report;
}

TEST(RatchetBaselineTest, OwnBaselineHoldsButForTheWriteHeldAtZero) {
  const RatchetReport report = Sample();
  // A baseline taken from the report sets every limit to the report's own figure. Nothing is
  // beaten, and the only limit broken is the write held at zero, which holds whatever the baseline
  // says.
  const RatchetBaseline own = Ratchet::BaselineOf(report);
  EXPECT_EQ(Ratchet::Check(&report, &own),
            (Lines{"a write was forced wrongly 1 time(s), and the limit is 0: c4 -> delete_file"}));
  EXPECT_TRUE(Ratchet::Tighter(&report, &own).empty());
}

TEST(RatchetBaselineTest, EveryBreachInOrder) {
  const RatchetReport report = Sample();
  RatchetBaseline tight;  // every ceiling 0
  tight.MinRight = 9;
  tight.MinCorrect = 9;
  tight.MinWriteCorrect = 3;
  tight.MaxWriteGuessed = 0;
  // Breaches come in a fixed order, one line per limit, each listing the cases behind it. Tools
  // named wrongly are the same two cases as forced-wrong, c4 and c5. The floors give the falls: 5
  // right against 9, 3 correct against 9, and 1 write correct against 3.
  EXPECT_EQ(Ratchet::Check(&report, &tight),
            (Lines{
                "a write was forced wrongly 1 time(s), and the limit is 0: c4 -> delete_file",
                "forced-wrong rose to 2 from at most 0: c4 -> delete_file, c5 -> search_email",
                "resolved-right fell to 5 from at least 9",
                "wrong or invented arguments rose to 1 from at most 0: c6 (to)",
                "missed arguments rose to 1 from at most 0: c7 (to)",
                "guesses rose to 2 from at most 0: c3 -> read_email, c7 -> send_email",
                "correct answers fell to 3 from at least 9",
                "tools named wrongly rose to 2 from at most 0: c4 -> delete_file, c5 -> search_email",
                "correct answers on writes fell to 1 from at least 3",
                "guesses on writes rose to 1 from at most 0: c7 -> send_email",
            }));
}

TEST(RatchetBaselineTest, EqualLimitsPassAndBeatenOnesAreListed) {
  const RatchetReport report = Sample();
  RatchetBaseline loose = Ratchet::BaselineOf(report);
  // BaselineOf takes the write limits from the Writes sub-report: 1 correct and 1 guessed.
  EXPECT_EQ(loose.MinWriteCorrect, 1);
  EXPECT_EQ(loose.MaxWriteGuessed, 1);
  loose.MaxForcedWrong += 1;
  loose.MinRight -= 1;
  loose.MaxArgumentsWrong += 1;
  loose.MaxArgumentsMissed += 1;
  loose.MaxGuessed += 1;
  loose.MinCorrect -= 1;
  loose.MaxNamedWrong += 1;
  loose.MinWriteCorrect = 0;
  loose.MaxWriteGuessed = 2;
  // A limit equal to its figure is not listed; each limit loosened by one step is listed, in the
  // same order as the breaches.
  EXPECT_EQ(Ratchet::Tighter(&report, &loose), (Lines{
                                                   "forced-wrong is 2, below the limit of 3",
                                                   "resolved-right is 5, above the floor of 4",
                                                   "wrong arguments are 1, below the limit of 2",
                                                   "missed arguments are 1, below the limit of 2",
                                                   "guesses are 2, below the limit of 3",
                                                   "correct answers are 3, above the floor of 2",
                                                   "tools named wrongly are 2, below the limit of 3",
                                                   "correct answers on writes are 1, above the floor of 0",
                                                   "guesses on writes are 1, below the limit of 2",
                                               }));
  // Without a write sub-report the write limits are neither beaten nor,
  // when absent, checked; a floor above 0 is broken by the missing report.
  RatchetReport bare = report;
  bare.Writes.reset();
  // Without Writes the two write lines drop out, leaving 7 of the 9.
  EXPECT_EQ(Ratchet::Tighter(&bare, &loose).size(), 7u);
  RatchetBaseline floor = Ratchet::BaselineOf(bare);
  EXPECT_FALSE(floor.MinWriteCorrect);
  // Whether MinWriteCorrect is unset or 0, the single breach left is the write forced wrongly. It
  // is found in the main rows, so it survives the loss of Writes.
  EXPECT_EQ(Ratchet::Check(&bare, &floor).size(), 1u);
  floor.MinWriteCorrect = 0;
  EXPECT_EQ(Ratchet::Check(&bare, &floor).size(), 1u);
  floor.MinWriteCorrect = 1;
  EXPECT_EQ(Ratchet::Check(&bare, &floor).back(), "correct answers on writes fell to 0 from at least 1");
}

TEST(RatchetBaselineTest, WithoutABaselineOnlyTheWriteHeldAtZeroIsChecked) {
  const RatchetReport report = Sample();
  EXPECT_EQ(Ratchet::Check(&report, nullptr),
            (Lines{"a write was forced wrongly 1 time(s), and the limit is 0: c4 -> delete_file"}));
  EXPECT_TRUE(Ratchet::Tighter(&report, nullptr).empty());
  // Check with no report returns no lines, and an empty tally breaches nothing.
  EXPECT_TRUE(Ratchet::Check(nullptr, nullptr).empty());
  const RatchetReport clean = Ratchet::Tally({});
  EXPECT_TRUE(Ratchet::Check(&clean, nullptr).empty());
}

// One case answered two ways: the second breaks it exactly when the check of
// its row against the first row's own baseline finds a new breach.
TEST(RatchetBaselineTest, ASecondAnswerBreaksTheCaseWhereTheCheckWouldFail) {
  // Only delete_file is a write here. Moving from a wrong read to delete_file therefore adds a new
  // breach, although the case was already wrong.
  const OrdinalSet writes = {"delete_file"};
  // asking resolves to the label but still lacks id, and asking_elsewhere does the same on another
  // tool. ambiguous asks between two tools.
  Selection asking = Resolved("read_email", "named");
  asking.Missing = {"id"};
  Selection ambiguous;
  ambiguous.Candidates = {"read_email", "search_email"};
  Selection asking_elsewhere = Resolved("search_email", "named");
  asking_elsewhere.Missing = {"id"};
  struct Row {
    std::string name;
    RatchetCase labelled;
    Selection before, after;
    bool breaks;
  };
  // Losing an answer alone does not break a case (wrong, then unanswered). A write forced wrongly
  // that stays forced does not break it again, even under another rule, and an argument the case
  // does not expect is not checked. A guess where a question is right, a newly wrong argument and
  // a move to a wrong tool all break it.
  const Row rows[] = {
      {"the same answer", Case("c", "read_email"), Resolved("read_email", "named"), Resolved("read_email", "named"),
       false},
      {"unanswered, then right", Case("c", "read_email"), Selection{}, Resolved("read_email", "named"), false},
      {"wrong, then unanswered", Case("c", "read_email"), Resolved("search_email", "named"), Selection{}, false},
      {"right, then asking a value of the label", Case("c", "read_email"), Resolved("read_email", "named"), asking,
       true},
      {"right, then wrong", Case("c", "read_email"), Resolved("read_email", "named"), Resolved("search_email", "named"),
       true},
      {"unanswered, then wrong", Case("c", "read_email"), Selection{}, Resolved("search_email", "named"), true},
      {"asked about, then wrong", Case("c", "read_email"), ambiguous, Resolved("search_email", "named"), true},
      {"unanswered, then asking a value of another tool", Case("c", "read_email"), Selection{}, asking_elsewhere, true},
      {"wrong, then a write forced wrongly", Case("c", "read_email"), Resolved("search_email", "named"),
       Resolved("delete_file", "named"), true},
      {"a write forced wrongly stays", Case("c", "read_email"), Resolved("delete_file", "named"),
       Resolved("delete_file", "kin"), false},
      {"unanswered where a question is right, then a guess", Case("c", "read_email", true), Selection{},
       Resolved("read_email", "named"), true},
      {"an expected argument now wrong", Case("c", "read_email", false, {{"id", "7"}}),
       Resolved("read_email", "named", {{"id", "7"}}), Resolved("read_email", "named", {{"id", "8"}}), true},
      {"an argument now filled where the case expects none", Case("c", "read_email"),
       Resolved("read_email", "named"), Resolved("read_email", "named", {{"id", "8"}}), false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Ratchet::Breaks(Ratchet::RowOf(row.labelled, row.before, writes),
                              Ratchet::RowOf(row.labelled, row.after, writes)),
              row.breaks);
  }
}

TEST(RatchetBaselineTest, DescribeLines) {
  // The decided-by lines come in order of rule name, each counting right resolutions out of the
  // resolutions that rule made. Each forced-wrong case gets a wrong line with its label and rule.
  // Worked: 3 of 8 correct is 37.5%, 7 of 8 resolved is 87.5%, and 5 right of 7 resolved is 71.4%.
  EXPECT_EQ(Ratchet::Describe(Sample()),
            (Lines{
                "  cases                  : 8",
                "  answered correctly     : 3/8 (37.5%), a tool named wrongly 2",
                "  coverage               : 7/8 resolved (87.5%)",
                "  precision              : 5/7 right (71.4%)",
                "  forced wrong           : 2 (on a write: 1)",
                "  guessed                : 2 resolved where the case needs clarification",
                "  asked about the label  : 0",
                "  missed                 : 1",
                "  arguments              : 2 checked, 1 wrong, 1 missed",
                "  writes                 : 1/2 answered correctly, 2 resolved, 2 right, 1 guessed, "
                "a tool named wrongly 0",
                "  decided by kin         : 1/1 right",
                "  decided by named       : 4/5 right",
                "  decided by object-only : 0/1 right",
                "  wrong: c4 forced delete_file, label list_files (decided by object-only)",
                "  wrong: c5 forced search_email, label read_email (decided by named)",
            }));
  // An empty tally keeps the nine fixed lines, showing 0/0 as 0.0%, and drops the writes,
  // decided-by and wrong lines.
  EXPECT_EQ(Ratchet::Describe(Ratchet::Tally({})),
            (Lines{
                "  cases                  : 0",
                "  answered correctly     : 0/0 (0.0%), a tool named wrongly 0",
                "  coverage               : 0/0 resolved (0.0%)",
                "  precision              : 0/0 right (0.0%)",
                "  forced wrong           : 0 (on a write: 0)",
                "  guessed                : 0 resolved where the case needs clarification",
                "  asked about the label  : 0",
                "  missed                 : 0",
                "  arguments              : 0 checked, 0 wrong, 0 missed",
            }));
}

TEST(RatchetBaselineTest, ShareRoundsHalvesAwayAndLongRulesAreWrittenWhole) {
  // 1/8 is 12.5% exactly; 1/16 is 6.25%, rounded away to 6.3%.
  std::vector<RatchetRow> rows;
  // Case 0 is decided by a rule twelve characters long and the other fifteen by one of thirteen;
  // all resolve to their label.
  for (int i = 0; i < 16; ++i)
    rows.push_back(Ratchet::RowOf(Case(std::to_string(i), "a"),
                                  i == 0 ? Resolved("a", "twelve-chars") : Resolved("a", "a-rule-of-thirteen"), {}));
  // Correct is cleared on the rows themselves after RowOf, so Tally counts correct answers from
  // that field. The 15 cleared cases stay right, as their label matches.
  for (int i = 1; i < 16; ++i) rows[i].Correct = false;
  const Lines lines = Ratchet::Describe(Ratchet::Tally(rows));
  EXPECT_EQ(lines[1], "  answered correctly     : 1/16 (6.3%), a tool named wrongly 0");
  // Rule names no longer than object-only are padded so the colons line up. Twelve or more
  // characters are written whole with the colon straight after, and the lines still follow
  // rule-name order.
  EXPECT_EQ(lines[9], "  decided by a-rule-of-thirteen: 15/15 right");
  EXPECT_EQ(lines[10], "  decided by twelve-chars: 1/1 right");
}

TEST(RatchetBaselineTest, BaselineJsonRoundTrips) {
  RatchetBaseline baseline;
  baseline.MaxForcedWrong = 1;
  baseline.MinRight = 2147483647;
  JsonWriter writer;
  Ratchet::WriteJson(writer, baseline);
  // The seven required limits are always written, in a fixed order. 2147483647, the largest value
  // a limit takes, survives the round trip.
  EXPECT_EQ(writer.text(),
            R"({"max_forced_wrong":1,"min_right":2147483647,"max_arguments_wrong":0,"max_arguments_missed":0,)"
            R"("max_guessed":0,"min_correct":0,"max_named_wrong":0})");
  const RatchetBaseline read = Ratchet::ReadBaseline(writer.text());
  EXPECT_EQ(read.MinRight, 2147483647);
  // A write limit left unset is neither written nor read back, so it stays empty. Once set, even
  // to 0, it is written after the others.
  EXPECT_FALSE(read.MinWriteCorrect);
  baseline.MinWriteCorrect = 0;
  baseline.MaxWriteGuessed = 4;
  JsonWriter optional;
  Ratchet::WriteJson(optional, baseline);
  EXPECT_TRUE(optional.text().ends_with(R"("max_named_wrong":0,"min_write_correct":0,"max_write_guessed":4})"));
  const RatchetBaseline back = Ratchet::ReadBaseline(optional.text());
  EXPECT_EQ(back.MinWriteCorrect, 0);
  EXPECT_EQ(back.MaxWriteGuessed, 4);
  // Missing limits read 0; unknown members are ignored.
  const RatchetBaseline sparse = Ratchet::ReadBaseline(R"({"min_correct":3,"note":"x"})");
  EXPECT_EQ(sparse.MinCorrect, 3);
  EXPECT_EQ(sparse.MaxForcedWrong, 0);
}

TEST(RatchetBaselineTest, RefusesWhatIsNoLimit) {
  struct Row {
    std::string_view json;
    std::string_view message;
  };
  // Any value that is not a whole JSON number from 0 to 2147483647 is refused at its JSON pointer.
  // That includes 1e3, whose value is whole, and 4294967297, which is 2^32 + 1 and would read as 1
  // if cut to 32 bits. A top-level value that is not an object is refused at the empty pointer.
  const Row rows[] = {
      {R"({"min_right":1.5})", "/min_right: expected an integer from 0 to 2147483647"},
      {R"({"min_right":1e3})", "/min_right: expected an integer from 0 to 2147483647"},
      {R"({"max_guessed":-1})", "/max_guessed: expected an integer from 0 to 2147483647"},
      {R"({"min_correct":2147483648})", "/min_correct: expected an integer from 0 to 2147483647"},
      {R"({"max_named_wrong":"3"})", "/max_named_wrong: expected an integer from 0 to 2147483647"},
      {R"({"min_right":null})", "/min_right: expected an integer from 0 to 2147483647"},
      {R"({"max_write_guessed":4294967297})", "/max_write_guessed: expected an integer from 0 to 2147483647"},
      {R"([1])", ": expected an object"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.json);
    try {
      (void)Ratchet::ReadBaseline(row.json);
      ADD_FAILURE() << "read";
    } catch (const Error& error) {
      // Refusals are JSON-reading errors whose whole message is the pointer and the rule.
      EXPECT_EQ(error.kind(), ErrorKind::kJsonReading);
      EXPECT_EQ(std::string_view(error.what()), row.message);
    }
  }
  // Beyond 64 bits: refused, by the JSON reader or as a limit, never wrapped.
  for (std::string_view json : {"{", R"({"min_correct":99999999999999999999})"}) {
    SCOPED_TRACE(json);
    try {
      (void)Ratchet::ReadBaseline(json);
      ADD_FAILURE() << "read";
    } catch (const Error& error) {
      EXPECT_EQ(error.kind(), ErrorKind::kJsonReading);
    }
  }
}

}  // namespace
}  // namespace kiv
