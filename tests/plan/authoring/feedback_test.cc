/*
 * Tests the feedback log: the canonical line of a record, reading a log line by line with errors
 * that name the line, turning records into evaluation cases with duplicates and conflicts dropped,
 * building a record from a selection or a plan step, and appending to a log file from several
 * processes at once. Records come from a helper whose agent defaults to "a". File tests each get a
 * fresh directory, named by process id and test name, that is removed afterwards.
 */
#include "plan/authoring/feedback.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>

#include "plan/selection/selection.h"
#include "plan/session/turn_plan.h"
#include "plan/support/errors.h"
#include "tests/plan/authoring/failure_text.h"
#include "plan/support/sha256.h"
#include "plan/vocabulary/host_vocabulary.h"

namespace kiv {
namespace {

namespace fs = std::filesystem;

// Empty tool and corrected texts mean that no tool was answered and none was named as meant.
FeedbackRecord Record(std::string turn, std::string thumb, std::string tool = "", std::string corrected = "",
                      std::string agent = "a") {
  FeedbackRecord record;
  record.Turn = std::move(turn);
  record.Thumb = std::move(thumb);
  record.Tool = std::move(tool);
  record.Corrected = std::move(corrected);
  record.Agent = std::move(agent);
  return record;
}

using testing_authoring::Failure;

// Members are written in name order. Visible is sorted with null first, while rewrites keep their
// given order. Unset digests are written as empty strings. Line separators and characters beyond
// U+FFFF are escaped, while other non-ASCII characters stay as raw UTF-8.
TEST(FeedbackLogCanonical, WritesElevenMembersInOrder) {
  FeedbackRecord record = Record("send the r\xC3\xA9sum\xC3\xA9\xE2\x80\xA8 now \xF0\x9F\x98\x80", "down", "send_cv",
                                 "mail_cv");
  record.Visible = {"b", "a", std::nullopt};
  record.Rewrites = {"y", "x"};
  record.Verdict = "resolved";
  record.DecidedBy = "object";
  EXPECT_EQ(FeedbackLog::Canonical(record),
            R"({"agent":"a","corrected":"mail_cv","decided_by":"object","rewrites":["y","x"],)"
            R"("router_digest":"","thumb":"down","tool":"send_cv",)"
            "\"turn\":\"send the r\xC3\xA9sum\xC3\xA9\\u2028 now \\uD83D\\uDE00\","
            R"("verdict":"resolved","visible":[null,"a","b"],"vocabulary_digest":""})");
}

// The thumb must be exactly "up" or "down", with case mattering. A turn of only white space counts
// as empty. Each error names the field by its JSON pointer.
TEST(FeedbackLogCanonical, RefusesBadThumbsAndBlankTurns) {
  struct Row {
    const char* name;
    FeedbackRecord record;
    const char* failure;
  };
  const std::array<Row, 4> rows = {{
      {"capital Up", Record("list notes", "Up"), "format|/thumb: 'Up' is neither up nor down"},
      {"no thumb", Record("list notes", ""), "format|/thumb: '' is neither up nor down"},
      {"blank turn", Record(" \t", "up"), "format|/turn: empty"},
      {"empty turn", Record("", "down"), "format|/turn: empty"},
  }};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Failure([&] { FeedbackLog::Canonical(row.record); }), row.failure);
  }
}

