// The keyed word hash: every byte of a word reaches it, and words chosen to
// crowd a table under a fixed hash spread under it as any words do.
#include "plan/support/word_hash.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/plan/entry/hostile_shapes.h"

namespace kiv {
namespace {

TEST(WordHash, EveryByteOfTheWordChangesTheHash) {
  // The lengths of each way a word is read: one to three bytes by their
  // first, middle and last, four to eight in two overlapping loads, longer
  // ones eight bytes at a time and a tail.
  for (std::size_t length = 1; length <= 40; ++length) {
    SCOPED_TRACE("length " + std::to_string(length));
    std::string word(length, 'm');
    const std::size_t plain = WordHash{}(word);
    for (std::size_t at = 0; at < length; ++at) {
      std::string changed = word;
      changed[at] = 'n';
      EXPECT_NE(WordHash{}(changed), plain) << "byte " << at;
    }
    EXPECT_NE(WordHash{}(word + 'm'), plain);
  }
  EXPECT_EQ(WordHash{}(std::string("invoice")), WordHash{}(std::string_view("invoice")));
}

TEST(WordHash, WordsChosenAgainstAFixedHashSpreadOverTheSlots) {
  // 4,000 words that all start within 64 slots of a table of up to 65,536
  // under the fixed hash: under the keyed one, about 4 of them do (64 in
  // 65,536 of 4,000), and none of the 4,096 slots of a table their size
  // holds more than a few.
  const std::vector<std::string> words = testing::hostile::FixedHashFloodWords(4000);
  std::size_t crowded = 0;
  std::array<int, 4096> per_slot{};
  for (const std::string& word : words) {
    ASSERT_LT(testing::hostile::FixedWordHash(word) & 0xFFFF, 64u);
    const std::size_t hash = WordHash{}(word);
    if ((hash & 0xFFFF) < 64) ++crowded;
    ++per_slot[hash & (per_slot.size() - 1)];
  }
  EXPECT_LT(crowded, 40u);
  int fullest = 0;
  for (const int count : per_slot) fullest = std::max(fullest, count);
  EXPECT_LT(fullest, 16);
}

TEST(KeyedNumberHash, NumbersInOneResidueSpreadOverTheSlots) {
  // Multiples of 4,096 (the numbers a table of 4,096 slots files in one with
  // std::hash): 4,000 of them over 4,096 slots.
  std::array<int, 4096> per_slot{};
  for (std::uint64_t i = 0; i < 4000; ++i) ++per_slot[KeyedNumberHash{}(i * 4096) & (per_slot.size() - 1)];
  int fullest = 0;
  for (const int count : per_slot) fullest = std::max(fullest, count);
  EXPECT_LT(fullest, 16);
}

}  // namespace
}  // namespace kiv
