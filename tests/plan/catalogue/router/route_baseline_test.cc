/*
 * Exercises the baseline gate for route reports. Router::CheckBaseline compares a RouteReport with
 * a stored RouteBaseline and returns a BaselineResult whose findings each carry a slug and a
 * message. Router::BaselineOf turns a report into a baseline, and WriteJson and ReadBaseline carry
 * that baseline through JSON. The helpers Pair, Report and Slugs build inputs and reduce results
 * to slug lists, so the table cases compare short vectors. That comparison also checks the order
 * in which the findings appear.
 */
#include "plan/catalogue/router/route_baseline.h"

#include <gtest/gtest.h>

#include "plan/support/errors.h"
#include "plan/support/json_writer.h"

namespace kiv {
namespace {

// Fields go in Collision's aggregate order: agent, first tool, second tool, then the shared terms,
// which default to empty.
Collision Pair(std::string agent, std::string first, std::string second, std::vector<std::string> shared = {}) {
  return {std::move(agent), std::move(first), std::move(second), std::move(shared)};
}

// The rung is fixed at "L1", so a rung change can only come from the baseline side. The rate is
// resolved/probes, so Report(4, 5) reads 0.8.
RouteReport Report(int resolved, int probes, std::vector<Collision> collisions = {}) {
  RouteReport report;
  report.Rung = "L1";
  report.Resolved = resolved;
  report.Probes = probes;
  report.Collisions = std::move(collisions);
  return report;
}

std::vector<std::string> Slugs(const BaselineResult& result) {
  std::vector<std::string> slugs;
  for (const BaselineFinding& finding : result.Findings) slugs.push_back(finding.Slug);
  return slugs;
}

// Each entry point throws Error on a null pointer, including when both arguments of CheckBaseline
// are null.
TEST(RouteBaseline, NullArgumentsAreRefused) {
  EXPECT_THROW(Router::CheckBaseline(nullptr, nullptr), Error);
  EXPECT_THROW(Router::BaselineOf(nullptr), Error);
  EXPECT_THROW(RouteBaseline::KeyOf(nullptr), Error);
}

// A missing baseline fails with one finding rather than passing, so a gate with no baseline never
// goes green by accident.
TEST(RouteBaseline, NoBaselineDoesNotPass) {
  const RouteReport report = Report(1, 1);
  const BaselineResult result = Router::CheckBaseline(&report, nullptr);
  EXPECT_FALSE(result.Passed());
  EXPECT_EQ(Slugs(result), std::vector<std::string>{"route_baseline_absent"});
  EXPECT_EQ(result.ToString(),
            "no baseline was given, so nothing was compared. Commit this run's report as the baseline to gate the "
            "next one.");
}

TEST(RouteBaseline, FindsEachRegression) {
  struct Case {
    const char* name;
    RouteBaseline baseline;
    RouteReport report;
    std::vector<std::string> slugs;
  };
  // An empty baseline rung matches any rung. An equal rate passes (0.5 against 1/2), so only a
  // strict drop fails (0.85 against 4/5 = 0.8). Collisions are matched as unordered pairs. A
  // baseline collision that no longer occurs is not a finding.
  const Case cases[] = {
      {"empty rung never moves", {"1", "", 0.5, {}}, Report(1, 1), {}},
      {"rung moved", {"1", "L2", 0.5, {}}, Report(1, 1), {"route_rung_moved"}},
      {"equal rate", {"1", "L1", 0.5, {}}, Report(1, 2), {}},
      {"rate fell", {"1", "L1", 0.85, {}}, Report(4, 5), {"route_resolve_rate_fell"}},
      {"pair swapped is the same pair", {"1", "L1", 1, {Pair("a", "y", "x")}}, Report(1, 1, {Pair("a", "x", "y")}), {}},
      {"a resolved collision still passes", {"1", "L1", 1, {Pair("a", "x", "y")}}, Report(1, 1), {}},
      {"new collisions in key order",
       {"1", "L1", 1, {}},
       Report(1, 1, {Pair("b", "p", "q"), Pair("a", "y", "z"), Pair("a", "x", "z")}),
       {"route_new_collision", "route_new_collision", "route_new_collision"}},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    const BaselineResult result = Router::CheckBaseline(&row.report, &row.baseline);
    EXPECT_EQ(Slugs(result), row.slugs);
    EXPECT_EQ(result.Passed(), row.slugs.empty());
  }
}

TEST(RouteBaseline, MessagesNameWhatRegressed) {
  // Findings come rung first, then rate, then new collisions sorted by key, so a/c comes before
  // b/c even though b/c is given first. Unresolved probes keep their report order, and shared
  // terms are joined by spaces.
  RouteReport report = Report(4, 5, {Pair("desk", "b", "c", {"list", "orders"}), Pair("desk", "a", "c", {"x"})});
  report.Rung = "L2";
  report.Unresolved = {{"2", "desk", "show orders", "list_orders", "none"},
                       {"1", "desk", "pay it", "pay_invoice", "ambiguous: a, b"}};
  const RouteBaseline baseline{"1", "L1", 0.85, {Pair("desk", "z", "y")}};
  const BaselineResult result = Router::CheckBaseline(&report, &baseline);
  ASSERT_EQ(result.Findings.size(), 4u);
  EXPECT_EQ(result.Findings[0].Message,
            "the search chose L2 and the baseline records L1. A rung is a reading of the whole catalogue, so this is "
            "the first thing to explain and everything below it may be a consequence.");
  EXPECT_EQ(result.Findings[1].Message,
            "the resolve rate fell from 85.0% to 80.0%. The probes that stopped resolving: desk/list_orders: \"show "
            "orders\" -> none; desk/pay_invoice: \"pay it\" -> ambiguous: a, b");
  EXPECT_EQ(result.Findings[2].Message,
            "desk cannot tell a from c, and the baseline does not record it. They collide on: x");
  EXPECT_EQ(result.Findings[3].Message,
            "desk cannot tell b from c, and the baseline does not record it. They collide on: list orders");
  // The resolved collision is reported as the baseline stored it, with First still "z", not
  // normalised.
  ASSERT_EQ(result.NewCollisions.size(), 2u);
  EXPECT_EQ(result.NewCollisions[0].First, "a");
  ASSERT_EQ(result.ResolvedCollisions.size(), 1u);
  EXPECT_EQ(result.ResolvedCollisions[0].First, "z");
  // Messages are joined by single newlines with none at the end.
  EXPECT_EQ(result.ToString(), result.Findings[0].Message + "\n" + result.Findings[1].Message + "\n" +
                                   result.Findings[2].Message + "\n" + result.Findings[3].Message);
}

TEST(RouteBaseline, BaselineOfAReportPassesItsOwnCheckAndRoundTrips) {
  // The rate is 3/4 = 0.75. Collisions are sorted by agent, but each pair keeps its own order, as
  // the JSON below shows with first "y" and second "x".
  const RouteReport report = Report(3, 4, {Pair("b", "x", "y", {"t"}), Pair("a", "y", "x")});
  const RouteBaseline baseline = Router::BaselineOf(&report);
  EXPECT_EQ(baseline.ResolveRate, 0.75);
  ASSERT_EQ(baseline.Collisions.size(), 2u);
  EXPECT_EQ(baseline.Collisions[0].Agent, "a");
  EXPECT_TRUE(Router::CheckBaseline(&report, &baseline).Passed());
  // Zero probes give a rate of 1.0 rather than a division by zero.
  const RouteReport noProbes = Report(0, 0);
  EXPECT_EQ(Router::BaselineOf(&noProbes).ResolveRate, 1.0);

  JsonWriter writer;
  WriteJson(writer, baseline);
  EXPECT_EQ(writer.text(),
            "{\"version\":\"1\",\"rung\":\"L1\",\"resolve_rate\":0.75,\"collisions\":[{\"agent\":\"a\",\"first\":"
            "\"y\",\"second\":\"x\",\"shared_terms\":[]},{\"agent\":\"b\",\"first\":\"x\",\"second\":\"y\","
            "\"shared_terms\":[\"t\"]}]}");
  const RouteBaseline read = ReadBaseline(writer.text());
  EXPECT_EQ(read.Rung, "L1");
  EXPECT_EQ(read.ResolveRate, 0.75);
  EXPECT_TRUE(Router::CheckBaseline(&report, &read).Passed());
  // A top-level array, or a rate that is not a number, throws Error.
  EXPECT_THROW(ReadBaseline("[]"), Error);
  EXPECT_THROW(ReadBaseline("{\"resolve_rate\":\"high\"}"), Error);
}

TEST(RouteBaseline, KeysAndPercent) {
  const Collision swapped = Pair("a", "y", "x");
  // The key is the agent followed by the two tool names in sorted order, separated by NUL bytes.
  // The explicit length 5 is needed because a plain C string would stop at the first NUL.
  EXPECT_EQ(RouteBaseline::KeyOf(&swapped), std::string("a\0x\0y", 5));
  struct Case {
    double rate;
    const char* text;
  };
  // Percent keeps one decimal place and rounds, so 2/3 becomes 66.7%.
  for (const Case& row : {Case{0.875, "87.5%"}, Case{1, "100.0%"}, Case{0, "0.0%"}, Case{0.85, "85.0%"},
                          Case{2.0 / 3.0, "66.7%"}}) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(Router::Percent(row.rate), row.text);
  }
}

}  // namespace
}  // namespace kiv
