/*
 * Tests how the English reader binds words of a marked turn to a tool's parameters: references,
 * slash pairs, dates, scopes, names, object types and currencies. Each row is marked with Mark,
 * turned into facts for that one call, and bound. The test then compares three things: the values
 * bound, the set of parameters returned, and, when a row gives them, the claimed positions.
 * CheckBind then binds a second time without a value map, to show that the bound parameters and
 * the claims do not depend on it. Some tests mark against extra tools, because the object terms of
 * other tools change which rules can fire.
 */
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "english_reader.h"
#include "plan/selection/forms_memo.h"
#include "plan/selection/marks.h"
#include "plan/selection/turn_facts.h"

namespace kiv {
namespace {

using testing_support::EnglishReader;
using testing_support::Mark;
using testing_support::Tool;

using Values = std::map<std::string, std::string>;

// One row of a binding table: a label for the trace, the turn, the one tool it is marked against,
// and the parameter-to-value map that binding must produce.
struct BindCase {
  const char* name;
  const char* utterance;
  ToolTerms tool;
  Values values;
  std::set<int> claimed = {};  // checked when not empty
};

// Binds with facts made for this one call.
OrdinalSet Bind(const ToolTerms& tool, const testing_support::MarkedTurn& marked, std::set<int>& claimed,
                const Selector::Reader::Marks* marks, OrdinalMap<std::string>* values) {
  const Selector::Reader& reader = EnglishReader();
  reading::FormsMemo memo(reader);
  // Facts hold the lexed tokens and the tools' action and object terms; marks may be null, which
  // NoMarks uses to switch off the name and currency rules.
  reading::TurnFacts facts(reader, marked.turn, marked.actions, marked.objects, marks);
  // Binding fills values only through the pointer, adds the positions it takes to claimed, and
  // returns the parameters it bound, which CheckBind requires to be exactly the keys of the
  // values.
  return reader.Bind(tool, facts, claimed, values);
}

// Marks the row's turn against its tool alone, binds it, then checks the values, the returned
// parameters and, when given, the claims.
void CheckBind(const BindCase& row) {
  SCOPED_TRACE(row.name);
  const auto marked = Mark(EnglishReader(), row.utterance, {row.tool});
  std::set<int> claimed;
  OrdinalMap<std::string> values;
  const OrdinalSet taken = Bind(row.tool, marked, claimed, &marked.marks, &values);
  // The marked text is printed on failure because binding reads the turn as marked, not the raw
  // utterance.
  EXPECT_EQ(Values(values.begin(), values.end()), row.values) << "marked: " << marked.marks.Text;
  OrdinalSet expected_taken;
  // Built from the expected keys, so a row expecting {} also asserts that no parameter was bound.
  for (const auto& [parameter, value] : row.values) expected_taken.insert(parameter);
  EXPECT_EQ(taken, expected_taken);
  if (!row.claimed.empty()) {
    EXPECT_EQ(claimed, row.claimed);
  }

  // Without a value map the same parameters are bound and the same positions claimed.
  std::set<int> claimed_again;
  // A fresh claim set and a null value map must give the same parameters and the same claims as
  // the first pass.
  EXPECT_EQ(Bind(row.tool, marked, claimed_again, &marked.marks, nullptr), taken);
  EXPECT_EQ(claimed_again, claimed);
}

// A shared tool whose object is ticket or tickets and whose one parameter is ticketId; the last
// argument gives the object's parts.
const ToolTerms kShowTicket =
    Tool("show_ticket", {"show"}, {"ticket", "tickets"}, {"ticketId"}, {{"ticket", "tickets"}});

// A row binds nothing when it breaks a rule. "show the ABC-7, ticket" fails because a comma splits
// the reference from its noun. "show ticket foo bar" fails because an identity value needs the
// turn to end after it.
TEST(BindingTest, References) {
  const std::vector<BindCase> cases{
      {"a reference after its noun", "show ticket ABC-1 and ABC-2", kShowTicket, {{"ticketId", "ABC-1"}}, {2}},
      {"a reference before its noun", "show the ABC-7 ticket", kShowTicket, {{"ticketId", "ABC-7"}}},
      {"a bare id holds a reference of the tool's own object, whatever its first letter",
       "show ticket ABC-1", Tool("show_ticket", {"show"}, {"ticket"}, {"id"}, {{"ticket"}}), {{"id", "ABC-1"}}},
      {"an abbreviated name holds its noun", "show configuration ABC-1",
       Tool("show_config", {"show"}, {"configuration"}, {"cfgId"}, {{"configuration"}}), {{"cfgId", "ABC-1"}}},
      {"a reference before a comma and its noun", "show the ABC-7, ticket", kShowTicket, {}},
      {"a pair fills the scope and the name",
       "get repo acme/api",
       Tool("get_repo", {"get"}, {"repo"}, {"repoName", "scope"}, {{"repo"}}),
       {{"repoName", "api"}, {"scope", "acme"}}},
      {"a pair of letters beyond ASCII is cut at its slash",
       "get repo \u00E9quipe/d\u00E9p\u00F4t",
       Tool("get_repo", {"get"}, {"repo"}, {"repoName", "scope"}, {{"repo"}}),
       {{"repoName", "d\u00E9p\u00F4t"}, {"scope", "\u00E9quipe"}}},
      {"a pair placed in the single scope is cut at its slash",
       "list files in \u00E9quipe/d\u00E9p\u00F4t",
       Tool("list_files", {"list"}, {"file", "files"}, {"scope", "repoName"}, {{"file"}}),
       {{"repoName", "d\u00E9p\u00F4t"}, {"scope", "\u00E9quipe"}}},
      {"a pair whose scope is given elsewhere binds nothing",
       "get repo acme/api in scope X-1",
       Tool("get_repo", {"get"}, {"repo"}, {"repoName", "scope"}, {{"repo"}}),
       {},
       {2}},
      {"a word after for and a noun",
       "show orders for customer acme",
       Tool("list_orders", {"show"}, {"order", "orders", "customer"}, {"customerId"}, {{"order"}, {"customer"}}),
       {{"customerId", "acme"}}},
      {"an identity value after its noun", "show ticket foo", kShowTicket, {{"ticketId", "foo"}}},
      {"an identity value needs an end after it", "show ticket foo bar", kShowTicket, {}},
      {"a participle is no identity value", "show ticket archived", kShowTicket, {}},
  };
  for (const auto& row : cases) CheckBind(row);
}

// Role words pick the parameter. A from/to range fills a start and end pair only when the tool has
// both. "since" fills a start, "until" an end, and a date with no role fills the tool's only date
// parameter. For example, "from may 1 to may 5" with startDate alone binds nothing, yet adding
// "and today" gives startDate "today".
TEST(BindingTest, Dates) {
  const ToolTerms range_tool =
      Tool("list_orders", {"list"}, {"order", "orders"}, {"startDate", "endDate"}, {{"order", "orders"}});
  const ToolTerms start_only = Tool("list_orders", {"list"}, {"order", "orders"}, {"startDate"}, {{"order"}});
  const ToolTerms from_tool = Tool("list_orders", {"list"}, {"order", "orders"}, {"fromDate", "toDate"}, {{"order"}});
  const ToolTerms due_tool = Tool("list_orders", {"list"}, {"order", "orders"}, {"dueDate"}, {{"order"}});
  const ToolTerms three_dates =
      Tool("list_orders", {"list"}, {"order", "orders"}, {"fromDate", "toDate", "dueDate"}, {{"order"}});
  // Two start/end pairs: the rows fill the first range into startDate and endDate, the second into
  // fromDate and toDate.
  const ToolTerms two_ranges = Tool("list_orders", {"list"}, {"order", "orders"},
                                    {"startDate", "endDate", "fromDate", "toDate"}, {{"order"}});
  const std::vector<BindCase> cases{
      {"a range fills both ends", "list orders from may 1 to may 5", range_tool,
       {{"startDate", "may 1"}, {"endDate", "may 5"}}},
      {"a range with one end binds nothing", "list orders from may 1 to may 5", start_only, {}},
      {"since fills the start", "list orders since may 5", range_tool, {{"startDate", "may 5"}}},
      {"since fills the from date", "list orders since yesterday", from_tool, {{"fromDate", "yesterday"}}},
      {"until fills the end", "list orders until 2024-05-01", from_tool, {{"toDate", "2024-05-01"}}},
      {"no role fills the only date", "list orders today", due_tool, {{"dueDate", "today"}}},
      {"no role and two dates binds nothing", "list orders today", from_tool, {}},
      {"a role with no matching date binds nothing", "list orders since today", due_tool, {}},
      // Several dates: each search goes on from the parameters bound before.
      {"roles first, then the one date left", "list orders since may 1 until may 5 today", three_dates,
       {{"fromDate", "may 1"}, {"toDate", "may 5"}, {"dueDate", "today"}}},
      {"a range that binds nothing, then the only date", "list orders from may 1 to may 5 and today",
       start_only, {{"startDate", "today"}}},
      {"two ranges fill two pairs", "list orders from may 1 to may 5 and from june 1 to june 5", two_ranges,
       {{"startDate", "may 1"}, {"endDate", "may 5"}, {"fromDate", "june 1"}, {"toDate", "june 5"}}},
      {"no role and two dates left binds nothing", "list orders since may 1 today tomorrow", three_dates,
       {{"fromDate", "may 1"}}},
  };
  for (const auto& row : cases) CheckBind(row);
}

// A word or reference after "in" goes to the scope. A currency code goes to currency when the tool
// has that parameter, and one of the tool's own terms ("files") binds nothing.
TEST(BindingTest, Scopes) {
  const ToolTerms files = Tool("list_files", {"list"}, {"file", "files"}, {"scope"}, {{"file", "files"}});
  const ToolTerms priced =
      Tool("list_files", {"list"}, {"file", "files"}, {"scope", "currency"}, {{"file", "files"}});
  const std::vector<BindCase> cases{
      {"a reference placed in the scope", "list files in ACME-1", files, {{"scope", "ACME-1"}}},
      {"a word placed in the scope", "list files in marketing", files, {{"scope", "marketing"}}},
      {"a word before a scope word", "list files in the marketing scope", files, {{"scope", "marketing"}}},
      {"a currency code is no scope", "list files in EUR", priced, {{"currency", "EUR"}}},
      {"a term is no scope", "list files in files", files, {}},
  };
  for (const auto& row : cases) CheckBind(row);
}

// A name binds after "called" only when it is capitalised where it stands. A currency keeps an
// adjective before its unit, as in "canadian dollars", but "us" is left out.
TEST(BindingTest, TypesNamesAndCurrencies) {
  const ToolTerms fields =
      Tool("list_fields", {"list"}, {"field", "fields"}, {"objectType"}, {{"field", "fields"}});
  const ToolTerms project = Tool("create_project", {"create"}, {"project"}, {"name"}, {{"project"}});
  const ToolTerms pay = Tool("pay_invoice", {"pay"}, {"invoice"}, {"currency"}, {{"invoice"}});
  // Marked against list_fields alone, "ticket" is no other tool's object, so objectType stays
  // empty here.
  const std::vector<BindCase> cases{
      {"a type naming another object", "list fields for ticket",
       Tool("list_fields", {"list"}, {"field", "fields"}, {"objectType"}, {{"field", "fields"}}), {}},
      {"a name after called", "create a project called Apollo Mission", project, {{"name", "Apollo Mission"}}},
      {"a lower-case name is no name", "create a project called apollo", project, {}},
      {"a name is read where it stands, not where its word first appears",
       "for the mission team, create a project called Mission Control", project,
       {{"name", "Mission Control"}}},
      {"a name typed lower-case after a capitalised first use is no name",
       "for the Mission team, create a project called mission control", project, {}},
      {"a reference right after called", "create a project called x-1 Beta", project, {{"name", "x-1 Beta"}}},
      {"a currency unit with its adjective", "pay 20 canadian dollars", pay, {{"currency", "canadian dollars"}}},
      {"a pronoun before the unit stays out", "pay 20 us dollars", pay, {{"currency", "dollars"}}},
      {"a currency code", "pay 20 EUR", pay, {{"currency", "EUR"}}},
  };
  for (const auto& row : cases) CheckBind(row);
  (void)fields;

  // The type rule needs another tool's object among the object terms.
  const ToolTerms ticket = Tool("show_ticket", {"show"}, {"ticket"}, {"ticketId"}, {{"ticket"}});
  // Marking with the ticket tool as well puts "ticket" among the object terms, which lets
  // objectType take it.
  const auto marked = Mark(EnglishReader(), "list fields for ticket", {fields, ticket});
  std::set<int> claimed;
  OrdinalMap<std::string> values;
  Bind(fields, marked, claimed, &marked.marks, &values);
  EXPECT_EQ(Values(values.begin(), values.end()), (Values{{"objectType", "ticket"}}));
}

// A turn of many nouns with references: each tool visits only the places
// whose nouns one of its parameters could hold (by a form of a word of its
// name, a part of its object, an abbreviation), and binds as it would by
// visiting them all.
TEST(BindingTest, LongTurnsOfNounsBindAsShortOnes) {
  // Forty order references come before the ticket, configuration and second ticket, 87 words in
  // all. A tool that skipped a place it should visit would bind a wrong value or none.
  std::string turn = "show";
  for (int i = 0; i < 40; ++i) turn += " order O-" + std::to_string(i);
  turn += " ticket T-7 configuration X-1 tickets T-8";
  const ToolTerms orders = Tool("show_order", {"show"}, {"order"}, {"orderId"}, {{"order"}});
  // The rows expect orderId to take O-0, the first of the forty. The link tool gives ticketId T-7
  // and parentTicketId T-8.
  const std::vector<BindCase> cases{
      {"a form of a word of the name", turn.c_str(), kShowTicket, {{"ticketId", "T-7"}}},
      {"a bare id of the tool's object", turn.c_str(),
       Tool("show_ticket", {"show"}, {"ticket"}, {"id"}, {{"ticket"}}), {{"id", "T-7"}}},
      {"an abbreviation", turn.c_str(),
       Tool("show_config", {"show"}, {"configuration"}, {"cfgId"}, {{"configuration"}}), {{"cfgId", "X-1"}}},
      {"the word before an identity word", turn.c_str(),
       Tool("show_parent", {"show"}, {"ticket"}, {"parentTicketId"}, {{"ticket"}}), {{"parentTicketId", "T-7"}}},
      {"the nouns of many places", turn.c_str(), orders, {{"orderId", "O-0"}}},
      {"two parameters of one noun", turn.c_str(),
       Tool("link_ticket", {"link"}, {"ticket"}, {"ticketId", "parentTicketId"}, {{"ticket"}}),
       {{"parentTicketId", "T-8"}, {"ticketId", "T-7"}}},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    // Unlike CheckBind, every row is also marked against the orders and ticket tools, so their
    // objects are declared terms; only the values are compared.
    const auto marked = Mark(EnglishReader(), row.utterance, {row.tool, orders, kShowTicket});
    std::set<int> claimed;
    OrdinalMap<std::string> values;
    Bind(row.tool, marked, claimed, &marked.marks, &values);
    EXPECT_EQ(Values(values.begin(), values.end()), row.values);
  }
}

TEST(BindingTest, NoMarks) {
  // Without marks the name and currency rules stay silent and literals read as tokens.
  const ToolTerms project = Tool("create_project", {"create"}, {"project"}, {"name", "currency"}, {{"project"}});
  const auto marked = Mark(EnglishReader(), "create a project called Apollo in EUR", {project});
  std::set<int> claimed;
  OrdinalMap<std::string> values;
  // The turn was marked, but the marks pointer is withheld, so only the tokens reach the binder.
  Bind(project, marked, claimed, nullptr, &values);
  EXPECT_TRUE(values.empty());
}

}  // namespace
}  // namespace kiv
