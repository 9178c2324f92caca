/*
 * Checks Session::QuestionFor, which builds the clarifying sentence a Selection calls for, by
 * filling a Selection from each table row's Tool, Candidates and Missing and comparing the result
 * to the row's expected question.
 */
#include "plan/selection/question.h"

#include <gtest/gtest.h>

#include <array>

namespace kiv {
namespace {

TEST(QuestionForTest, Sentences) {
  struct Row {
    const char* name;
    std::string tool;
    std::vector<std::string> candidates, missing;
    std::string question;
  };
  // Names appear with underscores read as spaces and camelCase split into words, and when both
  // lists are set the candidate question wins over the missing-value one.
  const std::array<Row, 7> rows = {{
      {"two candidates", "", {"create_invoice", "createOrder"}, {},
       "Which do you mean: create invoice or create order?"},
      {"three candidates, no comma before or", "", {"a", "b", "c"}, {},
       "Which do you mean: a, b or c?"},
      {"candidates win over missing", "", {"a", "b"}, {"x"}, "Which do you mean: a or b?"},
      {"one missing", "create_invoice", {"create_invoice"}, {"customer_id"},
       "To create invoice, which customer id?"},
      {"two missing", "create_invoice", {"create_invoice"}, {"customer_id", "amount"},
       "To create invoice, which customer id and amount?"},
      {"resolved", "create_invoice", {"create_invoice"}, {}, ""},
      {"nothing", "", {}, {}, ""},
  }};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Selection answer;
    answer.Tool = row.tool;
    answer.Candidates = row.candidates;
    answer.Missing = row.missing;
    EXPECT_EQ(Session::QuestionFor(&answer), row.question);
  }
  // A null selection yields the empty string too.
  EXPECT_EQ(Session::QuestionFor(nullptr), "");
}

}  // namespace
}  // namespace kiv
