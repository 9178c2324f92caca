// `kiv quality corpus` and `kiv quality report` run as a user runs them.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/plan/evaluation/test_files.h"

namespace {

namespace fs = std::filesystem;
// Golden inputs and outputs sit in the quality folder of the evaluation test data. kKiv is the
// built command-line binary, so the build must define KIV_BINARY_DIR.
const fs::path kData = kiv::evaluation_test::kData / "quality";
const fs::path kKiv = fs::path(KIV_BINARY_DIR) / "cli" / "kiv";

using kiv::evaluation_test::Slurp;

// Writes in binary mode and truncates, so the file holds exactly text, with no newline translation
// and nothing left from before.
void Put(const fs::path& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << text;
}

class QualityVerbs : public ::testing::Test {
 protected:
  void SetUp() override {
    // The work folder is named by process id and test name, so separate tests and concurrent test
    // processes do not share it. Removing it first clears anything left by a run that did not
    // reach TearDown.
    work_ = fs::temp_directory_path() /
            ("kiv_quality_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(work_);
    fs::create_directories(work_);
  }
  void TearDown() override { fs::remove_all(work_); }

  // Runs kiv with the arguments (under a comma-decimal locale when there is
  // one); standard error goes to err.txt, standard output to out.txt.
  int Run(const std::string& arguments) const {
    // The command goes through the shell, so callers quote arguments containing spaces themselves,
    // as with --selector 'nightly build'. Each run overwrites both output files, and Err and Out
    // read only the last run.
    const std::string command = "LC_ALL=de_DE.UTF-8 " + kKiv.string() + " " + arguments + " > " +
                                (work_ / "out.txt").string() + " 2> " + (work_ / "err.txt").string();
    const int status = std::system(command.c_str());
    // A run ended by a signal returns -1, which no expected status matches.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Err() const { return Slurp(work_ / "err.txt"); }
  std::string Out() const { return Slurp(work_ / "out.txt"); }
  std::string At(const std::string& name) const { return (work_ / name).string(); }

  fs::path work_;
};

const std::string kCatalogue = (kData / "catalogue.json").string();
const std::string kVocabulary = (kData / "vocabulary.json").string();
const std::string kFixture = "--catalogue " + kCatalogue + " --vocabulary " + kVocabulary;

TEST_F(QualityVerbs, GoldenCorpusAndReportThroughBothVerbs) {
  // Seed 7, a 0.5 ambiguous share and three phrasings make the corpus reproducible. The corpus is
  // compared byte for byte with the stored golden corpus, and the report made from it with the
  // golden report.
  ASSERT_EQ(Run("quality corpus " + kFixture + " --seed 7 --ambiguous-share 0.5 --phrasings 3 --out " +
                At("corpus.json")),
            0)
      << Err();
  EXPECT_EQ(Slurp(At("corpus.json")), Slurp(kData / "corpus.json"));
  ASSERT_EQ(Run("quality report --corpus " + At("corpus.json") + " " + kFixture + " --out " + At("report.txt")), 0)
      << Err();
  EXPECT_EQ(Slurp(At("report.txt")), Slurp(kData / "report.txt"));
  // Err now holds the report run's standard error, which must be empty.
  EXPECT_EQ(Err(), "");
  // Without --out each goes to standard output.
  ASSERT_EQ(Run("quality report --corpus " + At("corpus.json") + " " + kFixture), 0);
  EXPECT_EQ(Out(), Slurp(kData / "report.txt"));
  // A title corpus takes no seed or share, as the failure table shows, so four phrasings over the
  // fixture alone give a fixed corpus.
  ASSERT_EQ(Run("quality corpus --titles --phrasings 4 " + kFixture), 0);
  EXPECT_EQ(Out(), Slurp(kData / "title_corpus.json"));
  // The selector's name and the rung can be given.
  ASSERT_EQ(Run("quality report --corpus " + At("corpus.json") + " " + kFixture +
                " --rung L1 --selector 'nightly build'"),
            0);
  // Only the header is checked: the given selector name, and the case count of the golden corpus,
  // which stays 17 under --rung L1.
  EXPECT_TRUE(Out().starts_with("selector          : nightly build\ncases             : 17\n")) << Out();
}

TEST_F(QualityVerbs, ACorpusFromAnotherCatalogueGetsANote) {
  ASSERT_EQ(Run("quality corpus " + kFixture + " --out " + At("corpus.json")), 0);
  // The copy differs from the fixture only by a trailing newline. That is enough for the report to
  // say the corpus came from another catalogue, while it still exits 0.
  Put(At("catalogue.json"), Slurp(kData / "catalogue.json") + "\n");
  ASSERT_EQ(Run("quality report --corpus " + At("corpus.json") + " --catalogue " + At("catalogue.json") +
                " --vocabulary " + kVocabulary),
            0);
  EXPECT_NE(Err().find("the corpus was made from another catalogue"), std::string::npos) << Err();
}

TEST_F(QualityVerbs, ExitStatusesAndNothingWrittenOnFailure) {
  std::string corpus = Slurp(kData / "corpus.json");
  Put(At("corpus.json"), corpus);
  std::string changed = corpus;
  // Alters one probe's wording but leaves the corpus's recorded digest as it was, so the report
  // must refuse it at /corpus_sha256.
  changed.replace(changed.find("i loaded body ref0002"), 6, "i made");
  Put(At("changed.json"), changed);
  Put(At("not_json.json"), "{\"probes\": [");
  Put(At("bad_vocabulary.json"), "{\"version\": 1, \"kin\": 3}");
  Put(At("empty.json"), "{}");
  struct Row {
    const char* name;
    std::string arguments;
    int status;
    std::string says;  // a piece of standard error
  };
  // kept.txt is the --out of most rows and is rewritten before each row. A failed run must leave
  // it untouched, and also leave corpus.json untouched where that is named as --out.
  const std::string out = " --out " + At("kept.txt");
  const std::string report = "quality report --corpus " + At("corpus.json") + " " + kFixture;
  // In these rows, status 2 goes with usage errors and with arguments that name unusable files.
  // Status 1 goes with inputs that were found but could not be used. says is matched anywhere in
  // standard error.
  const Row rows[] = {
      {"no sub-verb", "quality", 2, "usage: kiv quality corpus"},
      {"no catalogue", "quality corpus --seed 1" + out, 2, "usage"},
      {"an unknown option", "quality corpus " + kFixture + " --sed 1" + out, 2, "usage"},
      {"an option given twice", "quality corpus " + kFixture + " --seed 1 --seed 2" + out, 2, "usage"},
      {"a seed with a tail", "quality corpus " + kFixture + " --seed 5x" + out, 2, "usage"},
      {"a seed beyond 64 bits", "quality corpus " + kFixture + " --seed 9223372036854775808" + out, 2, "usage"},
      {"a share with a decimal comma", "quality corpus " + kFixture + " --ambiguous-share 0,5" + out, 2, "usage"},
      {"phrasings beyond 32 bits", "quality corpus " + kFixture + " --phrasings 2147483648" + out, 2, "usage"},
      {"an unknown rung", "quality corpus " + kFixture + " --rung L6" + out, 2, "usage"},
      {"titles with a seed", "quality corpus --titles " + kFixture + " --seed 1" + out, 2, "usage"},
      {"titles with a share", "quality corpus --titles " + kFixture + " --ambiguous-share 0" + out, 2, "usage"},
      {"a lexicon that names no file", "quality corpus " + kFixture + " --lexicon " + At("none.json") + out, 2,
       "--lexicon"},
      {"a vocabulary that names no file", "quality corpus --catalogue " + kCatalogue + " --vocabulary " +
       At("none.json") + out, 2, "--vocabulary"},
      {"an output that is an input", "quality corpus " + kFixture + " --out " + kVocabulary, 2,
       "names the same file as --vocabulary"},
      {"a missing catalogue", "quality corpus --catalogue " + At("none.json") + out, 2, "--catalogue"},
      {"a catalogue that is a folder", "quality corpus --catalogue " + work_.string() + out, 2, "--catalogue"},
      {"a NaN share", "quality corpus " + kFixture + " --ambiguous-share nan" + out, 2,
       "--ambiguous-share 'nan' is not a share from 0 to 1"},
      {"a share above 1", "quality corpus " + kFixture + " --ambiguous-share 1.5" + out, 2,
       "--ambiguous-share '1.5' is not a share from 0 to 1"},
      {"no phrasing", "quality corpus " + kFixture + " --phrasings 0" + out, 2,
       "--phrasings '0' is not a whole number from 1 to 2147483647"},
      // An empty lexicon, whatever lies beside the library.
      {"a rung without its lexicon", "quality corpus " + kFixture + " --rung L2 --lexicon " + At("empty.json") + out, 1,
       "rung L2 draws its terms from the lexicon"},
      {"a vocabulary the reader refuses", "quality corpus --catalogue " + kCatalogue + " --vocabulary " +
       At("bad_vocabulary.json") + out, 1, "/kin"},
      {"a report without a corpus", "quality report " + kFixture + out, 2, "usage"},
      {"a missing corpus", "quality report --corpus " + At("none.json") + " " + kFixture + out, 2, "--corpus"},
      {"a corpus that is not JSON", "quality report --corpus " + At("not_json.json") + " " + kFixture + out, 2,
       "--corpus '" + At("not_json.json") + "': not valid JSON at line 1, column 13"},
      {"probes changed after the digest", "quality report --corpus " + At("changed.json") + " " + kFixture + out,
       1, "/corpus_sha256: "},
      {"a report output that is the corpus", report + " --out " + At("corpus.json"), 2,
       "names the same file as --corpus"},
      {"a report output that is a folder", report + " --out " + work_.string(), 2, "--out"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Put(At("kept.txt"), "kept\n");
    EXPECT_EQ(Run(row.arguments), row.status);
    EXPECT_NE(Err().find(row.says), std::string::npos) << Err();
    EXPECT_EQ(Slurp(At("kept.txt")), "kept\n");
    EXPECT_EQ(Slurp(At("corpus.json")), corpus);
    // No other file may appear in the work folder, so a failed run leaves no partial or temporary
    // output behind.
    for (const fs::directory_entry& entry : fs::directory_iterator(work_)) {
      const std::string name = entry.path().filename().string();
      EXPECT_TRUE(name == "kept.txt" || name == "corpus.json" || name == "changed.json" || name == "not_json.json" ||
                  name == "bad_vocabulary.json" || name == "empty.json" || name == "out.txt" || name == "err.txt")
          << name;
    }
  }
  // help succeeds and prints the usage of both verbs.
  EXPECT_EQ(Run("help"), 0);
  EXPECT_NE(Out().find("kiv quality corpus --catalogue"), std::string::npos);
  EXPECT_NE(Out().find("kiv quality report --corpus"), std::string::npos);
}

}  // namespace
