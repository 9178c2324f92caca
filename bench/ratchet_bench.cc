// The ratchet and the typo arm on the 50-tool catalogue at L5 (the shipped
// lexicon), with generated labelled cases and the shared English
// vocabulary's reader built beforehand. Goals:
//  - BM_RatchetScore1000: Ratchet::Score of 1,000 cases under 250 ms
//    (BM_RatchetBareReadings1000 reads the same turns with nothing else).
//  - BM_TypoScore/1: the arm (no typed vocabulary) on the drawn variants of
//    200 cases within 1.2 times BM_TypoBareReadings, the same turns read
//    one after another with nothing else.
//  - BM_TypoScore/8: at least 2.5 times faster than BM_TypoScore/1 when
//    eight threads give four or more workers, with the same bytes; it skips
//    with an error otherwise.
//  - BM_TypoVariantsEvery200: the exhaustive variants of 200 ten-word cases
//    under 0.5 s.
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/shipped_fixture.h"
#include "plan/catalogue/router.h"
#include "plan/evaluation/ratchet.h"
#include "plan/evaluation/typo_arm.h"
#include "plan/selection/ladder_search.h"
#include "plan/selection/reader.h"
#include "plan/support/json_writer.h"
#include "plan/vocabulary/host_vocabulary.h"
#include "plan/vocabulary/terms_at.h"
#include "tests/plan/vocabulary/ladder_fixture.h"

