/*
 * Checks the static Selector entry points against small tool rows that RowsOf builds from
 * pipe-separated specs. A null host vocabulary must read exactly like the shared one, and Writes
 * must reject a null tool and tell a delete row from a get row. The remaining calls must pass
 * through to the Reader helpers with the same results.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "english_reader.h"
#include "plan/selection/selector.h"
#include "plan/support/errors.h"
#include "plan/vocabulary/host_vocabulary.h"
#include "term_rows.h"

namespace kiv {
namespace {

using testing_support::NamesOf;
using testing_support::RowsOf;

// Three calls that should read alike: the default host, an explicit null host, and
// HostVocabulary::Shared() passed in directly. All must pick get_invoice with the same arguments.
TEST(SelectorTest, ANullHostReadsWithTheSharedDefault) {
  const auto rows = RowsOf({"get_invoice|get|invoice|invoiceId|invoice"});
  const auto visible = NamesOf(rows);
  const Selection shared = Selector::Select(rows, "get invoice INV-2", visible);
  const Selection null_host = Selector::Select(rows, "get invoice INV-2", visible, nullptr, "");
  const Selection own = Selector::Select(rows, "get invoice INV-2", visible, &HostVocabulary::Shared(), "");
  EXPECT_EQ(shared.Tool, "get_invoice");
  EXPECT_EQ(null_host.Tool, shared.Tool);
  EXPECT_EQ(null_host.Arguments, shared.Arguments);
  EXPECT_EQ(own.Arguments, shared.Arguments);
}

// A null tool throws an Error of kind kArgument whose message names the tool. Reaching FAIL means
// nothing was thrown.
TEST(SelectorTest, WritesRefusesANullTool) {
  try {
    (void)Selector::Writes(nullptr, nullptr);
    FAIL() << "no error";
  } catch (const Error& error) {
    EXPECT_EQ(error.kind(), ErrorKind::kArgument);
    EXPECT_NE(std::string(error.what()).find("tool"), std::string::npos);
  }
  const auto rows = RowsOf({"delete_invoice|delete|invoice||invoice", "get_invoice|get|invoice||invoice"});
  // The delete row counts as writing and the get row does not; the two rows differ only in verb.
  EXPECT_TRUE(Selector::Writes(&rows[0], nullptr));
  EXPECT_FALSE(Selector::Writes(&rows[1], nullptr));
}

// An empty optional on either side gives false, and so do two identical words.
TEST(SelectorTest, IsOneSlip) {
  EXPECT_TRUE(Selector::IsOneSlip("invocie", "invoice"));
  EXPECT_FALSE(Selector::IsOneSlip("invoice", "invoice"));
  EXPECT_FALSE(Selector::IsOneSlip(std::nullopt, "invoice"));
  EXPECT_FALSE(Selector::IsOneSlip("invocie", std::nullopt));
}

TEST(SelectorTest, Forwards) {
  std::vector<std::string> conjoined;
  // An empty request must split into as many clauses as the reader's lexer yields for the same
  // empty text.
  EXPECT_EQ(Selector::Clauses("").size(), Selector::Reader::Lexed("", conjoined).size());
  const auto clauses = Selector::Clauses("Delete the file and the folder", {"delete"}, {"file", "folder"});
  ASSERT_EQ(clauses.size(), 1u);
  EXPECT_TRUE(Selector::IsRequest(clauses[0], {"delete", "file", "folder"}, {"delete"}));

  const auto rows = RowsOf({"get_invoice|get|invoice|invoiceId|invoice"});
  // "get invoice" names no reference, so the declared parameter invoiceId is reported as missing.
  EXPECT_EQ(Selector::MissingFor(rows[0], {"get", "invoice"}, {"get"}, {"invoice"}),
            std::vector<std::string>{"invoiceId"});
  EXPECT_EQ(Selector::Segments("pageSize"), (std::vector<std::string>{"page", "size"}));
  EXPECT_EQ(Selector::Forms("invoices").front(), "invoices");
  const std::vector<std::string> tokens{"show", "files", "if", "any"};
  // Spine keeps the leading request words and drops the trailing "if any".
  EXPECT_EQ(Selector::Spine(tokens), (std::vector<std::string>{"show", "files"}));
}

}  // namespace
}  // namespace kiv
