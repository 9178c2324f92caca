// The fleet benchmark of learning from feedback on the 50-tool fixture
// catalogue with the shipped lexicon at L3. Target (-O2, one run):
//   - BM_FleetFourWeeks: four simulated weeks of 100 feedback records each
//     (one in ten thumbed down on a verb the vocabulary does not know and
//     corrected to its tool, the rest thumbed up) and 200 evaluation cases
//     (four phrasings a tool, ten of them with such a verb): under 60 s for
//     the whole run, mining and gating included. The counters give the weeks
//     that applied a candidate, the rows accepted over all weeks, and the
//     accuracy before any feedback and in the final week.
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/shipped_fixture.h"
#include "plan/authoring/bench_fleet.h"
#include "plan/authoring/feedback.h"
#include "plan/support/json.h"

namespace kiv {
namespace {

using bench_fixture::Shipped;
const Catalogue& Fixture() { return bench_fixture::FiftyTools(); }

// Verbs no vocabulary knows; each stands for one tool's action.
constexpr const char* kUnknown[] = {"zap", "yeet", "blorp", "frob", "snarf", "grok", "twiddle", "munge", "fiddle",
                                    "plonk"};

std::string ObjectOf(const ToolDeclaration& tool) {
  return tool.ObjectSegments.empty() ? tool.Object : tool.ObjectSegments.back();
}

// The i-th turn about a tool: an unknown verb for one in ten.
std::string Turn(std::size_t i, const ToolDeclaration& tool) {
  const std::string verb = i % 10 == 0 ? kUnknown[(i / 10) % 10] : tool.Action;
  return verb + " the " + ObjectOf(tool) + " " + std::to_string(i);
}

std::string Week(std::size_t week) {
  const Catalogue& catalogue = Fixture();
  std::string log;
  for (std::size_t n = 0; n < 100; ++n) {
    const std::size_t i = week * 100 + n;
    const ToolDeclaration& tool = catalogue.Tools[i % catalogue.Tools.size()];
    FeedbackRecord record;
    record.Turn = Turn(i, tool);
    record.Agent = "office";
    if (i % 10 == 0) {
      record.Thumb = "down";
      record.Corrected = tool.Name;
    } else {
      record.Thumb = "up";
      record.Tool = tool.Name;
    }
    log += FeedbackLog::Canonical(record) + "\n";
  }
  return log;
}

BenchFleetOptions Options() {
  const Catalogue& catalogue = Fixture();
  BenchFleetOptions options;
  options.Catalogue = &catalogue;
  options.Lexicon = &Shipped();
  for (const ToolDeclaration& tool : catalogue.Tools)
    if (tool.Action == "delete" || tool.Action == "send" || tool.Action == "pay" || tool.Action == "refund")
      options.Writes.insert(tool.Name);
  for (std::size_t week = 0; week < 4; ++week) options.Weeks.push_back(Week(week));
  // Four phrasings of each tool, without numbers a parameter could take;
  // the first two of every tenth tool use the unknown verbs the feedback
  // corrects to it.
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kPhrasings = {
      {{"", " my "}, {"please ", " the "}, {"could you ", " my "}, {"", " the "}}};
  for (std::size_t i = 0; i < 200; ++i) {
    const std::size_t t = i % catalogue.Tools.size(), p = i / catalogue.Tools.size();
    const ToolDeclaration& tool = catalogue.Tools[t];
    const std::string verb = t % 10 == 0 && p < 2 ? kUnknown[t / 10 + 5 * p] : tool.Action;
    RatchetCase labelled;
    labelled.Id = "e" + std::to_string(i);
    labelled.Agent = "office";
    labelled.Query = std::string(kPhrasings[p].first) + verb + std::string(kPhrasings[p].second) + ObjectOf(tool);
    labelled.Label = tool.Name;
    options.Evaluation.push_back(std::move(labelled));
  }
  options.Configurations = R"({"configurations":[{"id":"static","learns":false,"accuracy":0.5}]})";
  return options;
}

void BM_FleetFourWeeks(benchmark::State& state) {
  const BenchFleetOptions options = Options();
  std::string report;
  for (auto _ : state) {
    report = BenchFleet::Run(options);
    benchmark::DoNotOptimize(report);
  }
  const JsonDocument document = JsonDocument::Parse(report);
  const JsonValue& accuracy = *document.root().Find("accuracy");
  if (document.root().Find("format")->string() != "kiv-bench-fleet/1" ||
      accuracy.Find("weeks")->items().size() != 4)
    state.SkipWithError("the report is not a four-week fleet report");
  double applied = 0, rows = 0;
  for (const JsonValue& week : accuracy.Find("weeks")->items()) {
    applied += week.Find("applied")->boolean();
    rows += week.Find("rows")->number();
  }
  state.counters["weeks_applied"] = applied;
  state.counters["rows_accepted"] = rows;
  state.counters["accuracy_before"] = accuracy.Find("before_any_feedback")->number();
  state.counters["accuracy_final"] = accuracy.Find("weeks")->items().back().Find("accuracy")->number();
}
BENCHMARK(BM_FleetFourWeeks)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
}  // namespace kiv

BENCHMARK_MAIN();
