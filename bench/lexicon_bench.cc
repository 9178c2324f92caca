// Lexicon costs:
//  - building the lexicon from Open English WordNet 2024 (the build step
//    and the toolkit's lexicon verb; target: 10 s or less), with the peak
//    resident memory of the process as the counter "peak_MiB";
//  - reading the shipped lexicon.json into a Lexicon, which the first plan
//    call naming a lexicon pays (figure "lexicon_read_ms", target 25 ms or
//    less), freeing it ("lexicon_free_ms", target 1 ms or less), and the
//    heap it holds once read ("lexicon_resident_mb", target 40 MB or less,
//    counted by malloc as bytes in use, so allocator overhead included), and
//    with the word sets a table at L5 derives ("lexicon_kept_mb");
//  - a million distinct words of one to five letters, with the near-word
//    index a search makes ("short_words_kept_mb", "short_words_index_mb",
//    "short_words_index_ms");
//  - 300 new catalogues of 100 KB over the shipped lexicon in one process:
//    its resident size after them ("rss_after_300_catalogues_mb");
//  - a hostile lexicon of 10 MB in which one word has a thousand relatives
//    of a thousand words each: the heap it holds with those sets
//    ("hostile_lexicon_kept_mb": 37.5 MiB of 9.4 MiB of text; 178 MiB when
//    each set copied its words), and a plan call over it, kept, for a
//    one-tool catalogue whose table would hold that family
//    ("hostile_refusal_ms": refused once the family is sized, 0.16 s of CPU
//    on a busy machine, where filling the table first took 5 s alone and
//    70 s under load).
#include <malloc.h>
#include <sys/resource.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>

#include "bench/plan_requests.h"
#include "bench/shipped_fixture.h"
#include "plan/selection/near_word_index.h"
#include "plan/vocabulary/lexicon.h"
#include "plan/vocabulary/lexicon_builder.h"
#include "plan/entry/exports.h"
#include "plan/support/errors.h"
#include "tests/plan_memory/hostile_lexicons.h"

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

double InUse() {
  const struct mallinfo2 info = mallinfo2();
  return static_cast<double>(info.uordblks + info.hblkhd);
}

// What a read lexicon holds once its word sets are made, as malloc counts it.
double KeptMb(const std::function<std::unique_ptr<kiv::Lexicon>()>& read) {
  const double before = InUse();
  std::unique_ptr<kiv::Lexicon> lexicon = read();
  (void)lexicon->Lookup();
  (void)lexicon->VerbLemmas();
  return (InUse() - before) / (1024.0 * 1024.0);
}

