// The near-slip memo's bound: what it keeps stays within its bytes, the
// least recently used going first, and what it handed out stays usable.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <list>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "plan/vocabulary/near_slip_memo.h"

namespace kiv {
namespace {

// Terms of one length, so that their entries count alike.
std::string Term(int i) { return "term" + std::to_string(1000 + i); }

TEST(NearSlipMemoTest, StaysWithinItsBytesDroppingTheLeastRecentlyUsed) {
  const OrdinalSet near = {"count", "counter"};
  const std::size_t entry = NearSlipMemo::EntryBytes(Term(0), near);
  NearSlipMemo memo(entry * 10);
  const NearSlipMemo::Near handed = [&] {
    memo.Keep(Term(0), near);
    return memo.Find(Term(0));
  }();
  for (int i = 1; i < 10; ++i) memo.Keep(Term(i), near);
  ASSERT_NE(memo.Find(Term(1)), nullptr);  // now the most recently used
  for (int i = 10; i < 15; ++i) memo.Keep(Term(i), near);

  struct Row {
    const char* name;
    int term;
    bool kept;
  };
  const std::array<Row, 5> rows = {{
      {"the oldest went first", 0, false},
      {"one found again stays", 1, true},
      {"older ones untouched went", 5, false},
      {"the newer stay", 6, true},
      {"the newest stays", 14, true},
  }};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(memo.Find(Term(row.term)) != nullptr, row.kept);
  }
  EXPECT_LE(memo.Bytes(), entry * 10);
  EXPECT_EQ(memo.Words().size(), 10u);
  // A set handed out before its entry was dropped is still whole.
  EXPECT_EQ(*handed, near);
}

TEST(NearSlipMemoTest, KeepsTheNewestEntryWhateverItsSize) {
  OrdinalSet many;
  for (int i = 0; i < 100; ++i) many.insert(Term(i));
  NearSlipMemo memo(NearSlipMemo::EntryBytes("small", {}) * 2);
  memo.Keep("small", OrdinalSet{});
  memo.Keep("large", many);
  EXPECT_EQ(memo.Find("small"), nullptr);
  ASSERT_NE(memo.Find("large"), nullptr);
  EXPECT_EQ(memo.Bytes(), NearSlipMemo::EntryBytes("large", many));
}

// A term kept again keeps its first entry, counted once, in a bounded memo
// and a search's own alike; a full bounded memo then drops only older terms.
TEST(NearSlipMemoTest, ATermKeptAgainKeepsItsFirstEntry) {
  for (const std::size_t budget : {NearSlipMemo::EntryBytes(Term(0), {"lit"}) * 2, NearSlipMemo::kUnbounded}) {
    SCOPED_TRACE(budget);
    NearSlipMemo memo(budget);
    memo.Keep(Term(0), OrdinalSet{"lit"});
    const std::size_t bytes = memo.Bytes();
    memo.Keep(Term(0), OrdinalSet{"other", "words"});
    ASSERT_NE(memo.Find(Term(0)), nullptr);
    EXPECT_EQ(*memo.Find(Term(0)), OrdinalSet{"lit"});
    EXPECT_EQ(memo.Bytes(), bytes);
    EXPECT_EQ(memo.Words().size(), 1u);
    memo.Keep(Term(1), OrdinalSet{"lit"});
    memo.Keep(Term(2), OrdinalSet{"lit"});
    EXPECT_NE(memo.Find(Term(2)), nullptr);
    EXPECT_EQ(memo.Find(Term(0)) != nullptr, budget == NearSlipMemo::kUnbounded);
    EXPECT_EQ(memo.Words().size(), budget == NearSlipMemo::kUnbounded ? 3u : 2u);
  }
}

// Terms whose hashes end in the given low byte: in any table of up to 256
// slots they share one home, so a run of them fills the slots from there on,
// past the table's last slot into its first when the home is 255.
std::vector<std::string> TermsHomedAt(std::size_t count, std::size_t home) {
  std::vector<std::string> terms;
  for (int i = 0; terms.size() < count; ++i) {
    std::string term = "h" + std::to_string(1000000 + i);  // as long as Term's
    if ((TextHash{}(term) & 0xFF) == home) terms.push_back(std::move(term));
  }
  return terms;
}

// The memo against a plain list in order of use, through a random run of
// finds and keeps over terms that crowd the table: runs that wrap past the
// table's end, drops that move later slots of a run back (never before their
// home), entries freed and made again, and the table growing while the memo
// is at its budget. Every find answers as the list does, and the memo holds
// exactly the list's terms, counted as kept.
TEST(NearSlipMemoTest, CrowdedTermsAreFoundAndDroppedInTheOrderOfUse) {
  struct Row {
    const char* name;
    std::vector<std::size_t> homes;  // of the terms, several each
    std::size_t kept;                // the budget in entries
  };
  const std::array<Row, 6> rows = {{
      {"a run wrapping past the last slot", {255}, 5},
      {"runs from the last and the first slot meeting", {255, 0, 1}, 7},
      {"one entry at a time", {255, 0}, 1},
      {"growing when the budget is reached", {255, 0, 7}, 8},
      {"growing several times at the budget", {255, 0, 128}, 40},
      {"spread terms", {}, 60},
  }};
  const OrdinalSet near = {"lit"};
  const std::size_t entry = NearSlipMemo::EntryBytes(Term(0), near);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<std::string> pool;
    for (const std::size_t home : row.homes) {
      for (std::string& term : TermsHomedAt(20, home)) pool.push_back(std::move(term));
    }
    for (int i = 0; pool.size() < 100; ++i) pool.push_back(Term(i));
    NearSlipMemo memo(entry * row.kept);
    std::list<std::string> order;  // the most recently used first
    std::mt19937 random(7);
    for (int step = 0; step < 3000; ++step) {
      const std::string& term = pool[random() % pool.size()];
      const auto listed = std::find(order.begin(), order.end(), term);
      const NearSlipMemo::Near found = memo.Find(term);
      ASSERT_EQ(found != nullptr, listed != order.end()) << term << " at step " << step;
      if (listed != order.end()) {
        EXPECT_EQ(*found, near);
        order.splice(order.begin(), order, listed);
        continue;
      }
      memo.Keep(term, near);
      order.push_front(term);
      if (order.size() > row.kept) order.pop_back();
    }
    EXPECT_EQ(memo.Bytes(), order.size() * entry);
    const NearSlipMemo::Map words = memo.Words();
    std::vector<std::string> terms;
    for (const auto& [term, set] : words) terms.push_back(term);
    std::vector<std::string> expected(order.begin(), order.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(terms, expected);
  }
}

TEST(NearSlipMemoTest, ThreadsKeepingAndFindingStayWithinTheBound) {
  const std::size_t budget = NearSlipMemo::EntryBytes(Term(0), {"x"}) * 50;
  NearSlipMemo memo(budget);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&memo, t] {
      for (int i = 0; i < 2000; ++i) {
        const std::string term = Term(i % 300 + t);
        if (const NearSlipMemo::Near near = memo.Find(term)) {
          EXPECT_EQ(*near, OrdinalSet{"x"});
        } else {
          memo.Keep(term, OrdinalSet{"x"});
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_LE(memo.Bytes(), budget);
  EXPECT_EQ(memo.Words().size() * NearSlipMemo::EntryBytes(Term(0), {"x"}), memo.Bytes());  // counted as kept
}

}  // namespace
}  // namespace kiv
