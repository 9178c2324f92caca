// The plan call through the C entry, as a host makes it: the same
// catalogue, vocabulary and lexicon path with every call. Catalogues of 50
// tools (the ladder fixture) and of 150 (generated, bench/plan_requests.h);
// rung L1 without a lexicon and L5 with the shipped lexicon. Two requests
// each: a prompt planned as a new turn, and a reported call recorded (the
// entry and session wire without reading a turn).
//
// Each figure of the performance table is a counter named after its row:
//   plan_call_50_tools_l1_warm_us, plan_call_150_tools_l1_warm_us,
//   plan_call_150_tools_l5_warm_us, plan_call_50_tools_l5_warm_us,
//   plan_call_l5_first_in_process_us (everything kept dropped before each
//   call), peak_rss_first_l5_call_mb and rss_added_by_warm_l5_call_mb (each
//   from a fresh process running this program with --memory-probe), and
//   warm_l1_throughput_8_threads_vs_1 (calls per second on eight threads
//   against one).
// Run with --benchmark_repetitions for medians.
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/plan_requests.h"
#include "kiv_plan.h"
#include "plan/entry/exports.h"

namespace {

using namespace kiv::bench_requests;

constexpr std::string_view kPrompt = R"(,"prompt":"send the invoice to the customer")";
constexpr std::string_view kRecord =
    R"(,"answered":[{"tool":"list_invoices","result":[{"invoice_id":"i-1"}]}])";

bool Call(const std::string& request, std::string* error = nullptr) {
  char* reply = kiv_plan_call(request.c_str());
  const bool ok = reply != nullptr && std::string_view(reply).starts_with(R"({"ok":true)");
  if (!ok && error != nullptr) *error = reply != nullptr ? reply : "no reply";
  kiv_plan_free(reply);
  return ok;
}

bool HaveLexicon() { return std::filesystem::exists(ShippedLexicon()); }

// Times warm calls (one untimed call first fills what is kept) and names
// the figure.
void Warm(benchmark::State& state, const std::string& request, const char* figure) {
  std::string error;
  if (!Call(request, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const bool ok = Call(request);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!ok) {
      state.SkipWithError("a warm call failed");
      break;
    }
  }
  if (figure != nullptr) state.counters[figure] = seconds / static_cast<double>(state.iterations()) * 1e6;
  state.SetItemsProcessed(state.iterations());
}

void BM_PlanCall50L1Prompt(benchmark::State& state) {
  Warm(state, Request(FiftyToolDocument(), "L1", kPrompt), "plan_call_50_tools_l1_warm_us");
}
void BM_PlanCall50L1Record(benchmark::State& state) {
  Warm(state, Request(FiftyToolDocument(), "L1", kRecord), nullptr);
}
void BM_PlanCall150L1Prompt(benchmark::State& state) {
  Warm(state, Request(HundredFiftyToolDocument(), "L1", kPrompt), "plan_call_150_tools_l1_warm_us");
}
void BM_PlanCall50L5Prompt(benchmark::State& state) {
  if (!HaveLexicon()) return state.SkipWithError("no shipped lexicon in this build");
  Warm(state, Request(FiftyToolDocument(), "L5", kPrompt), "plan_call_50_tools_l5_warm_us");
}
void BM_PlanCall50L5Record(benchmark::State& state) {
  if (!HaveLexicon()) return state.SkipWithError("no shipped lexicon in this build");
  Warm(state, Request(FiftyToolDocument(), "L5", kRecord), nullptr);
}
void BM_PlanCall150L5Prompt(benchmark::State& state) {
  if (!HaveLexicon()) return state.SkipWithError("no shipped lexicon in this build");
  Warm(state, Request(HundredFiftyToolDocument(), "L5", kPrompt), "plan_call_150_tools_l5_warm_us");
}

// A first call in a process: nothing kept, so the lexicon is read and the
// planner built. Dropping what is kept is outside the timing.
void BM_PlanCall50L5First(benchmark::State& state) {
  if (!HaveLexicon()) return state.SkipWithError("no shipped lexicon in this build");
  const std::string request = Request(FiftyToolDocument(), "L5", kPrompt);
  double seconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    kiv::Exports::ForgetKept();
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    const bool ok = Call(request);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!ok) {
      state.SkipWithError("the call failed");
      break;
    }
  }
  state.counters["plan_call_l5_first_in_process_us"] = seconds / static_cast<double>(state.iterations()) * 1e6;
}

