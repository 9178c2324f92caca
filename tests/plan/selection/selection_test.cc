/*
 * Tests the Selection record and its derived answers: what a default Selection reports, which
 * outcome word wins when several rules could apply, the order of Guidance::Outcomes, the
 * predicates and the Coverage ratio, and what Evidenced copies from another Selection. Each test
 * sets public fields directly and then reads the derived methods. No call sequence is needed
 * beyond that.
 */
#include "plan/selection/selection.h"

#include <gtest/gtest.h>

#include <array>

#include "plan/selection/guidance.h"

namespace kiv {
namespace {

// A default Selection has no tool and no candidates, so it reads as none, unresolved and "unread",
// with zero coverage and rung L0. A default PlanStep starts at depth 1 with every list empty.
TEST(SelectionTest, NewSelection) {
  const Selection selection;
  EXPECT_TRUE(selection.IsNone());
  EXPECT_FALSE(selection.IsResolved());
  EXPECT_DOUBLE_EQ(selection.Coverage(), 0.0);
  EXPECT_EQ(selection.Outcome(), "unread");
  EXPECT_EQ(selection.Verdict(), "unread");
  EXPECT_FALSE(selection.IsHard());
  EXPECT_EQ(selection.Reached, Rung::L0);
  const PlanStep step;
  EXPECT_EQ(step.Depth, 1);
  EXPECT_TRUE(step.Fills.empty() && step.Field.empty() && step.Arguments.empty() &&
              step.From.empty());
}

// The rows show that the rules are tried in order and the first match wins. One candidate with
// nothing missing gives resolved. Any missing parameter gives incomplete, even with two
// candidates, so incomplete is checked before ambiguous. With no candidates the outcome comes from
// Axis: action gives unmet_object, object or both gives unmet_action, and an empty axis gives
// unread.
TEST(SelectionTest, OutcomeWordFirstRuleWins) {
  struct Row {
    const char* name;
    std::vector<std::string> candidates, missing;
    std::string axis, confirm;
    std::string_view outcome;
    bool hard;
  };
  // IsHard is true only for the unmet rows whose Confirm is empty. Once a confirm name is set, the
  // same outcome is no longer hard.
  const std::array<Row, 10> rows = {{
      {"one candidate, tool empty", {"a"}, {}, "", "", "resolved", false},
      {"one candidate, missing", {"a"}, {"x"}, "", "", "incomplete", false},
      {"two candidates, missing", {"a", "b"}, {"x"}, "", "", "incomplete", false},
      {"two candidates", {"a", "b"}, {}, "both", "", "ambiguous", false},
      {"action axis", {}, {}, "action", "", "unmet_object", true},
      {"object axis", {}, {}, "object", "", "unmet_action", true},
      {"both axes", {}, {}, "both", "", "unmet_action", true},
      {"no axis", {}, {}, "", "", "unread", false},
      {"action axis, confirm", {}, {}, "action", "delete_file", "unmet_object", false},
      {"object axis, confirm", {}, {}, "object", "delete_file", "unmet_action", false},
  }};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Selection selection;
    selection.Candidates = row.candidates;
    selection.Missing = row.missing;
    selection.Axis = row.axis;
    selection.Confirm = row.confirm;
    EXPECT_EQ(selection.Outcome(), row.outcome);
    EXPECT_EQ(selection.IsHard(), row.hard);
  }
}

// The six words must stay in the same order in which Outcome tries its rules, from resolved down
// to the unread fallback.
TEST(SelectionTest, OutcomesListTheWordsInRuleOrder) {
  EXPECT_EQ(Guidance::Outcomes,
            (std::array<std::string_view, 6>{"resolved", "incomplete", "ambiguous",
                                             "unmet_object", "unmet_action", "unread"}));
}

// Ambiguous and incomplete can both hold at once. Coverage is MatchedTerms divided by
// ClauseTokens, so 3 of 4 gives 0.75. Zero clause tokens gives 0.0 instead of a division by zero.
TEST(SelectionTest, TestsAndCoverage) {
  Selection selection;
  selection.Candidates = {"a", "b"};
  selection.Missing = {"x"};
  EXPECT_TRUE(selection.IsAmbiguous());
  EXPECT_TRUE(selection.IsIncomplete());
  EXPECT_FALSE(selection.IsResolved());
  EXPECT_FALSE(selection.IsNone());
  selection.MatchedTerms = 3;
  selection.ClauseTokens = 4;
  EXPECT_DOUBLE_EQ(selection.Coverage(), 0.75);
  selection.ClauseTokens = 0;
  EXPECT_DOUBLE_EQ(selection.Coverage(), 0.0);
  // A tool name alone is enough to make IsNone false, even with no candidates.
  Selection tool_only;
  tool_only.Tool = "a";
  EXPECT_FALSE(tool_only.IsNone());
}

// Evidenced copies the evidence fields (Related, RelatedMore, Axis, Offered) from the source and
// leaves the target's own Tool, Candidates and Missing alone. It returns the target itself, so
// calls can be chained.
TEST(SelectionTest, EvidencedCopiesOnlyTheEvidence) {
  Selection source;
  source.Axis = "action";
  source.Related = {"a", "b", "c", "d", "e", "f", "g", "h"};
  source.RelatedMore = 5;
  source.MatchedWords = {"delete"};
  source.Offered = {"x"};
  source.Tool = "source_tool";
  Selection target;
  target.Tool = "target_tool";
  target.Candidates = {"target_tool"};
  target.Missing = {"id"};
  Selection& result = target.Evidenced(&source);
  EXPECT_EQ(&result, &target);
  EXPECT_EQ(target.Related, source.Related);
  EXPECT_EQ(target.RelatedMore, 5);
  EXPECT_EQ(target.Axis, "action");
  EXPECT_EQ(target.Offered, source.Offered);
  EXPECT_EQ(target.Tool, "target_tool");
  EXPECT_EQ(target.Candidates, std::vector<std::string>{"target_tool"});
  EXPECT_EQ(target.Missing, std::vector<std::string>{"id"});
  // A null source is accepted, returns the target and changes nothing.
  EXPECT_EQ(&target.Evidenced(nullptr), &target);
  EXPECT_EQ(target.RelatedMore, 5);
}

}  // namespace
}  // namespace kiv
