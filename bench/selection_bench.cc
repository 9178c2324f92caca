// Reading one turn against the term table of a 50-tool catalogue at L1 (no
// lexicon) and at L5 (the shipped lexicon), with the shared English
// vocabulary's reader built beforehand, as on a warm host. Targets: at most
// 50 us per selection at L1 and 100 us at L5, named selection_50_tools_l1_us
// and selection_50_tools_l5_us. Then the ladder search over
// 500 probes on that catalogue and lexicon (six rungs), with one worker and
// with four asked for.
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/figures.h"
#include "bench/shipped_fixture.h"
#include "plan/selection/ladder_search.h"
#include "plan/selection/reader.h"
#include "plan/vocabulary/host_vocabulary.h"
#include "plan/vocabulary/terms_at.h"
#include "tests/plan/vocabulary/ladder_fixture.h"

namespace kiv {
namespace {

using bench_fixture::Shipped;

constexpr const char* kTurn = "could you please send the invoice INV-2041 to the customer acme";

void Selection(benchmark::State& state, Rung rung, const Lexicon& lexicon, const char* figure) {
  const Catalogue catalogue = testing_fixture::FiftyToolCatalogue();
  const TermTable table = Vocabulary::TermsAt(&catalogue, rung, &lexicon);
  const std::vector<std::string>& visible = catalogue.Visible.at("office");
  std::vector<std::string> sorted = visible;
  std::sort(sorted.begin(), sorted.end(), OrdinalLess{});
  const auto reader = HostVocabulary::Shared().Reader();
  // The first reading gathers the table's not-slip words; a warm host has.
  if (reader->Select(table, kTurn, sorted, "office").Tool != "send_invoice") state.SkipWithError("misread");
  for (auto _ : state) {
    const kiv::Selection answer = reader->Select(table, kTurn, sorted, "office");
    benchmark::DoNotOptimize(answer);
  }
  state.SetItemsProcessed(state.iterations());
  state.counters[figure] = bench_figures::MicrosecondsEach(state);
}

void BM_SelectionL1(benchmark::State& state) { Selection(state, Rung::L1, Lexicon::Empty(), "selection_50_tools_l1_us"); }
void BM_SelectionL5(benchmark::State& state) { Selection(state, Rung::L5, Shipped(), "selection_50_tools_l5_us"); }
BENCHMARK(BM_SelectionL1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SelectionL5)->Unit(benchmark::kMicrosecond);

// Ten turns per tool: its action and object with and without an article,
// its title, and a few everyday phrasings.
std::vector<Probe> FiveHundredProbes(const Catalogue& catalogue) {
  std::vector<Probe> probes;
  const char* frames[] = {"please {}", "{} now", "could you {}", "I want to {}", "{} for me",
                          "can you {} today", "{} please", "help me {}", "I need to {}", "{}"};
  for (const ToolDeclaration& tool : catalogue.Tools) {
    std::string object;
    for (const std::string& segment : tool.ObjectSegments) object += (object.empty() ? "" : " ") + segment;
    const std::string request = tool.Action + " the " + object;
    for (const char* frame : frames) {
      std::string query = frame;
      query.replace(query.find("{}"), 2, request);
      probes.push_back({std::to_string(probes.size()), "office", query, tool.Name});
    }
  }
  return probes;
}

void BM_LadderSearch500Probes(benchmark::State& state) {
  const Catalogue catalogue = testing_fixture::FiftyToolCatalogue();
  const std::vector<Probe> probes = FiveHundredProbes(catalogue);
  const int threads = static_cast<int>(state.range(0));
  for (auto _ : state) {
    const LadderReport report = Vocabulary::Search(&catalogue, probes, &Shipped(), "", threads, nullptr);
    if (report.Rungs.size() != 6) state.SkipWithError("a rung is missing");
    state.counters["chosen_score"] = report.Rungs.empty() ? 0 : report.Rungs.back().Score;
    benchmark::DoNotOptimize(report);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(probes.size()) * 6);
}
BENCHMARK(BM_LadderSearch500Probes)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace kiv

BENCHMARK_MAIN();
