#include "cli/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/verbs.h"
#include "plan/support/errors.h"

namespace kiv_cli {
namespace {

// Set once a failed write to standard output was raised: the verb has told
// it, and closing says nothing more.
bool told = false;

[[noreturn]] void Failed(int error) {
  told = true;
  throw kiv::Error(kiv::ErrorKind::kInputOutput,
                   std::string("standard output could not be written: ") + std::strerror(error));
}

}  // namespace

void TakeStandardStreams() {
  std::signal(SIGPIPE, SIG_IGN);
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lower numbers are held already, so the lowest free one is `fd`.
    // Opened write-only for input and read-only for output, it fails every
    // read or write with EBADF, as the closed stream did.
    const int held = ::open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
    if (held >= 0 && held != fd) ::close(held);
  }
}

void WriteStandardOutput(std::string_view text) {
  // Whatever stdio holds goes first, so that the bytes keep their order.
  if (std::fflush(stdout) != 0) Failed(errno);
  while (!text.empty()) {
    const ssize_t wrote = ::write(STDOUT_FILENO, text.data(), text.size());
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) Failed(wrote < 0 ? errno : EIO);
    text.remove_prefix(static_cast<std::size_t>(wrote));
  }
  // A file system that writes back later (NFS) reports a failed write when
  // a descriptor of the file is closed: closing a copy asks, and standard
  // output stays open for what follows.
  const int copy = ::dup(STDOUT_FILENO);
  if (copy >= 0 && ::close(copy) != 0 && errno != EINTR) Failed(errno);
}

int CloseStandardOutput(std::string_view verb, int status) {
  errno = 0;
  int error = 0;
  bool failed = std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
  if (failed) error = errno;
  // EBADF: there was no standard output to close, so nothing was lost.
  if (std::fclose(stdout) != 0 && errno != EBADF && !failed) {
    failed = true;
    error = errno;
  }
  if (!failed || told) return status;
  std::fprintf(stderr, "kiv%s%.*s: standard output could not be written: %s\n", verb.empty() ? "" : " ",
               static_cast<int>(verb.size()), verb.data(), error != 0 ? std::strerror(error) : "a write failed");
  return kExitUsage;
}

}  // namespace kiv_cli
