// The feedback log and the grammar shapes at the sizes a tenant reaches.
// Targets (-O2, medians):
//   - 10,000 appends to a fresh log: under 0.5 s;
//   - reading a 100,000-line log and drawing its cases: under 1 s;
//   - the grammar report over 10,000 cases on the 50-tool fixture at L3,
//     answers read beforehand: under 0.25 s;
//   - the triage of 200 pooled shapes (from generated turns) at L3: under
//     2 s.
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/shipped_fixture.h"
#include "plan/authoring/feedback.h"
#include "plan/authoring/grammar_shape.h"
#include "plan/authoring/grammar_triage.h"
#include "plan/authoring/miner_reading.h"
#include "plan/vocabulary/lexicon.h"
#include "tests/plan/vocabulary/ladder_fixture.h"

namespace kiv {
namespace {

using bench_fixture::Shipped;

// Turns in the fixture's words: each tool's action and object in a few
// frames, with a number or a name, thumbed up or down.
std::vector<FeedbackRecord> Records(const Catalogue& catalogue, std::size_t count) {
  // Five frames, each with two placeholders: the first takes the tool's action, the second its
  // object word.
  const char* frames[] = {"please {} {}", "{} the {} now", "could you {} my {}", "{} {} for acme", "{} {} 42"};
  std::vector<FeedbackRecord> records;
  records.reserve(count);
  // Record i uses tool i mod the tool count and frame (i / tool count) mod 5. On the 50-tool
  // fixture, records 0 to 49 use the first frame, 50 to 99 the second, and record 250 wraps back
  // to the first.
  for (std::size_t i = 0; records.size() < count; ++i) {
    const ToolDeclaration& tool = catalogue.Tools[i % catalogue.Tools.size()];
    std::string turn = frames[(i / catalogue.Tools.size()) % 5];
    // Each find takes the first placeholder still left, so the action has to go in before the
    // object.
    turn.replace(turn.find("{}"), 2, tool.Action);
    // The object word is the tool's last object segment when it has segments, else its whole
    // object.
    turn.replace(turn.find("{}"), 2, tool.ObjectSegments.empty() ? tool.Object : tool.ObjectSegments.back());
    FeedbackRecord record;
    // The index suffix makes every turn distinct.
    record.Turn = turn + " " + std::to_string(i);
    record.Agent = "office";
    record.Tool = tool.Name;
    // One record in three is thumbed down (i = 0, 3, 6, ...).
    record.Thumb = i % 3 == 0 ? "down" : "up";
    // Every sixth record, half of the down ones, names the next tool in the catalogue as its
    // correction. For example, record 6 on tool 6 is corrected to tool 7; the other records carry
    // an empty correction.
    record.Corrected = i % 6 == 0 ? catalogue.Tools[(i + 1) % catalogue.Tools.size()].Name : "";
    records.push_back(std::move(record));
  }
  return records;
}

void BM_Append10000(benchmark::State& state) {
  const Catalogue catalogue = testing_fixture::FiftyToolCatalogue();
  const std::vector<FeedbackRecord> records = Records(catalogue, 10000);
  // The process id keeps two concurrent runs from writing to one log file.
  const std::string path =
      (std::filesystem::temp_directory_path() / ("kiv_append_bench_" + std::to_string(::getpid()))).string();
  for (auto _ : state) {
    // Removing the previous iteration's file is paused out of the timing, so each timed pass
    // appends all 10,000 records to a log that starts empty.
    state.PauseTiming();
    std::filesystem::remove(path);
    state.ResumeTiming();
    for (const FeedbackRecord& record : records) FeedbackLog::Append(path, record);
  }
  std::filesystem::remove(path);
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_Append10000)->Unit(benchmark::kMillisecond);

void BM_ReadAndCases100000Lines(benchmark::State& state) {
  const Catalogue catalogue = testing_fixture::FiftyToolCatalogue();
  std::string log;
  // The log text is built once, outside the timing, as one canonical line per record; each
  // iteration only reads that text and draws cases from it.
  for (const FeedbackRecord& record : Records(catalogue, 100000)) log += FeedbackLog::Canonical(record) + "\n";
  for (auto _ : state) {
    const FeedbackCases cases = FeedbackCases::From(FeedbackLog::Read(log));
    // An empty result means the read produced no cases, so the timing would not measure the stated
    // work.
    if (cases.Cases.empty()) state.SkipWithError("no cases");
    benchmark::DoNotOptimize(cases);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(log.size()));
}
BENCHMARK(BM_ReadAndCases100000Lines)->Unit(benchmark::kMillisecond);

// The inputs keep pointers to the catalogue and the shipped lexicon, so the catalogue passed in
// must outlive them; the rung is fixed at L3 as the targets state.
MinerInputs FixtureInputs(const Catalogue& catalogue) {
  MinerInputs inputs;
  inputs.Catalogue = &catalogue;
  inputs.Lexicon = &Shipped();
  inputs.Rung = Rung::L3;
  return inputs;
}

void BM_GrammarReport10000Cases(benchmark::State& state) {
  const Catalogue catalogue = testing_fixture::FiftyToolCatalogue();
  const MinerInputs inputs = FixtureInputs(catalogue);
  VocabularyMiner::Reading reading = VocabularyMiner::Reading::Of(inputs, "{\"version\": 1}");
  const FeedbackCases cases = FeedbackCases::From(Records(catalogue, 10000));
  // Every case is answered once before timing, so the timed reports find their answers already
  // read, as the target requires.
  for (const FeedbackCase& item : cases.Cases) (void)reading.Answer(item.Agent, item.Turn);
  const auto read = [&](const FeedbackCase& item) -> const Selection& { return reading.Answer(item.Agent, item.Turn); };
  const OrdinalSet customer = GrammarShape::WordsOfCatalogue(&catalogue, &reading.Table());
  const std::vector<std::string> words(customer.begin(), customer.end());
  for (auto _ : state) {
    const std::string report = GrammarShape::Report(cases.Cases, read, &reading.Table(), &catalogue, words, 5);
    benchmark::DoNotOptimize(report);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(cases.Cases.size()));
}
BENCHMARK(BM_GrammarReport10000Cases)->Unit(benchmark::kMillisecond);

void BM_Triage200Shapes(benchmark::State& state) {
  const Catalogue catalogue = testing_fixture::FiftyToolCatalogue();
  const MinerInputs inputs = FixtureInputs(catalogue);
  VocabularyMiner::Reading reading = VocabularyMiner::Reading::Of(inputs, "{\"version\": 1}");
  // Shapes of generated turns, distinct, each as if two tenants had it.
  OrdinalSet shapes;
  // 2,000 generated turns are each answered and reduced to tokens joined by single spaces; the
  // ordinal set drops repeated shapes.
  for (const FeedbackRecord& record : Records(catalogue, 2000)) {
    const Selection& answer = reading.Answer(record.Agent, record.Turn);
    std::string shape;
    for (const std::string& token :
         GrammarShape::Reduce(record.Turn, &answer, &reading.Table(), &catalogue, OrdinalSet()))
      shape += (shape.empty() ? "" : " ") + token;
    shapes.insert(shape);
  }
  std::vector<PooledShape> pooled;
  for (const std::string& shape : shapes) pooled.push_back({shape, 2, 2, 5});
  // When fewer than 200 distinct shapes come out, copies prefixed with "please" are appended,
  // walking from the front, until there are 200.
  for (std::size_t i = 0; pooled.size() < 200; ++i) {
    PooledShape copy = pooled[i];
    copy.Shape = "please " + copy.Shape;
    pooled.push_back(copy);
  }
  // When more than 200 distinct shapes came out, the list is cut to the first 200.
  pooled.resize(200);
  state.counters["shapes"] = static_cast<double>(pooled.size());
  for (auto _ : state) {
    const std::vector<TriageEntry> entries = GrammarTriage::Triage(pooled, &inputs, "office", 2);
    benchmark::DoNotOptimize(entries);
  }
}
BENCHMARK(BM_Triage200Shapes)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kiv

BENCHMARK_MAIN();
