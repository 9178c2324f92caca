// Stems 100,000 English words per iteration and reports the time per word.
// The words are catalogue-style English bases (delete, invoice, schedule...)
// with inflectional and derivational endings, so every step of the stemmer
// is exercised; the 1,066 words are repeated to 100,000.
// Target: at most 150 ns per word at -O2.
#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "plan/vocabulary/stemmer.h"

namespace {

constexpr std::size_t kWords = 100000;

constexpr std::array<std::string_view, 41> kBases = {
    "delete", "create", "invoice", "archive", "email", "address", "status", "query",
    "customer", "order", "list", "export", "print", "ship", "send", "mail", "update",
    "upload", "schedule", "cancel", "remove", "approve", "reject", "general", "national",
    "condition", "hope", "care", "sense", "act", "operate", "relate", "form", "adopt",
    "depend", "probable", "analogy", "electric", "decide", "consign", "generous"};
constexpr std::array<std::string_view, 26> kEndings = {
    "",      "s",     "ed",    "ing",   "ation", "ness",  "ly",   "ful",   "ment",
    "er",    "izing", "ational", "ively", "ies", "ally",  "ity",  "ive",   "ism",
    "ous",   "ences", "able",  "ings",  "edly", "fulness", "ization", "'s"};

std::vector<std::string> LoadWords() {
  std::vector<std::string> list;
  for (std::string_view base : kBases)
    for (std::string_view ending : kEndings) list.push_back(std::string(base) + std::string(ending));
  std::vector<std::string> words;
  words.reserve(kWords);
  for (std::size_t i = 0; i < kWords; ++i) words.push_back(list[i % list.size()]);
  return words;
}

void BM_Stem100kWords(benchmark::State& state) {
  const std::vector<std::string> words = LoadWords();
  std::size_t expected = 0;
  for (const std::string& word : words) expected += kiv::Stemmer::Stem(word).size();
  for (auto _ : state) {
    std::size_t total = 0;
    for (const std::string& word : words) total += kiv::Stemmer::Stem(word).size();
    if (total != expected) state.SkipWithError("stems changed between runs");
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kWords));
  state.counters["ns_per_word"] = benchmark::Counter(
      static_cast<double>(state.iterations() * kWords),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Stem100kWords)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