// Blank lines are skipped but still counted, so the error names the line as it sits in the text.
// CR LF endings and a missing final line feed are accepted, and unknown members such as "extra"
// are ignored. The first bad line stops the read, even when a later line is worse.
TEST(FeedbackLogRead, ReadsLinesAndNamesTheFirstBadOne) {
  const std::string good = R"({"turn":"list notes","thumb":"up","tool":"list_notes","extra":1})";
  struct Row {
    const char* name;
    std::string text;
    std::size_t records;
    std::string failure;
  };
  const std::string up = R"({"turn":"c","thumb":"Up"})";
  const std::array<Row, 13> rows = {{
      {"empty text", "", 0, ""},
      {"only blank lines", "\n  \n\r\n", 0, ""},
      {"lines ending CR LF", good + "\r\n" + good + "\r\n", 2, ""},
      {"no final line feed", good + "\n" + good, 2, ""},
      {"third line not JSON after two blank ones", "\n\n{oops\n", 0,
       "format|line 3: not a feedback record: "},
      {"the literal null", good + "\nnull\n", 0, "format|line 2: not a feedback record"},
      {"not an object", "[1]\n", 0, "format|line 1: not a feedback record: expected an object, not array"},
      {"wrong member type", R"({"turn":"x","thumb":"up","visible":[1]})", 0,
       "format|line 1: not a feedback record: /visible/0: expected a string, not number"},
      // A record's own faults name their line as the reader's do.
      {"capital Up", up, 0, "format|line 1: /thumb: 'Up' is neither up nor down"},
      {"blank turn", R"({"turn":" ","thumb":"up"})", 0, "format|line 1: /turn: empty"},
      {"capital Up on line 3 after a good line and a blank one", good + "\n\n" + up + "\n", 0,
       "format|line 3: /thumb: 'Up' is neither up nor down"},
      {"no thumb on line 2 of CR LF lines", good + "\r\n" + R"({"turn":"c"})" + "\r\n" + good, 0,
       "format|line 2: /thumb: '' is neither up nor down"},
      {"a bad record before a line that is not JSON", good + "\n" + up + "\n{oops\n", 0,
       "format|line 2: /thumb: 'Up' is neither up nor down"},
  }};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.failure.empty()) {
      EXPECT_EQ(FeedbackLog::Read(row.text).size(), row.records);
      continue;
    }
    const std::string failure = Failure([&] { FeedbackLog::Read(row.text); });
    // The reader's own words follow the prefix; the kind is always format.
    const std::string expected = row.failure.substr(row.failure.find('|') + 1);
    EXPECT_EQ(failure.rfind("format|" + expected, 0), 0u) << failure;
  }
}

TEST(FeedbackLogRead, ExtraMembersGoAndNullsComeBackEmpty) {
  // Null members read back as empty strings, and a null inside "visible" stays null. The extra
  // member is dropped, so it never reaches the canonical line.
  const auto records =
      FeedbackLog::Read(R"({"turn":"x","thumb":"up","tool":null,"visible":["b",null],"extra":[1,2]})");
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(FeedbackLog::Canonical(records[0]),
            R"({"agent":"","corrected":"","decided_by":"","rewrites":[],"router_digest":"","thumb":"up",)"
            R"("tool":"","turn":"x","verdict":"","visible":[null,"b"],"vocabulary_digest":""})");
}

TEST(FeedbackLogRead, SkipsBadLinesWhenAsked) {
  const std::string text = std::string(R"({"turn":"x","thumb":"up"})") + "\n{\n" + R"({"turn":"y","thumb":"Up"})" +
                           "\n" + R"({"turn":"z","thumb":"down"})" + "\n";
  std::vector<FeedbackBadLine> skipped;
  const auto records = FeedbackLog::Read(text, &skipped);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1].Turn, "z");
  ASSERT_EQ(skipped.size(), 2u);
  EXPECT_EQ(skipped[0].Line, 2u);
  EXPECT_EQ(skipped[0].Message.rfind("line 2: not a feedback record: ", 0), 0u);
  EXPECT_EQ(skipped[1].Message, "line 3: /thumb: 'Up' is neither up nor down");
}

// The fields are joined as kind, agent, turn, label and forbidden tool. An empty field leaves two
// colons side by side.
std::string Describe(const FeedbackCase& item) {
  return std::string(NameOf(item.Kind)) + ":" + item.Agent + ":" + item.Turn + ":" + item.Label + ":" +
         item.Forbidden;
}

std::vector<std::string> Described(const std::vector<FeedbackCase>& cases) {
  std::vector<std::string> out;
  for (const FeedbackCase& item : cases) out.push_back(Describe(item));
  return out;
}

