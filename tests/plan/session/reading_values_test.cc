/*
 * Checks how Reading fills a selected tool's missing parameters: Same decides whether a held value
 * may fill a need, HeldValues indexes a list of values for that test, FromResults takes an item of
 * the last listing by an ordinal word, FromContext takes the newest fitting context value, and
 * Chain plans listing calls that produce a missing input. Each test builds a TermTable from
 * pipe-separated rows, a Turn over the table's visible names, and a Selection for one tool through
 * Asking. Named and VerbOf, checked last, rewrite a back-reference into the listed thing and pick
 * an utterance's verb.
 */
#include <gtest/gtest.h>

#include <array>
#include <chrono>

#include "plan/session/reading.h"
#include "plan/session/session.h"
#include "planner_rows.h"
#include "thread_cpu_time.h"

namespace kiv {
namespace {

using Session::Reading;
using planner_test::Names;
using planner_test::Table;

// One Reading shared by every test, built on first use.
const Reading& English() {
  static const Reading reading(nullptr);
  return reading;
}

// Gives the Selection Session::Answer builds for the named tool with held as its arguments, each
// sourced "turn" and decided by "rule"; an unknown tool gives an empty Selection.
Selection Asking(const TermTable& table, const std::string& tool, OrdinalMap<std::string> held = {}) {
  for (const ToolTerms& row : table) {
    if (row.Name != tool) continue;
    OrdinalMap<std::string> sources;
    for (const auto& [name, value] : held) sources[name] = "turn";
    return Session::Answer(row, held, sources, "rule");
  }
  return Selection();
}

// Fields in order: parameter, value, tool, and a source that defaults to "typed".
ContextValue Value(const char* parameter, const char* value, const char* tool, const char* source = "typed") {
  return ContextValue{parameter, value, tool, source};
}

TEST(ReadingValuesTest, SameMatchesByKindAndThing) {
  const TermTable table = Table({"get_customer|get|customer|id|", "send_email|send|email|email|",
                                 "notify|notify|owner|email|", "convert|convert|amount|currency|",
                                 "get_invoice|get|invoice|id|", "book|book|room|start_date|"});
  // Finds a tool's terms by name, or null when the table has no such tool.
  const auto row = [&](const char* name) {
    for (const ToolTerms& terms : table)
      if (terms.Name == name) return &terms;
    return static_cast<const ToolTerms*>(nullptr);
  };
  struct Case {
    const char* name;
    const char* need;
    const char* tool;
    const char* held;
    const char* owner;  // "" for none
    bool same;
  };
  // Same(need, tool, held, owner) asks whether a value held under the name held, with owner as its
  // tool or null, may fill need of tool. Names with a thing in them, like customer_id or currency,
  // match across tools; free text and dates match only when owner is the tool itself, and bare ids
  // only when the owner's head agrees or the tool is named after the held thing.
  const std::array<Case, 10> cases = {{
      {"same two-segment name", "customer_id", "get_invoice", "customer_id", "send_email", true},
      {"bare id of a tool named after the thing", "id", "get_customer", "customer_id", "", true},
      {"a different thing", "invoice_id", "get_invoice", "customer_id", "", false},
      {"free text matches only within its tool", "email", "notify", "email", "send_email", false},
      {"free text within the same tool", "email", "send_email", "email", "send_email", true},
      {"named things match across tools", "currency", "convert", "currency", "send_email", true},
      {"bare ids whose heads agree", "id", "get_customer", "id", "get_customer", true},
      {"bare ids whose heads differ", "id", "get_customer", "id", "get_invoice", false},
      {"a date only from the same tool", "start_date", "book", "start_date", "book", true},
      {"a date from another tool", "start_date", "book", "start_date", "get_invoice", false},
  }};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An owner of "" in a case is passed as null.
    EXPECT_EQ(English().Same(c.need, *row(c.tool), c.held, *c.owner ? row(c.owner) : nullptr), c.same);
  }
  // An empty held name matches nothing, even with no owner to check.
  EXPECT_FALSE(English().Same("id", *row("get_customer"), "", nullptr));
}

TEST(ReadingValuesTest, HeldValuesFindTheFirstValueSameFinds) {
  // The index against Same asked of every value in turn, for every need of
  // every tool against one list that holds each case of Same.
  const TermTable table = Table({"get_customer|get|customer|id|", "send_email|send|email|email|",
                                 "notify|notify|owner|email|", "convert|convert|amount|currency|",
                                 "get_invoice|get|invoice|id|", "book|book|room|start_date|"});
  const std::vector<std::string> visible = Names(table);
  const Reading::Turn turn(table, visible, "", English().Reader());
  // Owners include "unknown_tool", absent from the table, and one value has an empty parameter
  // name.
  const std::vector<ContextValue> values = {
      Value("", "empty", "get_customer"),          Value("email", "e1", "send_email"),
      Value("start_date", "d1", "get_invoice"),    Value("id", "i1", "get_invoice"),
      Value("customer_id", "c1", "unknown_tool"),  Value("start_date", "d2", "book"),
      Value("email", "e2", "notify"),              Value("currency", "u1", "send_email"),
      Value("id", "i2", "get_customer"),           Value("invoice_id", "v1", "notify"),
      Value("owner_email", "o1", "unknown_tool"),  Value("id", "i3", "unknown_tool"),
      Value("customer_id", "c2", "send_email"),    Value("amount_currency", "u2", "convert"),
  };
  // Built once over the values; First returns a pointer and the check compares addresses, so it
  // must point into values itself.
  const Reading::HeldValues held(English(), turn, values);
  // Needs include names no value carries and the empty name.
  const std::array<const char*, 12> needs = {"id",         "customer_id", "invoice_id", "email",
                                             "owner_email", "currency",    "start_date", "end_date",
                                             "amount_currency", "room_id", "", "name"};
  for (const ToolTerms& tool : table) {
    for (const char* need : needs) {
      SCOPED_TRACE(tool.Name + " needs '" + need + "'");
      const ContextValue* expected = nullptr;
      for (const ContextValue& value : values)
        if (English().Same(need, tool, value.Parameter, turn.Row(value.Tool))) {
          expected = &value;
          break;
        }
      EXPECT_EQ(held.First(need, tool), expected);
    }
  }
}

TEST(ReadingValuesTest, FromResultsPicksByOrdinal) {
  const TermTable table = Table({"list_invoices|list|invoice||", "open_invoice|open|invoice|invoice_id|"});
  const std::vector<std::string> visible = Names(table);
  const Reading::Turn turn(table, visible, "", English().Reader());
  SessionContext context;
  // The last listing: list_invoices returned three items for the ordinal words to index.
  context.ReturnedBy = "list_invoices";
  context.Returned = {"a1", "b2", "c3"};
  struct Case {
    const char* utterance;
    const char* filled;  // "" when nothing is filled
  };
  // Ordinals count from one, "last" and "former" take the ends, an ordinal past the end fills
  // nothing, and without "the" no ordinal is read.
  const std::array<Case, 6> cases = {{{"open the second one", "b2"},
                                      {"open the last invoice", "c3"},
                                      {"open the former", "a1"},
                                      {"open the fourth one", ""},
                                      {"open second invoice", ""},
                                      {"open the third of them", "c3"}}};
  const Selection asking = Asking(table, "open_invoice");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utterance);
    const Selection answer = English().FromResults(turn, c.utterance, asking, &context);
    const auto value = answer.Arguments.find("invoice_id");
    // An empty filled string marks a case where invoice_id must stay unset.
    if (*c.filled == '\0') {
      EXPECT_EQ(value, answer.Arguments.end());
    } else {
      ASSERT_NE(value, answer.Arguments.end());
      EXPECT_EQ(value->second, c.filled);
      // A value taken from the listing is sourced "result", not "turn" like held ones.
      EXPECT_EQ(answer.Sources.at("invoice_id"), "result");
      EXPECT_TRUE(answer.IsResolved());
    }
  }
}

