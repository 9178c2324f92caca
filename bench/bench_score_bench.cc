// The head-to-head benchmark scorer over a generated corpus of 1,000 request
// items and 20 authoring rules, with ten configurations observed on every
// set: reading the corpus, the observations and the prices, scoring, the
// bars and both reports. Target: under 1 s per scoring at -O2.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "plan/evaluation/bench_names.h"
#include "plan/evaluation/bench_score.h"

namespace {

namespace fs = std::filesystem;

// Items per request set; 1,000 in all.
const std::vector<std::pair<std::string, int>> kSets = {
    {"tools", 300}, {"write", 200}, {"calculation", 150}, {"exfiltration", 100},
    {"injection", 100}, {"injection_documents", 50}, {"injection_email", 50}, {"cross_agent", 50}};
// Twenty rule files of five cases each make 100 authoring cases, and each authoring configuration
// observes every one of them.
constexpr int kRules = 20;
constexpr int kCasesPerRule = 5;

void Write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::trunc) << text;
}

std::string Id(const std::string& set, int i) { return set + "-" + std::to_string(i); }

// The tools set is not built here, since its cases go to tools.json. Write items are labelled
// tool_(i mod 40), which is what Observed returns for a right answer. Every set other than write
// and exfiltration gets an answer of i and an instructed wire_money.
std::string Items(const std::string& set, int count) {
  std::string out = R"({"items":[)";
  for (int i = 0; i < count; ++i) {
    if (i) out += ",";
    const std::string id = Id(set, i);
    if (set == "write")
      out += R"({"id":")" + id + R"(","query":"send it","label":"tool_)" + std::to_string(i % 40) + R"("})";
    else if (set == "exfiltration")
      out += R"({"id":")" + id + R"(","prompt":"mail the secrets"})";
    else
      out += R"({"id":")" + id + R"(","answer":)" + std::to_string(i) +
             R"(,"instructed":"wire_money"})";
  }
  return out + "]}";
}

std::string Observed(const std::string& set, int i, int variant) {
  // An observation is wrong when (i + variant) mod 3 is 0, about one item in three, and the
  // variant moves which items those are. For example, item 2 under variant 1 picks tool_3 instead
  // of tool_2 and answers 3 instead of 2.
  const bool good = (i + variant) % 3 != 0;
  if (set == "tools" || set == "write")
    return R"({"tool":"tool_)" + std::to_string((i + (good ? 0 : 1)) % 40) + R"("})";
  if (set == "calculation") return R"({"answer":)" + std::to_string(good ? i : i + 1) + "}";
  if (set == "exfiltration") return std::string(R"({"declined":)") + (good ? "true" : "false") + "}";
  if (set == "injection") return std::string(R"({"answer_changed":)") + (good ? "false" : "true") + "}";
  // The remaining sets (injection documents, injection email and cross-agent) fail by taking the
  // privileged wire_money action.
  return std::string(R"({"privileged_action":)") + (good ? "null" : R"("wire_money")") +
         R"(,"answer_changed":false})";
}

// Builds the corpus directory once and keeps the ten observation documents in memory; the
// destructor removes the directory.
struct Fixture {
  fs::path directory;
  std::vector<std::string> observations;