// Up confirms the tool answered, or no tool when none was answered. A corrected down forbids the
// answered tool and confirms the correction. A down with nothing named is declined. A correction
// without an answered tool only confirms the correction.
TEST(FeedbackCasesTest, CasesOfOneRecord) {
  struct Row {
    const char* name;
    FeedbackRecord record;
    std::vector<std::string> cases;
  };
  const std::array<Row, 5> rows = {{
      {"up on a tool", Record("t", "up", "x"), {"Confirmed:a:t:x:"}},
      {"up on no tool", Record("t", "up"), {"Confirmed:a:t::"}},
      {"down corrected", Record("t", "down", "x", "y"), {"Forbidden:a:t::x", "Confirmed:a:t:y:"}},
      {"down, nothing named", Record("t", "down"), {"Declined:a:t::"}},
      {"down without a tool but corrected", Record("t", "down", "", "y"), {"Confirmed:a:t:y:"}},
  }};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Described(FeedbackCases::CasesOf(row.record, "d")), row.cases);
  }
}

// Counts as the rows show: the same corrected record twice gives two duplicate cases. In the
// second row, the up and the correction both confirm x, which gives one duplicate, and x is also
// forbidden, which gives one conflict, so only the forbidding of z is left. Cases are sorted by
// digest, and within one digest by kind.
TEST(FeedbackCasesTest, FromDropsDuplicatesAndConflictsAndSorts) {
  struct Row {
    const char* name;
    std::vector<FeedbackRecord> records;
    std::vector<std::string> cases;
    int duplicates, conflicting;
  };
  const std::array<Row, 5> rows = {{
      {"the same record twice", {Record("t", "down", "x", "y"), Record("t", "down", "x", "y")},
       {"Confirmed:a:t:y:", "Forbidden:a:t::x"}, 2, 0},
      {"up and down on one tool, a correction to it dropped too",
       {Record("t", "up", "x"), Record("t", "down", "x"), Record("t", "down", "z", "x")},
       {"Forbidden:a:t::z"}, 1, 1},
      {"no-tool answers thumbed both ways lose the declined case",
       {Record("t", "down"), Record("t", "up"), Record("t", "down", "", "y")}, {"Confirmed:a:t:y:"}, 0, 1},
      {"two agents never conflict", {Record("t", "up", "x", "", "a"), Record("t", "down", "x", "", "b")},
       {}, 0, 0},
      {"kinds ordered Confirmed, Forbidden, Declined within a digest",
       {Record("t", "down", "x"), Record("t", "up", "w")}, {"Confirmed:a:t:w:", "Forbidden:a:t::x"}, 0, 0},
  }};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const FeedbackCases result = FeedbackCases::From(row.records);
    EXPECT_EQ(result.Duplicates, row.duplicates);
    EXPECT_EQ(result.Conflicting, row.conflicting);
    // The two agents' cases sit under different digests, and their order follows those hex values
    // rather than the description, so this row checks only that the digests are distinct and
    // ascending.
    if (std::string(row.name) == "two agents never conflict") {
      EXPECT_EQ(result.Cases.size(), 2u);
      EXPECT_NE(result.Cases[0].Digest, result.Cases[1].Digest);
      EXPECT_TRUE(result.Cases[0].Digest < result.Cases[1].Digest);
    } else {
      EXPECT_EQ(Described(result.Cases), row.cases);
    }
  }
}

TEST(FeedbackCasesTest, DigestsAndRatchetCases) {
  // DigestOf hashes its two texts joined by one NUL byte, as both expectations show.
  EXPECT_EQ(FeedbackCases::DigestOf("", ""), Sha256Hex(std::string(1, '\0')));
  EXPECT_EQ(FeedbackCases::DigestOf("a", "b"), Sha256Hex(std::string("a\0b", 3)));
  const FeedbackCases result = FeedbackCases::From({Record("t", "down", "x", "y")});
  ASSERT_EQ(result.Cases.size(), 2u);
  const RatchetCase confirmed = result.Cases[0].AsRatchetCase();
  const RatchetCase forbidden = result.Cases[1].AsRatchetCase();
  // A ratchet case takes the first 12 hex characters of the digest as its id. It is labelled with
  // the confirmed tool, or with nothing for a forbidden case.
  EXPECT_EQ(confirmed.Id, result.Cases[0].Digest.substr(0, 12));
  EXPECT_EQ(confirmed.Label, "y");
  EXPECT_EQ(confirmed.Query, "t");
  EXPECT_EQ(confirmed.Agent, "a");
  EXPECT_EQ(forbidden.Label, "");
  EXPECT_EQ(forbidden.Id.size(), 12u);
}

