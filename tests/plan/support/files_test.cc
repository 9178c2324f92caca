/*
 * Tests the file helpers in a fresh temporary folder per test. ReadRegularFile refuses anything
 * that is not a regular file within its size cap. WriteFileAtomically and WriteFilesAtomically
 * write each output beside its target, run an optional step, and only then rename the outputs into
 * place. A failure leaves the targets as they were and no temporary behind. Errors are of kind
 * kInputOutput, with messages naming the option, the quoted path and the system's reason, and the
 * fixture lists the folder's names so a test can see what was left.
 */
#include "plan/support/files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plan/support/errors.h"

namespace kiv {
namespace {

namespace fs = std::filesystem;

class SharedFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp creates the folder and overwrites the XXXXXX in the array itself, so pattern then
    // holds the new path; a failed ASSERT here stops the test before it runs.
    char pattern[] = "/tmp/kiv_files_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  // remove_all also removes fifos and links the tests leave, without following the links.
  void TearDown() override { fs::remove_all(dir_); }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  std::string Write(const std::string& name, const std::string& text) const {
    // The unnamed stream is closed at the end of this statement, so the bytes are in the file
    // before the path is returned.
    std::ofstream(Path(name), std::ios::binary) << text;
    return Path(name);
  }
  static std::string Content(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
  }
  // The names in the folder, so a test can see that no temporary is left.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir_))
      names.push_back(entry.path().filename().string());
    // Sorted so that comparisons do not depend on the order in which the directory is listed.
    std::sort(names.begin(), names.end());
    return names;
  }
  // Returns the text of a thrown Error after checking that its kind is kInputOutput, or "(no
  // error)" so a call that unexpectedly succeeds fails with readable output.
  template <typename Call>
  static std::string ErrorOf(Call call) {
    try {
      call();
    } catch (const Error& error) {
      EXPECT_EQ(error.kind(), ErrorKind::kInputOutput);
      return error.what();
    }
    return "(no error)";
  }

  std::string dir_;
};

TEST_F(SharedFiles, ReadsARegularFileWithItsStatus) {
  const std::string path = Write("a.json", "{\"a\":1}");
  const FileContent content = ReadRegularFileWithStatus(path, "--in");
  EXPECT_EQ(content.Bytes, "{\"a\":1}");
  struct stat status {};
  ASSERT_EQ(::stat(path.c_str(), &status), 0);
  EXPECT_EQ(content.Status.st_ino, status.st_ino);
  EXPECT_EQ(content.Status.st_dev, status.st_dev);
  // An empty regular file reads as an empty string and is not refused.
  EXPECT_EQ(ReadRegularFile(Write("empty", ""), "--in"), "");
  // The cap itself reads.
  EXPECT_EQ(ReadRegularFile(Write("ten", "0123456789"), "--in", 10), "0123456789");
}

