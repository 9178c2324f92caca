// The plan call on the worst request shapes we know (tests/plan/entry/
// hostile_shapes.h) at 10, 100 and 1,000 KB, through the exported entry.
// Reports each call's time, its reply's size beside the request's, and the
// process's peak resident memory so far (run one shape at a time with
// --benchmark_filter for the peak of that shape alone).
// Each shape is timed warm (the same request again, its catalogue's planner
// kept from the call before) and cold (everything kept dropped before each
// call, as a caller sending a new catalogue with every request makes it).
// A few shapes are also timed warm behind requests over other catalogues,
// whose planners are built (and the oldest dropped) first: what those
// planners leave in the heap slows the call (see the README).
// Targets at -O2: every request under 100 KB under 50 ms, warm or cold;
// time growing linearly with the request from 100 KB to 1,000 KB; no reply
// above 40 times its request.
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include <benchmark/benchmark.h>

#include "kiv_plan.h"
#include "bench/plan_requests.h"
#include "plan/entry/exports.h"
#include "tests/plan/entry/hostile_shapes.h"

namespace {

void PlanCall(benchmark::State& state, const kiv::testing::HostileShape& shape, bool cold) {
  const std::string request = shape.make(static_cast<std::size_t>(state.range(0)) * 1024);
  std::size_t reply_bytes = 0;
  {
    char* reply = kiv_plan_call(request.c_str());
    if (reply == nullptr || std::string_view(reply).substr(0, 5) != R"({"ok")") {
      state.SkipWithError("no reply envelope");
      kiv_plan_free(reply);
      return;
    }
    reply_bytes = std::string_view(reply).size();
    kiv_plan_free(reply);
  }
  for (auto _ : state) {
    if (cold) {
      state.PauseTiming();
      kiv::Exports::ForgetKept();
      state.ResumeTiming();
    }
    char* reply = kiv_plan_call(request.c_str());
    benchmark::DoNotOptimize(reply);
    kiv_plan_free(reply);
  }
  state.counters["request_bytes"] = static_cast<double>(request.size());
  state.counters["reply_bytes"] = static_cast<double>(reply_bytes);
  state.counters["reply_per_request"] = static_cast<double>(reply_bytes) / static_cast<double>(request.size());
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// The warm call of `shape` at 100 KB after `others` requests of `other_kb`
// KB over the other shapes' catalogues.
void AfterOtherCatalogues(benchmark::State& state, const kiv::testing::HostileShape& shape, int others,
                          std::size_t other_kb) {
  kiv::Exports::ForgetKept();
  for (int planned = 0; planned < others;) {
    for (const kiv::testing::HostileShape& other : kiv::testing::kHostileShapes) {
      if (planned == others) break;
      if (other.name == shape.name) continue;
      kiv_plan_free(kiv_plan_call(other.make(other_kb * 1024).c_str()));
      ++planned;
    }
  }
  PlanCall(state, shape, false);
}

const int kRegistered = [] {
  for (const bool cold : {false, true})
    for (const kiv::testing::HostileShape& shape : kiv::testing::kHostileShapes)
      benchmark::RegisterBenchmark((std::string(shape.name) + (cold ? "_cold" : "")).c_str(), PlanCall, shape, cold)
          ->Arg(10)
          ->Arg(100)
          ->Arg(1000)
          ->UseRealTime()
          ->Unit(benchmark::kMillisecond);
  for (const std::string_view name : {"calculation_over_many_tools", "key_equals_values", "key_value_pairs"}) {
    for (const auto& [others, other_kb] : {std::pair{16, std::size_t{1000}}, std::pair{40, std::size_t{100}}}) {
      const auto shape = std::ranges::find(kiv::testing::kHostileShapes, name, &kiv::testing::HostileShape::name);
      const std::string label = std::string(name) + "_behind_" + std::to_string(others) + "_other_catalogues_of_" +
                                std::to_string(other_kb) + "_kb";
      benchmark::RegisterBenchmark(label.c_str(), AfterOtherCatalogues, *shape, others, other_kb)
          ->Arg(100)
          ->UseRealTime()
          ->Unit(benchmark::kMillisecond);
    }
  }
  return 0;
}();


// ---- A new catalogue naming the shipped lexicon ----
// Each call sends a catalogue never sent before (tools named by two fresh
// random words, of six and nine letters, as a host whose tools change would)
// with the shipped lexicon, kept from the call before: the call builds the
// catalogue's planner, and its search for the English words near every
// term (one slip from the six-letter words, two from the nine-letter ones)
// runs over the kept lexicon. Target: under 50 ms at 100 KB, time growing
// at most n log n from 10 KB to 1,000 KB (about 150 times the 10 KB call).
// Measured on one core of the build machine at load 5 to 8, before and
// after a table's terms were searched as one sorted list, tool records
// shrank to 616 bytes and the lexicon's near-slip memo kept its hashes
// (rows run for 3 s or more, so the memo is full and drops a term for each
// it keeps): 10 KB 9.6-10.7 -> 7.2-7.9 ms, 100 KB 87-93 -> 48-54 ms,
// 1,000 KB 831 -> 564 ms; the first 1,000 KB call of a process, whose heap
// must grow, 1,644 -> 873 ms. Instructions a call: 39 -> 36 M, 374 -> 338 M
// and 3,826 -> 3,455 M, linear; the time's growth past 100 times is cache
// misses and page faults. About half the 100 KB call was then the
// near-word index's search (its filter's reads 21%, 39% of the call's
// first-level cache misses), a tenth the lexicon memo's table. With the
// index made smaller (a position and a byte a word), on one core of the
// machine with nothing else running, three runs of 3 s: 8.0-8.7 ms,
// 52-65 ms (64-67 ms on another day), 560-571 ms (676-691 ms). Then the
// filter read one cache line a look-up, fetched ahead, and a second filter
// let a term's insertions be looked up only at the places it holds (277
// look-ups to about 27 for a nine-letter term); the two-slip search told
// nearly every candidate apart from bytes kept beside its position; the
// memo kept its entries in a flat table: 3.4-3.9 ms, 25-35 ms, 257-282 ms.

std::string LexiconPath() { return std::string(KIV_BINARY_DIR) + "/plan/lexicon/lexicon.json"; }

// A request of about `bytes` whose catalogue's words are drawn from `seed`.
std::string NewCatalogueRequest(std::size_t bytes, unsigned seed) {
  return kiv::bench_requests::NewCatalogueRequest(bytes, seed, LexiconPath());
}

bool Answered(const std::string& request) {
  char* reply = kiv_plan_call(request.c_str());
  const bool ok = reply != nullptr && std::string_view(reply).substr(0, 5) == R"({"ok")";
  kiv_plan_free(reply);
  return ok;
}

void NewCatalogueWithTheShippedLexicon(benchmark::State& state) {
  const std::size_t bytes = static_cast<std::size_t>(state.range(0)) * 1024;
  // Seeds never used before in this process, also across repetitions and
  // rows: a seed used again sends a catalogue whose planner is kept, and the
  // row would time a warm call (0.4 ms at 100 KB, not a new catalogue).
  static unsigned next_seed = 1;
  unsigned& seed = next_seed;
  if (!Answered(NewCatalogueRequest(1024, seed++))) {  // the lexicon read and kept
    state.SkipWithError("no reply envelope (is the lexicon built?)");
    return;
  }
  std::size_t request_bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string request = NewCatalogueRequest(bytes, seed++);
    request_bytes = request.size();
    state.ResumeTiming();
    char* reply = kiv_plan_call(request.c_str());
    benchmark::DoNotOptimize(reply);
    kiv_plan_free(reply);
  }
  state.counters["request_bytes"] = static_cast<double>(request_bytes);
}

// Times a new catalogue of about 2 KB in each iteration, drawn from `seed`
// on (advanced past the seeds used), with what the library keeps forgotten
// before each when `forget` (outside the timing): the milliseconds of one
// call, wall clock.
double SmallNewCatalogueCallsMs(benchmark::State& state, unsigned& seed, bool forget) {
  std::chrono::steady_clock::duration spent{};
  for (auto _ : state) {
    state.PauseTiming();
    if (forget) kiv::Exports::ForgetKept();
    const std::string request = NewCatalogueRequest(2 * 1024, seed++);
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    char* reply = kiv_plan_call(request.c_str());
    spent += std::chrono::steady_clock::now() - start;
    benchmark::DoNotOptimize(reply);
    kiv_plan_free(reply);
  }
  return std::chrono::duration<double, std::milli>(spent).count() / static_cast<double>(state.iterations());
}

// A small new catalogue (40 tools, about 2 KB) over the shipped lexicon,
// alone (0) or while another thread sends new catalogues of 100 KB over the
// same lexicon without pause (1): the figure `small_new_catalogue_ms`. No
// lock is held across a search, so the second stays within 2 times the first.
void SmallNewCatalogueBesideLargeOnes(benchmark::State& state) {
  // Each row's catalogues new to the process (the second row's small ones
  // are not the first's, kept from it), as in every repetition.
  static unsigned seed = 1'000'000;
  static std::atomic<unsigned> large_seed{2'000'000};
  if (!Answered(NewCatalogueRequest(1024, seed++))) {
    state.SkipWithError("no reply envelope (is the lexicon built?)");
    return;
  }
  std::atomic<bool> stop{false};
  std::thread large;
  if (state.range(0) == 1) {
    large = std::thread([&stop] {
      while (!stop.load()) Answered(NewCatalogueRequest(100 * 1024, large_seed++));
    });
  }
  const double ms = SmallNewCatalogueCallsMs(state, seed, false);
  stop = true;
  if (large.joinable()) large.join();
  state.counters["small_new_catalogue_ms"] = ms;
}

// A small new catalogue (about 2 KB) naming the shipped lexicon in a
// process that keeps nothing yet, as a command-line call or a freshly
// started host makes it: the call reads the lexicon, makes its near-word
// index and searches. Figure: `first_call_ms`.
void SmallNewCatalogueFirstWithLexicon(benchmark::State& state) {
  static unsigned seed = 3'000'000;
  if (!Answered(NewCatalogueRequest(1024, seed++))) {
    state.SkipWithError("no reply envelope (is the lexicon built?)");
    return;
  }
  state.counters["first_call_ms"] = SmallNewCatalogueCallsMs(state, seed, true);
}

const int kRegisteredWithLexicon = [] {
  benchmark::RegisterBenchmark("new_catalogue_with_shipped_lexicon", NewCatalogueWithTheShippedLexicon)
      ->Arg(10)
      ->Arg(100)
      ->Arg(1000)
      ->UseRealTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("small_new_catalogue_beside_100_kb_ones", SmallNewCatalogueBesideLargeOnes)
      ->Arg(0)
      ->Arg(1)
      ->UseRealTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("small_new_catalogue_first_with_lexicon", SmallNewCatalogueFirstWithLexicon)
      ->UseRealTime()
      ->Unit(benchmark::kMillisecond);
  return 0;
}();

}  // namespace

BENCHMARK_MAIN();
