#include "plan/support/parallel_loop.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <vector>

namespace kiv {

void ParallelFor(std::size_t first, std::size_t last, int workers, const std::function<void(std::size_t)>& body,
                 const std::function<bool(std::size_t)>& past) {
  static const WorkerStarter kStart = [](std::function<void()> work) { return std::thread(std::move(work)); };
  ParallelFor(first, last, workers, body, past, kStart);
}

void ParallelFor(std::size_t first, std::size_t last, int workers, const std::function<void(std::size_t)>& body,
                 const std::function<bool(std::size_t)>& past, const WorkerStarter& start) {
  if (first >= last) return;
  const auto going = [&](std::size_t i) { return i < last && !(past && past(i)); };
  const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(std::max(workers, 1)), last - first);
  if (count <= 1) {
    for (std::size_t i = first; going(i); ++i) body(i);
    return;
  }
  std::atomic<std::size_t> next{first};
  std::vector<std::exception_ptr> failures(count);
  const auto work = [&](std::size_t worker) {
    try {
      for (std::size_t i = next++; going(i); i = next++) body(i);
    } catch (...) {
      failures[worker] = std::current_exception();
      next = last;
    }
  };
  // Reserved first, so that a started thread always finds its place: one
  // dropped unjoined would end the process.
  std::vector<std::thread> pool;
  pool.reserve(count - 1);
  for (std::size_t w = 1; w < count; ++w) {
    try {
      pool.push_back(start([&work, w] { work(w); }));
    } catch (...) {
      // No more threads (or no memory for one): the workers that started,
      // this thread among them, take every index between them.
      break;
    }
  }
  work(0);
  for (std::thread& thread : pool) thread.join();
  for (const std::exception_ptr& failure : failures)
    if (failure) std::rethrow_exception(failure);
}

}  // namespace kiv
