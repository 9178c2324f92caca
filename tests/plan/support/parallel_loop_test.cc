// The bounded parallel loop: every index once, whatever the worker count
// and however many of its threads could start, and a worker's failure
// rethrown on the caller's thread.
#include "plan/support/parallel_loop.h"

#include <atomic>
#include <cerrno>
#include <mutex>
#include <set>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace kiv {
namespace {

TEST(ParallelLoopTest, EveryIndexOnceForAnyWorkerCount) {
  struct Row {
    std::size_t first, last;
    int workers;
  };
  const Row rows[] = {{0, 100, 1}, {0, 100, 3}, {1, 100, 8}, {5, 7, 100}, {3, 3, 4}, {4, 2, 4}, {0, 1, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.first) + ".." + std::to_string(row.last) + " on " + std::to_string(row.workers));
    std::vector<std::atomic<int>> seen(120);
    ParallelFor(row.first, row.last, row.workers, [&](std::size_t i) { ++seen[i]; });
    for (std::size_t i = 0; i < seen.size(); ++i)
      EXPECT_EQ(seen[i], i >= row.first && i < row.last ? 1 : 0) << i;
  }
}

TEST(ParallelLoopTest, OneWorkerRunsInOrderOnTheCallingThread) {
  std::vector<std::size_t> order;
  ParallelFor(0, 5, 1, [&](std::size_t i) { order.push_back(i); });
  EXPECT_EQ(order, (std::vector<std::size_t>{0, 1, 2, 3, 4}));
}

TEST(ParallelLoopTest, NoIndexPastTheStopRuns) {
  // The stop moves down as indices run, as a search's lowest find does.
  for (int workers : {1, 4}) {
    SCOPED_TRACE(workers);
    std::atomic<std::size_t> stop{1000};
    std::vector<std::atomic<int>> seen(1000);
    ParallelFor(
        0, 1000, workers,
        [&](std::size_t i) {
          ++seen[i];
          if (i % 100 == 37) {
            std::size_t was = stop.load();
            while (i < was && !stop.compare_exchange_weak(was, i)) {
            }
          }
        },
        [&](std::size_t i) { return i > stop.load(); });
    EXPECT_EQ(stop, 37u);
    for (std::size_t i = 0; i <= 37; ++i) EXPECT_EQ(seen[i], 1) << i;
    if (workers == 1) {
      for (std::size_t i = 38; i < seen.size(); ++i) EXPECT_EQ(seen[i], 0) << i;
    }
  }
}

TEST(ParallelLoopTest, AFailureReachesTheCaller) {
  for (int workers : {1, 4}) {
    SCOPED_TRACE(workers);
    std::atomic<int> ran{0};
    EXPECT_THROW(ParallelFor(0, 1000, workers,
                             [&](std::size_t i) {
                               ++ran;
                               if (i == 10) throw std::runtime_error("index 10");
                             }),
                 std::runtime_error);
    // On one worker nothing runs after the failure; several may finish
    // the indices they hold.
    if (workers == 1) {
      EXPECT_EQ(ran, 11);
    }
  }
}

// A process that may run no more threads (`ulimit -u`) fails the start with
// EAGAIN; the loop then runs on the threads it has, the caller's at least.
TEST(ParallelLoopTest, ThreadsThatCannotStartLeaveEveryIndexToTheOthers) {
  struct Row {
    const char* name;
    int starts;  // how many worker threads start before the rest fail
  };
  constexpr Row rows[] = {{"no thread starts", 0}, {"one thread starts", 1}, {"three threads start", 3}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    int started = 0;
    const WorkerStarter start = [&](std::function<void()> work) {
      if (started == row.starts) throw std::system_error(EAGAIN, std::generic_category(), "thread");
      ++started;
      return std::thread(std::move(work));
    };
    std::vector<std::atomic<int>> seen(1000);
    std::mutex held;
    std::set<std::thread::id> threads;
    std::vector<std::size_t> order;
    ParallelFor(
        0, seen.size(), 8,
        [&](std::size_t i) {
          ++seen[i];
          const std::lock_guard<std::mutex> lock(held);
          threads.insert(std::this_thread::get_id());
          order.push_back(i);
        },
        {}, start);
    for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], 1) << i;
    EXPECT_LE(threads.size(), static_cast<std::size_t>(row.starts) + 1);
    if (row.starts == 0) {
      // Only the calling thread: every index in order, there.
      EXPECT_EQ(threads, std::set<std::thread::id>{std::this_thread::get_id()});
      for (std::size_t i = 0; i < order.size(); ++i) ASSERT_EQ(order[i], i);
    }
  }
}

}  // namespace
}  // namespace kiv
