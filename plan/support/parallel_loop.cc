#include "plan/support/parallel_loop.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>
#include <vector>

namespace kiv {

void ParallelFor(std::size_t first, std::size_t last, int workers, const std::function<void(std::size_t)>& body,
                 const std::function<bool(std::size_t)>& past) {
  if (first >= last) return;
  const auto going = [&](std::size_t i) { return i < last && !(past && past(i)); };
  const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(std::max(workers, 1)), last - first);
  if (count <= 1) {
    for (std::size_t i = first; going(i); ++i) body(i);
    return;
  }
  std::atomic<std::size_t> next{first};
  std::vector<std::exception_ptr> failures(count);
  std::vector<std::thread> pool;
  pool.reserve(count);
  const auto work = [&](std::size_t worker) {
    try {
      for (std::size_t i = next++; going(i); i = next++) body(i);
    } catch (...) {
      failures[worker] = std::current_exception();
      next = last;
    }
  };
  try {
    for (std::size_t w = 0; w < count; ++w) pool.emplace_back(work, w);
  } catch (...) {
    // A thread that could not start: let the started ones finish, then fail.
    next = last;
    for (std::thread& thread : pool) thread.join();
    throw;
  }
  for (std::thread& thread : pool) thread.join();
  for (const std::exception_ptr& failure : failures)
    if (failure) std::rethrow_exception(failure);
}

}  // namespace kiv
