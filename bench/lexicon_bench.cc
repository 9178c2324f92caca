// Lexicon costs:
//  - building the lexicon from Open English WordNet 2024 (the build step
//    and the toolkit's lexicon verb; target: 10 s or less), with the peak
//    resident memory of the process as the counter "peak_MiB";
//  - reading the shipped lexicon.json into a Lexicon, which the first plan
//    call naming a lexicon pays (figure "lexicon_read_ms", target 25 ms or
//    less), freeing it ("lexicon_free_ms", target 1 ms or less), and the
//    heap it holds once read ("lexicon_resident_mb", target 40 MB or less,
//    counted by malloc as bytes in use, so allocator overhead included).
#include <malloc.h>
#include <sys/resource.h>

#include <chrono>

#include <fstream>
#include <sstream>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/shipped_fixture.h"
#include "plan/vocabulary/lexicon.h"
#include "plan/vocabulary/lexicon_builder.h"

namespace {

const std::string kWordNet =
    std::string(KIV_SOURCE_DIR) + "/data/wordnet/english-wordnet-2024.xml.gz";
const std::string kShipped = kiv::bench_fixture::ShippedPath();

double PeakMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_BuildFromWordNet2024(benchmark::State& state) {
  for (auto _ : state) {
    const auto lexicon = kiv::LexiconBuilder::Build(kWordNet);
    const std::string text = kiv::LexiconBuilder::Serialise(lexicon.get());
    if (lexicon->IsEmpty() || text.size() < 1000000) state.SkipWithError("no lexicon");
    benchmark::DoNotOptimize(text.data());
  }
  // Run first, so the peak is the build's own.
  state.counters["peak_MiB"] = PeakMiB();
}
BENCHMARK(BM_BuildFromWordNet2024)->Unit(benchmark::kSecond)->Iterations(1);

// The lexicon of the previous iteration is freed outside the timing; freeing
// is measured on its own below.
void BM_ReadShippedLexicon(benchmark::State& state) {
  std::unique_ptr<kiv::Lexicon> previous;
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    std::unique_ptr<kiv::Lexicon> lexicon = kiv::Lexicon::Read(kShipped);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (lexicon->IsEmpty()) state.SkipWithError("empty lexicon");
    benchmark::DoNotOptimize(lexicon.get());
    state.PauseTiming();
    previous = std::move(lexicon);
    state.ResumeTiming();
  }
  state.counters["lexicon_read_ms"] = seconds / static_cast<double>(state.iterations()) * 1e3;
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_ReadShippedLexicon)->Unit(benchmark::kMillisecond);

// Freeing a read lexicon, which a plan call pays once it has answered.
void BM_FreeShippedLexicon(benchmark::State& state) {
  double seconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<kiv::Lexicon> lexicon = kiv::Lexicon::Read(kShipped);
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    lexicon.reset();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["lexicon_free_ms"] = seconds / static_cast<double>(state.iterations()) * 1e3;
}
BENCHMARK(BM_FreeShippedLexicon)->Unit(benchmark::kMillisecond);

// The heap a read lexicon holds: malloc's bytes in use with it, less those
// without it.
void BM_ShippedLexiconResident(benchmark::State& state) {
  double bytes = 0;
  for (auto _ : state) {
    const auto in_use = [] {
      const struct mallinfo2 info = mallinfo2();
      return static_cast<double>(info.uordblks + info.hblkhd);
    };
    const double before = in_use();
    std::unique_ptr<kiv::Lexicon> lexicon = kiv::Lexicon::Read(kShipped);
    bytes = in_use() - before;
    benchmark::DoNotOptimize(lexicon.get());
  }
  state.counters["lexicon_resident_mb"] = bytes / (1024.0 * 1024.0);
}
BENCHMARK(BM_ShippedLexiconResident)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
