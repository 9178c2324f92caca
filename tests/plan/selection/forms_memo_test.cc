#include "plan/selection/forms_memo.h"

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "english_reader.h"

namespace kiv {
namespace {

using reading::FormsCache;

TEST(FormsCacheTest, KeepsWordsUpToItsBounds) {
  FormsCache cache;
  EXPECT_EQ(cache.Find("files"), nullptr);
  const auto* kept = cache.Add("files", {"files", "file"});
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(cache.Find("files"), kept);
  // A word already kept keeps its first forms and address.
  EXPECT_EQ(cache.Add("files", {"other"}), kept);
  EXPECT_EQ(*kept, (std::vector<std::string>{"files", "file"}));
  // A long word is not kept.
  EXPECT_EQ(cache.Add(std::string(FormsCache::kMaxWordBytes + 1, 'a'), {"a"}), nullptr);
  EXPECT_NE(cache.Add(std::string(FormsCache::kMaxWordBytes, 'a'), {"a"}), nullptr);
  // Once full, nothing more is kept, and what was kept stays.
  for (std::size_t i = 0; i < FormsCache::kMaxWords; ++i) cache.Add("w" + std::to_string(i), {"w"});
  EXPECT_EQ(cache.Add("one more", {"one more"}), nullptr);
  EXPECT_EQ(cache.Find("files"), kept);
}

// Readings on several threads share the reader's cache and agree with the
// reader's own forms.
TEST(FormsCacheTest, ConcurrentReadingsAgreeWithTheForms) {
  const Selector::Reader& reader = testing_support::EnglishReader();
  const std::vector<std::string> words{"files", "queries", "address", "ran", "tickets", "boxes", "status"};
  std::vector<std::thread> threads;
  std::vector<int> wrong(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 200; ++round) {
        reading::FormsMemo memo(reader);
        for (const auto& word : words) {
          if (memo.Of(word + std::to_string(round % 7)) != reader.Forms(word + std::to_string(round % 7))) ++wrong[t];
          if (memo.Of(word) != reader.Forms(word)) ++wrong[t];
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

}  // namespace
}  // namespace kiv