TEST_F(SharedFiles, RefusesWhatIsNoRegularFileOfBoundedSize) {
  const std::string fifo = Path("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string eleven = Write("eleven", "01234567890");
  struct Row {
    std::string path;
    std::string error;
  };
  // With a cap of 10 bytes, devices, a fifo and a folder are refused by kind, a missing file gives
  // the system's error text, 11 bytes exceeds the cap by one, and an empty path is refused
  // outright.
  const std::vector<Row> rows = {
      {fifo, "--in: '" + fifo + "' is not a regular file"},
      {"/dev/zero", "--in: '/dev/zero' is not a regular file"},
      {"/dev/null", "--in: '/dev/null' is not a regular file"},
      {dir_, "--in: '" + dir_ + "' is not a regular file"},
      {Path("missing"), "--in: '" + Path("missing") + "' could not be opened: No such file or directory"},
      {eleven, "--in: '" + eleven + "' holds 11 bytes, more than the 10 it may hold"},
      {"", "--in: '' is not a file path"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    EXPECT_EQ(ErrorOf([&] { ReadRegularFile(row.path, "--in", 10); }), row.error);
  }
  // A path cut short at a NUL byte would name another file.
  EXPECT_THROW(ReadRegularFile(std::string("a\0b", 3), "--in"), Error);
}

TEST_F(SharedFiles, RefusesAKernelFileThatReportsNoSizeButReadsOn) {
  // Both files report a size of 0 yet yield bytes when read, so the reader must notice the bytes
  // beyond the reported size; a path missing on this system skips its row.
  for (const std::string path : {"/proc/self/pagemap", "/proc/self/status"}) {
    SCOPED_TRACE(path);
    if (!fs::exists(path)) continue;
    EXPECT_EQ(ErrorOf([&] { ReadRegularFile(path, "lexicon"); }),
              "lexicon: '" + path +
                  "' reports a size of 0 but reads on (a kernel file?), so it is not read");
  }
}

TEST_F(SharedFiles, WritesANewFileAndReplacesAnOldOneKeepingItsMode) {
  // With umask 022, a new file gets mode 0666 with 022 cleared, which is 0644. The replaced file
  // must keep its own 0600 instead.
  const mode_t mask = ::umask(022);
  const std::string fresh = Path("fresh.json");
  WriteFileAtomically("--json", fresh, "new");
  EXPECT_EQ(Content(fresh), "new");
  struct stat status {};
  ASSERT_EQ(::stat(fresh.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0644u);

  const std::string old = Write("old.json", "old");
  ASSERT_EQ(::chmod(old.c_str(), 0600), 0);
  WriteFileAtomically("--json", old, "replaced");
  EXPECT_EQ(Content(old), "replaced");
  ASSERT_EQ(::stat(old.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  ::umask(mask);
  EXPECT_EQ(Names(), (std::vector<std::string>{"fresh.json", "old.json"}));
}

TEST_F(SharedFiles, RefusesATargetThatIsNoRegularFileAndWritesNothing) {
  const std::string fifo = Path("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string to_device = Path("to_null");
  ASSERT_EQ(::symlink("/dev/null", to_device.c_str()), 0);
  const std::string first = Write("first.json", "earlier");
  struct Row {
    std::string path;
    std::string error;
  };
  // A device, a fifo, a link to a device and a folder (with and without a trailing slash) are
  // refused by kind, and a target whose folder does not exist fails at the write.
  const std::vector<Row> rows = {
      {"/dev/full", "--json: '/dev/full' is not a regular file"},
      {fifo, "--json: '" + fifo + "' is not a regular file"},
      {to_device, "--json: '" + to_device + "' is not a regular file"},
      {dir_, "--json: '" + dir_ + "' is not a regular file"},
      {dir_ + "/", "--json: '" + dir_ + "/' is not a regular file"},
      {Path("no/such/folder.json"),
       "--json: '" + Path("no/such/folder.json") + "' could not be written: No such file or directory"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    // The first output is fine; it is not renamed into place while the
    // second fails.
    const std::vector<OutputFile> files = {{"--markdown", first, "later"}, {"--json", row.path, "x"}};
    EXPECT_EQ(ErrorOf([&] { WriteFilesAtomically(files); }), row.error);
    EXPECT_EQ(Content(first), "earlier");
    // After each failure the folder holds only the three names set up above: no temporary and no
    // new target.
    EXPECT_EQ(Names(), (std::vector<std::string>{"fifo", "first.json", "to_null"}));
  }
  struct stat status {};
  // The refused targets stay as they were: /dev/full is still a character device, and the link is
  // still a link rather than a file put in its place.
  ASSERT_EQ(::stat("/dev/full", &status), 0);
  EXPECT_TRUE(S_ISCHR(status.st_mode));
  ASSERT_EQ(::lstat(to_device.c_str(), &status), 0);
  EXPECT_TRUE(S_ISLNK(status.st_mode));
}

// A link to a regular file is replaced by the new file; the file it led to
// is outside the names given and stays as it was.
TEST_F(SharedFiles, ReplacesALinkRatherThanWritingThroughIt) {
  const std::string outside = Write("outside.json", "untouched");
  const std::string link = Path("report.json");
  ASSERT_EQ(::symlink(outside.c_str(), link.c_str()), 0);
  WriteFileAtomically("--json", link, "report");
  EXPECT_EQ(Content(outside), "untouched");
  EXPECT_EQ(Content(link), "report");
  struct stat status {};
  // lstat looks at the name itself, so a regular file here shows the link was replaced rather than
  // followed.
  ASSERT_EQ(::lstat(link.c_str(), &status), 0);
  EXPECT_TRUE(S_ISREG(status.st_mode));
}

// A file-size limit (as a full disk would) stops the write part way: the
// earlier file stays whole and no temporary is left.
TEST_F(SharedFiles, AFailedWriteLeavesTheEarlierFile) {
  const std::string target = Write("report.json", "earlier");
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // SIGXFSZ is ignored so that going past RLIMIT_FSIZE makes the write fail with EFBIG, whose text
  // is "File too large", instead of killing the process. The 4096-byte limit is below the 10000
  // bytes written.
  struct sigaction ignore {}, previous {};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &previous), 0);
  struct rlimit small = saved;
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const std::string big(10000, 'x');
  const std::string error = ErrorOf([&] { WriteFileAtomically("--json", target, big); });
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::sigaction(SIGXFSZ, &previous, nullptr);
  EXPECT_EQ(error, "--json: '" + target + "' could not be written: File too large");
  EXPECT_EQ(Content(target), "earlier");
  EXPECT_EQ(Names(), (std::vector<std::string>{"report.json"}));
}

// The step before renaming (a document written to standard output) runs
// once every file is written beside its target and none is in place; when
// it fails, no file is replaced and no temporary is left.
TEST_F(SharedFiles, RenamesOnlyOnceTheStepBeforeRenamingSucceeded) {
  const std::string first = Write("first.json", "earlier");
  const std::string second = Path("second.json");
  const std::vector<OutputFile> files = {{"--report", first, "later"}, {"--json", second, "new"}};
  std::vector<std::string> seen;
  const auto look = [&] {
    EXPECT_EQ(Content(first), "earlier");
    EXPECT_FALSE(fs::exists(second));
    seen = Names();
  };
  EXPECT_EQ(ErrorOf([&] {
              WriteFilesAtomically(files, [&] {
                look();
                // The step's own Error comes out of WriteFilesAtomically unchanged, and nothing
                // has been renamed into place yet.
                throw Error(ErrorKind::kInputOutput, "standard output could not be written: No space left on device");
              });
            }),
            "standard output could not be written: No space left on device");
  EXPECT_EQ(seen.size(), 3u) << "the two temporary files beside the first";
  EXPECT_EQ(Content(first), "earlier");
  EXPECT_EQ(Names(), (std::vector<std::string>{"first.json"}));

  // When the step succeeds, both outputs are renamed into place and no temporary stays.
  WriteFilesAtomically(files, look);
  EXPECT_EQ(Content(first), "later");
  EXPECT_EQ(Content(second), "new");
  EXPECT_EQ(Names(), (std::vector<std::string>{"first.json", "second.json"}));
}

}  // namespace
}  // namespace kiv
