// The lexicon the project ships: built from Open English WordNet 2024 by the
// build (tools/lexicon_builder) into the folder "lexicon" beside the
// planning library, with its NOTICE.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "plan/vocabulary/lexicon.h"
#include "plan/vocabulary/lexicon_builder.h"

namespace kiv {
namespace {

// The digest of the lexicon built from data/wordnet/english-wordnet-2024.xml.gz.
// A change here means the builder's output changed: every router and report
// that recorded the old digest would then name a different lexicon.
constexpr std::string_view kShippedSha256 =
    "a97c311a4e9311488ddc6d87eef08ac7ccdfc35a32053e0f9f6ac3a2f5ca8758";

const std::string kFolder = std::string(KIV_BINARY_DIR) + "/plan/lexicon/";

std::string ReadBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

TEST(ShippedLexiconTest, DigestIsTheRecordedOne) {
  const std::string text = ReadBytes(kFolder + "lexicon.json");
  ASSERT_FALSE(text.empty()) << "no lexicon at " << kFolder;
  EXPECT_EQ(LexiconBuilder::Sha256(text), kShippedSha256);
}

TEST(ShippedLexiconTest, NoticeTravelsBesideIt) {
  EXPECT_EQ(ReadBytes(kFolder + "NOTICE"), LexiconBuilder::ReadNotice());
}

TEST(ShippedLexiconTest, ReadsBackWithTheBuildersPromises) {
  const std::string text = ReadBytes(kFolder + "lexicon.json");
  const auto lexicon = Lexicon::ReadText(text, kFolder + "lexicon.json");
  EXPECT_EQ(LexiconBuilder::Serialise(lexicon.get()), text);
  EXPECT_FALSE(lexicon->IsEmpty());
  // Derivation is symmetric and links no word to itself.
  for (const auto& [word, linked] : lexicon->Derivation()) {
    for (const std::string_view other : linked) {
      ASSERT_NE(other, word);
      const auto& back = lexicon->Derivation().at(other);
      ASSERT_TRUE(std::binary_search(back.begin(), back.end(), word)) << word << " " << other;
    }
  }
  // Every synset kept relates at least two words, and the two verb maps are
  // each other's inverse.
  std::size_t memberships = 0;
  for (const auto& [synset, verbs] : lexicon->SynsetVerbs()) {
    ASSERT_GE(verbs.size(), 2u) << synset;
    memberships += verbs.size();
  }
  std::size_t back = 0;
  for (const auto& [verb, synsets] : lexicon->VerbSynsets()) back += synsets.size();
  EXPECT_EQ(memberships, back);
  EXPECT_EQ(lexicon->Family("compute"), (OrdinalSet{"computation", "computer", "computerise",
                                                    "computerize"}));
  EXPECT_EQ(lexicon->VerbForms().at("went"), std::vector<std::string>{"go"});
}

}  // namespace
}  // namespace kiv
