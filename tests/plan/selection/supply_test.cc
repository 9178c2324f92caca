/*
 * Tests Reader::Supply, which fills a tool's parameters from a turn that Mark has tagged. Supply
 * returns the parameter names still missing and adds the token positions it takes to a claimed
 * set. Each case marks the utterance against the tool and any other tools, so those tools' terms
 * are known to the reading and can be told apart from values. Held, Unanswerable, MissingFor,
 * NamedWhole and the path that reuses one TurnFacts are checked against the same marking.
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

// One Supply case: expected values map parameter name to token text, and missing lists the
// unfilled names in the order Supply returns them.
struct SupplyCase {
  const char* name;
  const char* utterance;
  ToolTerms tool;
  Values values;
  std::vector<std::string> missing;
  // Other tools of the reading, whose terms the turn's terms include.
  std::vector<ToolTerms> others = {};
};

// The tool under test is put first in the reading, with the other tools after it.
void CheckSupply(const SupplyCase& row) {
  SCOPED_TRACE(row.name);
  std::vector<ToolTerms> reading{row.tool};
  reading.insert(reading.end(), row.others.begin(), row.others.end());
  const auto marked = Mark(EnglishReader(), row.utterance, reading);
  // The claimed set starts empty, and Supply adds each position it takes.
  std::set<int> claimed;
  OrdinalMap<std::string> values;
  const auto missing = EnglishReader().Supply(row.tool, marked.turn, marked.actions, marked.objects, claimed,
                                              &marked.marks, &values);
  // The OrdinalMap is copied into a std::map for comparison. The marked text is printed on failure
  // to show how the turn was tagged.
  EXPECT_EQ(Values(values.begin(), values.end()), row.values) << "marked: " << marked.marks.Text;
  EXPECT_EQ(missing, row.missing);

  // With no value map, the missing list and the claimed positions are the same.
  std::set<int> claimed_again;
  // Passing no value map must change neither the missing list nor the positions claimed.
  EXPECT_EQ(EnglishReader().Supply(row.tool, marked.turn, marked.actions, marked.objects, claimed_again,
                                   &marked.marks, nullptr),
            missing);
  EXPECT_EQ(claimed_again, claimed);
}

TEST(SupplyTest, ByName) {
  const ToolTerms profile = Tool("show_profile", {"show"}, {"profile"}, {"userName"}, {{"profile"}});
  const ToolTerms contact = Tool("show_contact", {"show"}, {"contact"}, {"name"}, {{"contact"}});
  const ToolTerms settings = Tool("set_settings", {"set"}, {"settings"}, {"pageSize"}, {{"settings"}});
  const ToolTerms paged = Tool("set_settings", {"set"}, {"settings"}, {"pageSize", "theme"}, {{"settings"}});
  // Parameter names are matched by their camelCase segments, so userName is spoken as "user name"
  // or typed as "username". A word of the name itself is never taken as its value. With "to"
  // ending the search, 50 fills pageSize only as the single free reference, and only while a
  // single parameter is missing. A bare word such as "big" is not a value for pageSize.
  const std::vector<SupplyCase> cases{
      {"the whole name before a reference", "show user name ZX-9", profile, {{"userName", "ZX-9"}}, {}},
      {"the name typed as one word", "show username ZX-9", profile, {{"userName", "ZX-9"}}, {}},
      {"the name typed as one word before a value naming a term", "show username admin", profile,
       {{"userName", "admin"}}, {}, {Tool("list_admins", {"list"}, {"admin"}, {}, {{"admin"}})}},
      {"a value past a term the binder claimed", "show the field name of ticket \"Zed Alpha\"",
       Tool("show_fields", {"show"}, {"fields"}, {"fieldName", "objectType"}, {{"fields"}}),
       {{"fieldName", "Zed Alpha"}, {"objectType", "ticket"}}, {},
       {Tool("show_ticket", {"show"}, {"ticket"}, {}, {{"ticket"}})}},
      {"an identity word before a bare word", "show name Zephyr", contact, {{"name", "Zephyr"}}, {}},
      {"a word of the name is never its value", "show user name user", profile, {}, {"userName"}},
      {"a preposition stops the search; the one free reference fills in", "set the page size to 50", settings,
       {{"pageSize", "50"}}, {}},
      {"two missing parameters take no fallback", "set the page size to 50", paged, {},
       {"pageSize", "theme"}},
      {"a bare word needs a name that takes one", "set page size big", settings, {}, {"pageSize"}},
      {"a reference after the name", "set page size 50", settings, {{"pageSize", "50"}}, {}},
      {"nothing spoken", "show it", contact, {}, {"name"}},
  };
  for (const auto& row : cases) CheckSupply(row);
}

TEST(SupplyTest, BoundValuesAndFallbacks) {
  const ToolTerms ticket = Tool("show_ticket", {"show"}, {"ticket", "tickets"}, {"ticketId"}, {{"ticket"}});
  const ToolTerms files = Tool("list_files", {"list"}, {"file", "files"}, {"scope"}, {{"file"}});
  const ToolTerms repo = Tool("get_repo", {"get"}, {"repo"}, {"repoName", "scope"}, {{"repo"}});
  const ToolTerms two = Tool("link_ticket", {"link"}, {"ticket"}, {"ticketId", "parentId"}, {{"ticket"}});
  // A reference spoken right after the tool's object binds its id. "acme/api" splits into scope
  // acme and repoName api. "in scope X-1" fills scope alone and leaves repoName missing. The free
  // reference ABC-2 goes to the last missing parameter after "to", but not after "for".
  const std::vector<SupplyCase> cases{
      {"bound by the binder", "show ticket ABC-1", ticket, {{"ticketId", "ABC-1"}}, {}},
      {"a reference of the tool's object after of", "show the ticket of ABC-1", ticket,
       {{"ticketId", "ABC-1"}}, {}},
      {"the one free reference", "show me ABC-1", ticket, {{"ticketId", "ABC-1"}}, {}},
      {"a lone scope takes the one free reference", "list me ACME-1", files, {{"scope", "ACME-1"}}, {}},
      {"a scope given by name", "get repo acme/api in scope X-1", repo, {{"scope", "X-1"}}, {"repoName"}},
      {"the pair fills both", "get repo acme/api", repo, {{"repoName", "api"}, {"scope", "acme"}}, {}},
      {"the one free reference fills the last missing parameter", "link ticket ABC-1 to ABC-2", two,
       {{"parentId", "ABC-2"}, {"ticketId", "ABC-1"}}, {}},
      {"a reference after a placing word is not free", "link ticket ABC-1 for ABC-2", two,
       {{"ticketId", "ABC-1"}}, {"parentId"}},
  };
  for (const auto& row : cases) CheckSupply(row);
}

// Regressions: turns as people type them that once bound a wrong value or
// none at all.
TEST(SupplyTest, ValuesOfOrdinaryTurns) {
  // The first three rows check that no-break, thin and ideographic spaces separate tokens like an
  // ordinary space.
  const ToolTerms order = Tool("show_order", {"show"}, {"order", "orders"}, {"orderId"}, {{"order"}});
  const ToolTerms sales = Tool("list_sales", {"list"}, {"sale", "sales"}, {"startDate"}, {{"sale"}});
  const ToolTerms assign =
      Tool("assign_ticket", {"assign"}, {"ticket", "tickets"}, {"assignee", "ticketId"}, {{"ticket"}});
  const ToolTerms numbered = Tool("show_ticket", {"show"}, {"ticket", "tickets"}, {"number"}, {{"ticket"}});
  // A date parameter takes neither a fallback nor a free reference. In "assign ticket 311 and
  // ticket 312", 312 belongs to the ticket object and so is not given to assignee. A lone number
  // parameter on the same object does take 311.
  const std::vector<SupplyCase> cases{
      {"a value after a no-break space", "show order\u00A04711", order, {{"orderId", "4711"}}, {}},
      {"a value after a thin space", "show order\u20094711", order, {{"orderId", "4711"}}, {}},
      {"a value after an ideographic space", "show order\u30004711", order, {{"orderId", "4711"}}, {}},
      {"a date parameter takes no fallback value", "list sales since May 5, 2024", sales, {}, {"startDate"}},
      {"a date parameter takes no free reference", "list sales 2024", sales, {}, {"startDate"}},
      {"a reference of another parameter's object is not the missing one's", "assign ticket 311 and ticket 312",
       assign, {{"ticketId", "311"}}, {"assignee"}},
      {"a reference of the tool's object fills a parameter no other one claims", "show ticket 311 and ticket 312",
       numbered, {{"number", "311"}}, {}},
  };
  for (const auto& row : cases) CheckSupply(row);
}

TEST(SupplyTest, HeldAndUnanswerable) {
  const Selector::Reader& reader = EnglishReader();
  const ToolTerms ticket = Tool("show_ticket", {"show"}, {"ticket", "tickets"}, {"ticketId"}, {{"ticket"}});
  const ToolTerms list = Tool("list_tickets", {"show"}, {"ticket", "tickets"}, {}, {{"ticket"}});

  // The turn repeats ABC-1: show_ticket holds one position, and list_tickets, with no parameters,
  // holds none.
  auto marked = Mark(reader, "show ticket ABC-1 and ticket ABC-1", {ticket, list});
  EXPECT_EQ(reader.Held(ticket, marked.turn, marked.actions, marked.objects, &marked.marks), 1);
  EXPECT_EQ(reader.Held(list, marked.turn, marked.actions, marked.objects, &marked.marks), 0);
  // The reference is left unclaimed by list_tickets, so the turn counts as unanswerable for it.
  EXPECT_TRUE(reader.Unanswerable(list, marked.turn, marked.actions, marked.objects, &marked.marks));
  // Each unclaimed position counts, even a repeat of a claimed reference.
  EXPECT_TRUE(reader.Unanswerable(ticket, marked.turn, marked.actions, marked.objects, &marked.marks));
  marked = Mark(reader, "show ticket ABC-1", {ticket, list});
  EXPECT_FALSE(reader.Unanswerable(ticket, marked.turn, marked.actions, marked.objects, &marked.marks));
  // A reference that qualifies an earlier noun through a preposition is passed over.
  marked = Mark(reader, "show the tickets in ticket ABC-1", {list});
  EXPECT_FALSE(reader.Unanswerable(list, marked.turn, marked.actions, marked.objects, &marked.marks));

  // The first token is never examined.
  marked = Mark(reader, "ABC-1 ticket", {ticket, list});
  ASSERT_FALSE(marked.turn.empty());
  EXPECT_TRUE(Selector::Reader::IsReference(marked.turn[0]));
  EXPECT_FALSE(reader.Unanswerable(list, marked.turn, marked.actions, marked.objects, &marked.marks));

  // MissingFor reads the bare tokens with no marks.
  marked = Mark(reader, "show ticket ABC-1", {ticket});
  // With the bare tokens "show it" and no marks, no reference is seen, so ticketId is missing.
  EXPECT_EQ(reader.MissingFor(ticket, marked.turn, marked.actions, marked.objects), std::vector<std::string>{});
  EXPECT_EQ(reader.MissingFor(ticket, {"show", "it"}, marked.actions, marked.objects),
            std::vector<std::string>{"ticketId"});
}

TEST(SupplyTest, ManyParametersSharingWords) {
  // Parameters searched one after another where the same words stand
  // everywhere: a value taken by one moves the search of the next on.
  auto invoice = [](std::vector<std::string> needs) {
    return Tool("send_invoice", {"send"}, {"invoice"}, std::move(needs), {{"invoice"}});
  };
  const ToolTerms order = Tool("create_order", {"create"}, {"order"}, {"orderId"}, {{"order"}});
  // Names are searched in declared order. Each takes the next free reference after its words, so a
  // value taken by one moves the next name's search past it. Without a whole name before it, a
  // bare value goes to the first name searched. A digit inside a name, as in invoiceLine0, is
  // never matched by a spoken word.
  const std::vector<SupplyCase> cases{
      {"each name takes the next free reference, in the order declared", "send invoice size 7 size 8",
       invoice({"lineSize", "pageSize"}), {{"lineSize", "7"}, {"pageSize", "8"}}, {}},
      {"a taken value moves the search past it to the next", "send invoice line size page size 7 8",
       invoice({"pageSize", "lineSize"}), {{"lineSize", "8"}, {"pageSize", "7"}}, {}},
      {"a word of a name is no value, so its search goes on", "send invoice size page size 7",
       invoice({"pageSize", "lineSize"}), {{"pageSize", "7"}}, {"lineSize"}},
      {"a number in the name is never spoken as a word", "send invoice invoice line 7 invoice line 8",
       invoice({"invoiceLine0", "invoiceLine1"}), {}, {"invoiceLine0", "invoiceLine1"}},
      {"bare values right after the last word, one each", "send invoice name Zed name Ann",
       invoice({"senderName", "payeeName"}), {{"payeeName", "Ann"}, {"senderName", "Zed"}}, {}},
      {"a bare value after the last word goes to the first name searched", "send invoice payee name Zed Ann",
       invoice({"senderName", "payeeName"}), {{"senderName", "Zed"}}, {"payeeName"}},
      {"a bare value after a function word is no value", "send invoice name the Zed",
       invoice({"senderName", "payeeName"}), {}, {"senderName", "payeeName"}},
      {"a marked value after a function word is", "send invoice name the ORD-7 name ORD-8",
       invoice({"senderName", "payeeName"}), {{"payeeName", "ORD-8"}, {"senderName", "ORD-7"}}, {}, {order}},
      {"another tool's term only right after the whole name", "send invoice payee name order sender name Ann",
       invoice({"senderName", "payeeName"}), {{"payeeName", "order"}, {"senderName", "Ann"}}, {}, {order}},
      {"another tool's term under a whole name of three words", "send invoice full payee name order payee name Ann",
       invoice({"fullPayeeName", "payeeName"}), {{"fullPayeeName", "order"}, {"payeeName", "Ann"}}, {}, {order}},
      {"a name of three words spoken in part takes no term", "send invoice payee name order full name create",
       invoice({"fullPayeeName"}), {}, {"fullPayeeName"}, {order}},
      {"another tool's term after the last word alone is no value", "send invoice name order name Ann",
       invoice({"senderName", "payeeName"}), {{"senderName", "Ann"}}, {"payeeName"}, {order}},
      {"a reference after a noun the name takes", "send invoice order ref order 7 ref invoice 8",
       invoice({"invoiceRef", "orderRef"}), {{"invoiceRef", "8"}, {"orderRef", "7"}}, {}, {order}},
      {"a reference of a noun the name does not take is passed over", "send invoice invoice 7 invoice line size 8",
       invoice({"invoiceLineSize", "invoicePageSize", "invoiceFontSize"}), {{"invoiceLineSize", "8"}},
       {"invoicePageSize", "invoiceFontSize"}},
      {"the value after a reference passed over", "send invoice invoice 7 ORD-9 invoice 8 ORD-10",
       invoice({"invoiceLineSize", "invoicePageSize"}),
       {{"invoiceLineSize", "ORD-9"}, {"invoicePageSize", "ORD-10"}}, {}, {order}},
      {"a bare word after a reference passed over is no value", "send invoice invoice 7 big invoice 8 ORD-10",
       invoice({"invoiceLineSize", "invoicePageSize", "invoiceFontSize"}), {{"invoiceLineSize", "ORD-10"}},
       {"invoicePageSize", "invoiceFontSize"}, {order}},
      {"a term after a reference passed over is no value", "send invoice invoice 7 order invoice 8 ORD-10",
       invoice({"invoiceLineSize", "invoicePageSize", "invoiceFontSize"}), {{"invoiceLineSize", "ORD-10"}},
       {"invoicePageSize", "invoiceFontSize"}, {order}},
  };
  for (const auto& row : cases) CheckSupply(row);
}

// A reading weighs every candidate against one turn through one set of
// facts: each tool's answer is the one it gets alone, whatever tools were
// weighed before it and whatever they claimed.
TEST(SupplyTest, OneTurnsFactsServeEveryTool) {
  // Ten tools with overlapping verbs, objects and parameter names, weighed against the same five
  // turns.
  const std::vector<ToolTerms> tools{
      Tool("show_ticket", {"show"}, {"ticket"}, {"ticketId"}, {{"ticket"}}),
      Tool("link_ticket", {"link"}, {"ticket"}, {"ticketId", "parentId"}, {{"ticket"}}),
      Tool("list_files", {"list"}, {"file", "files"}, {"scope"}, {{"file"}}),
      Tool("get_repo", {"get"}, {"repo"}, {"repoName", "scope"}, {{"repo"}}),
      Tool("show_profile", {"show"}, {"profile"}, {"userName"}, {{"profile"}}),
      Tool("set_settings", {"set"}, {"settings"}, {"pageSize"}, {{"settings"}}),
      Tool("pay_invoice", {"pay"}, {"invoice"}, {"invoiceId", "currency"}, {{"invoice"}}),
      Tool("create_project", {"create"}, {"project"}, {"name"}, {{"project"}}),
      Tool("list_orders", {"list"}, {"orders"}, {"fromDate", "toDate"}, {{"orders"}}),
      Tool("open_customer", {"open"}, {"customer"}, {"customerId"}, {{"customer"}}),
  };
  const Selector::Reader& reader = EnglishReader();
  for (const char* utterance : {
           "show ticket ABC-1 and ticket ABC-2 then pay invoice INV-9 in EUR",
           "create a project called Apollo Mission in the marketing workspace",
           "list orders from 2024-05-01 to 2024-06-01 and files in acme/api",
           "show me ABC-1 and set the page size to 50 for user name ZX-9",
           "open customer acme for customer globex and link ticket 7 to ticket 8",
       }) {
    SCOPED_TRACE(utterance);
    const auto marked = Mark(reader, utterance, tools);
    reading::FormsMemo memo(reader);
    // A single TurnFacts is built per utterance and shared by every tool in both rounds.
    reading::TurnFacts facts(reader, marked.turn, marked.actions, marked.objects, &marked.marks);
    // Twice over, so that every tool follows every other.
    for (int round = 0; round < 2; ++round) {
      for (const ToolTerms& tool : tools) {
        SCOPED_TRACE(tool.Name);
        std::set<int> alone_claimed, shared_claimed;
        OrdinalMap<std::string> alone_values, shared_values;
        const auto alone = reader.Supply(tool, marked.turn, marked.actions, marked.objects, alone_claimed,
                                         &marked.marks, &alone_values);
        // Values are collected only in round 0; round 1 passes no map and checks only the missing
        // list and the claims.
        const auto shared = reader.Supply(tool, facts, shared_claimed, round == 0 ? &shared_values : nullptr);
        EXPECT_EQ(shared, alone);
        EXPECT_EQ(shared_claimed, alone_claimed);
        if (round == 0) {
          EXPECT_EQ(shared_values, alone_values);
        }
        // HeldOf, given the facts and the claims from the shared path, must equal Held read
        // directly from the marked turn.
        EXPECT_EQ(reader.HeldOf(facts, shared_claimed),
                  reader.Held(tool, marked.turn, marked.actions, marked.objects, &marked.marks));
      }
    }
  }
}

// In the first case the index 2 points at the last word of the spoken name, and "pages" stands for
// page. A name spoken only in part, a single-segment name and an index past the end all give
// false.
TEST(SupplyTest, NamedWhole) {
  const Selector::Reader& reader = EnglishReader();
  const std::vector<std::string> segments{"page", "size"};
  EXPECT_TRUE(reader.NamedWhole(segments, {"set", "pages", "size"}, 2));
  EXPECT_FALSE(reader.NamedWhole(segments, {"size"}, 0));
  EXPECT_FALSE(reader.NamedWhole({"size"}, {"size"}, 0));
  EXPECT_FALSE(reader.NamedWhole(segments, {"page", "size"}, 5));
}

}  // namespace
}  // namespace kiv
