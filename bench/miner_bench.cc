// The vocabulary miner on the 50-tool fixture catalogue with the shipped
// lexicon at L3. Targets (-O2, medians):
//   - one trial reading (the document serialised, read over the English
//     default, the term table built, one turn answered): under 5 ms;
//   - mining 1,000 feedback cases, about 100 of them answered wrongly
//     through ten words the vocabulary does not know, with a 100-case
//     ratchet corpus: under 90 s. The counters give the candidates and the
//     rows accepted.
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/shipped_fixture.h"
#include "plan/authoring/vocabulary_miner.h"
#include "plan/evaluation/ratchet.h"

namespace kiv {
namespace {

using bench_fixture::Shipped;
const Catalogue& Fixture() { return bench_fixture::FiftyTools(); }

MinerInputs Inputs() {
  MinerInputs inputs;
  inputs.Catalogue = &Fixture();
  inputs.Lexicon = &Shipped();
  inputs.Rung = Rung::L3;
  return inputs;
}

std::string ObjectOf(const ToolDeclaration& tool) {
  return tool.ObjectSegments.empty() ? tool.Object : tool.ObjectSegments.back();
}

void BM_TrialReading(benchmark::State& state) {
  const MinerInputs inputs = Inputs();
  JsonNode document = VocabularyMiner::ParseClient(R"({"version":1,"kin":{"mail":["email","mail"]}})");
  for (auto _ : state) {
    VocabularyMiner::Reading reading = VocabularyMiner::Reading::Of(inputs, VocabularyMiner::Serialise(document));
    benchmark::DoNotOptimize(reading.Answer("office", "send the mail to bob"));
  }
}
BENCHMARK(BM_TrialReading)->Unit(benchmark::kMillisecond);

void BM_Mine1000Cases(benchmark::State& state) {
  static constexpr const char* kUnknown[] = {"zap",   "yeet",  "blorp", "frob",  "snarf",
                                             "grok",  "twiddle", "munge", "fiddle", "plonk"};
  const Catalogue& catalogue = Fixture();
  FeedbackCases feedback;
  for (std::size_t i = 0; i < 1000; ++i) {
    const ToolDeclaration& tool = catalogue.Tools[i % catalogue.Tools.size()];
    FeedbackCase labelled;
    const std::string verb = i % 10 == 0 ? kUnknown[(i / 10) % 10] : tool.Action;
    labelled.Turn = verb + " the " + ObjectOf(tool) + " " + std::to_string(i);
    labelled.Agent = "office";
    labelled.Label = tool.Name;
    labelled.Digest = FeedbackCases::DigestOf(labelled.Agent, labelled.Turn);
    labelled.HeldOut = Ratchet::IsHeldOut(labelled.Turn);
    feedback.Cases.push_back(std::move(labelled));
  }
  MinerInputs inputs = Inputs();
  for (std::size_t i = 0; i < 100; ++i) {
    const ToolDeclaration& tool = catalogue.Tools[i % catalogue.Tools.size()];
    RatchetCase labelled;
    labelled.Id = "c" + std::to_string(i);
    labelled.Agent = "office";
    labelled.Query = (i < 50 ? "please " : "") + tool.Action + " my " + ObjectOf(tool);
    labelled.Label = tool.Name;
    inputs.Corpus.push_back(std::move(labelled));
  }
  MineResult result;
  for (auto _ : state) {
    result = VocabularyMiner::Mine(feedback, inputs);
    benchmark::DoNotOptimize(result);
  }
  state.counters["candidates"] = result.Candidates;
  state.counters["accepted"] = static_cast<double>(result.Accepted.size());
  state.counters["tuning_wrong_before"] = result.TuningBefore.Wrong;
  state.counters["tuning_wrong_after"] = result.TuningAfter.Wrong;
}
BENCHMARK(BM_Mine1000Cases)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
}  // namespace kiv

BENCHMARK_MAIN();
