// The linear cycle finder against the plain walk, on hand-made and random
// compensation graphs.
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/lint/compensation_cycles.h"

namespace brenmoor {
namespace {

// compensation_cycles must give one answer per tool, and each must equal the plain
// walk_compensations started from that tool's index.
void expect_agreement(const std::vector<std::string>& names,
                      const std::vector<std::string>& undoers) {
  const auto fast = compensation_cycles(names, undoers);
  ASSERT_EQ(fast.size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE("tool " + std::to_string(i));
    EXPECT_EQ(fast[i], walk_compensations(names, undoers, i));
  }
}

// An answer is the first name met twice on a tool's walk, or empty when the walk stops. Names are
// compared as names, and a repeated name resolves to its last tool: for names A,B,A with undoers
// B,A,C, tool 0 goes A→B→A and reports A, while tool 1 goes B→A (index 2)→C and stops.
TEST(CompensationCyclesTest, HandMade) {
  struct graph_case {
    const char* name;
    std::vector<std::string> names;
    std::vector<std::string> undoers;
    std::vector<std::optional<std::string>> answers;
  };
  const std::vector<graph_case> cases = {
      {"two tools undo each other", {"A", "B"}, {"B", "A"}, {"A", "B"}},
      {"a tool undoes itself", {"A"}, {"A"}, {"A"}},
      {"a tail into a cycle", {"X", "A", "B"}, {"A", "B", "A"}, {"A", "A", "B"}},
      {"a chain that ends", {"A", "B", "C"}, {"B", "C", ""}, {{}, {}, {}}},
      {"a chain that leaves the catalogue", {"A", "B"}, {"B", "Z"}, {{}, {}}},
      {"an empty name stops the walk", {"", "A"}, {"A", ""}, {{}, {}}},
      {"a shadowed tool walks through its namesake",
       {"A", "B", "A"}, {"B", "A", "C"}, {"A", {}, {}}},
      {"a shadowed tool meets its own name", {"A", "A"}, {"A", "B"}, {"A", {}}},
  };
  for (const graph_case& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(compensation_cycles(row.names, row.undoers), row.answers);
    expect_agreement(row.names, row.undoers);
  }
}

// The seed is fixed, so the 300 rounds are the same on every run.
TEST(CompensationCyclesTest, RandomGraphsAgreeWithTheWalk) {
  std::mt19937 random(20261214);
  for (int round = 0; round < 300; ++round) {
    // Between 1 and 12 tools per round.
    const int count = 1 + static_cast<int>(random() % 12);
    const int spread = count + 2;  // some names repeat, some undoers name nothing
    std::vector<std::string> names, undoers;
    for (int i = 0; i < count; ++i) {
      names.push_back("t" + std::to_string(random() % spread));
      // A pick of 0 gives an empty undoer, which stops the walk. The picks spread and spread+1
      // wrap round to t0 and t1, and names drawn from count+2 values leave some undoers naming no
      // tool.
      const auto pick = random() % (spread + 2);
      undoers.push_back(pick == 0 ? std::string() : "t" + std::to_string(pick % spread));
    }
    SCOPED_TRACE("round " + std::to_string(round));
    expect_agreement(names, undoers);
  }
}

}  // namespace
}  // namespace brenmoor