// A record must stand for one case read from the turn's own words. So a missing answer, a
// selection of two steps, a tool decided by a reply, blank words, a missing step, or a step the
// plan added rather than read from text are each refused with an argument error naming the
// parameter.
TEST(FeedbackRecordTest, RatedRefusesWhatIsNotOneCase) {
  Selection resolved;
  resolved.Tool = "send";
  resolved.Candidates = {"send"};
  resolved.DecidedBy = "object";
  Selection split = resolved;
  split.Steps.resize(2);
  Selection from_reply = resolved;
  from_reply.DecidedBy = "reply";
  PlanItem added;
  added.Index = 3;
  added.DecidedBy = "chain";
  added.ReadFromText = false;
  const std::vector<std::string> visible;
  struct Row {
    const char* name;
    std::function<void()> call;
    const char* failure;
  };
  const std::array<Row, 6> rows = {{
      {"no answer", [&] { FeedbackRecord::Of(static_cast<const Selection*>(nullptr), "t", "a", visible, true,
                                             nullptr, "", ""); },
       "argument|answer: an answer is required"},
      {"several instructions", [&] { FeedbackRecord::Rated(&split, "t", "a", visible, true, nullptr, "", ""); },
       "argument|answer: a turn of 2 instructions is not one case: thumb the step the user meant, which records "
       "only that step's words"},
      {"tool from the conversation",
       [&] { FeedbackRecord::Rated(&from_reply, "t", "a", visible, true, nullptr, "", ""); },
       "argument|answer: the tool of this answer came from the conversation (reply), not from the turn's words: "
       "thumb the answer to the turn that named the tool, with that turn"},
      {"blank words", [&] { FeedbackRecord::Rated(&resolved, "  ", "a", visible, true, nullptr, "", ""); },
       "argument|words: /turn: empty"},
      {"no step", [&] { FeedbackRecord::Of(static_cast<const PlanItem*>(nullptr), "a", visible, true, nullptr,
                                           "", ""); },
       "argument|step: a plan step is required"},
      {"a step the plan added",
       [&] { FeedbackRecord::Of(&added, "a", visible, true, nullptr, "", ""); },
       "argument|step: step 3 was added by the plan (chain), not read from its words: thumb the step that asked "
       "for it"},
  }};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Failure(row.call), row.failure);
  }
}

TEST(FeedbackRecordTest, RatedRecordsTheAnswer) {
  Selection incomplete;
  incomplete.Tool = "send";
  incomplete.Candidates = {"send"};
  incomplete.Missing = {"to"};
  incomplete.DecidedBy = "object";
  incomplete.Rewrites = {"slip: sned -> send"};
  incomplete.Instruction = "sned it";
  // Of records the selection's instruction "sned it" as the turn, not the whole text passed in.
  // Missing values make the verdict "incomplete". The false thumb is recorded as "down", and the
  // visible tools are sorted.
  const FeedbackRecord record =
      FeedbackRecord::Of(&incomplete, "sned it and more", "a", {"z", "send"}, false, nullptr, "mail", "r1");
  EXPECT_EQ(record.Turn, "sned it");
  EXPECT_EQ(record.Tool, "send");
  EXPECT_EQ(record.Verdict, "incomplete");
  EXPECT_EQ(record.Thumb, "down");
  EXPECT_EQ(record.VocabularyDigest, HostVocabulary::Shared().Digest());
  EXPECT_EQ(FeedbackLog::Canonical(record),
            R"({"agent":"a","corrected":"mail","decided_by":"object","rewrites":["slip: sned -> send"],)"
            R"("router_digest":"r1","thumb":"down","tool":"send","turn":"sned it","verdict":"incomplete",)"
            R"("visible":["send","z"],"vocabulary_digest":")" +
                HostVocabulary::Shared().Digest() + R"("})");

  Selection ambiguous;
  ambiguous.Candidates = {"a", "b"};
  ambiguous.Tool = "a";
  // A selection with two candidates is recorded with no tool, even though its Tool field is set.
  EXPECT_EQ(FeedbackRecord::Rated(&ambiguous, "t", "a", {}, true, nullptr, "", "").Tool, "");
}

// ---- The log file ----

class FeedbackLogFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep the directory apart from other runs. Any leftovers are
    // removed before it is created.
    dir_ = fs::temp_directory_path() / ("kiv_feedback_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Reads the whole file in binary mode, so that line endings come back byte for byte.
  static std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }

  fs::path dir_;
};

