/*
 * Tests Reader::Parse over tool rows written as pipe-separated text, checking the term sets,
 * parameter words, clauses and marked literals it reads. It also tests the static word helpers for
 * spoken names, singulars, plurals, auxiliaries and the head object of a row.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "english_reader.h"
#include "plan/selection/parsed.h"
#include "term_rows.h"

namespace kiv {
namespace {

using testing_support::EnglishReader;
using testing_support::RowsOf;

// The result holds pointers into the caller's rows, so those rows must outlive it.
Selector::Reader::Rows Pointers(const std::vector<ToolTerms>& rows) {
  Selector::Reader::Rows pointers;
  for (const ToolTerms& row : rows) pointers.push_back(&row);
  return pointers;
}

TEST(ParseTest, TermsParameterWordsAndClauses) {
  const auto rows = RowsOf({"get_invoice|get|invoice|invoiceId|invoice",
                            "move_file|move|file|fileName,moveTo|file"});
  // The full stop splits the turn into two clauses, and INV-3 is marked as a literal value.
  const auto parsed = EnglishReader().Parse(Pointers(rows), "get invoice INV-3. Move the file", false, false, nullptr);
  EXPECT_EQ(parsed.ActionTerms(), (OrdinalSet{"get", "move"}));
  EXPECT_EQ(parsed.ObjectTerms(), (OrdinalSet{"file", "invoice"}));
  EXPECT_EQ(parsed.DeclaredTerms(), (OrdinalSet{"file", "get", "invoice", "move"}));
  // Segments that are function words ("to") are left out; whole names are
  // kept folded.
  EXPECT_EQ(parsed.ParameterWords(), (OrdinalSet{"file", "filename", "id", "invoice", "invoiceid", "move",
                                               "moveto", "name"}));
  ASSERT_EQ(parsed.Clauses.size(), 2u);
  EXPECT_EQ(parsed.Clauses[1].Tokens, (std::vector<std::string>{"move", "the", "file"}));
  ASSERT_EQ(parsed.Marks.Literals.size(), 1u);
  EXPECT_EQ(parsed.Marks.Literals[0], "INV-3");
  // No host vocabulary takes part, so there are no rewrites.
  EXPECT_TRUE(parsed.Rewrites.empty());
  EXPECT_TRUE(parsed.Relating.empty());
}

TEST(ParseTest, WordFunctions) {
  // Camel and snake names both split into lowered spoken words.
  EXPECT_EQ(Selector::Reader::Spoken("createInvoiceLine"), "create invoice line");
  EXPECT_EQ(Selector::Reader::Spoken("get_user_id"), "get user id");
  EXPECT_EQ(Selector::Reader::SingularOf("queries"), "query");
  EXPECT_EQ(Selector::Reader::PluralOf("box"), "boxes");
  EXPECT_TRUE(Selector::Reader::IsAuxiliary("does"));
  // IsAuxiliary matches only the lowered form.
  EXPECT_FALSE(Selector::Reader::IsAuxiliary("Does"));
  EXPECT_TRUE(EnglishReader().IsOpener("hello"));
  const auto rows = RowsOf({"list_invoices|list|invoice,invoices||invoice,invoices"});
  EXPECT_EQ(Selector::Reader::HeadOf(rows[0]), "invoice");
}

}  // namespace
}  // namespace kiv
