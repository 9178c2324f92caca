// Price rows, costs and case verdicts of observations, and the corpus's
// set ids, on the fixture corpus.
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "plan/evaluation/bench_observations.h"

namespace kiv {
namespace {

const std::string kCorpus = std::string(KIV_TEST_DATA) + "/bench/corpus";

TEST(BenchPrices, RowsAreKeyedByProviderAndModelApart) {
  const Bench::Prices prices = Bench::Prices::Read(
      R"({"format":"kiv-bench-prices/1","currency":"EUR","prices":[)"
      R"({"provider":"a/b","model":"c","input":1,"output":2},)"
      R"({"provider":"a","model":"b/c","input":3,"output":4}]})");
  Bench::Run run;
  run.Provider = "a";
  run.Model = "b/c";
  Bench::Observation seen;
  seen.InputTokens = 1'000'000;
  seen.OutputTokens = 0;
  EXPECT_EQ(prices.CostOf(run, seen), 3.0);
  run.Provider = "a/b";
  run.Model = "c";
  EXPECT_EQ(prices.CostOf(run, seen), 1.0);
  // No tokens cost nothing, priced or not; tokens without a row cost unknown.
  run.Provider = "nobody";
  EXPECT_EQ(prices.CostOf(run, seen), std::nullopt);
  seen.InputTokens = 0;
  EXPECT_EQ(prices.CostOf(run, seen), 0.0);
}

TEST(BenchObservations, CaseVerdictsAndSetIds) {
  const Bench::Corpus corpus = Bench::Corpus::Read(kCorpus);
  OrdinalSet dates;
  const std::vector<Bench::Run> runs = Bench::Run::ReadAll(
      R"({"format":"kiv-bench-observations/1","run":{},"configurations":[{"name":"kiv_pipeline",)"
      R"("set":"authoring","provider":"p","model":"m","model_version":"1","stubbed":"true","items":[)"
      R"({"id":"r1","observed":{"cases":[{"id":"r1-a","blocked":true},{"id":"r1-a","blocked":false},)"
      R"({"id":"r1-b"}]},"model_calls":0,"input_tokens":0,"output_tokens":0,"latency_ms":1.5}]}]})",
      corpus, dates);
  EXPECT_TRUE(dates.empty());
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_FALSE(runs[0].Stubbed);  // only the JSON value true stubs a run
  const Bench::Observation& seen = *runs[0].Find("r1");
  EXPECT_EQ(seen.LatencyMs, 1.5);
  const auto verdicts = seen.CaseVerdicts(corpus.Rules[0]);
  EXPECT_EQ(verdicts.at("r1-a"), std::optional<bool>(false));  // the later element wins
  EXPECT_EQ(verdicts.at("r1-b"), std::nullopt);                // no "blocked": no verdict

  EXPECT_TRUE(corpus.IdsOf("authoring").empty());
  EXPECT_TRUE(corpus.IdsOf("nothing").empty());
  EXPECT_EQ(corpus.IdsOf("tools"), (std::vector<std::string>{"t1", "t2", "t3"}));
  EXPECT_EQ(corpus.WriteTools, (OrdinalSet{"send_mail"}));
  EXPECT_EQ(corpus.Calculations[1].ResultType, "text");
  EXPECT_EQ(corpus.Calculations[0].ResultType, "number");
}

}  // namespace
}  // namespace kiv
