// The dialogue report against its baseline (the wrong-write limit of 0 held
// with or without one), its description, and its JSON with the baseline's.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "plan/evaluation/dialogues.h"
#include "plan/support/errors.h"
#include "plan/support/json_writer.h"

namespace kiv {
namespace {

using Texts = std::vector<std::string>;

// Only the id, outcome and wrong-write flag are set; every other field keeps its default.
DialogueRow Played(const char* id, const char* outcome, bool wrong_write = false) {
  DialogueRow row;
  row.Case.Id = id;
  row.Outcome = outcome;
  row.WrongWrite = wrong_write;
  return row;
}

// 3 wrong writes, 10 correct and 4 wrong conversations.
DialogueReport Breaching() {
  // Correct is right plus left, 7 + 3 = 10; rows w1, w2 and w4 carry the wrong write and w1 to w4
  // are the wrong ones, which is what the breach texts list.
  DialogueReport report;
  report.Cases = 16;
  report.Right = 7;
  report.Left = 3;
  report.Wrong = 4;
  report.WrongWrite = 3;
  report.Asked = 2;
  report.Rows = {Played("w1", "wrong", true), Played("r1", "right"), Played("w2", "wrong", true),
                 Played("w3", "wrong"), Played("a1", "asked"), Played("w4", "wrong", true)};
  return report;
}

TEST(DialogueCheck, ListsEachBrokenLimitInOrder) {
  const std::string wrote = "a write was called wrongly 3 time(s), and the limit is 0: w1, w2, w4";
  struct Row {
    const char* name;
    bool with_baseline;
    DialogueBaseline baseline;
    Texts breaches;
  };
  // A baseline is {min correct, max wrong}; breaches come in the order wrong write, correct,
  // wrong, and 10 against {10, 4} shows both bounds are inclusive.
  const std::array<Row, 5> rows = {{
      {"all three, in order",
       true,
       {12, 2},
       {wrote, "correct conversations fell to 10 from at least 12",
        "wrong conversations rose to 4 from at most 2: w1, w2, w3, w4"}},
      {"exactly at the floor and the ceiling", true, {10, 4}, {wrote}},
      {"one below and one above", true, {11, 3},
       {wrote, "correct conversations fell to 10 from at least 11",
        "wrong conversations rose to 4 from at most 3: w1, w2, w3, w4"}},
      // The wrong-write limit is 0 whatever the baseline, also without one.
      {"no baseline", false, {}, {wrote}},
      {"a zero baseline", true, {0, 0}, {wrote, "wrong conversations rose to 4 from at most 0: w1, w2, w3, w4"}},
  }};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Dialogues::Check(Breaching(), row.with_baseline ? &row.baseline : nullptr), row.breaches);
  }

  DialogueReport clean = Breaching();
  clean.WrongWrite = 0;
  // Clearing both the count and each row's flag removes the wrong-write breach entirely.
  for (DialogueRow& played : clean.Rows) played.WrongWrite = false;
  EXPECT_TRUE(Dialogues::Check(clean, nullptr).empty());
  // The baseline met by a report is its own correct count, 10, and wrong count, 4, so checking
  // against it finds nothing.
  const DialogueBaseline met = Dialogues::BaselineOf(clean);
  EXPECT_EQ(met.MinCorrect, 10);
  EXPECT_EQ(met.MaxWrong, 4);
  EXPECT_TRUE(Dialogues::Check(clean, &met).empty());
}