namespace kiv {
namespace {

// Path of the shipped lexicon; it is read when the shared fixture is first built.
const std::string kShipped = bench_fixture::ShippedPath();

// Members are initialised in declaration order, so `table` is built only after `catalogue` and
// `lexicon`. `visibleTo` captures `this`, so a Fixture must stay where it was built, as the
// function-local static below keeps it.
struct Fixture {
  Catalogue catalogue = testing_fixture::FiftyToolCatalogue();
  std::unique_ptr<Lexicon> lexicon = Lexicon::Read(kShipped);
  TermTable table = Vocabulary::TermsAt(&catalogue, Rung::L5, lexicon.get());
  OrdinalSet writes = {"delete_email", "delete_file", "send_email", "cancel_event", "delete_customer"};
  VisibleToFunction visibleTo = [this](std::string_view agent) { return Router::VisibleTo(&catalogue, agent); };
};

// Built once, on first use, and shared by every benchmark here. Each benchmark calls this before
// its timed loop, so reading the lexicon and building the table are never timed.
const Fixture& Shared() {
  static const Fixture fixture;
  return fixture;
}

// `perTool` cases for each tool: its action and object in everyday frames.
std::vector<RatchetCase> Cases(const Catalogue& catalogue, std::size_t perTool, bool tenWords = false) {
  // Twenty frames, each holding exactly one "{}". Case i of a tool uses frame i % 20, so 20 cases
  // per tool use each frame once.
  const char* frames[] = {"please {}",         "{} now",      "could you {}", "I want to {}",    "{} for me",
                          "can you {} today",  "{} please",   "help me {}",   "I need to {}",    "{}",
                          "kindly {} quickly", "go and {}",   "just {}",      "{} right away",   "try to {}",
                          "would you {}",      "{} for acme", "let us {}",    "{} this morning", "we should {}"};
  // Used when `tenWords` is set; case i takes frame i % 3.
  const char* tenWordFrames[] = {"please {} for the finance team before friday",
                                 "my manager asked me to {} again tomorrow",
                                 "someone should really {} before the quarterly review"};
  std::vector<RatchetCase> cases;
  for (const ToolDeclaration& tool : catalogue.Tools) {
    std::string object;
    // Object segments are joined by single spaces. For example, action "send" with segments
    // {"email"} gives the request "send the email", and frame 0 turns it into "please send the
    // email".
    for (const std::string& segment : tool.ObjectSegments) object += (object.empty() ? "" : " ") + segment;
    const std::string request = tool.Action + " the " + object;
    for (std::size_t i = 0; i < perTool; ++i) {
      std::string query = tenWords ? tenWordFrames[i % 3] : frames[i % 20];
      // Only the first "{}" is replaced, which is enough because each frame has one.
      query.replace(query.find("{}"), 2, request);
      RatchetCase labelled;
      // The running index is unique across all tools. BM_TypoBareReadings uses a change of Id to
      // spot the start of a new case's variants.
      labelled.Id = std::to_string(cases.size());
      labelled.Agent = "office";
      labelled.Query = query;
      labelled.Label = tool.Name;
      cases.push_back(std::move(labelled));
    }
  }
  return cases;
}

void BM_RatchetScore1000(benchmark::State& state) {
  const Fixture& fixture = Shared();
  const std::vector<RatchetCase> cases = Cases(fixture.catalogue, 20);
  (void)Ratchet::Score(&fixture.table, fixture.visibleTo, std::span(cases).first(1), &fixture.writes, nullptr);
  for (auto _ : state) {
    const RatchetReport report = Ratchet::Score(&fixture.table, fixture.visibleTo, cases, &fixture.writes, nullptr);
    // 20 cases for each of the 50 tools makes 1,000; any other count fails the run.
    if (report.Cases != 1000) state.SkipWithError("cases lost");
    state.counters["right"] = report.Right;
    benchmark::DoNotOptimize(report);
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_RatchetScore1000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same 1,000 turns read with nothing else: what scoring adds is the
// difference.
void BM_RatchetBareReadings1000(benchmark::State& state) {
  const Fixture& fixture = Shared();
  const std::vector<RatchetCase> cases = Cases(fixture.catalogue, 20);
  // The shared English reader, taken before the loop so that only Select is timed.
  const auto reader = HostVocabulary::Shared().Reader();
  for (auto _ : state) {
    for (const RatchetCase& labelled : cases) {
      const std::vector<std::string> visible = fixture.visibleTo(labelled.Agent);
      benchmark::DoNotOptimize(reader->Select(fixture.table, labelled.Query, visible, labelled.Agent));
    }
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_RatchetBareReadings1000)->Unit(benchmark::kMillisecond)->UseRealTime();

const std::vector<TypoVariant>& TypoVariants() {
  // Four cases per tool, 200 in all, with their drawn variants. They are computed once, so the
  // bare readings and the scored arm work through the same turns.
  static const std::vector<TypoVariant> variants = TypoArm::Variants(Cases(Shared().catalogue, 4), nullptr, false);
  return variants;
}

// The report's JSON, description and check lines as one text, so two reports can be compared byte
// for byte.
std::string Rendered(const TypoReport& report) {
  JsonWriter json;
  TypoArm::WriteJson(json, report);
  std::string text = json.text();
  for (const std::string& line : TypoArm::Describe(report)) text += "\n" + line;
  for (const std::string& line : TypoArm::Check(&report, nullptr)) text += "\n" + line;
  return text;
}

// The turns the arm reads: each clean turn once, then each variant's.
void BM_TypoBareReadings(benchmark::State& state) {
  const Fixture& fixture = Shared();
  std::vector<std::pair<std::string, std::string>> turns;
  std::string lastId;
  for (const TypoVariant& variant : TypoVariants()) {
    // A case's clean query is added once, when its Id first appears. This relies on a case's
    // variants being next to each other in the list.
    if (variant.Case.Id != lastId) turns.emplace_back(variant.Case.Query, variant.Case.Agent);
    lastId = variant.Case.Id;
    turns.emplace_back(variant.Query, variant.Case.Agent);
  }
  const auto reader = HostVocabulary::Shared().Reader();
  for (auto _ : state) {
    for (const auto& [query, agent] : turns) {
      const std::vector<std::string> visible = fixture.visibleTo(agent);
      benchmark::DoNotOptimize(reader->Select(fixture.table, query, visible, agent));
    }
  }
  state.counters["turns"] = static_cast<double>(turns.size());
  state.SetItemsProcessed(state.iterations() * static_cast<long>(turns.size()));
}
BENCHMARK(BM_TypoBareReadings)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TypoScore(benchmark::State& state) {
  const Fixture& fixture = Shared();
  const int threads = static_cast<int>(state.range(0));
  // The one-thread report is rendered once. It is shared by the /1 and /8 runs as the text every
  // later report must match.
  static const std::string one = Rendered(
      TypoArm::Score(&fixture.table, fixture.visibleTo, TypoVariants(), &fixture.writes, nullptr, nullptr, 1));
  // The /8 run skips when ThreadsFor(8) gives fewer than four workers. The /1 run always goes
  // ahead.
  if (threads > 1 && Vocabulary::ThreadsFor(threads) < 4) {
    state.SkipWithError("fewer than four workers on this machine");
    return;
  }
  for (auto _ : state) {
    const TypoReport report =
        TypoArm::Score(&fixture.table, fixture.visibleTo, TypoVariants(), &fixture.writes, nullptr, nullptr, threads);
    // Rendering and comparing are kept out of the timing, so only Score is measured.
    state.PauseTiming();
    if (Rendered(report) != one) state.SkipWithError("the thread count changed the report");
    state.counters["variants"] = report.Variants;
    state.ResumeTiming();
  }
  // The worker count actually used, which can be lower than the threads asked for.
  state.counters["workers"] = Vocabulary::ThreadsFor(threads);
  state.SetItemsProcessed(state.iterations() * static_cast<long>(TypoVariants().size()));
}
BENCHMARK(BM_TypoScore)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TypoVariantsEvery200(benchmark::State& state) {
  // Four ten-word cases per tool, 200 in all; `true` asks for the exhaustive variants rather than
  // the drawn ones.
  const std::vector<RatchetCase> cases = Cases(Shared().catalogue, 4, true);
  for (auto _ : state) {
    const std::vector<TypoVariant> variants = TypoArm::Variants(cases, nullptr, true);
    state.counters["variants"] = static_cast<double>(variants.size());
    benchmark::DoNotOptimize(variants);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(cases.size()));
}
BENCHMARK(BM_TypoVariantsEvery200)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace kiv

BENCHMARK_MAIN();
