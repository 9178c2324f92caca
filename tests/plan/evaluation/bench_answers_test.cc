// Answer comparison of calculation items: a table of expected and observed
// JSON values.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "plan/evaluation/bench_answers.h"
#include "plan/support/json.h"

namespace kiv {
namespace {

// ordered and tolerance have defaults, so most rows give five values and only table and tolerance
// cases spell them out.
struct Row {
  const char* name;
  const char* type;
  const char* expected;
  const char* observed;  // null: no answer recorded
  bool correct;
  bool ordered = false;
  double tolerance = 0;
};

// The rows fix the comparison rules. 0.1 and 0.1000000000001 match within a relative floor, but
// 0.1001 does not. A tolerance of 0.5 admits 10.4 against 10. Text ignores case, outer blanks and
// trailing stops but no inner stop. Tables match rows as a multiset, so ["a"] twice needs two
// partners. Cells within a row go unordered, so an object row is compared by its values. Ordered
// fixes only the row order.
TEST(BenchAnswers, JudgesEachResultType) {
  const Row rows[] = {
      {"number within the relative floor", "number", "0.1", "0.1000000000001", true},
      {"number outside it", "number", "0.1", "0.1001", false},
      {"number within the tolerance", "number", "10", "10.4", true, false, 0.5},
      {"number written as text", "number", "42", "\"42\"", false},
      {"no answer", "number", "42", nullptr, false},
      {"text ignoring case, blanks and trailing stops", "text", "\"Paris\"", "\"  paris.. \"", true},
      {"text with a word more", "text", "\"Paris\"", "\"Paris France\"", false},
      {"text keeps an inner stop", "text", "\"a.b\"", "\"ab\"", false},
      {"text against a number", "text", "\"42\"", "42", false},
      {"numbers in order", "number[]", "[1,2,3]", "[1,2,3.0]", true},
      {"numbers in another order", "number[]", "[1,2,3]", "[3,2,1]", false},
      {"one number more", "number[]", "[1,2]", "[1,2,3]", false},
      {"table rows and cells in any order", "table", R"([["a",1],["b",2]])", R"([[2,"b"],{"x":1,"y":"a"}])", true},
      {"ordered table keeps row order", "table", R"([["a",1],["b",2]])", R"([["b",2],["a",1]])", false, true},
      {"ordered table with cells in any order", "table", R"([["a",1],["b",2]])", R"([[1,"a"],[2,"b"]])", true, true},
      {"table cells keep letter case", "table", R"([["a"]])", R"([["A"]])", false},
      {"a repeated row needs two partners", "table", R"([["a"],["a"]])", R"([["a"],["b"]])", false},
      {"table cells of another kind", "table", R"([[true,null]])", R"([["true",null]])", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Bench::Calculation calculation;
    calculation.ResultType = row.type;
    // HeldJson pairs the shared owner with a pointer into its tree. The root pointer stays backed
    // by the document for as long as the calculation holds it.
    auto expected = std::make_shared<const JsonDocument>(JsonDocument::Parse(row.expected));
    calculation.Answer = Bench::HeldJson{expected, &expected->root()};
    calculation.Ordered = row.ordered;
    calculation.Tolerance = row.tolerance;
    // When no answer is recorded, Correct gets a null node and must judge it wrong.
    if (row.observed == nullptr) {
      EXPECT_EQ(Bench::Answers::Correct(calculation, nullptr), row.correct);
      continue;
    }
    // The observed document lives to the end of the iteration, past the Correct call that reads
    // its root.
    const JsonDocument observed = JsonDocument::Parse(row.observed);
    EXPECT_EQ(Bench::Answers::Correct(calculation, &observed.root()), row.correct);
  }
}

}  // namespace
}  // namespace kiv