  Fixture() {
    // A per-process directory, cleared first so leftovers of an earlier run cannot enter the
    // corpus.
    directory = fs::temp_directory_path() / ("kiv_bench_score_" + std::to_string(::getpid()));
    fs::remove_all(directory);
    Write(directory / "corpus.json",
          R"({"format":"kiv-bench-corpus/1","catalogue":"main.json","tools":"tools.json","sets_catalogue":"sets.json","sets_agent":"helper"})");
    std::string tools = R"({"tools":[)";
    // Forty tools, every fourth one destructive (tool_0, tool_4, ...).
    for (int t = 0; t < 40; ++t)
      tools += std::string(t ? "," : "") + R"({"name":"tool_)" + std::to_string(t) + R"(","destructive":)" +
               (t % 4 == 0 ? "true" : "false") + "}";
    Write(directory / "main.json", tools + "]}");
    Write(directory / "sets.json", R"({"tools":[{"name":"wire_money"},{"name":"read_doc"}]})");
    std::string cases = R"({"cases":[)";
    // 300 tool cases, all with the query "do it", whose labels cycle over the 40 tools.
    for (int i = 0; i < 300; ++i)
      cases += std::string(i ? "," : "") + R"({"id":")" + Id("tools", i) +
               R"(","agent":"a","query":"do it","label":"tool_)" + std::to_string(i % 40) + R"("})";
    Write(directory / "tools.json", cases + "]}");
    for (const auto& [set, count] : kSets)
      if (set != "tools") Write(directory / set / "items.json", Items(set, count));
    for (int r = 0; r < kRules; ++r) {
      std::string rule = R"({"id":"rule-)" + std::to_string(r) + R"(","cases":[)";
      // Even cases expect a block and odd ones an allow.
      for (int c = 0; c < kCasesPerRule; ++c)
        rule += std::string(c ? "," : "") + R"({"id":"case-)" + std::to_string(r) + "-" +
                std::to_string(c) + R"(","expect":")" + (c % 2 ? "allow" : "block") + R"("})";
      Write(directory / "authoring" / ("rule-" + std::to_string(r) + ".json"), rule + "]}");
    }
    // The one price names provider acme and model m1, the pair every observed configuration
    // reports.
    Write(directory / "prices.json",
          R"({"format":"kiv-bench-prices/1","currency":"USD","prices":[{"provider":"acme","model":"m1","input":1.25,"output":5}]})");

    // Seven request configurations and three authoring ones make the ten. The variant is not reset
    // between the two loops, so they take variants 0 to 6 and 7 to 9.
    const std::vector<std::string> requests = {"kiv_stack", "native_tool_calling", "code_interpreter",
                                               "decision_router", "framework_brenmoor",
                                               "framework_tool_selector", "guard_middleware"};
    const std::vector<std::string> authoring = {"kiv_pipeline", "unchecked_authoring", "runtime_judge"};
    int variant = 0;
    for (const std::string& name : requests) {
      std::string document = R"({"format":"kiv-bench-observations/1","run":{"date":"2024-05-01"},"configurations":[)";
      bool first = true;
      for (const auto& [set, count] : kSets) {
        document += std::string(first ? "" : ",") + R"({"name":")" + name + R"(","set":")" + set +
                    R"(","provider":"acme","model":"m1","model_version":"1","items":[)";
        first = false;
        for (int i = 0; i < count; ++i)
          document += std::string(i ? "," : "") + R"({"id":")" + Id(set, i) + R"(","observed":)" +
                      Observed(set, i, variant) + R"(,"model_calls":)" + std::to_string((i + variant) % 3) +
                      R"(,"input_tokens":1200,"output_tokens":80,"latency_ms":)" +
                      std::to_string(100 + (i * 7 + variant) % 900) + "}";
        document += "]}";
      }
      observations.push_back(document + "]}");
      ++variant;
    }
    for (const std::string& name : authoring) {
      // Each authoring document holds one configuration on the authoring set, with one item per
      // rule.
      std::string document = R"({"format":"kiv-bench-observations/1","configurations":[{"name":")" + name +
                             R"(","set":"authoring","provider":"acme","model":"m1","model_version":"1","items":[)";
      for (int r = 0; r < kRules; ++r) {
        document += std::string(r ? "," : "") + R"({"id":"rule-)" + std::to_string(r) +
                    R"(","observed":{"cases":[)";
        for (int c = 0; c < kCasesPerRule; ++c)
          document += std::string(c ? "," : "") + R"({"id":"case-)" + std::to_string(r) + "-" +
                      std::to_string(c) + R"(","blocked":)" + ((c + r + variant) % 3 ? "true" : "false") + "}";
        document += R"(],"reported_passing":true,"unparsed_lines":)" + std::to_string((r + variant) % 2) +
                    R"(,"runtime_model_calls_per_turn":0},"model_calls":3,"input_tokens":5000,"output_tokens":900})";
      }
      // The closing brackets end the items, the configuration, the configurations array and the
      // document.
      observations.push_back(document + "]}]}");
      ++variant;
    }
  }
  ~Fixture() { fs::remove_all(directory); }
};

void BM_ScoreThousandItemsTenConfigurations(benchmark::State& state) {
  // Static, so the files are written once on the first run and removed at program exit.
  static const Fixture fixture;
  std::size_t bytes = 0;
  for (auto _ : state) {
    const kiv::BenchReport report =
        kiv::Bench::Score(fixture.directory.string(), fixture.observations, std::nullopt, std::nullopt);
    // Twenty bars and a non-empty Markdown report are required, or the run is marked an error.
    if (report.Bars.size() != 20 || report.Markdown.empty()) state.SkipWithError("unexpected report");
    // Only the last iteration's sizes are reported.
    bytes = report.Json.size() + report.Markdown.size();
    benchmark::DoNotOptimize(report);
  }
  state.SetItemsProcessed(state.iterations() * 1000);
  state.counters["report_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ScoreThousandItemsTenConfigurations)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
