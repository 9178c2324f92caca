// Reading one turn against a 50-tool term table, as the ladder gives it at
// L1 (declared words, stems, singulars and plurals) and at L5 (with verb
// synonyms, object synonyms and description words as well). Targets: at
// most 50 us per selection at L1 and 200 us at L5. Then the ladder search
// over 500 probes on such tables (six rungs, four worker threads asked).
#include <cstdlib>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "plan/selection/reader.h"
#include "plan/selection/word_forms.h"
#include "plan/vocabulary/host_vocabulary.h"
#include "plan/vocabulary/ladder_search.h"
#include "plan/vocabulary/stemmer.h"

namespace kiv {
namespace {

constexpr const char* kThings[] = {"invoice", "customer", "order", "ticket", "payment", "user", "report",
                                   "meeting", "file",    "document", "project", "account", "refund",
                                   "shipment", "contract", "lead",   "campaign"};
constexpr const char* kVerbs[] = {"get", "list", "create", "delete", "update", "close", "send", "run"};
// Words the L5 table adds per tool: verb synonyms, object synonyms and
// description words.
constexpr const char* kSynonyms[] = {"fetch", "retrieve", "obtain", "acquire", "produce"};
constexpr const char* kObjectSynonyms[] = {"record", "entry", "item", "bill"};
constexpr const char* kDescribes[] = {"monthly", "billing", "overdue", "archived", "primary", "pending", "draft",
                                      "external"};

void Add(std::vector<std::string>& terms, OrdinalMap<Rung>& at, const std::string& term, Rung rung) {
  if (at.contains(term)) return;
  terms.push_back(term);
  at[term] = rung;
}

std::vector<ToolTerms> Rows(bool l5) {
  std::vector<ToolTerms> rows;
  for (int i = 0; i < 50; ++i) {
    const std::string verb = kVerbs[i % 8];
    const std::string thing = kThings[(i * 7) % 17];
    ToolTerms row;
    row.Name = verb + "_" + thing + (i >= 17 * 2 ? "_" + std::to_string(i) : "");
    Add(row.Does, row.DoesAt, verb, Rung::L0);
    Add(row.Does, row.DoesAt, Stemmer::Stem(verb), Rung::L1);
    std::vector<std::string> part;
    OrdinalMap<Rung> unused;
    for (const std::string& form : {thing, WordForms::Plural(thing), Stemmer::Stem(thing)}) {
      Add(row.To, row.ToAt, form, form == thing ? Rung::L0 : Rung::L1);
      Add(part, unused, form, Rung::L0);
    }
    if (l5) {
      for (const char* synonym : kSynonyms) Add(row.Does, row.DoesAt, synonym, Rung::L3);
      for (const char* synonym : kObjectSynonyms) {
        Add(row.To, row.ToAt, synonym, Rung::L2);
        Add(part, unused, synonym, Rung::L0);
      }
      for (const char* word : kDescribes) row.Describes.push_back(word);
    }
    std::sort(part.begin(), part.end(), OrdinalLess{});
    row.ToParts.push_back(part);
    row.Needs = {thing + "Id"};
    std::sort(row.Does.begin(), row.Does.end(), OrdinalLess{});
    std::sort(row.To.begin(), row.To.end(), OrdinalLess{});
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<std::string> Names(const std::vector<ToolTerms>& rows) {
  std::vector<std::string> names;
  for (const ToolTerms& row : rows) names.push_back(row.Name);
  std::sort(names.begin(), names.end(), OrdinalLess{});
  return names;
}

void Selection(benchmark::State& state, bool l5) {
  const TermTable table(Rows(l5), {}, {});
  const std::vector<std::string> visible = Names(Rows(l5));
  const auto reader = HostVocabulary::Shared().Reader();
  const std::string turn = "could you please get me the overdue invoice INV-2041 for customer acme";
  for (auto _ : state) {
    const kiv::Selection answer = reader->Select(table, turn, visible, "");
    if (answer.IsNone() && answer.Axis.empty()) std::abort();
    benchmark::DoNotOptimize(answer);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_SelectionL1(benchmark::State& state) { Selection(state, false); }
void BM_SelectionL5(benchmark::State& state) { Selection(state, true); }
BENCHMARK(BM_SelectionL1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SelectionL5)->Unit(benchmark::kMicrosecond);

void BM_LadderSearch500Probes(benchmark::State& state) {
  const std::vector<ToolTerms> l1 = Rows(false);
  const std::vector<ToolTerms> l5 = Rows(true);
  Catalogue catalogue;
  catalogue.Visible["ops"] = Names(l1);
  std::vector<Probe> probes;
  for (int i = 0; i < 500; ++i) {
    const ToolTerms& row = l1[static_cast<std::size_t>(i % 50)];
    const std::vector<std::string> segments = WordForms::Segments(row.Name);
    probes.push_back({std::to_string(i), "ops", segments[0] + " the " + segments[1] + " X-" + std::to_string(i),
                      row.Name});
  }
  const int threads = static_cast<int>(state.range(0));
  for (auto _ : state) {
    const LadderReport report = Vocabulary::SearchWith(
        catalogue, probes, false, "", threads, nullptr,
        [&](Rung rung) { return TermTable(rung >= Rung::L2 ? l5 : l1, {}, {}); });
    if (report.Rungs.size() != 6) std::abort();
    benchmark::DoNotOptimize(report);
  }
  state.SetItemsProcessed(state.iterations() * 500 * 6);
}
BENCHMARK(BM_LadderSearch500Probes)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace kiv

BENCHMARK_MAIN();
