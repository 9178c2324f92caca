// A small table's near-word search over the shipped lexicon while another
// thread searches large tables over the same lexicon. The lexicon's memo is
// shared by the whole process; no lock is held across a search, so the small
// table does not wait for the large ones (it waited for each whole, 5 ms
// alone and 960 ms beside one of 90 KB, when the memo's lock was held).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "plan/vocabulary/lexicon.h"
#include "plan/vocabulary/terms_at.h"

namespace kiv {
namespace {

// `count` tools named by fresh random words of six and nine letters, the
// second their object.
Catalogue FreshCatalogue(std::size_t count, unsigned seed) {
  std::mt19937 random(seed);
  const auto word = [&random](std::size_t length) {
    std::string text;
    for (std::size_t k = 0; k < length; ++k) text += static_cast<char>('a' + random() % 26);
    return text;
  };
  Catalogue catalogue;
  for (std::size_t i = 0; i < count; ++i) {
    ToolDeclaration tool;
    tool.Action = word(6);
    tool.ObjectSegments = {word(9)};
    tool.Name = tool.Action + "_" + tool.ObjectSegments[0];
    catalogue.Tools.push_back(std::move(tool));
  }
  return catalogue;
}

// Builds a table of the catalogue and reads its near words, which runs the
// search; returns the milliseconds taken.
double SearchMs(const Catalogue& catalogue, const Lexicon& lexicon) {
  const auto start = std::chrono::steady_clock::now();
  const TermTable table = Vocabulary::TermsAt(&catalogue, Rung::L1, &lexicon);
  EXPECT_EQ(table.Count(), catalogue.Tools.size());
  (void)table[0].NotSlips.Words();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double MedianSmallSearchMs(const Lexicon& lexicon, unsigned& seed) {
  std::vector<double> times;
  for (int i = 0; i < 15; ++i) {
    const Catalogue catalogue = FreshCatalogue(40, seed++);
    times.push_back(SearchMs(catalogue, lexicon));
  }
  std::nth_element(times.begin(), times.begin() + 7, times.end());
  return times[7];
}

TEST(NearWordsContentionTest, SmallSearchDoesNotWaitForLargeOnesOverTheSameLexicon) {
  const std::unique_ptr<Lexicon> lexicon = Lexicon::Read(std::string(KIV_BINARY_DIR) + "/plan/lexicon/lexicon.json");
  unsigned seed = 1;
  SearchMs(FreshCatalogue(40, seed++), *lexicon);  // the lexicon's index made
  const double alone = MedianSmallSearchMs(*lexicon, seed);

  std::atomic<bool> stop{false};
  std::atomic<int> large_searches{0};
  std::thread large([&] {
    for (unsigned own = 1'000'000; !stop.load(); ++own) {
      large_searches.fetch_add(1);
      SearchMs(FreshCatalogue(10'000, own), *lexicon);
    }
  });
  while (large_searches.load() == 0) std::this_thread::yield();
  const double beside = MedianSmallSearchMs(*lexicon, seed);
  stop = true;
  large.join();

  // Generous: the machine may be busy with other work; the 2 ms cover a
  // timer's and a scheduler's granularity for a call of a millisecond.
  EXPECT_LE(beside, 5 * alone + 2) << "alone " << alone << " ms, beside large searches " << beside << " ms";
}

}  // namespace
}  // namespace kiv
