/*
 * Checks the defaults of the session records: a new SessionContext allows 3 hops and 1 rephrase
 * with asking on and holds no values, offers, results or pending turn; a new TurnPlan is empty; a
 * new PlanItem reads from text and holds its own empty Selection and no Compute; a new
 * ContextValue has empty fields.
 */
#include <gtest/gtest.h>

#include "plan/session/session_context.h"
#include "plan/session/turn_plan.h"

namespace kiv {
namespace {

TEST(SessionRecordsTest, NewRecordsHoldTheirDefaults) {
  const SessionContext context;
  EXPECT_EQ(context.MaxHops, 3);
  EXPECT_EQ(context.MaxRephrase, 1);
  EXPECT_TRUE(context.AskToRephrase);
  EXPECT_EQ(context.UnreadAsked, 0);
  EXPECT_EQ(context.Pending, nullptr);
  EXPECT_TRUE(context.PendingTurn.empty() && context.Values.empty() && context.Offered.empty() &&
              context.OfferedFor.empty() && context.OfferedTool.empty() &&
              context.ReturnedBy.empty() && context.Returned.empty());

  const TurnPlan plan;
  EXPECT_TRUE(plan.Outcome.empty() && plan.Steps.empty() && plan.ToModel.empty() &&
              plan.Saga.Pivots.empty() && plan.DeclinedBecause.empty());

  const PlanItem item;
  EXPECT_TRUE(item.ReadFromText);
  ASSERT_NE(item.Selection, nullptr);
  EXPECT_TRUE(item.Selection->IsNone());
  EXPECT_FALSE(item.Compute.has_value());
  EXPECT_EQ(item.Index, 0);

  const ContextValue value;
  EXPECT_TRUE(value.Parameter.empty() && value.Value.empty() && value.Tool.empty() &&
              value.Source.empty());
}

TEST(SessionRecordsTest, EachItemHasItsOwnSelection) {
  PlanItem first, second;
  // Distinct Selection pointers, so filling one item's selection leaves the other's alone.
  EXPECT_NE(first.Selection, second.Selection);
}

}  // namespace
}  // namespace kiv
