/*
 * Checks the static helpers of Session: Bounded counts unread answers in
 * SessionContext::UnreadAsked and defers once MaxRephrase is used up or asking is off; Answer and
 * With build a Selection for a table row and add values to one; SagaOf lists, for each
 * irreversible tool step of a plan, the later compensable steps. Unread and Resolved build the two
 * answer shapes Bounded tells apart.
 */
#include "plan/session/session.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>

#include "plan/support/errors.h"

namespace kiv {
namespace {

using Names = std::vector<std::string>;
using Values = OrdinalMap<std::string>;

Selection Unread() { return Selection(); }

Selection Resolved(const std::string& tool) {
  Selection answer;
  answer.Tool = tool;
  answer.Candidates = {tool};
  return answer;
}

TEST(SessionBoundedTest, RephraseBound) {
  struct Turn {
    bool unread;
    int unread_asked_after;
    bool deferred;
  };
  struct Row {
    const char* name;
    int max_rephrase;
    bool ask_to_rephrase;
    std::vector<Turn> turns;
  };
  // Each turn gives whether the answer is unread, then the count and Deferred expected after
  // Bounded. With MaxRephrase 1 the first unread turn asks and counts 1, the second defers and
  // leaves the count at 1; a resolved turn resets it to 0; MaxRephrase 0 sets no limit; with
  // asking off the answer defers at once and the count stays 0.
  const std::array<Row, 4> rows = {{
      {"defaults: ask once, then defer", 1, true, {{true, 1, false}, {true, 1, true}}},
      {"a resolved turn in between resets the count",
       1,
       true,
       {{true, 1, false}, {false, 0, false}, {true, 1, false}}},
      {"no limit keeps asking", 0, true, {{true, 1, false}, {true, 2, false}, {true, 3, false}}},
      {"asking off defers at once", 1, false, {{true, 0, true}}},
  }};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SessionContext context;
    context.MaxRephrase = row.max_rephrase;
    context.AskToRephrase = row.ask_to_rephrase;
    // One context runs through a row's turns, so the count carries from call to call.
    for (const Turn& turn : row.turns) {
      Selection answer = turn.unread ? Unread() : Resolved("a");
      Session::Bounded(answer, &context);
      EXPECT_EQ(context.UnreadAsked, turn.unread_asked_after);
      EXPECT_EQ(answer.Deferred, turn.deferred);
    }
  }
}

TEST(SessionBoundedTest, ConfirmingOrRefusedAnswersAreNotUnread) {
  // A confirming or refused answer names no tool, yet it is not unread, so it resets the count
  // from 1 and does not defer.
  for (const bool refused : {false, true}) {
    SessionContext context;
    context.UnreadAsked = 1;
    Selection answer;
    if (refused)
      answer.Refused = true;
    else
      answer.Confirm = "delete_record";
    Session::Bounded(answer, &context);
    EXPECT_EQ(context.UnreadAsked, 0);
    EXPECT_FALSE(answer.Deferred);
  }
}

TEST(SessionBoundedTest, DeferredAnswerDefersOnlyItsUnreadSteps) {
  SessionContext context;
  context.AskToRephrase = false;
  Selection answer;
  answer.Steps = {Unread(), Resolved("a"), Unread()};
  Session::Bounded(answer, &context);
  // Deferring marks the answer and only its unread steps; the resolved step in the middle is left
  // alone.
  EXPECT_TRUE(answer.Deferred);
  EXPECT_TRUE(answer.Steps[0].Deferred);
  EXPECT_FALSE(answer.Steps[1].Deferred);
  EXPECT_TRUE(answer.Steps[2].Deferred);

  Selection alone;
  // With a null context there is no count and nothing defers.
  Session::Bounded(alone, nullptr);
  EXPECT_FALSE(alone.Deferred);
}

TEST(SessionBoundedTest, CountStopsAtTheLargestWholeNumber) {
  // With no limit the count stops at the largest int instead of overflowing, and the answer still
  // does not defer.
  SessionContext context;
  context.MaxRephrase = 0;
  context.UnreadAsked = std::numeric_limits<int>::max();
  Selection answer;
  Session::Bounded(answer, &context);
  EXPECT_EQ(context.UnreadAsked, std::numeric_limits<int>::max());
  EXPECT_FALSE(answer.Deferred);
}

ToolTerms Row(const std::string& name, Names needs) {
  ToolTerms row;
  row.Name = name;
  row.Needs = std::move(needs);
  return row;
}

TermTable Table() {
  return TermTable({Row("send_invoice", {"customer", "due_date"}), Row("list_orders", {})}, {},
                   Names{});
}

TEST(SessionAnswerTest, AnswerForARow) {
  // Missing keeps the row's order of needs minus the given ones, customer then amount, and Answer
  // sets no Question.
  const Selection answer = Session::Answer(Row("send_invoice", {"customer", "due_date", "amount"}),
                                           {{"due_date", "today"}}, {{"due_date", "turn"}}, "reply");
  EXPECT_EQ(answer.Tool, "send_invoice");
  EXPECT_EQ(answer.Candidates, Names{"send_invoice"});
  EXPECT_EQ(answer.Missing, (Names{"customer", "amount"}));
  EXPECT_EQ(answer.Arguments, (Values{{"due_date", "today"}}));
  EXPECT_EQ(answer.Sources, (Values{{"due_date", "turn"}}));
  EXPECT_EQ(answer.DecidedBy, "reply");
  EXPECT_EQ(answer.Question, "");
}

TEST(SessionAnswerTest, WithAddsValuesAndKeepsHeldOnes) {
  const TermTable table = Table();
  auto answer = std::make_shared<Selection>();
  answer->Tool = "send_invoice";
  answer->Candidates = {"send_invoice"};
  answer->Missing = {"customer", "due_date"};
  answer->Arguments = {{"due_date", "today"}, {"note", "hi"}};
  answer->Sources = {{"note", "reply"}, {"stale", "turn"}};
  answer->DecidedBy = "verb";
  answer->Rewrites = {"pls -> please"};
  answer->Verbal = true;
  answer->Axis = "both";
  answer->VerbWord = "send";
  answer->Confirm = "send_invoice";
  answer->Plan = {PlanStep()};

  // With gives a new Selection: an added value fills only a name not already held, so due_date
  // keeps "today" while customer gains "acme" sourced "chain". The held due_date, which had no
  // source, is sourced "turn", the source "stale" without an argument is gone, Missing is
  // recomputed from the table's row, Confirm and Plan are cleared, and DecidedBy, Rewrites,
  // Verbal, Axis and VerbWord carry over.
  const auto remade = Session::With(&table, answer, {{"customer", "acme"}, {"due_date", "x"}}, "chain");
  ASSERT_NE(remade, answer);
  EXPECT_EQ(remade->Arguments, (Values{{"customer", "acme"}, {"due_date", "today"}, {"note", "hi"}}));
  EXPECT_EQ(remade->Sources,
            (Values{{"customer", "chain"}, {"due_date", "turn"}, {"note", "reply"}}));
  EXPECT_TRUE(remade->Missing.empty());
  EXPECT_TRUE(remade->IsResolved());
  EXPECT_EQ(remade->DecidedBy, "verb");
  EXPECT_EQ(remade->Rewrites, Names{"pls -> please"});
  EXPECT_TRUE(remade->Verbal);
  EXPECT_EQ(remade->Axis, "both");
  EXPECT_EQ(remade->VerbWord, "send");
  EXPECT_EQ(remade->Confirm, "");
  EXPECT_TRUE(remade->Plan.empty());
  EXPECT_EQ(remade->Question, "");

  // "x" is no need of send_invoice, so customer stays missing, and the question is built from the
  // tool's name with its underscore read as a space.
  const auto partial = Session::With(&table, answer, {{"x", "1"}}, "context");
  EXPECT_EQ(partial->Missing, Names{"customer"});
  EXPECT_EQ(partial->Question, "To send invoice, which customer?");
}

TEST(SessionAnswerTest, WithReturnsTheSameAnswerWhenNothingChanges) {
  const TermTable table = Table();
  auto known = std::make_shared<Selection>(Resolved("send_invoice"));
  auto unknown = std::make_shared<Selection>(Resolved("not_in_table"));
  auto no_tool = std::make_shared<Selection>();
  const Values added = {{"customer", "acme"}};
  // With hands back the same pointer when the tool is unknown to the table, there is no tool,
  // nothing is added or the answer is null; a null table throws an argument error whose message
  // starts with "table: ".
  EXPECT_EQ(Session::With(&table, unknown, added, "chain"), unknown);
  EXPECT_EQ(Session::With(&table, no_tool, added, "chain"), no_tool);
  EXPECT_EQ(Session::With(&table, known, {}, "chain"), known);
  EXPECT_EQ(Session::With(&table, nullptr, added, "chain"), nullptr);
  try {
    Session::With(nullptr, known, added, "chain");
    ADD_FAILURE();
  } catch (const Error& error) {
    EXPECT_EQ(error.kind(), ErrorKind::kArgument);
    EXPECT_EQ(error.message().substr(0, 7), "table: ");
  }
}

// The kinds used here are "tool", "ask" and "compute".
PlanItem Step(int index, std::string_view kind, const std::string& tool) {
  PlanItem step;
  step.Index = index;
  step.Kind = std::string(kind);
  step.Selection->Tool = tool;
  return step;
}

TEST(SessionSagaTest, PivotsListLaterCompensableSteps) {
  struct Pivot {
    int step;
    std::string tool;
    std::vector<int> compensable;
  };
  struct Row {
    const char* name;
    std::vector<std::pair<std::string_view, std::string>> steps;  // kind, tool
    std::string outcome;
    std::vector<Pivot> pivots;
  };
  const OrdinalSet irreversible = {"delete_record", "wipe", "both"};
  const OrdinalSet compensable = {"create_backup", "notify_owner", "both"};
  // A pivot is a tool step with an irreversible tool, listing the later tool steps whose tool is
  // compensable and not also irreversible; a pivot with no such step is left out, an "ask" outcome
  // still gets pivots, and a declined plan gets none.
  const std::array<Row, 6> rows = {{
      {"compensable step before the irreversible one",
       {{"tool", "delete_record"}, {"tool", "create_backup"}},
       "run",
       {{0, "delete_record", {1}}}},
      {"one pivot",
       {{"tool", "create_backup"}, {"tool", "delete_record"}, {"tool", "notify_owner"}},
       "run",
       {{1, "delete_record", {2}}}},
      {"irreversible and compensable is never listed",
       {{"tool", "wipe"}, {"tool", "both"}, {"tool", "notify_owner"}},
       "run",
       {{0, "wipe", {2}}, {1, "both", {2}}}},
      {"only tool steps count",
       {{"ask", "delete_record"}, {"tool", "delete_record"}, {"compute", "notify_owner"},
        {"tool", "notify_owner"}},
       "ask",
       {{1, "delete_record", {3}}}},
      {"no later compensable step", {{"tool", "notify_owner"}, {"tool", "wipe"}}, "run", {}},
      {"declined plan", {{"tool", "wipe"}, {"tool", "notify_owner"}}, "declined", {}},
  }};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TurnPlan plan;
    plan.Outcome = row.outcome;
    for (const auto& [kind, tool] : row.steps)
      plan.Steps.push_back(Step(static_cast<int>(plan.Steps.size()), kind, tool));
    const PlanSaga saga = Session::SagaOf(plan, irreversible, compensable);
    ASSERT_EQ(saga.Pivots.size(), row.pivots.size());
    for (std::size_t i = 0; i < row.pivots.size(); ++i) {
      EXPECT_EQ(saga.Pivots[i].Step, row.pivots[i].step);
      EXPECT_EQ(saga.Pivots[i].Tool, row.pivots[i].tool);
      EXPECT_EQ(saga.Pivots[i].Compensable, row.pivots[i].compensable);
    }
  }
}

TEST(SessionSagaTest, HandNumberedStepsCompareByIndex) {
  TurnPlan plan;
  // Later is judged by Index, not vector position: the pivot at index 1 lists steps 5 and 3, in
  // vector order.
  plan.Steps = {Step(5, "tool", "notify_owner"), Step(1, "tool", "delete_record"),
                Step(3, "tool", "create_backup")};
  const PlanSaga saga = Session::SagaOf(plan, {"delete_record"}, {"notify_owner", "create_backup"});
  ASSERT_EQ(saga.Pivots.size(), 1u);
  EXPECT_EQ(saga.Pivots[0].Compensable, (std::vector<int>{5, 3}));
}

}  // namespace
}  // namespace kiv