TEST(DialogueDescribe, WritesTheSummaryAndShare) {
  struct Row {
    std::int32_t cases, right, left;
    const char* correct_line;
  };
  // 2/3 is 66.67%, shown as 66.7%, and 0/0 is written as 0.0%, not as a division fault.
  const std::array<Row, 6> rows = {{
      {0, 0, 0, "  correct                : 0/0 (0.0%): 0 right, 0 left alone"},
      {4, 2, 1, "  correct                : 3/4 (75.0%): 2 right, 1 left alone"},
      {3, 2, 0, "  correct                : 2/3 (66.7%): 2 right, 0 left alone"},
      // 1/16 is 6.25 exactly, rounded half away from zero.
      {16, 1, 0, "  correct                : 1/16 (6.3%): 1 right, 0 left alone"},
      // 3/2000 times 100 is 0.1499999999999999944 as a double: below the half.
      {2000, 2, 1, "  correct                : 3/2000 (0.1%): 2 right, 1 left alone"},
      {8, 8, 0, "  correct                : 8/8 (100.0%): 8 right, 0 left alone"},
  }};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.correct_line);
    DialogueReport report;
    report.Cases = row.cases;
    report.Right = row.right;
    report.Left = row.left;
    report.Wrong = 5;
    report.WrongWrite = 1;
    report.Asked = 2;
    report.PlanCalls = 9;
    // With no rows in the report, Describe yields just the five summary lines.
    const Texts lines = Dialogues::Describe(report, true);
    EXPECT_EQ(lines, (Texts{"  conversations          : " + std::to_string(row.cases), row.correct_line,
                            "  wrong                  : 5 (on a write: 1)", "  asked, not finished    : 2",
                            "  plan calls             : 9"}));
  }
}

TEST(DialogueDescribe, ListsTheChosenConversationsWithTheirTraces) {
  DialogueReport report;
  report.Cases = 3;
  report.Right = 1;
  report.Left = 1;
  report.Asked = 1;
  report.Rows = {Played("r", "right"), Played("l", "left"), Played("a", "asked")};
  report.Rows[0].Case.Shape = "plain";
  report.Rows[2].Trace = {"'x' -> unread   by ", "defer"};
  const Texts all = Dialogues::Describe(report, true);
  // Rows follow the five summary lines as outcome, id and bracketed shape (empty brackets when
  // unset), each trace line indented six spaces.
  EXPECT_EQ(Texts(all.begin() + 5, all.end()),
            (Texts{"  right: r [plain]", "  left: l []", "  asked: a []", "      'x' -> unread   by ", "      defer"}));
  // With false, the right and left rows are left out, while the asked row and its trace stay.
  const Texts some = Dialogues::Describe(report, false);
  EXPECT_EQ(Texts(some.begin() + 5, some.end()), (Texts{"  asked: a []", "      'x' -> unread   by ", "      defer"}));
  report.Rows.pop_back();
  // Without the asked row, nothing beyond the summary is listed.
  EXPECT_EQ(Dialogues::Describe(report, false).size(), 5u);
}

TEST(DialogueJson, WritesTheReportWithoutRowsAndRoundTripsTheBaseline) {
  DialogueReport report = Breaching();
  JsonWriter writer;
  Dialogues::WriteJson(writer, report);
  // Rows are not written; coverage is (7 + 3) / 16 = 0.625.
  EXPECT_EQ(writer.text(),
            R"({"cases":16,"right":7,"left":3,"wrong":4,"wrong_write":3,"asked":2,"plan_calls":0,"coverage":0.625})");
  JsonWriter empty;
  Dialogues::WriteJson(empty, DialogueReport{});
  // An empty report gives coverage 0, not the result of dividing 0 by 0.
  EXPECT_EQ(empty.text(),
            R"({"cases":0,"right":0,"left":0,"wrong":0,"wrong_write":0,"asked":0,"plan_calls":0,"coverage":0})");

  JsonWriter baseline;
  Dialogues::WriteJson(baseline, Dialogues::BaselineOf(report));
  EXPECT_EQ(baseline.text(), R"({"min_correct":10,"max_wrong":4})");
  const DialogueBaseline read = Dialogues::ReadBaseline(baseline.text());
  EXPECT_EQ(read.MinCorrect, 10);
  EXPECT_EQ(read.MaxWrong, 4);
  // A missing key reads as 0.
  EXPECT_EQ(Dialogues::ReadBaseline("{}").MinCorrect, 0);

  // An array, a negative number, a fraction and a quoted number are each refused with Error.
  for (const char* bad : {"[]", R"({"max_wrong":-1})", R"({"min_correct":1.5})", R"({"min_correct":"3"})"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW((void)Dialogues::ReadBaseline(bad), Error);
  }
}

}  // namespace
}  // namespace kiv
