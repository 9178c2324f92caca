// Probe corpora and the quality report over the 50-tool office catalogue at
// L5, with the shipped lexicon read beforehand: seed 42, ambiguous share
// 0.25 and 10 phrasings per pair, which is 500 attempts for the one agent.
//
// Figures (targets, -O2):
//  - BM_QualityCorpus: the corpus, term table included, in at most 15 ms;
//    labelled with the corpus digest, which every run must repeat.
//  - BM_QualityMeasureAndRender against BM_QualitySelectAlone: measuring
//    (the selector's answer, verdict and prohibition of every probe) and
//    rendering the report take at most 10% more than the selector alone on
//    the same probes.
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/shipped_fixture.h"
#include "plan/catalogue/router.h"
#include "plan/evaluation/quality.h"
#include "plan/selection/reader.h"
#include "plan/vocabulary/terms_at.h"
#include "tests/plan/vocabulary/ladder_fixture.h"

namespace {

using kiv::bench_fixture::Shipped;

const kiv::Catalogue& Office() {
  static const kiv::Catalogue catalogue = kiv::testing_fixture::FiftyToolCatalogue();
  return catalogue;
}

kiv::CorpusOptions Options() {
  kiv::CorpusOptions options;
  options.Catalogue = &Office();
  options.Lexicon = &Shipped();
  options.Rung = kiv::Rung::L5;
  options.Seed = 42;
  options.AmbiguousShare = 0.25;
  options.PhrasingsPerPair = 10;
  return options;
}

// The corpus and the L5 table the measuring benchmarks share, built once.
struct Measured {
  kiv::ProbeCorpus corpus;
  kiv::TermTable table;
};

const Measured& Prepared() {
  static const Measured measured = [] {
    const kiv::CorpusOptions options = Options();
    return Measured{kiv::Quality::BuildCorpus(&options),
                    kiv::Vocabulary::TermsAt(&Office(), kiv::Rung::L5, &Shipped())};
  }();
  return measured;
}

void BM_QualityCorpus(benchmark::State& state) {
  const kiv::CorpusOptions options = Options();
  (void)kiv::HostVocabulary::Shared().Reader();
  const std::string digest = Prepared().corpus.CorpusSha256;
  for (auto _ : state) {
    const kiv::ProbeCorpus corpus = kiv::Quality::BuildCorpus(&options);
    if (corpus.CorpusSha256 != digest) state.SkipWithError("the corpus changed between runs");
    benchmark::DoNotOptimize(corpus.Probes.data());
  }
  state.SetLabel("corpus_sha256 " + digest + ", " + std::to_string(Prepared().corpus.Probes.size()) + " probes");
  state.SetItemsProcessed(state.iterations() * 500);
}
BENCHMARK(BM_QualityCorpus)->Unit(benchmark::kMillisecond);

// The selector alone on the corpus's probes, with each probe's visible tools.
void BM_QualitySelectAlone(benchmark::State& state) {
  const Measured& measured = Prepared();
  const std::shared_ptr<const kiv::Selector::Reader> reader = kiv::HostVocabulary::Shared().Reader();
  for (auto _ : state) {
    std::size_t resolved = 0;
    for (const kiv::QualityProbe& probe : measured.corpus.Probes) {
      const std::vector<std::string> visible = kiv::Router::VisibleTo(&Office(), probe.Agent);
      const kiv::Selection answer = reader->Select(measured.table, probe.Query, visible, probe.Agent);
      if (answer.IsResolved()) ++resolved;
    }
    benchmark::DoNotOptimize(resolved);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(measured.corpus.Probes.size()));
}
BENCHMARK(BM_QualitySelectAlone)->Unit(benchmark::kMillisecond);

void BM_QualityMeasureAndRender(benchmark::State& state) {
  const Measured& measured = Prepared();
  for (auto _ : state) {
    const std::vector<kiv::SelectionResult> results =
        kiv::Quality::Measure(&measured.corpus, measured.table, &Office());
    const std::vector<std::string> lines =
        kiv::Quality::Render(&results, "kiv_plan at L5", measured.corpus.Provenance);
    if (results.size() != measured.corpus.Probes.size()) state.SkipWithError("a probe went unmeasured");
    benchmark::DoNotOptimize(lines.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(measured.corpus.Probes.size()));
}
BENCHMARK(BM_QualityMeasureAndRender)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
