// The near-slip memo's table under the two ways a planning call uses it.
//
//  - A lexicon's memo full at its budget (KeptLimits::kNearSlipBytes) meets a
//    new catalogue: each of its terms is looked up (a miss), then kept, which
//    drops the least recently used entry. A 100 KB catalogue of tools named
//    by two random words makes about 6,200 such terms. Figure:
//    `ns_per_new_term` (one Find and one Keep).
//  - The same full memo read for terms it holds, each read making its entry
//    the most recently used. Figure: `ns_per_kept_term`.
//  - A search's own memo, which keeps everything: 6,200 terms kept into an
//    empty memo, then each found once. Figure: `ns_per_own_term`.
//
// Terms are random words of 6 and 9 letters, as the hostile-input benchmark's
// new catalogue names its tools; most have no near word and share one empty
// set, as the search hands them out.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "plan/support/cache_limits.h"
#include "plan/vocabulary/near_slip_memo.h"

namespace {

using kiv::NearSlipMemo;

constexpr std::size_t kCatalogueTerms = 6200;

std::vector<std::string> RandomTerms(std::size_t count, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> letter('a', 'z');
  std::vector<std::string> terms;
  terms.reserve(count);
  for (std::size_t k = 0; k < count; ++k) {
    std::string term(k % 2 == 0 ? 6 : 9, 'a');
    for (char& c : term) c = static_cast<char>(letter(random));
    terms.push_back(std::move(term));
  }
  return terms;
}

const NearSlipMemo::Near& NoWords() {
  static const NearSlipMemo::Near none = std::make_shared<const kiv::OrdinalSet>();
  return none;
}

// A memo at its budget, filled by terms of earlier catalogues.
void FillToBudget(NearSlipMemo& memo, unsigned seed) {
  const std::size_t entry = NearSlipMemo::EntryBytes("abcdefghi", {});
  const std::vector<std::string> earlier = RandomTerms(kiv::KeptLimits::kNearSlipBytes / entry + 1000, seed);
  for (const std::string& term : earlier) memo.Keep(term, NoWords());
}

benchmark::Counter NanosecondsEach(const benchmark::State& state, std::size_t per_iteration) {
  return benchmark::Counter(static_cast<double>(state.iterations() * per_iteration) / 1e9,
                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void NewTermsAtTheBudget(benchmark::State& state) {
  NearSlipMemo memo;
  FillToBudget(memo, 1);
  unsigned seed = 1000;
  for (auto _ : state) {
    state.PauseTiming();
    const std::vector<std::string> terms = RandomTerms(kCatalogueTerms, seed++);
    state.ResumeTiming();
    // As a search does: a random term an earlier catalogue named too (one
    // in about 10,000) is found, not kept again.
    for (const std::string& term : terms) {
      if (memo.Find(term) == nullptr) memo.Keep(term, NoWords());
    }
  }
  if (memo.Bytes() > kiv::KeptLimits::kNearSlipBytes) state.SkipWithError("the memo passed its budget");
  state.counters["ns_per_new_term"] = NanosecondsEach(state, kCatalogueTerms);
}
BENCHMARK(NewTermsAtTheBudget)->Unit(benchmark::kMillisecond);

void KeptTermsAtTheBudget(benchmark::State& state) {
  NearSlipMemo memo;
  FillToBudget(memo, 1);
  const std::vector<std::string> terms = RandomTerms(kCatalogueTerms, 2);
  for (const std::string& term : terms) memo.Keep(term, NoWords());
  for (auto _ : state) {
    for (const std::string& term : terms) {
      if (memo.Find(term) == nullptr) {
        state.SkipWithError("a kept term was lost");
        return;
      }
    }
  }
  state.counters["ns_per_kept_term"] = NanosecondsEach(state, kCatalogueTerms);
}
BENCHMARK(KeptTermsAtTheBudget)->Unit(benchmark::kMillisecond);

void OwnMemoOfASearch(benchmark::State& state) {
  const std::vector<std::string> terms = RandomTerms(kCatalogueTerms, 3);
  for (auto _ : state) {
    NearSlipMemo own(NearSlipMemo::kUnbounded);
    for (const std::string& term : terms) own.Keep(term, NoWords());
    for (const std::string& term : terms) {
      if (own.Find(term) == nullptr) {
        state.SkipWithError("a kept term was lost");
        return;
      }
    }
  }
  state.counters["ns_per_own_term"] = NanosecondsEach(state, kCatalogueTerms);
}
BENCHMARK(OwnMemoOfASearch)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
