// The near-slip memo's bound: what it keeps stays within its bytes, the
// least recently used going first, and what it handed out stays usable.
#include <gtest/gtest.h>

#include <array>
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
