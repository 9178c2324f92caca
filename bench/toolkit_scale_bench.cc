// The intents and route verbs' work over generated catalogues of 1,000 and
// 10,000 tools (twenty actions over distinct objects, one parameter each,
// every tool seen by the one agent of a catalogue without a roster), read
// from the catalogue's text as the verbs read it.
//
// Figures, by name:
//   BM_Intents/<tools>/0, BM_Route/<tools>/0: no probes. Target: 10,000
//     tools under 5 s each, and near-linear growth from 1,000 (the pairwise
//     tie search it replaced took minutes at 10,000).
//   BM_Intents/<tools>/<probes>, BM_Route/<tools>/<probes>: with probes,
//     one for every tenth tool. Each probe is a reading of the whole visible
//     catalogue at each rung of the ladder, so these grow with tools times
//     probes; what a reading takes of the rows (terms, names, parameter
//     words, each tool's senses) is made once per table and visible set, not
//     per probe. Target: 10,000 tools with 1,000 probes under 5 s each (over
//     a minute when each probe rebuilt them).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "plan/catalogue/catalogue_document.h"
#include "plan/catalogue/catalogue_of.h"
#include "plan/catalogue/router/intents_verbs.h"
#include "plan/catalogue/router/route.h"

namespace {

const char* const kActions[] = {"list",   "get",    "create", "update", "delete", "cancel", "send",
                                "archive", "restore", "approve", "reject", "export", "import",
                                "sync",   "close",  "open",   "assign", "merge",  "split",  "tag"};
constexpr int kActionCount = 20;

// A pronounceable object name for n: distinct for distinct n.
std::string Object(int n) {
  static const char* const kSyllables[] = {"or", "der", "in", "voice", "cus", "to", "mer", "tick", "et", "pay",
                                           "ment", "ship", "acc", "ount", "rep", "ort", "con", "tract", "lead", "deal"};
  std::string word;
  do {
    word += kSyllables[n % 20];
    n /= 20;
  } while (n > 0);
  return word + "s";
}

struct Shape {
  kiv::ExtractedModel Model;
  std::vector<kiv::Probe> Probes;
};

Shape Generated(int tools, int probes) {
  std::string json = R"({"version":"1","tools":[)";
  std::vector<kiv::Probe> listed;
  for (int i = 0; i < tools; ++i) {
    const std::string action = kActions[i % kActionCount];
    const std::string object = Object(i / kActionCount);
    if (i > 0) json += ",";
    json += R"({"name":")" + action + "_" + object + R"(","action":")" + action + R"(","object":")" + object +
            R"(","object_segments":[")" + object + R"("],"required_params":[")" + object + R"(_id"]})";
    if (probes > 0 && i % (tools / probes) == 0 && static_cast<int>(listed.size()) < probes)
      listed.push_back({std::to_string(i), std::string(kiv::Catalogue::kEveryToolAgent),
                        action + " my " + object, action + "_" + object});
  }
  json += "]}";
  return {kiv::Extractor::ReadModelText(json, "generated.json"), std::move(listed)};
}

// The catalogues both verbs are timed on: tools, probes.
void Shapes(benchmark::internal::Benchmark* bench) {
  bench->Args({1000, 0})
      ->Args({10000, 0})
      ->Args({1000, 100})
      ->Args({2000, 200})
      ->Args({10000, 1000})
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1);
}

void BM_Intents(benchmark::State& state) {
  const Shape shape = Generated(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) {
    kiv::IntentsOptions options;
    options.Model = shape.Model;
    options.Probes = shape.Probes;
    const kiv::IntentsResult result = kiv::Verbs::Intents(&options);
    benchmark::DoNotOptimize(result.Document.size());
  }
}
BENCHMARK(BM_Intents)->Apply(Shapes);

void BM_Route(benchmark::State& state) {
  const Shape shape = Generated(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) {
    kiv::RouteOptions options;
    options.Catalogue =
        kiv::Extractor::CatalogueOf(shape.Model.Tools, shape.Model.Agents, shape.Model.CommonTools);
    options.Probes = shape.Probes;
    const kiv::RouteResult result = kiv::Router::Generate(&options);
    benchmark::DoNotOptimize(result.Source.size());
  }
}
BENCHMARK(BM_Route)->Apply(Shapes);

}  // namespace

BENCHMARK_MAIN();
