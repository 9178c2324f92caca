// The request's "lexicon" path: only a regular file within the size cap is
// read; anything else is refused at once with the path in the message, and
// a FIFO or an endless device never holds the call.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "plan/entry/lexicon_file.h"
#include "tests/plan/entry/plan_call_fixture.h"
#include "tests/shipped_lexicon.h"

namespace kiv {
namespace {

using testing::BillingRequest;
using testing::PlanCall;

class LexiconPath : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kiv_lexicon_path_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  // The reply for a request that names `path` at L5 and no agent: a lexicon
  // that reads gets as far as the agent check.
  static std::string Reply(const std::string& path) {
    return PlanCall(R"({"catalogue":{},"rung":"L5","lexicon":")" + path + R"("})");
  }
  static std::string Refused(const std::string& path, const std::string& reason) {
    return R"({"ok":false,"error":"lexicon: \u0027)" + path + R"(\u0027 )" + reason + R"("})";
  }

  std::string dir_;
};

TEST_F(LexiconPath, ReadsARegularFile) {
  const std::string path =
      Write("small.json", R"({"derivation":{"send":["sender"]},"verb_synsets":{"send":["s1"]}})");
  EXPECT_EQ(Reply(path), R"({"ok":false,"error":"agent: the agent the prompt is from"})");
}

TEST_F(LexiconPath, RefusesWhatIsNotARegularFile) {
  const std::string fifo = dir_ + "/fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {fifo, std::string("/dev/zero"), dir_}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(Reply(path), Refused(path, "is not a regular file"));
  }
}

// Kernel files pass as regular files with a size of 0, and some read on for
// hundreds of megabytes.
TEST_F(LexiconPath, RefusesAKernelFileThatReportsNoSize) {
  for (const std::string path : {"/proc/self/pagemap", "/proc/self/maps"}) {
    SCOPED_TRACE(path);
    if (!std::filesystem::exists(path)) continue;
    EXPECT_EQ(Reply(path),
              Refused(path, "reports a size of 0 but reads on (a kernel file?), so it is not read"));
  }
}

TEST_F(LexiconPath, RefusesAFileOverTheCapBeforeReadingIt) {
  const std::string path = dir_ + "/huge.json";
  {
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    // Sparse: no data is written, the size alone is over the cap.
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(LexiconFile::kMaxLexiconBytes + 1)), 0);
    ::close(fd);
  }
  EXPECT_EQ(Reply(path), Refused(path, "holds " + std::to_string(LexiconFile::kMaxLexiconBytes + 1) +
                                           " bytes, more than the " +
                                           std::to_string(LexiconFile::kMaxLexiconBytes) +
                                           " it may hold"));
}

TEST_F(LexiconPath, ContentThatIsNoLexicon) {
  const std::string null_file = Write("null.json", "null");
  EXPECT_EQ(Reply(null_file), R"({"ok":false,"error":"lexicon: the lexicon at \u0027)" + null_file +
                                  R"(\u0027 could not be read"})");
  const std::string not_json = Write("broken.json", "{");
  EXPECT_TRUE(Reply(not_json).starts_with(R"({"ok":false,"error":")"));
  // An emptied file is named as the lexicon, as the null one is.
  const std::string empty = Write("empty.json", "");
  EXPECT_EQ(Reply(empty), R"({"ok":false,"error":"lexicon: the lexicon at \u0027)" + empty + R"(\u0027 is empty"})");
}

TEST_F(LexiconPath, ShippedLexiconIsWellUnderTheCap) {
  const std::string shipped = std::string(KIV_BINARY_DIR) + "/plan/lexicon/lexicon.json";
  KIV_NEED_SHIPPED_LEXICON();
  EXPECT_LT(std::filesystem::file_size(shipped) * 8, LexiconFile::kMaxLexiconBytes);
  EXPECT_EQ(Reply(shipped), R"({"ok":false,"error":"agent: the agent the prompt is from"})");
}

}  // namespace
}  // namespace kiv
