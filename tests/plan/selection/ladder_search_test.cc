/*
 * Tests the vocabulary ladder: whether a probe reaches its expected tool, how tools whose terms
 * tie are listed per agent, which rung L0 to L5 a search chooses, and the JSON form of the report.
 * Tables are built from pipe-separated rows through RowOf, and a Ladder functor gives the search
 * the table of each rung, so each case fixes which rungs collide and which read the probes. The
 * last tests run Search, CollisionsAt, SlipsAt and VocabularyFile::Unused over the fifty-tool
 * fixture catalogue.
 */
#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "plan/selection/ladder_search.h"
#include "plan/support/errors.h"
#include "term_rows.h"

namespace kiv {
namespace {

using testing_support::RowOf;

// Rows keep the order of the lines, so table[i] is the i-th line; CollisionsOfInterleavedGroups
// relies on this when it calls TiesWith by index.
TermTable TableOf(std::initializer_list<const char*> lines) {
  std::vector<ToolTerms> rows;
  for (const char* line : lines) rows.push_back(RowOf(line));
  return TermTable(std::move(rows), {}, {});
}

// Only the visibility list of agent ops is set; the tests pass the tool terms separately as a
// table.
Catalogue OneAgent(std::vector<std::string> tools) {
  Catalogue catalogue;
  catalogue.Visible["ops"] = std::move(tools);
  return catalogue;
}

std::string Json(const LadderReport& report) {
  JsonWriter writer;
  WriteJson(writer, report);
  return writer.Take();
}

// The expected count is the request clamped to at least one and at most half the hardware threads;
// with 16 hardware threads, 8 gives 8 and 1000 gives 8, and with one hardware thread half is 0, so
// every request gives 1.
TEST(LadderSearchTest, ThreadsFor) {
  const int half = static_cast<int>(std::thread::hardware_concurrency()) / 2;
  EXPECT_EQ(Vocabulary::ThreadsFor(0), 1);
  EXPECT_EQ(Vocabulary::ThreadsFor(-3), 1);
  EXPECT_EQ(Vocabulary::ThreadsFor(1), 1);
  EXPECT_EQ(Vocabulary::ThreadsFor(8), std::max(1, std::min(8, half)));
  EXPECT_EQ(Vocabulary::ThreadsFor(1000), std::max(1, half));
}

// A probe is an id, an agent, a turn and the expected tool. The rows show the name matches in any
// case, and a choice with a required value missing still counts. An agent absent from Visible, or
// a turn that reads nothing, does not reach.
TEST(LadderSearchTest, ReachesItsExpectedTool) {
  const TermTable table = TableOf({"get_invoice|get|invoice|invoiceId|invoice",
                                   "list_invoices|list|invoice,invoices||invoice,invoices"});
  const Catalogue catalogue = OneAgent({"list_invoices", "get_invoice"});
  struct Row {
    const char* name;
    Probe probe;
    bool reaches;
  };
  const std::vector<Row> rows{
      {"resolved", {"1", "ops", "get invoice INV-1", "get_invoice"}, true},
      {"the tool's name in another case", {"2", "ops", "get invoice INV-1", "GET_INVOICE"}, true},
      {"chosen with a value missing", {"3", "ops", "get the invoice", "get_invoice"}, true},
      {"another tool", {"4", "ops", "list all invoices", "get_invoice"}, false},
      {"an agent the catalogue does not list", {"5", "guest", "get invoice INV-1", "get_invoice"}, false},
      {"nothing read", {"6", "ops", "hello", "get_invoice"}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Vocabulary::Reaches(catalogue, table, row.probe, nullptr), row.reaches);
  }
}

// Agents come out in name order (ann before zed), and within an agent each pair has First before
// Second by name. not_in_table is skipped, and other ties with nothing since its action differs.
// invoiceId and InvoiceID still tie.
TEST(LadderSearchTest, CollisionsPerAgentInOrder) {
  const TermTable table = TableOf({"b_tool|get|invoice|invoiceId|invoice", "a_tool|get|invoice|InvoiceID|invoice",
                                   "c_tool|get|invoice|invoiceId|invoice", "other|list|invoice||invoice"});
  Catalogue catalogue;
  catalogue.Visible["zed"] = {"b_tool", "a_tool"};
  catalogue.Visible["ann"] = {"c_tool", "b_tool", "a_tool", "other", "not_in_table"};
  const auto collisions = Vocabulary::CollisionsIn(catalogue, table);
  std::vector<std::string> seen;
  for (const Collision& c : collisions) seen.push_back(c.Agent + ":" + c.First + "/" + c.Second);
  EXPECT_EQ(seen, (std::vector<std::string>{"ann:a_tool/b_tool", "ann:a_tool/c_tool", "ann:b_tool/c_tool",
                                            "zed:a_tool/b_tool"}));
  // Shared terms are in ordinal order, so the capitalised InvoiceID sorts before get.
  EXPECT_EQ(collisions[0].SharedTerms, (std::vector<std::string>{"InvoiceID", "get", "invoice"}));

  // A word that is both an action and an object term is listed twice.
  const TermTable doubled = TableOf({"x|test|test||test", "y|test|test||test"});
  EXPECT_EQ(Vocabulary::CollisionsIn(OneAgent({"x", "y"}), doubled)[0].SharedTerms,
            (std::vector<std::string>{"test", "test"}));
}

// Ties are found by grouping, not by comparing every pair: groups that
// interleave in name order still come out pair by pair in that order, and
// rows tie exactly when TiesWith says so.
TEST(LadderSearchTest, CollisionsOfInterleavedGroups) {
  // a, c and e tie, since c's repeated get and its ID spelling do not set it apart, and b ties
  // with d. f and g spread get, invoice and x over their fields differently, and h's extra need
  // ref leaves it tied with none.
  const TermTable table = TableOf({
      "a|get|invoice|id|invoice",       "b|list|order||order",      "c|get,get|invoice|ID|invoice",
      "d|list|order||order",            "e|get|invoice|id|invoice", "f|get,invoice|x||x",
      "g|get|invoice,x||invoice,x",     "h|get|invoice|id,ref|invoice",
  });
  std::vector<std::string> seen;
  // The agent lists the tools in reverse, yet the pairs must come out in name order.
  for (const Collision& c : Vocabulary::CollisionsIn(OneAgent({"h", "g", "f", "e", "d", "c", "b", "a"}), table))
    seen.push_back(c.First + "/" + c.Second);
  EXPECT_EQ(seen, (std::vector<std::string>{"a/c", "a/e", "b/d", "c/e"}));
  const std::vector<std::string> names = {"a", "b", "c", "d", "e", "f", "g", "h"};
  // Every pair is checked both ways: a listed pair that TiesWith rejects and a tie left unlisted
  // both fail.
  for (std::size_t i = 0; i < names.size(); ++i)
    for (std::size_t j = i + 1; j < names.size(); ++j) {
      SCOPED_TRACE(names[i] + "/" + names[j]);
      const bool listed = std::find(seen.begin(), seen.end(), names[i] + "/" + names[j]) != seen.end();
      EXPECT_EQ(table[i].TiesWith(table[j]), listed);
    }
}

// The agent lists the name once, but two table rows share it; the error must be of kind kArgument
// and name the tool.
TEST(LadderSearchTest, ARepeatedToolNameIsRefused) {
  const TermTable table = TableOf({"get_invoice|get|invoice||invoice", "get_invoice|list|invoice||invoice"});
  try {
    (void)Vocabulary::CollisionsIn(OneAgent({"get_invoice"}), table);
    FAIL() << "no error";
  } catch (const Error& error) {
    EXPECT_EQ(error.kind(), ErrorKind::kArgument);
    EXPECT_NE(std::string(error.what()).find("get_invoice"), std::string::npos);
  }
}

// Tables per rung: a colliding pair, or a table whose one tool some probes reach.
struct Ladder {
  std::vector<Rung> colliding;
  std::vector<Rung> reading;  // rungs at which the probes are read

