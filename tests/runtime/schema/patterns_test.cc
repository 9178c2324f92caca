#include "runtime/schema/patterns.h"

#include <string>

#include <gtest/gtest.h>

namespace brenmoor {
namespace {

TEST(SchemaPatterns, OptionsAreRe2QuietOptionsWithAOneMebibyteBudget) {
  const RE2::Options& options = pattern_options();
  EXPECT_EQ(options.encoding(), RE2::Options::EncodingUTF8);
  EXPECT_EQ(options.max_mem(), 1LL << 20);
  EXPECT_FALSE(options.log_errors());
  EXPECT_TRUE(options.case_sensitive());
  EXPECT_FALSE(options.posix_syntax());
  EXPECT_FALSE(options.longest_match());
  EXPECT_FALSE(options.literal());
  EXPECT_FALSE(options.never_nl());
  EXPECT_FALSE(options.dot_nl());
  EXPECT_FALSE(options.never_capture());
  EXPECT_FALSE(options.perl_classes());
  EXPECT_FALSE(options.word_boundary());
  EXPECT_FALSE(options.one_line());
}

TEST(SchemaPatterns, CacheCompilesEachDistinctTextOnce) {
  pattern_cache cache;
  const RE2* first = cache.find("^a+$");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(cache.find(std::string("^a+$")), first);
  EXPECT_EQ(cache.size(), 1u);
  EXPECT_EQ(cache.find("("), nullptr);
  EXPECT_EQ(cache.find("("), nullptr);
  EXPECT_EQ(cache.size(), 2u);
}

TEST(SchemaPatterns, PatternAndTextKeepTheirEmbeddedNuls) {
  pattern_cache cache;
  const RE2* pattern = cache.find(std::string("a\0b", 3));
  ASSERT_NE(pattern, nullptr);
  EXPECT_TRUE(pattern_cache::matches_anywhere(*pattern, std::string("xa\0by", 5)));
  EXPECT_FALSE(pattern_cache::matches_anywhere(*pattern, "ab"));
}

TEST(SchemaPatterns, MatchesAnywhereInTheText) {
  pattern_cache cache;
  EXPECT_TRUE(pattern_cache::matches_anywhere(*cache.find("b"), "abc"));
  EXPECT_FALSE(pattern_cache::matches_anywhere(*cache.find("^b"), "abc"));
  EXPECT_TRUE(pattern_cache::matches_anywhere(*cache.find("\\p{Greek}"), "x\xCE\xB1"));
}

}  // namespace
}  // namespace brenmoor

namespace brenmoor {
namespace {

// The same texts asked in the same order of two calls on one thread: the
// second call is answered from the thread's store, with the same patterns
// refused and the same cost charged, so a decision cannot depend on it.
TEST(SchemaPatterns, ThreadStoreChargesWhatCompilingCosts) {
  std::vector<std::string> texts = {"^[a-z]+$", "(", "\\pL{1,300}x"};
  for (int i = 0; i < 8; ++i) texts.push_back("\\pL{1,300}" + std::to_string(i));
  texts.push_back("^b$");  // asked once the allowance is spent
  const auto answers = [&] {
    pattern_cache cache;
    std::vector<std::pair<bool, std::size_t>> seen;
    for (const std::string& text : texts) {
      const pattern_cache::lookup found = cache.find_charged(text);
      seen.emplace_back(found.pattern != nullptr, found.new_cost);
    }
    seen.emplace_back(true, cache.cost_spent());
    return seen;
  };
  const auto first = answers();
  EXPECT_TRUE(first.front().first);
  EXPECT_FALSE(first[1].first);
  EXPECT_FALSE(first[first.size() - 2].first);  // refused for the call's allowance
  EXPECT_EQ(answers(), first);
}

}  // namespace
}  // namespace brenmoor
