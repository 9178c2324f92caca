// The processor time the calling thread has used, for the tests that guard
// against work growing faster than its input. Unlike the wall clock, it does
// not run on while the thread waits for a core, so a loaded machine does not
// push a linear reading over its limit; the work timed must run on the
// calling thread.
#pragma once

#include <time.h>

#include <chrono>

namespace test_support {

inline std::chrono::nanoseconds ThreadCpuTime() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// The thread's processor time spent in `work`.
template <typename Duration = std::chrono::milliseconds, typename Work>
Duration CpuTimeOf(Work&& work) {
  const std::chrono::nanoseconds start = ThreadCpuTime();
  work();
  return std::chrono::duration_cast<Duration>(ThreadCpuTime() - start);
}

}  // namespace test_support