  // A rung in both lists collides. The reading table leaves get_invoice as the only get/invoice
  // tool, so the probes resolve to it. The last table is collision-free but gives these probes no
  // get/invoice tool.
  TermTable operator()(Rung rung) const {
    const bool collides = std::find(colliding.begin(), colliding.end(), rung) != colliding.end();
    const bool reads = std::find(reading.begin(), reading.end(), rung) != reading.end();
    if (collides) return TableOf({"get_invoice|get|invoice||invoice", "show_invoice|get|invoice||invoice"});
    if (reads) return TableOf({"get_invoice|get|invoice||invoice", "show_invoice|show|report||report"});
    return TableOf({"get_invoice|list|bill||bill", "show_invoice|get|report||report"});
  }
};

// chosen is the rung name expected in the report, rungs the number of rung reports, titles the
// expected TitlesWereNeeded, holds the expected ChosenHolds.
struct SearchCase {
  const char* name;
  Ladder ladder;
  bool lexiconEmpty;
  const char* chosen;
  std::size_t rungs;
  bool titles;
  bool holds;
};

TEST(LadderSearchTest, ChoosesTheLowestCollisionFreeRungWithTheBestScore) {
  const Catalogue catalogue = OneAgent({"get_invoice", "show_invoice"});
  const std::vector<Probe> probes{{"1", "ops", "get the invoice", "get_invoice"},
                                  {"2", "ops", "get invoice", "get_invoice"}};
  using R = Rung;
  // With an empty lexicon only L0 and L1 are reported. Among collision-free rungs with the top
  // score the lowest wins, and if none is collision-free L0 is named and does not hold.
  // TitlesWereNeeded is expected exactly when L4 is chosen.
  const std::vector<SearchCase> cases{
      {"an empty lexicon searches L0 and L1; the higher score wins", {{}, {R::L1}}, true, "L1", 2, false, true},
      {"an empty lexicon, equal scores: L0", {{}, {}}, true, "L0", 2, false, true},
      {"no rung holds: L0 is named and nothing held", {{R::L0, R::L1, R::L2, R::L3, R::L4, R::L5}, {}}, false, "L0",
       6, false, false},
      {"L3 and L5 hold with the top score: L3", {{R::L0, R::L1, R::L2, R::L4}, {R::L3, R::L5}}, false, "L3", 6,
       false, true},
      {"L4 chosen: titles were needed", {{R::L0, R::L1, R::L2, R::L3}, {R::L4, R::L5}}, false, "L4", 6, true, true},
      {"L5 chosen: titles were not", {{R::L0, R::L1, R::L2, R::L3, R::L4}, {R::L5}}, false, "L5", 6, false, true},
  };
  for (const SearchCase& row : cases) {
    SCOPED_TRACE(row.name);
    // The lexicon digest abc must come back unchanged in the report, and each rung must report
    // both probes.
    const LadderReport report =
        Vocabulary::SearchWith(catalogue, probes, row.lexiconEmpty, "abc", 1, nullptr, row.ladder);
    EXPECT_EQ(report.Chosen, row.chosen);
    EXPECT_EQ(report.Rungs.size(), row.rungs);
    EXPECT_EQ(report.TitlesWereNeeded, row.titles);
    EXPECT_EQ(report.ChosenHolds(), row.holds);
    EXPECT_EQ(report.LexiconWasAbsent, row.lexiconEmpty);
    EXPECT_EQ(report.LexiconSha256, "abc");
    for (const RungReport& rung : report.Rungs) EXPECT_EQ(rung.Probes, 2);
  }
}

// With no probes every score is 0, so only collisions decide: L0 collides and L1 is chosen.
TEST(LadderSearchTest, NoProbesChoosesTheLowestCollisionFreeRung) {
  const LadderReport report = Vocabulary::SearchWith(OneAgent({"get_invoice", "show_invoice"}), {}, false, "", 4,
                                                     nullptr, Ladder{{Rung::L0}, {}});
  EXPECT_EQ(report.Chosen, "L1");
  for (const RungReport& rung : report.Rungs) EXPECT_EQ(rung.Score, 0);
}

TEST(LadderSearchTest, TheReportIsWrittenWithItsMemberNames) {
  const Catalogue catalogue = OneAgent({"get_invoice", "show_invoice"});
  const LadderReport report = Vocabulary::SearchWith(catalogue, {}, true, "", 1, nullptr, Ladder{{Rung::L0}, {}});
  // Keys are snake_case in member order. The terms counts follow the tables: the colliding L0
  // table has get and invoice, 2, and the collision-free L1 table has list, bill, get and report,
  // 4.
  EXPECT_EQ(Json(report),
            "{\"chosen\":\"L1\",\"rungs\":["
            "{\"rung\":\"L0\",\"holds\":false,\"collisions\":[{\"agent\":\"ops\",\"first\":\"get_invoice\","
            "\"second\":\"show_invoice\",\"shared_terms\":[\"get\",\"invoice\"]}],\"score\":0,\"probes\":0,"
            "\"terms\":2},"
            "{\"rung\":\"L1\",\"holds\":true,\"collisions\":[],\"score\":0,\"probes\":0,\"terms\":4}],"
            "\"titles_were_needed\":false,\"lexicon_sha256\":\"\",\"lexicon_was_absent\":true}");
}

// The score and the whole report are the same with one worker and with eight.
TEST(LadderSearchTest, ThreadCountChangesNothing) {
  std::vector<ToolTerms> rows;
  std::vector<std::string> names;
  const char* things[] = {"invoice", "customer", "order", "ticket", "refund", "payment", "report", "user"};
  // Eight objects times three verbs give 24 tools, each needing an id named after its object.
  for (const char* thing : things) {
    for (const char* verb : {"get", "delete", "create"}) {
      const std::string name = std::string(verb) + "_" + thing;
      rows.push_back(RowOf(name + "|" + verb + "|" + thing + "|" + thing + "Id|" + thing));
      names.push_back(name);
    }
  }
  const TermTable table(rows, {}, {});
  const Catalogue catalogue = OneAgent(names);
  std::vector<Probe> probes;
  // The turn's verb cycles over five and the expected verb over three, so turns and expectations
  // often differ. For i=3 the turn is "show the ticket X-3" but the expected tool is get_ticket;
  // for i=1 both are delete_customer.
  for (std::size_t i = 0; i < 64; ++i) {
    const std::string thing = things[i % 8];
    const char* verbs[] = {"get", "delete", "create", "show", "remove"};
    const std::string query = std::string(verbs[i % 5]) + " the " + thing + " X-" + std::to_string(i);
    probes.push_back({std::to_string(i), "ops", query, std::string(verbs[i % 3]) + "_" + thing});
  }
  // The score only has to be positive; the test is that 8 workers give the same number as one.
  const int one = Vocabulary::Score(catalogue, table, probes, 1, nullptr);
  EXPECT_GT(one, 0);
  EXPECT_EQ(Vocabulary::Score(catalogue, table, probes, 8, nullptr), one);
  // Every rung gets the same table, so the two JSON reports can only differ through the thread
  // count.
  auto tables = [&](Rung) { return TermTable(rows, {}, {}); };
  EXPECT_EQ(Json(Vocabulary::SearchWith(catalogue, probes, true, "", 1, nullptr, tables)),
            Json(Vocabulary::SearchWith(catalogue, probes, true, "", 8, nullptr, tables)));
}

}  // namespace
}  // namespace kiv

