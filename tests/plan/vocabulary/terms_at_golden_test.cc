// Golden term tables of a 50-tool catalogue at every rung, over the shipped
// lexicon. Set KIV_UPDATE_GOLDEN=1 to write the files afresh (then review
// the difference before committing it).
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "plan/vocabulary/ladder_fixture.h"
#include "plan/vocabulary/terms_at.h"

namespace kiv {
namespace {

// Golden files live under the test data root and the lexicon under the build root; both roots are
// fixed at build time.
const std::string kGolden = std::string(KIV_TEST_DATA) + "/ladder/";
const std::string kShipped = std::string(KIV_BINARY_DIR) + "/plan/lexicon/lexicon.json";

std::string ReadBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

// Writes the words with separator between them and none before the first or after the last; an
// empty list writes nothing.
void Join(std::ostringstream& out, const std::vector<std::string>& words,
          std::string_view separator = " ") {
  for (std::size_t i = 0; i < words.size(); ++i) out << (i > 0 ? separator : "") << words[i];
}

// Writes each term as term@rung in the map's order, separated by blanks.
void JoinRungs(std::ostringstream& out, const OrdinalMap<Rung>& terms) {
  bool first = true;
  for (const auto& [term, rung] : terms) {
    out << (first ? "" : " ") << term << "@" << NameOf(rung);
    first = false;
  }
}

// One line per field of each row, in row order.
std::string Rendered(const TermTable& table) {
  std::ostringstream out;
  for (const ToolTerms& row : table) {
    out << row.Name << "\n  does: ";
    JoinRungs(out, row.DoesAt);
    out << "\n  to: ";
    JoinRungs(out, row.ToAt);
    out << "\n  parts:";
    // Each part is bracketed, so the boundary between parts stays visible when a part holds
    // several words.
    for (const std::vector<std::string>& part : row.ToParts) {
      out << " [";
      Join(out, part);
      out << "]";
    }
    out << "\n  describes: ";
    Join(out, row.Describes);
    out << "\n  needs: ";
    Join(out, row.Needs);
    out << "\n";
  }
  return out.str();
}

// The words a table guards against reading as slips; lexicon words may hold
// a blank ("colour in"), so they are separated by commas.
std::string RenderedNotSlips(const TermTable& table) {
  std::ostringstream out;
  for (const ToolTerms& row : table) {
    out << row.Name << ": ";
    // Reading a row's NotSlips words runs its near-word search over the lexicon, so rendering is
    // where that search happens.
    Join(out, row.NotSlips.Words(), ", ");
    out << "\n";
  }
  out << "(verbs): ";
  const OrdinalSet& verbs = table.VerbNotSlips();
  Join(out, std::vector<std::string>(verbs.begin(), verbs.end()), ", ");
  out << "\n";
  return out.str();
}

void ExpectGolden(const std::string& name, const std::string& text) {
  const std::string path = kGolden + name;
  // With KIV_UPDATE_GOLDEN set to any value, the text is written first, so the comparison reads it
  // back and passes. The changed file is what needs review.
  if (std::getenv("KIV_UPDATE_GOLDEN") != nullptr) std::ofstream(path, std::ios::binary) << text;
  EXPECT_EQ(text, ReadBytes(path)) << "golden file " << path;
}

class TermsAtGoldenTest : public testing::Test {
 protected:
  // The lexicon is read once for the whole suite and released into a raw pointer that both tests
  // share; TearDownTestSuite deletes it.
  static void SetUpTestSuite() { lexicon_ = Lexicon::Read(kShipped).release(); }
  static void TearDownTestSuite() {
    delete lexicon_;
    lexicon_ = nullptr;
  }
  static const Lexicon* lexicon_;
};

const Lexicon* TermsAtGoldenTest::lexicon_ = nullptr;

TEST_F(TermsAtGoldenTest, FiftyToolsAtEveryRung) {
  const Catalogue catalogue = testing_fixture::FiftyToolCatalogue();
  // Each rung renders into its own file named after the rung, so a change at one rung shows in
  // that file alone.
  for (const Rung rung : {Rung::L0, Rung::L1, Rung::L2, Rung::L3, Rung::L4, Rung::L5}) {
    SCOPED_TRACE(NameOf(rung));
    const TermTable table = Vocabulary::TermsAt(&catalogue, rung, lexicon_);
    ExpectGolden("fifty_tools_" + std::string(NameOf(rung)) + ".txt", Rendered(table));
  }
}

TEST_F(TermsAtGoldenTest, FiftyToolsNotSlipWordsAtL5) {
  const Catalogue catalogue = testing_fixture::FiftyToolCatalogue();
  // Not-slip words are rendered only at L5, in a file of their own, with the table's verb words
  // last.
  const TermTable table = Vocabulary::TermsAt(&catalogue, Rung::L5, lexicon_);
  ExpectGolden("fifty_tools_L5_not_slips.txt", RenderedNotSlips(table));
}

}  // namespace
}  // namespace kiv