TEST(ReadingValuesTest, FromContextNewestMatchingValueWins) {
  const TermTable table = Table({"get_invoice|get|invoice|customer_id,invoice_id|"});
  const std::vector<std::string> visible = Names(table);
  const Reading::Turn turn(table, visible, "", English().Reader());
  SessionContext context;
  // Values run newest first: both customer_id values fit, so the first, "new", wins; order_id fits
  // no need of get_invoice, so invoice_id stays missing.
  context.Values = {Value("customer_id", "new", "other"), Value("customer_id", "old", "other"),
                    Value("order_id", "o1", "other")};
  const SessionContext before = context;
  const Selection answer = English().FromContext(turn, Asking(table, "get_invoice"), &context);
  EXPECT_EQ(answer.Arguments.at("customer_id"), "new");
  EXPECT_EQ(answer.Sources.at("customer_id"), "context");
  EXPECT_EQ(answer.Missing, std::vector<std::string>{"invoice_id"});
  // The context handed in is never changed.
  EXPECT_EQ(context.Values.size(), before.Values.size());
  EXPECT_EQ(context.Values[0].Value, "new");
}

TEST(ReadingChainTest, ChainsThroughListingTools) {
  const TermTable table = Table({"open_invoice|open|invoice|customer_id|", "list_customers|list|customer|name|",
                                 "list_teams|list|team||", "list_invoices|list|invoice||"});
  const std::vector<std::string> visible = Names(table);
  const Reading::Turn turn(table, visible, "", English().Reader());
  // Only customer_name is held, so the missing customer_id must come from a lister; list_customers
  // takes the held value as its name input.
  Selection answer = Asking(table, "open_invoice", {{"customer_name", "Acme"}});
  const std::vector<PlanStep> steps = English().Chain(turn, answer, nullptr);
  // Depth 1 marks a call that feeds the selected tool directly.
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_EQ(steps[0].Tool, "list_customers");
  EXPECT_EQ(steps[0].Arguments, (OrdinalMap<std::string>{{"name", "Acme"}}));
  EXPECT_EQ(steps[0].Fills, "customer_id");
  EXPECT_EQ(steps[0].Field, "id");
  EXPECT_EQ(steps[0].Depth, 1);
}

