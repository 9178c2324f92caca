// Reading a turn: which tools a clause admits, and which rule of the
// tie-break cascade narrows them to the answer.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "english_reader.h"
#include "plan/selection/reader.h"
#include "term_rows.h"

namespace kiv {
namespace {

using testing_support::EnglishReader;
using testing_support::NamesOf;
using testing_support::RowsOf;

// Reads the turn with every row's tool made visible, so visibility never filters a case here; the
// two flags are passed the same way as in each direct call to Read below.
Selection ReadAll(const std::vector<ToolTerms>& rows, const std::string& turn) {
  const std::vector<std::string> visible = NamesOf(rows);
  return EnglishReader().Read(rows, turn, visible, false, true);
}

// A cascade case pairs tool rows and a turn with the tool, candidate list and rule name the read
// must report, where decidedBy is compared to Selection::DecidedBy for the rule that narrowed the
// set to one.
struct CascadeCase {
  const char* name;
  std::vector<ToolTerms> rows;
  const char* turn;
  const char* tool;  // "" for none
  std::vector<std::string> candidates;
  const char* decidedBy;
};

// One case (at least) that each rule of the cascade decides.
TEST(CascadeTest, EachRuleDecides) {
  // Most cases give two rows that differ in one field, so only the named rule can separate them:
  // delete_invoice and purge_invoice share object, need and head, and only the spoken verb delete
  // picks one. The again cases check that a rule still decides after another has removed a tool,
  // as show_c must fall by provenance before compound-head leaves show_b, and that the verb rule
  // reads a later clause when the first clause's view is neither tool's verb.
  const std::vector<CascadeCase> cases{
      {"a lone candidate is admitted", RowsOf({"get_invoice|get|invoice|invoiceId|invoice"}), "get invoice INV-7",
       "get_invoice", {"get_invoice"}, "admission"},
      {"write-object: the writer whose name covers more of the turn",
       RowsOf({"delete_invoice|delete|invoice|invoiceId|invoice",
               "delete_invoice_line|delete|invoice,line|lineId|invoice;line"}),
       "delete invoice line L-1", "delete_invoice_line", {"delete_invoice_line"}, "write-object"},
      {"verb: a spoken write keeps the exact verb",
       RowsOf({"delete_invoice|delete|invoice|invoiceId|invoice", "purge_invoice|purge|invoice|invoiceId|invoice"}),
       "delete invoice INV-1", "delete_invoice", {"delete_invoice"}, "verb"},
      {"number: a plural head noun keeps the listing tool",
       RowsOf({"get_invoice|get|invoice|invoiceId|invoice", "list_invoices|list|invoice,invoices||invoice,invoices"}),
       "show me all invoices", "list_invoices", {"list_invoices"}, "number"},
      {"number: an identified singular keeps the single tool",
       RowsOf({"get_invoice|get|invoice|invoiceId|invoice", "list_invoices|list|invoice,invoices||invoice,invoices"}),
       "show invoice INV-1", "get_invoice", {"get_invoice"}, "number"},
      {"references: the tool that takes the reference",
       RowsOf({"show_billing|show|invoice|invoiceId|invoice", "show_statement|show|invoice||invoice"}),
       "show invoice INV-7", "show_billing", {"show_billing"}, "references"},
      {"head-parts: the head names more of the object",
       RowsOf({"show_invoice|show|invoice|invoiceId|invoice", "show_invoice_line|show|invoice,line|lineId|invoice;line"}),
       "show the line of invoice INV-1", "show_invoice_line", {"show_invoice_line"}, "head-parts"},
      {"phrase-head: the phrase after the verb names more",
       RowsOf({"show_a|show|invoice,line||invoice;line", "show_b|show|invoice,line,total||invoice;total"}),
       "show invoice all lines", "show_a", {"show_a"}, "phrase-head"},
      {"wholly-in-head: only one object is named whole",
       RowsOf({"show_invoice|show|invoice||invoice", "show_invoice_line|show|invoice,line||invoice;line"}),
       "show the invoice", "show_invoice", {"show_invoice"}, "wholly-in-head"},
      {"parts: more object parts named",
       RowsOf({"show_invoice_customer|show|invoice,customer,x||invoice;customer;x",
               "show_invoice_y|show|invoice,y||invoice;y"}),
       "show invoice for customer", "show_invoice_customer", {"show_invoice_customer"}, "parts"},
      {"fullest-share: the same parts make a larger share",
       RowsOf({"show_invoice_customer|show|invoice,customer||invoice;customer",
               "show_invoice_z|show|invoice,customer,z||invoice;customer;z"}),
       "show invoice for customer", "show_invoice_customer", {"show_invoice_customer"}, "fullest-share"},
      {"compound-head: the last word of the noun run, every headed tool complete",
       RowsOf({"show_a|show|invoice,line,total||invoice;total", "show_b|show|invoice,line,total||line;total"}),
       "show invoice total line", "show_b", {"show_b"}, "compound-head"},
      {"compound-head again: after the incomplete headed tool fell by provenance",
       RowsOf({"show_a|show|invoice,line,total||invoice;total", "show_b|show|invoice,line,total||line;total",
               "show_c|show|invoice,line,total|lineId|line;total||line=L2,invoice=L2,total=L2"}),
       "show invoice total line", "show_b", {"show_b"}, "compound-head"},
      {"verb again: a later clause speaks one tool's verb exactly",
       RowsOf({"fetch_invoice|fetch|invoice||invoice", "show_invoice|show|invoice||invoice"}),
       "view the invoice. show the invoice", "show_invoice", {"show_invoice"}, "verb"},
      {"name-head: the same object terms, one tool named for the head noun",
       RowsOf({"get_report|show|report||report", "fetch_summary|show|report||report"}), "show report", "get_report",
       {"get_report"}, "name-head"},
      {"contents: what is inside keeps the joined tool",
       RowsOf({"list_files_in_folder|list|file,files,folder||file,files;folder",
               "list_folders|list|folder,folders,file||folder,folders"}),
       "list contents of folder", "list_files_in_folder", {"list_files_in_folder"}, "contents"},
      {"provenance: the term met at the lower rung",
       RowsOf({"show_alpha|show|invoice||invoice", "show_beta|show|invoice||invoice||invoice=L2"}), "show invoice",
       "show_alpha", {"show_alpha"}, "provenance"},
      {"action: more of the tool's action words spoken",
       RowsOf({"show_alpha|show,view|invoice||invoice", "show_beta|show|invoice||invoice"}), "show view invoice",
       "show_alpha", {"show_alpha"}, "action"},
      {"sense: the verb's own sense group",
       RowsOf({"show_alpha|fetch|invoice||invoice", "show_beta|check|invoice||invoice"}), "show invoice",
       "show_alpha", {"show_alpha"}, "sense"},
      {"description: a description word spoken",
       RowsOf({"show_alpha|show|invoice||invoice|monthly", "show_beta|show|invoice||invoice"}),
       "show monthly invoice", "show_alpha", {"show_alpha"}, "description"},
      {"breadth: more words of the turn matched",
       RowsOf({"show_alpha|show|invoice,paid||invoice", "show_beta|show|invoice||invoice"}), "show paid invoice",
       "show_alpha", {"show_alpha"}, "breadth"},
      {"needs: the tool the turn completes",
       RowsOf({"show_alpha|show|invoice|since|invoice", "show_beta|show|invoice|invoiceId|invoice"}),
       "show invoice since 2024-05-01", "show_alpha", {"show_alpha"}, "needs"},
  };
  // Tool, candidates and DecidedBy are checked together, so the right tool reached through a
  // different rule still fails the case.
  for (const CascadeCase& row : cases) {
    SCOPED_TRACE(row.name);
    // In the needs case the turn supplies a date after since, filling show_alpha's need while
    // show_beta still lacks invoiceId, which is how that rule finds the tool the turn completes.
    const Selection answer = ReadAll(row.rows, row.turn);
    EXPECT_EQ(answer.Tool, row.tool);
    EXPECT_EQ(answer.Candidates, row.candidates);
    EXPECT_EQ(answer.DecidedBy, row.decidedBy);
  }
}

// An offer case carries no tool and no rule, since the read must leave both empty and report
// candidates only.
struct OfferCase {
  const char* name;
  std::vector<ToolTerms> rows;
  const char* turn;
  std::vector<std::string> candidates;
};

// Answers that ask instead of guessing: several candidates, never a
// DecidedBy, never a tool.
TEST(CascadeTest, AsksInsteadOfGuessing) {
  // Candidates come back in name order, not row order: hidden_invoice precedes show_invoice
  // although its row is second. In the last case each tool's missing word, since or region, stands
  // next to a value in the turn, so needs cannot prefer either tool.
  const std::vector<OfferCase> cases{
      {"nothing tells two tools apart",
       RowsOf({"show_invoice|show|invoice||invoice", "hidden_invoice|show|invoice||invoice"}), "show invoice",
       {"hidden_invoice", "show_invoice"}},
      {"a head noun joined to a further object word never resolves to one tool",
       RowsOf({"get_invoice|get|invoice|invoiceId|invoice", "list_invoices|list|invoice,invoices||invoice,invoices",
               "get_customer|get|customer|customerId|customer"}),
       "show invoices and customer", {"get_customer", "get_invoice", "list_invoices"}},
      {"the last compound rule narrows to a tool still missing values: the tools before are offered",
       RowsOf({"show_a|show|invoice,line,total||invoice;total", "show_b|show|invoice,line,total|lineId|line;total"}),
       "show invoice total line", {"show_a", "show_b"}},
      {"objects spoken only where nothing was admitted: no share to compare, no failure",
       RowsOf({"get_customer|get|customer|customerId|customer", "show_a|show|invoice||invoice",
               "show_b|show|invoice||invoice"}),
       "delete customer. show", {"show_a", "show_b"}},
      {"needs stands aside: the losing tool's missing word stands next to a value",
       RowsOf({"show_alpha|show|invoice|since|invoice", "show_beta|show|invoice|region|invoice"}),
       "show invoice since 2024-05-01 for the emea region", {"show_alpha", "show_beta"}},
  };
  // Outcome reports ambiguous exactly when these cases leave Tool and DecidedBy empty with several
  // candidates.
  for (const OfferCase& row : cases) {
    SCOPED_TRACE(row.name);
    const Selection answer = ReadAll(row.rows, row.turn);
    EXPECT_EQ(answer.Tool, "");
    EXPECT_EQ(answer.Candidates, row.candidates);
    EXPECT_EQ(answer.DecidedBy, "");
    EXPECT_EQ(answer.Outcome(), "ambiguous");
  }
}

// Tools outside the visible list are never read, even when their terms match the turn as well as a
// visible tool's do.
TEST(ReadTest, OnlyVisibleToolsWithTermsAreRead) {
  const auto rows = RowsOf({"show_invoice|show|invoice||invoice", "hidden_invoice|show|invoice||invoice",
                            "empty_tool||||"});
  // Leaving hidden_invoice out is what lets admission find a single candidate; empty_tool is
  // visible but has no terms to match.
  const std::vector<std::string> visible{"show_invoice", "empty_tool"};
  const Selection answer = EnglishReader().Read(rows, "show invoice", visible, false, true);
  EXPECT_EQ(answer.Tool, "show_invoice");
  EXPECT_EQ(answer.DecidedBy, "admission");

  // A turn that speaks no term offers every visible tool that has terms.
  const Selection none = EnglishReader().Read(rows, "", visible, false, true);
  EXPECT_EQ(none.Axis, "");
  EXPECT_EQ(none.Offered, std::vector<std::string>{"show_invoice"});
  EXPECT_EQ(none.Outcome(), "unread");
}

// Axis records which kinds of words matched, action words alone or action and object words both.
TEST(ReadTest, EvidenceOfTheAxesReached) {
  const auto rows = RowsOf({"get_invoice|get|invoice|invoiceId|invoice", "get_customer|get|customer|customerId|customer"});
  // A verb that every tool shares, and no object: both are offered.
  const Selection action = ReadAll(rows, "get the weather");
  EXPECT_EQ(action.Axis, "action");
  EXPECT_EQ(action.Related, (std::vector<std::string>{"get_customer", "get_invoice"}));
  EXPECT_EQ(action.Candidates, (std::vector<std::string>{"get_customer", "get_invoice"}));
  // Here verb and object both match, the spoken words are reported per axis, and INV-4 fills
  // get_invoice's invoiceId, so Outcome is resolved.
  const Selection both = ReadAll(rows, "get invoice INV-4");
  EXPECT_EQ(both.Axis, "both");
  EXPECT_EQ(both.ActionWords, std::vector<std::string>{"get"});
  EXPECT_EQ(both.ObjectWords, std::vector<std::string>{"invoice"});
  EXPECT_EQ(both.Arguments.at("invoiceId"), "INV-4");
  EXPECT_EQ(both.Outcome(), "resolved");
}

// Related holds at most eight tools, starting from get_a, and RelatedMore counts the ones left
// over, here two of ten.
TEST(ReadTest, RelatedToolsBeyondEightAreCounted) {
  std::vector<ToolTerms> rows;
  // Builds get_a through get_j, each with its own object term such as athing, so only the shared
  // verb relates them to the turn.
  for (char c = 'a'; c <= 'j'; ++c) {
    rows.push_back(testing_support::RowOf(std::string("get_") + c + "|get|" + c + "thing||" + c + "thing"));
  }
  const Selection answer = ReadAll(rows, "get the weather");
  EXPECT_EQ(answer.Axis, "action");
  EXPECT_EQ(answer.Related.size(), 8u);
  EXPECT_EQ(answer.Related.front(), "get_a");
  EXPECT_EQ(answer.RelatedMore, 2);
}

TEST(ReadTest, AWriteMissingValuesThatWasNotAskedForIsNotResolved) {
  // The turn names the object only: the delete is neither run nor asked for.
  const auto rows = RowsOf({"delete_invoice|delete|invoice|invoiceId|invoice"});
  // Speaking the verb picks the tool even though invoiceId has no value, and Missing names the
  // unfilled parameter.
  const Selection asked = ReadAll(rows, "delete invoice");
  EXPECT_EQ(asked.Tool, "delete_invoice");
  EXPECT_EQ(asked.Missing, std::vector<std::string>{"invoiceId"});
  // Without the verb the write drops out entirely: no tool and no candidates.
  const Selection named = ReadAll(rows, "invoice");
  EXPECT_EQ(named.Tool, "");
  EXPECT_TRUE(named.Candidates.empty());
}

}  // namespace
}  // namespace kiv
