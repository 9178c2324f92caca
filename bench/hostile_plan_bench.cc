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
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

#include <benchmark/benchmark.h>

#include "kiv_plan.h"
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

}  // namespace

BENCHMARK_MAIN();
