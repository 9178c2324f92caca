// `kiv bench local` and `kiv dialogues` end to end: the built tool (under
// both of its names) writes the golden documents, exits with the documented
// statuses, and leaves no file behind when it fails.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/plan/evaluation/test_files.h"

namespace kiv {
namespace {

namespace fs = std::filesystem;

using evaluation_test::kData;
using evaluation_test::Slurp;

// The built tool lives under the build tree's cli folder, by the name given.
fs::path Binary(const char* name) { return fs::path(KIV_BINARY_DIR) / "cli" / name; }

// The exit status of the command line, run by the shell.
int Exit(const std::string& command) {
  // std::system runs the line through the shell and returns its wait status, not the exit code.
  const int status = std::system(command.c_str());
  // A shell ended by a signal yields -1, which never matches the 0, 1 or 2 the tests expect.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Each test gets its own empty folder, named by process id and test name, and removed afterwards.
class ToolkitVerbs : public ::testing::Test {
 protected:
  void SetUp() override {
    out_ = fs::path(::testing::TempDir()) /
           ("kiv_verbs_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clearing first drops leftovers from an earlier run with the same pid and name, which would
    // otherwise show up in Written.
    fs::remove_all(out_);
    fs::create_directories(out_);
  }
  void TearDown() override { fs::remove_all(out_); }

  // The files the test left in its folder, other than standard output and
  // standard error.
  std::vector<std::string> Written() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(out_)) {
      const std::string name = entry.path().filename().string();
      if (name != "stdout" && name != "stderr") names.push_back(name);
    }
    // Sorting makes comparisons independent of the order directory_iterator yields entries.
    std::sort(names.begin(), names.end());
    return names;
  }
  // Both streams go to files in the folder; Written ignores exactly these two names, so only files
  // the tool wrote are counted.
  std::string Quiet() const {
    return " > " + (out_ / "stdout").string() + " 2> " + (out_ / "stderr").string();
  }

  fs::path out_;
};

const std::string kCorpus = (kData / "bench" / "local").string();
// The leading space lets the option be appended straight after any other argument.
const std::string kLexicon = " --lexicon " + (kData / "lexicon" / "wordnet_fixture.lexicon.json").string();

TEST_F(ToolkitVerbs, BenchLocalThenScoreGiveTheGoldenDocuments) {
  for (const char* name : {"kiv", "kiv-extract"}) {
    SCOPED_TRACE(name);
    const std::string kiv = Binary(name).string();
    const fs::path observations = out_ / "obs.json";
    // The fixed date makes the observations document reproducible, so it can be compared byte for
    // byte with the golden one.
    ASSERT_EQ(Exit(kiv + " bench local " + kCorpus + kLexicon + " --date 2024-06-01 --out " +
                  observations.string()),
              0);
    EXPECT_EQ(Slurp(observations), Slurp(kData / "bench" / "local_golden" / "observations.json"));
    ASSERT_EQ(Exit(kiv + " bench score " + kCorpus + " " + observations.string() + " --json " +
                  (out_ / "r.json").string() + " --markdown " + (out_ / "r.md").string()),
              0);
    EXPECT_EQ(Slurp(out_ / "r.json"), Slurp(kData / "bench" / "local_golden" / "report.json"));
    EXPECT_EQ(Slurp(out_ / "r.md"), Slurp(kData / "bench" / "local_golden" / "report.md"));
    // Without --out the document goes to standard output.
    ASSERT_EQ(Exit(kiv + " bench local " + kCorpus + kLexicon + " --date 2024-06-01" + Quiet()), 0);
    // Without --out the tool writes to standard output, and what it prints must equal the golden
    // observations file.
    EXPECT_EQ(Slurp(out_ / "stdout"), Slurp(kData / "bench" / "local_golden" / "observations.json"));
    // Removing the file makes the next name write it afresh instead of the comparison seeing the
    // previous binary's output.
    fs::remove(observations);
  }
}

TEST_F(ToolkitVerbs, BenchLocalFailuresLeaveNoFile) {
  const std::string kiv = Binary("kiv").string();
  const std::string target = " --out " + (out_ / "obs.json").string();
  struct Row {
    const char* name;
    std::string arguments;
    int status;
  };
  // The row count is fixed by std::array, so adding a row means raising the 9.
  const std::array<Row, 9> rows = {{
      // An input that cannot be read and a bad option value are usage
      // faults; a well-formed input the library refuses exits 1.
      {"a corpus that is not there", (out_ / "missing").string() + kLexicon, 2},
      {"a bad date", kCorpus + kLexicon + " --date 2024-02-30", 2},
      {"an empty date, a usage error as every empty value", kCorpus + kLexicon + " --date=", 2},
      {"a foreign catalogue",
       kCorpus + kLexicon + " --catalogue " + (kData / "dialogues" / "catalogue.json").string(), 1},
      {"an empty lexicon path", kCorpus + " --rung L0 --lexicon= ", 2},
      {"a lexicon that is not there", kCorpus + " --lexicon " + (out_ / "none.json").string(), 2},
      {"an unknown rung", kCorpus + kLexicon + " --rung L6", 2},
      {"an unknown option", kCorpus + kLexicon + " --prices x", 2},
      {"no corpus", kLexicon, 2},
  }};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Exit(kiv + " bench local " + row.arguments + target + Quiet()), row.status);
    // A failing run must not leave obs.json behind, not even a partial one.
    EXPECT_TRUE(Written().empty());
    // Every refusal must explain itself on standard error.
    EXPECT_FALSE(Slurp(out_ / "stderr").empty());
  }
}

