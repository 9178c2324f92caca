// A call run in a forked child under a limit on its address space: what
// the process holds already plus a margin, so that a call needing more than
// the margin meets memory running out wherever it allocates, while the test
// process keeps its own limit. Not under a sanitizer (tests/sanitized_build.h),
// which reserves terabytes of address space for itself.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>

namespace kiv::testing {

// A JSON array of a million zeros: 2 MB of text, each a value of its own
// once read, so that reading it takes many times the text.
inline std::string MillionZeros() {
  std::string text = "[0";
  text.reserve(2'000'001);
  for (int i = 1; i < 1'000'000; ++i) text += ",0";
  return text + "]";
}

// What `call` returned in a child limited to its size at the fork plus
// `margin` bytes, or "<child ...>" saying how the child ended when it gave
// no answer (a crash, an abort).
inline std::string InAddressLimitedChild(std::size_t margin, const std::function<std::string()>& call) {
  int ends[2];
  if (::pipe(ends) != 0) return "<child not started: no pipe>";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(ends[0]);
    // The first figure of statm is the size of the address space in pages.
    unsigned long pages = 0;
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    const bool read = statm != nullptr && std::fscanf(statm, "%lu", &pages) == 1;
    if (statm != nullptr) std::fclose(statm);
    const rlim_t size = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
    const rlimit limit{size + margin, size + margin};
    if (!read || ::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(2);
    const std::string answer = call();
    for (std::size_t at = 0; at < answer.size();) {
      const ssize_t wrote = ::write(ends[1], answer.data() + at, answer.size() - at);
      if (wrote <= 0) ::_exit(3);
      at += static_cast<std::size_t>(wrote);
    }
    ::_exit(0);
  }
  ::close(ends[1]);
  if (child < 0) {
    ::close(ends[0]);
    return "<child not started>";
  }
  std::string answer;
  char buffer[4096];
  for (ssize_t got; (got = ::read(ends[0], buffer, sizeof buffer)) > 0;)
    answer.append(buffer, static_cast<std::size_t>(got));
  ::close(ends[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return answer;
  return WIFSIGNALED(status) ? "<child ended by signal " + std::to_string(WTERMSIG(status)) + ">"
                             : "<child exited " + std::to_string(WEXITSTATUS(status)) + ">";
}

}  // namespace kiv::testing
