// The term table of a 50-tool catalogue at L5 over the shipped lexicon, as a
// plan call that asks for L5 builds it (the reader of the shared vocabulary
// is built once beforehand, as on a warm host). The not-slip words are
// measured apart: they are found only when the reader first asks, and the
// lexicon's memo keeps what was found for every later table.
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/shipped_fixture.h"
#include "plan/vocabulary/terms_at.h"
#include "tests/plan/vocabulary/ladder_fixture.h"

namespace {

using kiv::bench_fixture::Shipped;

void BM_TermsAtL5FiftyTools(benchmark::State& state) {
  const kiv::Catalogue catalogue = kiv::testing_fixture::FiftyToolCatalogue();
  const kiv::Lexicon& lexicon = Shipped();
  (void)kiv::HostVocabulary::Shared().Reader();
  for (auto _ : state) {
    const kiv::TermTable table = kiv::Vocabulary::TermsAt(&catalogue, kiv::Rung::L5, &lexicon);
    if (table.Count() != 50) state.SkipWithError("wrong table");
    benchmark::DoNotOptimize(table[0].To.data());
  }
  state.SetItemsProcessed(state.iterations() * 50);
}
BENCHMARK(BM_TermsAtL5FiftyTools)->Unit(benchmark::kMillisecond);

// The not-slip words of the table, with the memo of the lexicon warm (every
// table after the first over one lexicon).
void BM_TermsAtL5FiftyToolsWithNotSlips(benchmark::State& state) {
  const kiv::Catalogue catalogue = kiv::testing_fixture::FiftyToolCatalogue();
  const kiv::Lexicon& lexicon = Shipped();
  for (auto _ : state) {
    const kiv::TermTable table = kiv::Vocabulary::TermsAt(&catalogue, kiv::Rung::L5, &lexicon);
    std::size_t words = table.VerbNotSlips().size();
    for (const kiv::ToolTerms& row : table) words += row.NotSlips.size();
    benchmark::DoNotOptimize(words);
  }
  state.SetItemsProcessed(state.iterations() * 50);
}
BENCHMARK(BM_TermsAtL5FiftyToolsWithNotSlips)->Unit(benchmark::kMillisecond);

// The first table over a freshly read lexicon: the memo starts empty.
void BM_TermsAtL5FiftyToolsNotSlipsColdMemo(benchmark::State& state) {
  const kiv::Catalogue catalogue = kiv::testing_fixture::FiftyToolCatalogue();
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<kiv::Lexicon> lexicon = kiv::Lexicon::Read(kiv::bench_fixture::ShippedPath());
    (void)lexicon->Lookup();
    state.ResumeTiming();
    const kiv::TermTable table = kiv::Vocabulary::TermsAt(&catalogue, kiv::Rung::L5, lexicon.get());
    std::size_t words = table.VerbNotSlips().size();
    for (const kiv::ToolTerms& row : table) words += row.NotSlips.size();
    benchmark::DoNotOptimize(words);
    state.PauseTiming();
    lexicon.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_TermsAtL5FiftyToolsNotSlipsColdMemo)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