// Warm L1 calls on one thread, on six (all a machine that keeps two of its
// eight cores for other work can give) and on eight; Google Benchmark sums
// the calls per second over the threads.
void BM_PlanCall50L1Threads(benchmark::State& state) {
  const std::string request = Request(FiftyToolDocument(), "L1", kPrompt);
  if (state.thread_index() == 0) Call(request);
  for (auto _ : state) benchmark::DoNotOptimize(Call(request));
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_PlanCall50L1Prompt)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlanCall50L1Record)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlanCall150L1Prompt)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlanCall50L5Prompt)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlanCall50L5Record)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlanCall150L5Prompt)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlanCall50L5First)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlanCall50L1Threads)->Threads(1)->Threads(6)->Threads(8)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The throughput of eight threads against one, each over a fixed span of
// warm calls, as one named figure.
void BM_WarmThroughputRatio(benchmark::State& state) {
  const std::string request = Request(FiftyToolDocument(), "L1", kPrompt);
  Call(request);
  const auto rate = [&request](int threads) {
    constexpr auto kSpan = std::chrono::milliseconds(400);
    std::vector<long> counts(static_cast<std::size_t>(threads));
    std::vector<std::thread> running;
    const auto until = std::chrono::steady_clock::now() + kSpan;
    for (int t = 0; t < threads; ++t)
      running.emplace_back([&, t] {
        while (std::chrono::steady_clock::now() < until) {
          Call(request);
          ++counts[static_cast<std::size_t>(t)];
        }
      });
    for (std::thread& thread : running) thread.join();
    long total = 0;
    for (long count : counts) total += count;
    return static_cast<double>(total);
  };
  double ratio = 0;
  for (auto _ : state) ratio = rate(8) / rate(1);
  state.counters["warm_l1_throughput_8_threads_vs_1"] = ratio;
}
BENCHMARK(BM_WarmThroughputRatio)->Iterations(1)->Unit(benchmark::kSecond);

// The memory probe: a fresh process makes one L5 call, then a warm one.
long StatusKiB(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field, 0) == 0) return std::strtol(line.c_str() + std::strlen(field), nullptr, 10);
  return -1;
}

int MemoryProbe() {
  const std::string request = Request(FiftyToolDocument(), "L5", kPrompt);
  const long before = StatusKiB("VmRSS:");
  if (!Call(request)) return 1;
  const long first_peak = StatusKiB("VmHWM:");
  const long after_first = StatusKiB("VmRSS:");
  // Writing 5 to clear_refs resets the peak to the current size.
  std::ofstream("/proc/self/clear_refs") << "5";
  if (!Call(request)) return 1;
  const long warm_peak = StatusKiB("VmHWM:");
  std::printf("%ld %ld %ld %ld\n", before, first_peak, after_first, warm_peak);
  return 0;
}

void BM_PlanCallMemory(benchmark::State& state) {
  if (!HaveLexicon()) return state.SkipWithError("no shipped lexicon in this build");
  long before = 0, first_peak = 0, after_first = 0, warm_peak = 0;
  for (auto _ : state) {
    const std::string command = std::filesystem::read_symlink("/proc/self/exe").string() + " --memory-probe";
    FILE* probe = ::popen(command.c_str(), "r");
    if (probe == nullptr || std::fscanf(probe, "%ld %ld %ld %ld", &before, &first_peak, &after_first, &warm_peak) != 4) {
      if (probe != nullptr) ::pclose(probe);
      state.SkipWithError("the memory probe failed");
      return;
    }
    ::pclose(probe);
  }
  state.counters["process_rss_before_first_call_mb"] = static_cast<double>(before) / 1024.0;
  state.counters["peak_rss_first_l5_call_mb"] = static_cast<double>(first_peak) / 1024.0;
  state.counters["rss_added_by_warm_l5_call_mb"] = static_cast<double>(warm_peak - after_first) / 1024.0;
}
BENCHMARK(BM_PlanCallMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]) == "--memory-probe") return MemoryProbe();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