#include "plan/vocabulary/ladder_fixture.h"
#include "plan/vocabulary/vocabulary_file.h"

namespace kiv {
namespace {

TEST(LadderSearchTest, SearchOverTheCatalogueTables) {
  const Catalogue catalogue = testing_fixture::FiftyToolCatalogue();
  // Probe 4's agent is not in the catalogue, so it can never reach, and no rung may score above 3.
  const std::vector<Probe> probes{{"1", "office", "send an email to ann", "send_email"},
                                  {"2", "office", "cancel the meeting E-4", "cancel_event"},
                                  {"3", "office", "list the invoices", "list_invoices"},
                                  {"4", "nobody", "list the invoices", "list_invoices"}};
  const LadderReport report = Vocabulary::Search(&catalogue, probes, nullptr, "", 2, nullptr);
  ASSERT_EQ(report.Rungs.size(), 2u);  // no lexicon: L0 and L1 only
  EXPECT_TRUE(report.LexiconWasAbsent);
  EXPECT_EQ(report.Rungs[0].Rung, "L0");
  EXPECT_EQ(report.Rungs[1].Rung, "L1");
  for (const RungReport& rung : report.Rungs) {
    EXPECT_EQ(rung.Probes, 4);
    EXPECT_LE(rung.Score, 3);
    EXPECT_GT(rung.Terms, 50);
  }
  EXPECT_TRUE(report.ChosenHolds());

  try {
    (void)Vocabulary::Search(nullptr, probes, nullptr, "", 1, nullptr);
    FAIL() << "no error";
  } catch (const Error& error) {
    EXPECT_NE(std::string(error.what()).find("catalogue"), std::string::npos);
  }
  // A rung above L1 needs a lexicon.
  EXPECT_THROW((void)Vocabulary::CollisionsAt(&catalogue, Rung::L2, nullptr, nullptr), Error);
  EXPECT_THROW((void)Vocabulary::SlipsAt(&catalogue, Rung::L3, nullptr, nullptr), Error);
  // Without a lexicon, L1 leaves no two fixture tools colliding.
  EXPECT_TRUE(Vocabulary::CollisionsAt(&catalogue, Rung::L1, nullptr, nullptr).empty());
  Catalogue few = catalogue;  // the audit is costly: ten tools show it
  // The tool declarations and office's visible list are both cut to ten.
  few.Tools.resize(10);
  few.Visible["office"].resize(10);
  // One audit is expected, covering the single agent office and at least one term.
  const auto audits = Vocabulary::SlipsAt(&few, Rung::L1, nullptr, nullptr);
  ASSERT_EQ(audits.size(), 1u);
  EXPECT_EQ(audits[0].Agents, std::vector<std::string>{"office"});
  EXPECT_GT(audits[0].Terms, 0);
}

TEST(VocabularyUnusedTest, OverTheCatalogueTable) {
  const Catalogue catalogue = testing_fixture::FiftyToolCatalogue();
  const auto vocabulary = HostVocabulary::Parse(std::string(
      R"({"version":1,"terms":[{"kind":"term","from":"bill","to":"invoices"},{"kind":"term","from":"x","to":"yacht"}]})"));
  // The second term row, index 1, writes yacht, which no tool declares, so it alone is reported.
  // The bill-to-invoices row applies, and a null vocabulary or catalogue throws.
  EXPECT_EQ(VocabularyFile::Unused(vocabulary.get(), &catalogue),
            std::vector<std::string>{
                "  warning: /terms/1: writes 'yacht', which no tool in the catalogue declares; the row never applies"});
  EXPECT_THROW((void)VocabularyFile::Unused(nullptr, &catalogue), Error);
  EXPECT_THROW((void)VocabularyFile::Unused(vocabulary.get(), nullptr), Error);
}

}  // namespace
}  // namespace kiv
