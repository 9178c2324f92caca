// The session wire's roads that need no turn read, through the plan call,
// against golden replies: reported calls recorded in the context, and a
// pending answer filled from its chain's results. Each case is a pair of
// files in tests/data/entry: <case>.request.json and <case>.reply.json (the
// reply on one line, byte for byte).
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/plan/entry/plan_call_fixture.h"

namespace kiv {
namespace {

using testing::PlanCall;

std::string ReadData(const std::string& name) {
  std::ifstream file(std::string(KIV_TEST_DATA) + "/entry/" + name, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

constexpr std::array<const char*, 9> kCases = {
    // Only calls no chain asked for: their arguments held with source
    // "call", newest first; the last one's values as "returned".
    "record_road",
    "record_road_keeps_context",
    // One value fills the write, which is then asked for confirmation
    // because its value came from a chain.
    "chain_one_value_asks_the_write",
    // Two values: the parameter stays missing and both are offered.
    "chain_two_values_are_offered",
    "chain_scalars_and_nulls",
    // {"a":[1],"b":[2]} is one row without an "id": nothing is filled.
    "chain_two_arrays_are_one_row",
    // The later of two reports with one call key counts; a report of
    // another tool is recorded.
    "chain_later_report_replaces",
    // A listing feeds the listing that fills the write.
    "chain_two_steps",
    // A listing that returned two values blocks its consumer, which asks.
    "chain_blocked_by_a_listing",
};

TEST(SessionRoads, RepliesMatchTheirGoldens) {
  for (const char* name : kCases) {
    SCOPED_TRACE(name);
    const std::string request = ReadData(std::string(name) + ".request.json");
    ASSERT_FALSE(request.empty());
    EXPECT_EQ(PlanCall(request), ReadData(std::string(name) + ".reply.json"));
  }
}

TEST(SessionRoads, EightThreadsGiveTheBytesOfOne) {
  std::vector<std::string> requests;
  std::vector<std::string> expected;
  for (const char* name : kCases) {
    requests.push_back(ReadData(std::string(name) + ".request.json"));
    expected.push_back(PlanCall(requests.back()));
  }
  // Refusals too: they share the vocabulary and lexicon paths.
  requests.emplace_back(R"({"catalogue":{},"rung":"l5"})");
  expected.push_back(PlanCall(requests.back()));

  constexpr int kThreads = 8;
  constexpr int kRounds = 3;
  std::vector<std::vector<std::string>> replies(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round)
        for (std::size_t i = 0; i < requests.size(); ++i)
          replies[t].push_back(PlanCall(requests[(i + static_cast<std::size_t>(t)) % requests.size()]));
    });
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t)
    for (std::size_t k = 0; k < replies[t].size(); ++k)
      EXPECT_EQ(replies[t][k], expected[(k % requests.size() + static_cast<std::size_t>(t)) % requests.size()])
          << "thread " << t << " reply " << k;
}

}  // namespace
}  // namespace kiv
