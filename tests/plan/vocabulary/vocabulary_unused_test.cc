/*
 * Checks that VocabularyFile::UnusedIn warns about each vocabulary row that can never apply, given
 * a catalogue of the tools each agent sees and a term table of tool rows. Each case puts its rows
 * into a version-1 host vocabulary, parses it, and compares the whole list of warnings, in order,
 * with the expected one. An empty list means every row applies.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plan/vocabulary/vocabulary_file.h"
#include "../selection/term_rows.h"

namespace kiv {
namespace {

using testing_support::RowOf;

struct UnusedCase {
  const char* name;
  const char* rows;  // the client file's "terms" and "phrases" members
  std::vector<std::string> warnings;
};

TEST(VocabularyUnusedTest, RowsThatNeverApply) {
  const TermTable table({RowOf("get_invoice|get|invoice,invoices|invoiceId|invoice"),
                         RowOf("list_orders|list|order,orders||order")},
                        {}, {});
  Catalogue catalogue;
  // ops sees only get_invoice. sales sees list_orders and a name the table lacks. So a row that
  // writes 'order' for ops gets the "not visible to ops" warning in the fifth case.
  catalogue.Visible["ops"] = {"get_invoice"};
  catalogue.Visible["sales"] = {"list_orders", "not_in_table"};
  const std::vector<UnusedCase> cases{
      {"every row applies", R"("terms":[{"kind":"term","from":"bill","to":"invoice","agent":"ops"},
                                 {"kind":"term","from":"purchase","to":"orders"}])",
       {}},
      {"a row applies when one of its written words does, in some form",
       R"("terms":[{"kind":"term","from":"bills","to":"unpaid invoices","agent":"ops"}])", {}},
      {"an agent the catalogue does not list: that warning alone",
       R"("terms":[{"kind":"term","from":"bill","to":"nothing","agent":"guest"}])",
       {"  warning: /terms/0: agent 'guest' is not in the catalogue; the row never applies"}},
      {"a row for every agent that no tool declares",
       R"("terms":[{"kind":"term","from":"bill","to":"receipt"}])",
       {"  warning: /terms/0: writes 'receipt', which no tool in the catalogue declares; the row never applies"}},
      {"a row for an agent that does not see the tool",
       R"("terms":[{"kind":"term","from":"buy","to":"order","agent":"ops"}])",
       {"  warning: /terms/0: writes 'order', which no tool visible to ops declares; the row never applies"}},
      {"phrases after terms; framing phrases are never judged",
       R"("terms":[{"kind":"term","from":"x","to":"zzz"}],
          "phrases":[{"kind":"framing","phrase":"could you"},
                     {"kind":"domain","phrase":"the books","canonical":"ledger","agent":"sales"}])",
       {"  warning: /terms/0: writes 'zzz', which no tool in the catalogue declares; the row never applies",
        "  warning: /phrases/1: writes 'ledger', which no tool visible to sales declares; the row never applies"}},
  };
  for (const UnusedCase& row : cases) {
    SCOPED_TRACE(row.name);
    // The case text is placed after "version":1 inside one object, so each case must be valid JSON
    // object members.
    const auto vocabulary = HostVocabulary::Parse(std::string(R"({"version":1,)") + row.rows + "}");
    // The whole vector is compared, so order counts: term warnings come before phrase warnings, as
    // the sixth case shows.
    EXPECT_EQ(VocabularyFile::UnusedIn(*vocabulary, catalogue, table), row.warnings);
  }
}

}  // namespace
}  // namespace kiv