// A new log is created readable and writable by its owner alone. An append keeps an existing
// file's mode as it is.
TEST_F(FeedbackLogFile, CreatesAPrivateLogAndKeepsAnExistingMode) {
  const fs::path log = dir_ / "log.jsonl";
  FeedbackLog::Append(log.string(), Record("list notes", "up", "list_notes"));
  struct stat status {};
  ASSERT_EQ(::stat(log.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  EXPECT_EQ(Slurp(log), FeedbackLog::Canonical(Record("list notes", "up", "list_notes")) + "\n");

  ASSERT_EQ(::chmod(log.c_str(), 0640), 0);
  FeedbackLog::Append(log.string(), Record("list notes", "down"));
  ASSERT_EQ(::stat(log.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0640u);
  EXPECT_EQ(FeedbackLog::Read(Slurp(log)).size(), 2u);
}

TEST_F(FeedbackLogFile, ATornLastLineStaysApartFromTheNewRecord) {
  const fs::path log = dir_ / "log.jsonl";
  std::ofstream(log, std::ios::binary) << FeedbackLog::Canonical(Record("a", "up")) << "\n{\"turn\":\"b";
  FeedbackLog::Append(log.string(), Record("c", "up"));
  std::vector<FeedbackBadLine> skipped;
  const auto records = FeedbackLog::Read(Slurp(log), &skipped);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1].Turn, "c");
  ASSERT_EQ(skipped.size(), 1u);
  EXPECT_EQ(skipped[0].Line, 2u);
}

// A FIFO is refused for append and for read with an input/output error rather than blocking on
// open. A directory is refused too, and an empty path is an argument error. The record is checked
// before the file is touched.
TEST_F(FeedbackLogFile, RefusesWhatIsNotARegularFileWithoutBlocking) {
  const fs::path fifo = dir_ / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(Failure([&] { FeedbackLog::Append(fifo.string(), Record("a", "up")); }).rfind("input_output|", 0), 0u);
  EXPECT_EQ(Failure([&] { FeedbackLog::ReadFile(fifo.string()); }).rfind("input_output|", 0), 0u);
  EXPECT_EQ(Failure([&] { FeedbackLog::Append(dir_.string(), Record("a", "up")); }).rfind("input_output|", 0), 0u);
  EXPECT_EQ(Failure([&] { FeedbackLog::Append("", Record("a", "up")); }),
            "argument|path: a feedback log needs a path");
  // An invalid record writes nothing, not even a new file.
  const fs::path log = dir_ / "log.jsonl";
  EXPECT_EQ(Failure([&] { FeedbackLog::Append(log.string(), Record("a", "sideways")); }),
            "format|/thumb: 'sideways' is neither up nor down");
  EXPECT_FALSE(fs::exists(log));
}

TEST_F(FeedbackLogFile, AppendsFromSeveralProcessesAllReadBackWhole) {
  const fs::path log = dir_ / "log.jsonl";
  // Eight processes append 200 records each, all to the same log.
  constexpr int kProcesses = 8;
  constexpr int kRecords = 200;
  // A long turn makes each line span more than one page of the writer's
  // buffer, so interleaved writes would show.
  const std::string padding(5000, 'w');
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child reports any exception as exit status 1. _exit skips the atexit handlers and stream
    // flushing of the forked copy of the test runner.
    if (child == 0) {
      int status = 0;
      try {
        for (int r = 0; r < kRecords; ++r)
          FeedbackLog::Append(log.string(),
                              Record(std::to_string(p) + " " + std::to_string(r) + " " + padding, "up"));
      } catch (...) {
        status = 1;
      }
      ::_exit(status);
    }
    children.push_back(child);
  }
  // Each child must exit normally with status 0, so that a failed append cannot go unseen.
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  // Read throws on any malformed line, so a single interleaved write would fail the test. Every
  // one of the 1600 records must then be counted.
  const auto records = FeedbackLog::Read(FeedbackLog::ReadFile(log.string()));
  EXPECT_EQ(records.size(), static_cast<std::size_t>(kProcesses * kRecords));
}

}  // namespace
}  // namespace kiv
