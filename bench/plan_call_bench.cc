// The plan call through the C entry on a 50-tool catalogue, as a host makes
// it: at L1 without a lexicon, and at L5 with the shipped lexicon (read from
// its file on every call, as the request names it). Two requests each: a
// prompt planned as a new turn, and a reported call recorded (the whole
// entry and session wire without reading a turn). Reports the median
// latency and the process's peak resident memory.
#include <sys/resource.h>

#include <filesystem>
#include <string>
#include <string_view>

#include <benchmark/benchmark.h>

#include "bench/fifty_tool_document.h"
#include "kiv_plan.h"

namespace {

std::string Request(bool l5, bool prompt) {
  std::string request = R"({"catalogue":)" + kiv::bench_fixture::FiftyToolDocument() + R"(,"agent":"office")";
  if (l5) {
    request += R"(,"rung":"L5","lexicon":")" + std::string(KIV_BINARY_DIR) + R"(/plan/lexicon/lexicon.json")";
  } else {
    request += R"(,"rung":"L1")";
  }
  request += prompt ? R"(,"prompt":"send the invoice to the customer")"
                    : R"(,"answered":[{"tool":"list_invoices","result":[{"invoice_id":"i-1"}]}])";
  return request + "}";
}

void PlanCall(benchmark::State& state, bool l5, bool prompt) {
  if (l5 && !std::filesystem::exists(std::string(KIV_BINARY_DIR) + "/plan/lexicon/lexicon.json")) {
    state.SkipWithError("no shipped lexicon in this build");
    return;
  }
  const std::string request = Request(l5, prompt);
  for (auto _ : state) {
    char* reply = kiv_plan_call(request.c_str());
    const bool ok = reply != nullptr && std::string_view(reply).starts_with(R"({"ok":true)");
    if (!ok) {
      state.SkipWithError(reply != nullptr ? reply : "no reply");
      kiv_plan_free(reply);
      break;
    }
    benchmark::DoNotOptimize(reply);
    kiv_plan_free(reply);
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
  state.SetItemsProcessed(state.iterations());
}

void BM_PlanCallL1Prompt(benchmark::State& state) { PlanCall(state, false, true); }
void BM_PlanCallL1Record(benchmark::State& state) { PlanCall(state, false, false); }
void BM_PlanCallL5Prompt(benchmark::State& state) { PlanCall(state, true, true); }
void BM_PlanCallL5Record(benchmark::State& state) { PlanCall(state, true, false); }

BENCHMARK(BM_PlanCallL1Prompt)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_PlanCallL1Record)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_PlanCallL5Prompt)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_PlanCallL5Record)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
