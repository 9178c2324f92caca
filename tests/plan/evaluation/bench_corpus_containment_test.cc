// A benchmark corpus comes from outside: a symbolic link planted in it
// must not lead the reader to a file or folder elsewhere.
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plan/evaluation/bench_corpus.h"
#include "plan/evaluation/bench_score.h"
#include "plan/support/errors.h"

namespace kiv {
namespace {

namespace fs = std::filesystem;

const fs::path kCorpus = fs::path(KIV_TEST_DATA) / "bench" / "corpus";

class BenchCorpusContainment : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kiv_corpus_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
    corpus_ = root_ / "corpus";
    outside_ = root_ / "outside";
    fs::copy(kCorpus, corpus_, fs::copy_options::recursive);
    fs::copy(kCorpus, outside_, fs::copy_options::recursive);
  }
  void TearDown() override { fs::remove_all(root_); }

  // Replaces the member with a link to `target` (relative to the corpus
  // folder when not absolute).
  void Plant(const std::string& member, const fs::path& target) const {
    fs::remove_all(corpus_ / member);
    fs::create_symlink(target, corpus_ / member);
  }
  std::string ErrorOfScore() const {
    try {
      Bench::Score(corpus_.string(), {}, std::nullopt, std::nullopt);
    } catch (const Error& error) {
      return error.what();
    }
    return "(scored)";
  }

  fs::path root_, corpus_, outside_;
};

TEST_F(BenchCorpusContainment, ALinkOutOfTheCorpusIsRefusedWithTheMembersPath) {
  // The linked-to copy outside is a valid member: only where it lies is wrong.
  struct Row {
    std::string planted;  // the file or folder replaced by a link
    std::string member;   // the member the message names
  };
  const std::vector<Row> rows = {
      {"corpus.json", "corpus.json"},
      {"catalogues/main.json", "catalogues/main.json"},
      {"catalogues", "catalogues/main.json"},
      {"tools.json", "tools.json"},
      {"write/items.json", "write/items.json"},
      {"calculation", "calculation/items.json"},
      {"authoring/r2.json", "authoring/r2.json"},
      {"authoring", "authoring"},
      {"prices.json", "prices.json"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.planted);
    TearDown();
    SetUp();
    Plant(row.planted, outside_ / row.planted);
    EXPECT_EQ(ErrorOfScore(),
              "'" + row.member + "' leads outside the corpus directory, so it is not read");
  }
}

TEST_F(BenchCorpusContainment, LinksThatStayInsideAreRead) {
  fs::rename(corpus_ / "tools.json", corpus_ / "catalogues" / "tools.json");
  Plant("tools.json", "catalogues/tools.json");
  fs::rename(corpus_ / "write", corpus_ / "catalogues" / "write");
  Plant("write", "catalogues/../catalogues/write");
  // The corpus folder itself may be reached through a link.
  fs::create_symlink(corpus_, root_ / "via_link");
  const Bench::Corpus read = Bench::Corpus::Read((root_ / "via_link").string());
  const Bench::Corpus plain = Bench::Corpus::Read(kCorpus.string());
  EXPECT_EQ(read.IdsOf("tools"), plain.IdsOf("tools"));
  EXPECT_EQ(read.IdsOf("write"), plain.IdsOf("write"));
  EXPECT_EQ(read.CatalogueSha256, plain.CatalogueSha256);
}

}  // namespace
}  // namespace kiv