TEST(ReadingChainTest, SearchRules) {
  struct Case {
    const char* name;
    std::vector<const char*> rows;
    int max_hops;
    std::vector<std::string> tools;  // the chain's tools in order
  };
  // The first row is the selected tool, asked with customer_name held. Two equal listers of one
  // thing give no chain, one call beats two even when it needs more inputs, MaxHops 1 allows one
  // call only, a lister needing the id it would produce never chains even with no hop limit, and a
  // missing date is never produced.
  const std::vector<Case> cases = {
      {"two equal listers give no chain",
       {"get_order|get|order|order_id|", "list_orders|list|order||", "search_orders|search|order||"},
       3,
       {}},
      {"one call beats two, even with more inputs",
       {"get_order|get|order|order_id|", "list_orders|list|order|customer_id|",
        "find_orders|find|order|customer_name|", "list_customers|list|customer||"},
       3,
       {"find_orders"}},
      {"a two-call chain", {"get_order|get|order|order_id|", "list_orders|list|order|customer_id|",
                            "list_customers|list|customer||"},
       3,
       {"list_customers", "list_orders"}},
      {"hop limit 1 stops the second call",
       {"get_order|get|order|order_id|", "list_orders|list|order|customer_id|", "list_customers|list|customer||"},
       1,
       {}},
      {"a lister that needs its own output",
       {"get_order|get|order|order_id|", "list_orders|list|order|order_id|"},
       0,
       {}},
      {"a missing date is never chained", {"get_report|get|report|report_date|", "list_reports|list|report||"},
       3,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<ToolTerms> rows;
    for (const char* line : c.rows) rows.push_back(planner_test::Row(line));
    const TermTable table(std::move(rows), {}, std::vector<std::string>{});
    const std::vector<std::string> visible = Names(table);
    const Reading::Turn turn(table, visible, "", English().Reader());
    SessionContext context;
    context.MaxHops = c.max_hops;
    std::vector<std::string> tools;
    // table[0] is the first row of the case, the tool whose missing need the chain fills.
    const Selection answer = Asking(table, table[0].Name, {{"customer_name", "Acme"}});
    for (const PlanStep& step : English().Chain(turn, answer, &context)) tools.push_back(step.Tool);
    EXPECT_EQ(tools, c.tools);
  }
  // No missing parameter, or no tool: no chain.
  const TermTable table = Table({"get_order|get|order||", "list_orders|list|order||"});
  const std::vector<std::string> visible = Names(table);
  const Reading::Turn turn(table, visible, "", English().Reader());
  // get_order has no needs in this table, and an empty Selection names no tool.
  EXPECT_TRUE(English().Chain(turn, Asking(table, "get_order"), nullptr).empty());
  EXPECT_TRUE(English().Chain(turn, Selection(), nullptr).empty());
}

TEST(ReadingChainTest, FlattenedStepsPointAtTheirProducers) {
  const TermTable table = Table({"get_order|get|order|order_id|", "list_orders|list|order|customer_id|",
                                 "list_customers|list|customer||"});
  const std::vector<std::string> visible = Names(table);
  const Reading::Turn turn(table, visible, "", English().Reader());
  const std::vector<PlanStep> steps = English().Chain(turn, Asking(table, "get_order"), nullptr);
  // Steps come out producers first: list_customers, at Depth 2, feeds list_orders, and From maps
  // list_orders' customer_id to step 0.
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps[0].Depth, 2);
  EXPECT_EQ(steps[0].Fills, "customer_id");
  EXPECT_EQ(steps[1].From, (OrdinalMap<int>{{"customer_id", 0}}));
  EXPECT_EQ(steps[1].Depth, 1);
}

