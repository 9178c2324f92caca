// The typo arm's misspelt turns: golden variants of small case files, drawn
// and exhaustive, and the pieces they are made of.
#include "plan/evaluation/typo_variants.h"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "plan/support/errors.h"

namespace kiv {
namespace {

std::string Read(const std::string& name) {
  std::ifstream file(std::string(KIV_TEST_DATA) + "/typo/" + name, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// One line per variant: id, turn and kind, separated by tabs.
std::string Lines(const std::vector<TypoVariant>& variants) {
  std::string text;
  for (const TypoVariant& variant : variants) text += variant.Id + "\t" + variant.Query + "\t" + variant.Kind + "\n";
  return text;
}

TEST(TypoVariantsTest, DrawnGolden) {
  // Shows: a capitalised word written in lower case inside its brackets, an
  // argument's piece and closed-class and short words left alone, a double
  // space kept, "joined" made only without punctuation between the words,
  // words with an apostrophe or a digit skipped, and the shapes "typo" and
  // "out-of-catalogue" skipped.
  const std::vector<RatchetCase> cases = Ratchet::ReadCases(Read("cases.json"));
  const std::vector<TypoVariant> variants = TypoArm::Variants(cases, nullptr, false);
  EXPECT_EQ(Lines(variants), Read("drawn.tsv"));
  ASSERT_FALSE(variants.empty());
  EXPECT_EQ(variants.front().Case, cases.front());
}

TEST(TypoVariantsTest, ExhaustiveGolden) {
  // Dropping either "l" of "mall" gives one variant; so does every other
  // pair of slips that writes the same turn.
  const std::vector<RatchetCase> cases = Ratchet::ReadCases(Read("every_cases.json"));
  EXPECT_EQ(Lines(TypoArm::Variants(cases, nullptr, true)), Read("every.tsv"));
}

TEST(TypoVariantsTest, OneWordTwiceGivesEqualIdsAndOwnSeeds) {
  RatchetCase labelled;
  labelled.Id = "twice";
  labelled.Query = "invoices invoices";
  const std::vector<TypoVariant> variants = TypoArm::Variants({&labelled, 1}, nullptr, false);
  std::vector<const TypoVariant*> dropped;
  for (const TypoVariant& variant : variants)
    if (variant.Kind == "dropped") dropped.push_back(&variant);
  ASSERT_EQ(dropped.size(), 2u);
  EXPECT_EQ(dropped[0]->Id, "twice/dropped:invoices");
  EXPECT_EQ(dropped[1]->Id, dropped[0]->Id);
  // The second is misspelt in the second place.
  EXPECT_TRUE(dropped[0]->Query.ends_with(" invoices"));
  EXPECT_TRUE(dropped[1]->Query.starts_with("invoices "));
}

TEST(TypoVariantsTest, RefusesTwoCasesWithOneId) {
  std::vector<RatchetCase> cases(2);
  cases[0].Id = cases[1].Id = "c1";
  cases[1].Query = "other";
  try {
    (void)TypoArm::Variants(cases, nullptr, false);
    FAIL() << "no error";
  } catch (const Error& error) {
    EXPECT_EQ(error.kind(), ErrorKind::kArgument);
    EXPECT_STREQ(error.what(), "cases: the id 'c1' names two cases");
  }
}

TEST(TypoVariantsTest, PartsOfATokenCountLettersAndDigitsOfAnyScript) {
  struct Row {
    std::string_view token, lead, word, trail;
  };
  const Row rows[] = {
      {"(Invoices,", "(", "invoices", ","},
      {"word", "", "word", ""},
      {"\"Ünïcode\"!", "\"", "ünïcode", "\"!"},
      {"...", "...", "", ""},
      {"", "", "", ""},
      {"3rd.", "", "3rd", "."},
      {"«don't»", "«", "don't", "»"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.token);
    const TokenParts parts = TypoArm::Parts(row.token);
    EXPECT_EQ(parts.Lead, row.lead);
    EXPECT_EQ(parts.Word, row.word);
    EXPECT_EQ(parts.Trail, row.trail);
  }
}

TEST(TypoVariantsTest, SwappablePairs) {
  struct Row {
    std::string_view word;
    int seed, index;
  };
  const Row rows[] = {
      {"abcd", 0, 0}, {"abcd", 4, 1}, {"aabb", 0, 1}, {"aabb", 2, 1}, {"aaaa", 5, -1}, {"a", 0, -1}, {"", 0, -1},
      {"ab", 7, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.word) + " " + std::to_string(row.seed));
    EXPECT_EQ(TypoArm::Swappable(row.word, row.seed), row.index);
  }
  EXPECT_EQ(TypoArm::Swapped("abcd", 2), "abdc");
}

TEST(TypoVariantsTest, SeedIsTheDigestsBytes) {
  const std::array<int, 32> seed = TypoArm::Seed("");
  // e3b0c442 98fc1c14 ...
  EXPECT_EQ(seed[0], 0xe3);
  EXPECT_EQ(seed[1], 0xb0);
  EXPECT_EQ(seed[4], 0x98);
  EXPECT_EQ(seed[31], 0x55);
}

TEST(TypoVariantsTest, EverythingCountsEachKind) {
  struct Row {
    std::string_view word;
    int dropped, inserted, swapped, twoSlips, split;
  };
  const Row rows[] = {
      {"abcd", 4, 130, 3, 0, 0},
      {"aaaa", 4, 130, 0, 0, 0},
      {"abcdefgh", 8, 234, 7, 42, 3},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.word);
    std::map<std::string, int> counts;
    TypoArm::Everything(row.word, [&](std::string_view kind, const std::string&, int width, const std::string&) {
      EXPECT_EQ(width, 1);
      ++counts[std::string(kind)];
    });
    EXPECT_EQ(counts["dropped"], row.dropped);
    EXPECT_EQ(counts["inserted"], row.inserted);
    EXPECT_EQ(counts["swapped"], row.swapped);
    EXPECT_EQ(counts["two slips"], row.twoSlips);
    EXPECT_EQ(counts["split"], row.split);
  }
}

}  // namespace
}  // namespace kiv