void BM_ShippedLexiconKept(benchmark::State& state) {
  double mb = 0;
  for (auto _ : state) mb = KeptMb([] { return kiv::Lexicon::Read(kShipped); });
  state.counters["lexicon_kept_mb"] = mb;
}
BENCHMARK(BM_ShippedLexiconKept)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_HostileLexiconKept(benchmark::State& state) {
  const std::string text = kiv::testing::HubLexiconText(1000);
  double mb = 0;
  for (auto _ : state) mb = KeptMb([&] { return kiv::Lexicon::ReadText(text, "hostile"); });
  state.counters["hostile_lexicon_kept_mb"] = mb;
  state.counters["hostile_text_mb"] = static_cast<double>(text.size()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_HostileLexiconKept)->Iterations(3)->Unit(benchmark::kMillisecond);

// A lexicon of a million distinct words of one to five letters (7.9 MB of
// text, the most words a byte can name) with the near-word index its first
// L2-L5 search makes: the heap both hold ("short_words_kept_mb", 45 MiB of
// 7.6 MiB of text; the index alone "short_words_index_mb", 11.1 MiB, where
// a map of positions, each word's letter counts and an unbounded filter
// took 164 MiB) and the index's making ("short_words_index_ms", 0.9 s on a
// machine at load 10, 1.6 to 1.9 s on one core at load 6, where the old
// index took 4.0 s).
void BM_ShortWordsLexiconWithIndex(benchmark::State& state) {
  const std::string text = kiv::testing::ShortWordsLexiconText(1000 * 1000);
  double mb = 0;
  double index_mb = 0;
  double seconds = 0;
  for (auto _ : state) {
    const double before = InUse();
    std::unique_ptr<kiv::Lexicon> lexicon = kiv::Lexicon::ReadText(text, "short words");
    (void)lexicon->VerbLemmas();
    const auto start = std::chrono::steady_clock::now();
    const auto index = kiv::Selector::NearWordIndex::Of(lexicon->Lookup());
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    mb = (InUse() - before) / (1024.0 * 1024.0);
    index_mb = static_cast<double>(index->Bytes()) / (1024.0 * 1024.0);
  }
  state.counters["short_words_kept_mb"] = mb;
  state.counters["short_words_index_mb"] = index_mb;
  state.counters["short_words_index_ms"] = seconds / static_cast<double>(state.iterations()) * 1e3;
  state.counters["short_words_text_mb"] = static_cast<double>(text.size()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_ShortWordsLexiconWithIndex)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_HostileLexiconRefusal(benchmark::State& state) {
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("kiv_hostile_lexicon_" + std::to_string(::getpid()) + ".json")).string();
  std::ofstream(path, std::ios::binary | std::ios::trunc) << kiv::testing::HubLexiconText(1000);
  // Written more than the settling time before it is first read, so that
  // the lexicon is kept and each call below pays the table alone.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const std::string request = R"({"catalogue":{"tools":[{"name":"get_hub"}]},"rung":"L2","agent":"x",)"
                              R"("prompt":"get the hub","lexicon":")" + path + R"("})";
  const auto answer = [&request]() -> std::string {
    try {
      return kiv::Exports::Answer(request);
    } catch (const kiv::Error& error) {
      return std::string(error.message());
    }
  };
  if (answer().find("a planner may hold") != std::string::npos) {
    double seconds = 0;
    for (auto _ : state) {
      const auto start = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(answer());
      seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["hostile_refusal_ms"] = seconds / static_cast<double>(state.iterations()) * 1e3;
  } else {
    state.SkipWithError("the hostile lexicon's planner was not refused");
  }
  kiv::Exports::ForgetKept();
  std::filesystem::remove(path);
}
BENCHMARK(BM_HostileLexiconRefusal)->Iterations(3)->Unit(benchmark::kMillisecond);

// One process sent 300 catalogues of 100 KB never sent before (tools named
// by two fresh random words, L1) over the shipped lexicon, as a host whose
// tools change would: what is kept levels off after the first dozen, at
// the process's resident size "rss_after_300_catalogues_mb" (105 MB; 158 MB
// when 2 MiB of texts kept sixteen such planners, the README's bound is
// 150 MB) with malloc's bytes in use "heap_after_300_catalogues_mb". Run
// it alone (--benchmark_filter=ThreeHundred), as the rows before it leave
// their heap behind.
std::string NewCatalogueRequest(unsigned seed) {
  return kiv::bench_requests::NewCatalogueRequest(100 * 1024, seed, kShipped);
}

double ResidentMb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
  return 0;
}

void BM_ThreeHundredNewCatalogues(benchmark::State& state) {
  kiv::Exports::ForgetKept();
  for (auto _ : state) {
    for (unsigned seed = 1; seed <= 300; ++seed) {
      try {
        benchmark::DoNotOptimize(kiv::Exports::Answer(NewCatalogueRequest(seed)));
      } catch (const kiv::Error& error) {
        state.SkipWithError(error.what());
        return;
      }
    }
  }
  state.counters["rss_after_300_catalogues_mb"] = ResidentMb();
  state.counters["heap_after_300_catalogues_mb"] = InUse() / (1024.0 * 1024.0);
  kiv::Exports::ForgetKept();
}
BENCHMARK(BM_ThreeHundredNewCatalogues)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