// A catalogue built to blow the search up: every lister of one thing needs
// the id of every other thing, so without a bound the search would try every
// ordering of the listers ("max_hops" 0 sets no hop limit).
TEST(ReadingChainTest, HostileCatalogueIsBounded) {
  // 40 things with two listers each, plus get_thing0, make 81 rows; each lister needs the ids of
  // the 39 other things.
  constexpr int kThings = 40;
  std::vector<ToolTerms> rows;
  rows.push_back(planner_test::Row("get_thing0|get|thing0|thing0_id|"));
  for (int i = 0; i < kThings; ++i) {
    for (int copy = 0; copy < 2; ++copy) {
      std::string needs;
      for (int j = 0; j < kThings; ++j)
        if (j != i) needs += (needs.empty() ? "" : ",") + ("thing" + std::to_string(j) + "_id");
      const std::string name = (copy == 0 ? "list_thing" : "search_thing") + std::to_string(i) + "s";
      rows.push_back(planner_test::Row(name + "|list|thing" + std::to_string(i) + "|" + needs + "|"));
    }
  }
  const TermTable table(std::move(rows), {}, std::vector<std::string>{});
  const std::vector<std::string> visible = Names(table);
  const Reading::Turn turn(table, visible, "", English().Reader());
  SessionContext context;
  context.MaxHops = 0;
  std::vector<PlanStep> steps;
  const auto took = test_support::CpuTimeOf<std::chrono::duration<double>>(
      [&] { steps = English().Chain(turn, Asking(table, "get_thing0"), &context); });
  // No chain is expected: every thing has two equal listers, which gave no chain in SearchRules.
  EXPECT_TRUE(steps.empty());
  // Generous, and on the thread's processor time: the bound keeps it far
  // below a second at -O2.
  EXPECT_LT(took.count(), 20.0);
}

TEST(ReadingNamedTest, BackReferencesToAListedThing) {
  const TermTable table = Table({"list_open_invoices|list|invoice||", "list_invoices|list|invoice||",
                                 "send_invoice|send|invoice|invoice_id|"});
  const std::vector<std::string> visible = Names(table);
  const Reading::Turn turn(table, visible, "", English().Reader());
  // Listed reads the listed thing off a listing tool, keeping extra words of its name. Named swaps
  // "one" after "the" and an ordinal for that thing, keeping the final dot, and leaves the text as
  // it is when the thing is already said, no tool is given, or the article is "a".
  EXPECT_EQ(Reading::Listed(table[0]), "open invoice");
  EXPECT_EQ(Reading::Listed(table[1]), "invoice");
  EXPECT_EQ(English().Named("send the first one", turn, "list_open_invoices"), "send the first open invoice");
  EXPECT_EQ(English().Named("send the last one.", turn, "list_open_invoices"), "send the last open invoice.");
  EXPECT_EQ(English().Named("send the first invoice", turn, "list_invoices"), "send the first invoice");
  EXPECT_EQ(English().Named("send the first one", turn, ""), "send the first one");
  EXPECT_EQ(English().Named("send a first one", turn, "list_open_invoices"), "send a first one");
  // VerbOf finds a given verb past an opening, answers "show" for a question, and gives nullopt
  // for neither.
  EXPECT_EQ(English().VerbOf("please send it", {"send"}), "send");
  EXPECT_EQ(English().VerbOf("what is open", {"send"}), "show");
  EXPECT_EQ(English().VerbOf("the invoice", {"send"}), std::nullopt);
}

}  // namespace
}  // namespace kiv
