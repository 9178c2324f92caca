// The progress meter: counts stepped from several threads are told one call
// at a time, never falling, from 0 to the stage's total, the total once.
#include "plan/support/progress.h"

#include <atomic>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plan/support/parallel_loop.h"

namespace kiv {
namespace {

struct Told {
  std::string stage;
  std::uint64_t done, total;
};

TEST(ProgressTest, StepsOnSeveralThreadsAreToldOneAtATimeUpToTheTotal) {
  for (const int workers : {1, 8}) {
    SCOPED_TRACE(std::to_string(workers) + " worker(s)");
    std::vector<Told> told;
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    const ProgressFunction function = [&](const ProgressStep& step) {
      if (inside.fetch_add(1) != 0) overlapped = true;
      told.push_back({std::string(step.Stage), step.Done, step.Total});
      inside.fetch_sub(1);
    };
    ProgressMeter meter(function);
    meter.Begin("stepping", 4000);
    ParallelFor(0, 4000, workers, [&](std::size_t) { meter.Step(); });
    meter.End();
    EXPECT_FALSE(overlapped.load());
    ASSERT_GE(told.size(), 2u);
    EXPECT_EQ(told.front().done, 0u);
    EXPECT_EQ(told.back().done, 4000u);
    for (std::size_t i = 1; i < told.size(); ++i) {
      EXPECT_EQ(told[i].stage, "stepping");
      EXPECT_EQ(told[i].total, 4000u);
      EXPECT_GT(told[i].done, told[i - 1].done) << i;
    }
  }
}

// Positions told by Reach never fall; a stage of unknown size ends at the
// count reached, and a stage whose last step told its total is not told
// again at its end.
TEST(ProgressTest, PositionsAndUnknownTotals) {
  std::vector<Told> told;
  const ProgressFunction function = [&](const ProgressStep& step) {
    told.push_back({std::string(step.Stage), step.Done, step.Total});
  };
  ProgressMeter meter(function);
  meter.Begin("reaching", 10);
  meter.Reach(4);
  meter.Reach(2);
  meter.Reach(10);
  meter.End();
  meter.Begin("open", 0);
  meter.Step(3);
  meter.End();
  meter.Begin("nothing", 0);
  meter.End();
  const std::vector<std::string> expected = {"reaching 0/10", "reaching 4/10", "reaching 10/10", "open 0/0",
                                             "open 3/0",      "nothing 0/0"};
  std::vector<std::string> lines;
  for (const Told& step : told)
    lines.push_back(step.stage + " " + std::to_string(step.done) + "/" + std::to_string(step.total));
  EXPECT_EQ(lines, expected);
}

TEST(ProgressTest, NobodyListeningIsToldNothing) {
  const ProgressFunction none;
  ProgressMeter meter(none);
  EXPECT_FALSE(meter.On());
  meter.Begin("quiet", 3);
  meter.Step();
  meter.Reach(3);
  meter.End();
}

}  // namespace
}  // namespace kiv
