/*
 * Checks Stemmer::Stem against three sources: a table of hand-settled inputs, each with the reason
 * it stems as it does; a few words holding a character above U+FFFF; and every word of a
 * tab-separated golden file from an independent reference. Each case calls Stem on its own, so no
 * test depends on another's order or on shared state.
 */
#include "plan/vocabulary/stemmer.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <sstream>

namespace kiv {
namespace {

// One settled case; why names the rule being exercised and becomes the trace label, so a failing
// row reports its reason rather than an index.
struct StemCase {
  const char* why;
  std::string word;
  std::string stem;
};

TEST(StemmerTest, SettledCases) {
  // The length must match the rows written. Too many rows will not compile. Too few would leave
  // trailing rows default-constructed, and an empty word stems to an empty stem, so those rows
  // would pass silently.
  const std::array<StemCase, 44> cases = {{
      {"empty", "", ""},
      {"two letters are only lower-cased", "By", "by"},
      {"two capitals", "IS", "is"},
      {"exception after lower-casing", "SKIES", "sky"},
      {"exception, capitalised", "Dying", "die"},
      {"exception kept whole", "news", "news"},
      {"apostrophe hides the exception", "'skis", "skis"},
      {"all leading apostrophes go", "''running", "run"},
      {"nothing but apostrophes", "'''", "'''"},
      {"possessive", "dog's", "dog"},
      {"stop list after step 1a", "proceeds", "proceed"},
      {"stop list word", "herring", "herring"},
      {"ies in a long word", "cries", "cri"},
      {"ies in a short word", "ties", "tie"},
      {"s after one consonant stays", "gas", "gas"},
      {"s with a vowel before", "gaps", "gap"},
      {"s after a vowel", "kiwis", "kiwi"},
      {"y after a consonant", "cry", "cri"},
      {"y after a vowel is consonantal", "say", "say"},
      {"double removed", "hopping", "hop"},
      {"short word gains e", "hoped", "hope"},
      {"inflections share a stem", "deleting", "delet"},
      {"inflections share a stem 2", "deleted", "delet"},
      {"inflections share a stem 3", "deletes", "delet"},
      {"r1 prefix", "generously", "generous"},
      {"step 2 and 4", "consignment", "consign"},
      {"ly after a valid ending", "knightly", "knight"},
      {"ation then e in R2", "realization", "realiz"},
      {"non-vowel accents", "r\xC3\xA9sum\xC3\xA9s", "r\xC3\xA9sum\xC3\xA9"},
      {"accented capital lower-cased", "\xC3\x89TUDES", "\xC3\xA9tude"},
      {"digits are non-vowels", "item2s", "item2"},
      {"typographic apostrophe is a letter", "\xE2\x80\x99running", "\xE2\x80\x99run"},
      {"no letter, nothing to stem", "2024-05-12", "2024-05-12"},
      {"digits and a closing apostrophe", "90'", "90"},
      {"a word ending in a digit keeps its suffix", "Running2", "running2"},
      {"and loses its leading apostrophes", "''running2", "running2"},
      {"a y after a vowel stays y", "saying1", "saying1"},
      {"a word ending in a joiner", "deleted-", "deleted-"},
      {"a closing apostrophe still reads as one", "runs'", "run"},
      {"a mark and its number stem to themselves", "\xC2\xA7" "123", "\xC2\xA7" "123"},
      {"a mark and ASCII capitals are lower-cased", "\xC2\xA7" "AB1", "\xC2\xA7" "ab1"},
      {"symbols stem to themselves", "\xE2\x82\xAC\xE2\x82\xAC", "\xE2\x82\xAC\xE2\x82\xAC"},
      {"a capital with no letter a to z is lower-cased", "\xCE\xA3" "12", "\xCF\x83" "12"},
      {"a sign that lowers to a letter a to z is stemmed", "\xE2\x84\xAA" "isses", "kiss"},
  }};
  for (const StemCase& row : cases) {
    SCOPED_TRACE(row.why);
    // Streaming the input after the expectation shows the word itself beside the reason, which
    // helps where the input is written as raw UTF-8 bytes.
    EXPECT_EQ(Stemmer::Stem(row.word), row.stem) << row.word;
  }
}

// Every word here comes back unchanged. What differs is the path: one word is too short to be
// stemmed, and the others are long enough but offer no suffix the rules remove.
TEST(StemmerTest, AboveU_FFFFCountsAsTwoNonVowelUnits) {
  // "ab" + U+1F600 is four units, so it is stemmed, and the emoji ends no
  // suffix; "a" + U+1F600 is three units.
  EXPECT_EQ(Stemmer::Stem("\xF0\x9F\x98\x80"), "\xF0\x9F\x98\x80");
  // The emoji comes after the s, so the s does not end the word and no plural rule applies to it.
  EXPECT_EQ(Stemmer::Stem("runs\xF0\x9F\x98\x80"), "runs\xF0\x9F\x98\x80");
  EXPECT_EQ(Stemmer::Stem("\xF0\x9F\x98\x80s"), "\xF0\x9F\x98\x80s");  // no vowel before
}

// The golden file comes from porter2_reference.py, an independent statement
// of the same rules; every word must agree.
TEST(StemmerTest, AgreesWithTheReferenceOnTheWordList) {
  // KIV_TEST_DATA is a root fixed at build time. Each line of the file holds a word, a tab, and
  // the expected stem.
  std::ifstream file(std::string(KIV_TEST_DATA) + "/stemmer/golden.tsv");
  ASSERT_TRUE(file) << "missing golden file";
  std::string line;
  int compared = 0;
  while (std::getline(file, line)) {
    // Blank lines and lines starting with # are skipped, so the file may carry headings and notes.
    if (line.empty() || line[0] == '#') continue;
    const std::size_t tab = line.find('\t');
    // A line with no tab stops the test at once rather than comparing a word against half a line.
    ASSERT_NE(tab, std::string::npos) << line;
    const std::string word = line.substr(0, tab);
    EXPECT_EQ(Stemmer::Stem(word), line.substr(tab + 1)) << word;
    ++compared;
  }
  // Requiring more than 700 comparisons keeps a truncated or mostly commented-out file from
  // passing with few checks.
  EXPECT_GT(compared, 700);
}

}  // namespace
}  // namespace kiv
