#include "plan/entry/lexicon_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "plan/support/errors.h"

namespace kiv {
namespace LexiconFile {
namespace {

[[noreturn]] void Fail(const std::string& path, const std::string& reason) {
  throw Error(ErrorKind::kInputOutput, "lexicon: '" + path + "' " + reason);
}

[[noreturn]] void FailErrno(const std::string& path, const char* doing, int error) {
  Fail(path, std::string(doing) + ": " + std::strerror(error));
}

// Closes the descriptor on every way out.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

std::string Read(const std::string& path) {
  if (path.find('\0') != std::string::npos) Fail(path, "is not a file path");
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
  Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (file.get() < 0) FailErrno(path, "could not be opened", errno);

  struct stat status {};
  if (::fstat(file.get(), &status) != 0) FailErrno(path, "could not be examined", errno);
  if (!S_ISREG(status.st_mode)) Fail(path, "is not a regular file, so it is not read as a lexicon");
  if (static_cast<unsigned long long>(status.st_size) > kMaxLexiconBytes)
    Fail(path, "holds " + std::to_string(status.st_size) + " bytes, more than the " +
                   std::to_string(kMaxLexiconBytes) + " a lexicon may hold");

  // Reads at most one byte past the cap, so a file that grows while it is
  // read is still refused rather than read without end.
  std::string text;
  text.resize(static_cast<std::size_t>(status.st_size));
  std::size_t filled = 0;
  for (;;) {
    if (filled == text.size()) {
      if (text.size() > kMaxLexiconBytes) break;
      text.resize(std::min(kMaxLexiconBytes + 1, text.size() + (std::size_t{1} << 16)));
    }
    const ssize_t got = ::read(file.get(), text.data() + filled, text.size() - filled);
    if (got < 0) {
      if (errno == EINTR) continue;
      FailErrno(path, "could not be read", errno);
    }
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  if (filled > kMaxLexiconBytes)
    Fail(path, "grew past the " + std::to_string(kMaxLexiconBytes) +
                   " bytes a lexicon may hold while it was read");
  text.resize(filled);
  return text;
}

}  // namespace LexiconFile
}  // namespace kiv
