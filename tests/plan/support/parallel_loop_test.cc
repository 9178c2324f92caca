// The bounded parallel loop: every index once, whatever the worker count,
// and a worker's failure rethrown on the caller's thread.
#include "plan/support/parallel_loop.h"

#include <atomic>
#include <stdexcept>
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

}  // namespace
}  // namespace kiv