TEST_F(ToolkitVerbs, DialoguesExitStatusesAndFiles) {
  const std::string kiv = Binary("kiv").string();
  const std::string inputs = " --cases " + (kData / "dialogues" / "cases.json").string() + " --catalogue " +
                             (kData / "dialogues" / "catalogue.json").string() + " --rung L1";
  const std::string report = (out_ / "report.json").string();
  const std::string written = (out_ / "baseline.json").string();
  const std::string files = " --report " + report + " --write-baseline " + written;

  // The golden cases hold a wrong write: a breach, whatever the baseline.
  EXPECT_EQ(Exit(kiv + " dialogues" + inputs + " --every-case" + files + Quiet()), 1);
  EXPECT_EQ(Slurp(out_ / "stdout"), Slurp(kData / "dialogues" / "describe.txt"));
  EXPECT_EQ(Slurp(out_ / "stderr"), "a write was called wrongly 1 time(s), and the limit is 0: wrong-write\n");
  // Coverage is right plus left over cases: (10 + 3) / 17 = 0.7647058823529411.
  EXPECT_EQ(Slurp(report),
            "{\n  \"cases\": 17,\n  \"right\": 10,\n  \"left\": 3,\n  \"wrong\": 2,\n  \"wrong_write\": 1,\n"
            "  \"asked\": 2,\n  \"plan_calls\": 8,\n  \"coverage\": 0.7647058823529411\n}\n");
  // No baseline blesses a breach.
  EXPECT_EQ(Written(), (std::vector<std::string>{"report.json"}));

  // A clean run writes the baseline it meets, and holds it.
  const std::string clean = (out_ / "clean.json").string();
  // One case whose single turn should lead to one delete_invoice call with invoice_id i-7.
  std::ofstream(clean) << R"({"cases":[{"id":"c","agent":"billing","turns":["delete invoice i-7"],)"
                       << R"("expect":[{"tool":"delete_invoice","arguments":{"invoice_id":"i-7"}}]}]})";
  const std::string clean_inputs =
      " --cases " + clean + " --catalogue " + (kData / "dialogues" / "catalogue.json").string() + " --rung L1";
  // One correct and no wrong conversation give a baseline of min_correct 1 and max_wrong 0.
  EXPECT_EQ(Exit(kiv + " dialogues" + clean_inputs + " --write-baseline " + written + Quiet()), 0);
  EXPECT_EQ(Slurp(written), "{\n  \"min_correct\": 1,\n  \"max_wrong\": 0\n}\n");
  EXPECT_EQ(Exit(kiv + " dialogues" + clean_inputs + " --baseline " + written + Quiet()), 0);
  EXPECT_EQ(Slurp(out_ / "stderr"), "");
  // Raising the floor to 2, above the one correct conversation, turns the same run into a breach
  // with exit 1.
  std::ofstream(written) << R"({"min_correct":2,"max_wrong":0})";
  EXPECT_EQ(Exit(kiv + " dialogues" + clean_inputs + " --baseline " + written + Quiet()), 1);
  EXPECT_EQ(Slurp(out_ / "stderr"), "correct conversations fell to 1 from at least 2\n");
  // Removing both files means each row below should leave only bad.json and clean.json in the
  // folder.
  fs::remove(written);
  fs::remove(report);

  const std::string bad_baseline = (out_ / "bad.json").string();
  // A negative max_wrong is refused when the baseline is read, giving exit 1 rather than a usage
  // fault.
  std::ofstream(bad_baseline) << R"({"max_wrong":-1})";
  struct Row {
    const char* name;
    std::string arguments;
    int status;
  };
  // The clean cases without a rung, for the rows that give their own.
  const std::string unranked =
      " --cases " + clean + " --catalogue " + (kData / "dialogues" / "catalogue.json").string();
  // The row count is fixed by std::array, so adding a row means raising the 10.
  const std::array<Row, 10> rows = {{
      {"cases that are not there", " --cases " + (out_ / "none.json").string() + " --catalogue " +
                                       (kData / "dialogues" / "catalogue.json").string() + " --rung L1", 2},
      {"cases that are not JSON", " --cases " + (kData / "dialogues" / "describe.txt").string() +
                                      " --catalogue " + (kData / "dialogues" / "catalogue.json").string() +
                                      " --rung L1", 2},
      {"a lexicon that names no file", inputs + " --lexicon " + (out_ / "none.json").string(), 2},
      {"an empty lexicon path", inputs + " --lexicon=", 2},
      // An empty lexicon, whatever lies beside the library.
      // Well-formed inputs the library refuses exit 1.
      {"a rung above L1 without a lexicon",
       unranked + " --rung L2 --lexicon " + (kData / "dialogues" / "empty_lexicon.json").string(), 1},
      {"a bad baseline", inputs + " --baseline " + bad_baseline, 1},
      {"a negative hop limit", inputs + " --max-hops -1", 2},
      {"no catalogue", " --cases " + clean, 2},
      {"an unknown rung", unranked + " --rung L9", 2},
      {"a rung given twice", inputs + " --rung L2", 2},
  }};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Exit(kiv + " dialogues" + row.arguments + files + Quiet()), row.status);
    // No failing row may write the report or the baseline; only the two input files stay.
    EXPECT_EQ(Written(), (std::vector<std::string>{"bad.json", "clean.json"}));
  }
}

