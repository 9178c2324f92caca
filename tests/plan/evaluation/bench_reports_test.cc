// The reports of the fixture corpus and observations, byte for byte: scored
// directly, through `kiv bench score` and `kiv-extract bench score`, and
// under a locale whose decimal separator is a comma.
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <locale>
#include <sstream>
#include <string>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "plan/evaluation/bench_figures.h"
#include "plan/evaluation/bench_reports.h"
#include "plan/evaluation/bench_score.h"
#include "plan/support/errors.h"

namespace kiv {
namespace {

namespace fs = std::filesystem;

const fs::path kData = fs::path(KIV_TEST_DATA) / "bench";

std::string Slurp(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

BenchReport ScoreFixture() {
  return Bench::Score((kData / "corpus").string(),
                      {Slurp(kData / "observations" / "run1.json"),
                       Slurp(kData / "observations" / "run2.json")},
                      std::nullopt, std::nullopt);
}

TEST(BenchReports, MatchTheGoldenReports) {
  const BenchReport report = ScoreFixture();
  EXPECT_EQ(report.Date, "2024-05-01");
  EXPECT_EQ(report.Json, Slurp(kData / "golden" / "report.json"));
  EXPECT_EQ(report.Markdown, Slurp(kData / "golden" / "report.md"));
  EXPECT_EQ(report.Json.find('\r'), std::string::npos);
}

// Both the C locale and the C++ global locale are switched, so number formatting through either
// printf-style or stream calls would pick up the comma separator.
TEST(BenchReports, UnchangedUnderACommaDecimalLocale) {
  // The name is copied into a std::string because the pointer setlocale returns may be overwritten
  // by the next setlocale call.
  const std::string saved = std::setlocale(LC_ALL, nullptr);
  // A machine without this locale skips the test rather than failing it.
  if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "de_DE.UTF-8 missing";
  // std::locale::global returns the previous global locale, which is kept here so it can be
  // restored right after scoring.
  const std::locale global = std::locale::global(std::locale("de_DE.UTF-8"));
  const BenchReport report = ScoreFixture();
  // Both locales are put back before any check, so only the scoring itself ran under the comma
  // locale.
  std::locale::global(global);
  std::setlocale(LC_ALL, saved.c_str());
  EXPECT_EQ(report.Json, Slurp(kData / "golden" / "report.json"));
  EXPECT_EQ(report.Markdown, Slurp(kData / "golden" / "report.md"));
}

// Each of the tool's two names is run with the same arguments and must produce files
// byte-identical to the same golden reports.
TEST(BenchReports, TheVerbWritesTheSameReportsUnderEitherName) {
  // The process id in the folder name keeps concurrent runs of this test binary from sharing one
  // output folder.
  const fs::path out = fs::path(testing::TempDir()) / ("bench_verb_" + std::to_string(::getpid()));
  fs::remove_all(out);
  fs::create_directories(out);
  for (const char* name : {"kiv", "kiv-extract"}) {
    SCOPED_TRACE(name);
    const fs::path binary = fs::path(KIV_BINARY_DIR) / "cli" / name;
    const std::string arguments = " bench score " + (kData / "corpus").string() + " " +
                                  (kData / "observations" / "run1.json").string() + " " +
                                  (kData / "observations" / "run2.json").string();
    const std::string files = " --json " + (out / "r.json").string() + " --markdown " +
                              (out / "r.md").string();
    // std::system returns the raw wait status, so 0 means the shell exited normally with status 0;
    // LC_ALL in front puts the child under the comma locale.
    ASSERT_EQ(std::system(("LC_ALL=de_DE.UTF-8 " + binary.string() + arguments + files).c_str()), 0);
    EXPECT_EQ(Slurp(out / "r.json"), Slurp(kData / "golden" / "report.json"));
    EXPECT_EQ(Slurp(out / "r.md"), Slurp(kData / "golden" / "report.md"));
    // Without --markdown the Markdown goes to standard output.
    ASSERT_EQ(std::system((binary.string() + arguments + " > " + (out / "stdout.md").string()).c_str()), 0);
    EXPECT_EQ(Slurp(out / "stdout.md"), Slurp(kData / "golden" / "report.md"));
    // A refused scoring (observations that are no observations document)
    // writes nothing and exits 1; a bad command line (a date that is none,
    // no observations) writes nothing and exits 2.
    const fs::path none = out / "none.json";
    // "{}" is well-formed JSON but no observations document, so scoring refuses it (exit 1)
    // instead of the command line being rejected (exit 2).
    std::ofstream(none) << "{}";
    const int refused = std::system((binary.string() + " bench score " + (kData / "corpus").string() + " " +
                                     none.string() + " --json " + (out / "no.json").string() + " > /dev/null 2>&1")
                                        .c_str());
    // WEXITSTATUS takes the exit code out of the wait status that std::system returns on POSIX.
    EXPECT_EQ(WEXITSTATUS(refused), 1);
    EXPECT_FALSE(fs::exists(out / "no.json"));
    // February has no 30th day, so the date option is a usage fault even though the rest of the
    // command line is valid.
    const int bad_date = std::system((binary.string() + arguments + " --date 2024-02-30 --json " +
                                      (out / "no.json").string() + " > /dev/null 2>&1").c_str());
    EXPECT_EQ(WEXITSTATUS(bad_date), 2);
    EXPECT_FALSE(fs::exists(out / "no.json"));
    // With neither a corpus nor observations, the command line is incomplete and rejected as a
    // usage fault.
    const int usage = std::system((binary.string() + " bench score > /dev/null 2>&1").c_str());
    EXPECT_EQ(WEXITSTATUS(usage), 2);
  }
  fs::remove_all(out);
}

TEST(BenchFigures, NumbersAndCells) {
  struct Row {
    const char* name;
    Bench::Figure figure;
    std::string cell;
  };
  // 0.125 and 6.25 are exact in binary, so these rows test a true half rather than a value just
  // below or above it: 0.125 becomes 0.13, and 1/16 gives 6.25%, shown as 6.3%.
  const Row rows[] = {
      {"number with a unit", Bench::Figure::Number(2.5, 2, "ms"), "2.50 ms"},
      {"number without a unit", Bench::Figure::Number(2.5, 2, std::nullopt), "2.50"},
      {"half rounds away from zero", Bench::Figure::Number(0.125, 2, std::nullopt), "0.13"},
      {"negative half", Bench::Figure::Number(-0.125, 2, std::nullopt), "-0.13"},
      {"large value untouched", Bench::Figure::Number(1e17, 1, std::nullopt), "100000000000000000.0"},
      {"ratio of three in four", Bench::Figure::Ratio(3, 4), "3/4 (75.0%)"},
      {"ratio over nothing", Bench::Figure::Ratio(0, 0), "0/0 (0.0%)"},
      {"ratio percentage half away from zero", Bench::Figure::Ratio(1, 16), "1/16 (6.3%)"},
      {"ratio of a third", Bench::Figure::Ratio(1, 3), "1/3 (33.3%)"},
      {"unmeasured", Bench::Figure::Unmeasured("no observation of t1"), "unmeasured: no observation of t1"},
      {"unpriced without a run", Bench::Figure::Unpriced(nullptr), "unpriced: no price row"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.figure.Cell(), row.cell);
  }
  // Sixteen decimal places are refused with Error, while the rows above use one or two.
  EXPECT_THROW(Bench::Figure::Number(1, 16, std::nullopt), Error);
}

TEST(BenchReports, MarkdownEscapesOutsideTextInOneStep) {
  struct Row {
    const char* name;
    std::string text;
    std::string cell;
  };
  const Row rows[] = {
      {"plain names and ids", "kiv_stack/t-1.a", "kiv_stack/t-1.a"},
      {"pipe and line breaks", "a|b\r\nc\rd\ne", "a/b c d e"},
      {"html", "<b>&</b>", "&lt;b&gt;&amp;&lt;/b&gt;"},
      {"emphasis and code", "*x* `y` _z_ [l](u)", "\\*x\\* \\`y\\` \\_z\\_ \\[l\\](u)"},
      {"non-ASCII kept", "é", "é"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Bench::MarkdownText(row.text, true), row.cell);
  }
  EXPECT_EQ(Bench::CodeSpan("catalogues/main.json"), "`catalogues/main.json`");
  // Content holding a single backtick is fenced with two backticks, and the newline becomes a
  // space, so the span stays on one line.
  EXPECT_EQ(Bench::CodeSpan("a`b\nc"), "``a`b c``");
  // Content that begins with a backtick gets a space inside each fence, so the fence and the
  // content's backtick don't merge into one run.
  EXPECT_EQ(Bench::CodeSpan("`a"), "`` `a ``");
}

}  // namespace
}  // namespace kiv
