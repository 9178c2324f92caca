// A benchmark corpus comes from outside: a symbolic link planted in it
// must not lead the reader to a file or folder elsewhere.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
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

// Members names the files Read reads, before reading them: a verb checks
// its outputs against them. Each one named is read (Read fails when it is
// not JSON); each file of the corpus not named (prices.json, read by the
// scorer, not the corpus reader) is not.
TEST_F(BenchCorpusContainment, MembersAreTheFilesTheReaderReads) {
  std::vector<std::string> named;
  for (const Bench::CorpusFile& file : Bench::Corpus::Members(corpus_.string())) {
    EXPECT_TRUE(fs::is_regular_file(file.Path)) << file.Path;
    EXPECT_EQ(fs::canonical(file.Path), fs::canonical(corpus_ / file.Member)) << file.Member;
    named.push_back(file.Member);
  }
  std::vector<std::string> present;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(corpus_))
    if (entry.is_regular_file() && entry.path().filename() != "prices.json")
      present.push_back(fs::relative(entry.path(), corpus_).string());
  std::sort(named.begin(), named.end());
  std::sort(present.begin(), present.end());
  EXPECT_EQ(named, present);
  for (const std::string& member : named) {
    SCOPED_TRACE(member);
    fs::rename(corpus_ / member, root_ / "aside");
    std::ofstream(corpus_ / member) << "{";
    EXPECT_THROW(Bench::Corpus::Read(corpus_.string()), Error);
    fs::rename(root_ / "aside", corpus_ / member);
  }
  fs::remove(corpus_ / "prices.json");
  EXPECT_NO_THROW(Bench::Corpus::Read(corpus_.string()));
}

TEST_F(BenchCorpusContainment, MembersFollowCorpusJsonAndNameWhatTheyCan) {
  const auto members = [this] {
    std::vector<std::string> names;
    for (const Bench::CorpusFile& file : Bench::Corpus::Members(corpus_.string())) names.push_back(file.Member);
    return names;
  };
  const auto has = [](const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
  };
  // The catalogue lies where corpus.json says.
  fs::rename(corpus_ / "catalogues" / "main.json", corpus_ / "tools-catalogue.json");
  std::ofstream(corpus_ / "corpus.json")
      << R"({"format":"kiv-bench-corpus/1","catalogue":"tools-catalogue.json","tools":"tools.json",)"
      << R"("sets_catalogue":"catalogues/sets.json","sets_agent":"helper"})";
  EXPECT_TRUE(has(members(), "tools-catalogue.json"));
  EXPECT_FALSE(has(members(), "catalogues/main.json"));
  // A path that leads out is not named; Read refuses it first.
  std::ofstream(corpus_ / "corpus.json") << R"({"format":"kiv-bench-corpus/1","catalogue":"../outside/x.json"})";
  EXPECT_FALSE(has(members(), "../outside/x.json"));
  EXPECT_TRUE(has(members(), "write/items.json"));
  // A corpus.json that does not parse names nothing more; the fixed members stay.
  std::ofstream(corpus_ / "corpus.json") << "{";
  const std::vector<std::string> broken = members();
  EXPECT_TRUE(has(broken, "corpus.json"));
  EXPECT_FALSE(has(broken, "tools.json"));
  EXPECT_TRUE(has(broken, "authoring/r1.json"));
  EXPECT_TRUE(Bench::Corpus::Members("").empty());
  EXPECT_TRUE(Bench::Corpus::Members((root_ / "none").string()).empty());
}

}  // namespace
}  // namespace kiv