TEST_F(ToolkitVerbs, DialoguesPrintControlCharactersEscaped) {
  const std::string cases = (out_ / "cases.json").string();
  std::ofstream(cases) << R"({"cases":[{"id":"a\u001b[2J\nb","shape":"s\u009bt","agent":"billing",)"
                       << R"("turns":["export\rthe report"],"expect":[{"tool":"send_invoice"}]}]})";
  const std::string kiv = Binary("kiv").string();
  EXPECT_EQ(Exit(kiv + " dialogues --cases " + cases + " --catalogue " +
                (kData / "dialogues" / "catalogue.json").string() + " --rung L1" + Quiet()),
            0);  // a wrong read breaks no limit without a baseline
  const std::string printed = Slurp(out_ / "stdout");
  // Escapes are printed with uppercase hex digits, and the shape follows the id in square
  // brackets.
  EXPECT_NE(printed.find("  wrong: a\\u001B[2J\\nb [s\\u009Bt]\n"), std::string::npos) << printed;
  EXPECT_NE(printed.find("      'export\\rthe report' -> "), std::string::npos) << printed;
  // No raw escape or carriage return byte reaches standard output.
  EXPECT_EQ(printed.find('\x1b'), std::string::npos);
  EXPECT_EQ(printed.find('\r'), std::string::npos);
}

}  // namespace
}  // namespace kiv
