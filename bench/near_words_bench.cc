// The English-word searches near a new catalogue's terms over the shipped
// lexicon, its near-word index made beforehand (as a kept lexicon has it):
// the two-slip search alone over the 9-letter words a 100 KB catalogue of
// random tool names brings (about 3,100, "two_slip_us_per_term"), and the
// whole search, one and two slips, over all its terms
// ("english_near_us_per_term"). On one core of a machine at load 3 to 6:
// 2.0 ms and 14.7 ms, where reading and counting each of the 18 words a
// term meets that are alike in the letters no inflection changes took
// 6.4 ms and 19.9 ms; the whole search 7.6 ms once a term's insertions
// were looked up only where the index's second filter holds them.
#include <chrono>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/shipped_fixture.h"
#include "plan/selection/near_word_index.h"
#include "plan/selection/reader.h"

namespace kiv {
namespace {

using bench_fixture::Shipped;

// The words of a 100 KB catalogue of tools named by a random 6-letter and
// a random 9-letter word (bench/plan_requests.h makes such catalogues).
std::vector<std::string> RandomWords(std::size_t count, std::size_t length, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<std::string> words(count);
  for (std::string& word : words) {
    for (std::size_t k = 0; k < length; ++k) word += static_cast<char>('a' + random() % 26);
  }
  return words;
}

constexpr std::size_t kTools = 3100;

// Times `search` over the terms `make(seed)` gives, a new seed each
// iteration (a term searched before would be no new catalogue's), the
// terms made outside the timing: the microseconds a term as `figure`.
template <typename Make, typename Search>
void PerTerm(benchmark::State& state, const char* figure, const Make& make, const Search& search) {
  const WordLookup& lexicon = Shipped().Lookup();
  (void)Selector::NearWordIndex::Of(lexicon);
  unsigned seed = 1;
  std::size_t terms = 0;
  double seconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::vector<std::string> words = make(seed++);
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    terms += search(words, lexicon);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters[figure] = seconds * 1e6 / static_cast<double>(terms);
}

void TwoSlipSearch(benchmark::State& state) {
  PerTerm(
      state, "two_slip_us_per_term", [](unsigned seed) { return RandomWords(kTools, 9, seed); },
      [](const std::vector<std::string>& words, const WordLookup& lexicon) {
        benchmark::DoNotOptimize(Selector::Reader::TwoSlipsEnglishAll(words, lexicon));
        return words.size();
      });
}
BENCHMARK(TwoSlipSearch)->Unit(benchmark::kMillisecond);

void EnglishNearSearch(benchmark::State& state) {
  PerTerm(
      state, "english_near_us_per_term",
      [](unsigned seed) {
        std::vector<std::string> words = RandomWords(kTools, 6, seed);
        for (std::string& word : RandomWords(kTools, 9, seed + 1000000)) words.push_back(std::move(word));
        return words;
      },
      [](const std::vector<std::string>& words, const WordLookup& lexicon) {
        const std::vector<std::string_view> views(words.begin(), words.end());
        benchmark::DoNotOptimize(Selector::Reader::SearchEnglishNear(views, lexicon));
        return views.size();
      });
}
BENCHMARK(EnglishNearSearch)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kiv

BENCHMARK_MAIN();
