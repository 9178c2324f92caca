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
