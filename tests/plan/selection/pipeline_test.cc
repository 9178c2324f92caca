// The selection pipeline: noun phrases read as requests, writes named only
// by their object confirmed first, and every answer finished with its
// sources and question.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "english_reader.h"
#include "plan/catalogue/catalogue_document.h"
#include "plan/catalogue/catalogue_of.h"
#include "plan/selection/marks.h"
#include "plan/selection/reader.h"
#include "plan/vocabulary/host_vocabulary.h"
#include "plan/vocabulary/lexicon.h"
#include "plan/vocabulary/terms_at.h"
#include "term_rows.h"
#include "tests/shipped_lexicon.h"

namespace kiv {
namespace {

using testing_support::EnglishReader;
using testing_support::NamesOf;
using testing_support::RowOf;
using testing_support::RowsOf;
using testing_support::SplitAt;

Selection SelectAll(const std::vector<ToolTerms>& rows, const std::string& turn) {
  return EnglishReader().Select(rows, turn, NamesOf(rows), "");
}

const std::vector<ToolTerms>& Invoices() {
  static const auto rows = RowsOf({"get_invoice|get|invoice|invoiceId|invoice",
                                   "create_invoice|create|invoice|customerId|invoice"});
  return rows;
}

struct PipelineCase {
  const char* name;
  std::vector<ToolTerms> rows;
  const char* turn;
  const char* tool;
  const char* confirm;
  std::vector<std::string> rewrites;
  const char* question;
};

TEST(PipelineTest, Answers) {
  const std::vector<PipelineCase> cases{
      {"a noun phrase is read as a request to show it", Invoices(), "the invoice", "get_invoice", "",
       {"english:idiom noun phrase -> show"}, "To get invoice, which invoice id?"},
      {"a noun phrase with its value", Invoices(), "the invoice for ACME", "get_invoice", "",
       {"english:idiom noun phrase -> show"}, ""},
      {"a single word with a digit or - . / _ is never a noun phrase", Invoices(), "INV-1", "", "", {}, ""},
      {"a date alone is no request", Invoices(), "2024-05-01", "", "", {}, ""},
      {"a write named only by its object is confirmed first",
       RowsOf({"archive_invoices|archive|invoice,invoices||invoice,invoices"}), "invoices", "", "archive_invoices", {},
       ""},
      {"a write named by its verb runs", RowsOf({"archive_invoices|archive|invoice,invoices||invoice,invoices"}),
       "archive invoices", "archive_invoices", "", {}, ""},
      {"nothing read: an empty question", Invoices(), "hello there", "", "", {}, ""},
      {"an empty turn", Invoices(), "", "", "", {}, ""},
  };
  for (const PipelineCase& row : cases) {
    SCOPED_TRACE(row.name);
    const Selection answer = SelectAll(row.rows, row.turn);
    EXPECT_EQ(answer.Tool, row.tool);
    EXPECT_EQ(answer.Confirm, row.confirm);
    EXPECT_EQ(answer.Rewrites, row.rewrites);
    EXPECT_EQ(answer.Question, row.question);
    EXPECT_EQ(answer.Sources.size(), answer.Arguments.size());
  }
}

// A noun phrase is read behind the reading verb; when none of its own words
// matches a term, the verb alone would run the one listing tool on any
// phrase at all, so the turn stays unread. The turn's words are told from
// the verb's by their place: a noun of the turn spelt like the verb ("the
// show") reads when it names an object, and stays unread when it names only
// the verb's action again; a slip of the turn's own word is the turn's own.
// A reading verb that is also a tool's object ("show", "list", "view",
// "display") is the verb only where the turn names another object: put
// before a verbless turn or typed at the verb's place, it does not win the
// tool of its own name. Small catalogues of such tools beside others, at
// every rung of the ladder.
TEST(PipelineTest, ANounPhraseIsReadByTheTurnsOwnWordsAtEveryRung) {
  KIV_NEED_SHIPPED_LEXICON();
  static const std::unique_ptr<Lexicon> lexicon = Lexicon::Read(test_paths::ShippedLexicon());
  struct Host {
    const char* name;
    ExtractedModel model;
    const char* agent;
  };
  const auto model = [](const char* tools, const char* allowed) {
    return Extractor::ReadModelText(std::string(R"({"version":"1","tools":[)") + tools +
                                        R"(],"agents":[{"name":"a","allowed_tools":[)" + allowed + "]}]}",
                                    "catalogue.json");
  };
  // Read-only tools but those that send or delete, all seen by agent "a".
  const auto named = [](std::initializer_list<const char*> names) {
    std::string tools;
    std::string allowed;
    for (const char* name : names) {
      const std::string_view tool(name);
      const bool writes = tool.starts_with("send") || tool.starts_with("delete");
      tools += std::string(tools.empty() ? "" : ",") + R"({"name":")" + name + R"(",)" +
               (writes ? R"("destructive":true})" : R"("read_only":true})");
      allowed += std::string(allowed.empty() ? "" : ",") + "\"" + name + "\"";
    }
    return Extractor::ReadModelText(
        R"({"version":"1","tools":[)" + tools + R"(],"agents":[{"name":"a","allowed_tools":[)" + allowed + "]}]}",
        "catalogue.json");
  };
  const std::vector<Host> hosts{
      {"mine", Extractor::ReadModel(std::string(KIV_TEST_DATA) + "/authoring/mine/catalogue.json"), "ops"},
      {"orders",
       model(R"({"name":"show_orders","read_only":true},{"name":"send_invoice","destructive":true})",
             R"("show_orders","send_invoice")"),
       "a"},
      {"a show",
       model(R"({"name":"get_show","read_only":true},{"name":"send_invoice","destructive":true})",
             R"("get_show","send_invoice")"),
       "a"},
      {"shows",
       model(R"({"name":"list_shows","read_only":true},{"name":"show_order","read_only":true},)"
             R"({"name":"send_invoice","destructive":true})",
             R"("list_shows","show_order","send_invoice")"),
       "a"},
      {"a show and tickets", named({"get_show", "get_ticket", "send_invoice"}), "a"},
      {"shows and a ticket", named({"list_shows", "get_ticket", "send_invoice"}), "a"},
      {"a show and ticket lists", named({"get_show", "list_tickets", "send_invoice"}), "a"},
      {"to-do", named({"get_list", "get_task", "delete_list"}), "a"},
      {"a view and tickets", named({"get_view", "get_ticket", "send_invoice"}), "a"},
      {"a view and orders", named({"get_view", "list_orders"}), "a"},
      {"a display and tickets", named({"get_display", "get_ticket"}), "a"},
  };
  struct Row {
    const char* host;
    const char* turn;
    const char* tool;  // empty: unread
  };
  const std::vector<Row> rows{
      {"mine", "blorp", ""},
      {"mine", "zzz", ""},
      {"mine", "zzz qqq", ""},
      {"mine", "hello world", ""},
      {"mine", "the weather in paris", ""},
      // The turn's "show" names only the verb's action: a noun the turn's
      // own reading did not take.
      {"mine", "the show", ""},
      {"mine", "orders", "show_order"},
      {"mine", "my orders", "show_order"},
      {"mine", "the open orders", "show_order"},
      {"orders", "hello world", ""},
      {"orders", "the weather", ""},
      {"orders", "orders", "show_orders"},
      {"orders", "my orders", "show_orders"},
      {"orders", "the open orders", "show_orders"},
      // The turn's "show" names the object the verb's does too.
      {"a show", "the show", "get_show"},
      {"a show", "my show", "get_show"},
      {"a show", "the show tonight", "get_show"},
      {"a show", "hello world", ""},
      // The verb's "show" names one tool's action, the turn's another's object.
      {"shows", "the show", "list_shows"},
      {"shows", "my show", "list_shows"},
      {"shows", "tv show", "list_shows"},
      {"shows", "hello world", ""},
      // A slip of the turn's own word names what it was read as.
      {"a show", "the shwo", "get_show"},
      {"a show", "my shwo", "get_show"},
      {"a show", "the shwo tonight", "get_show"},
      {"a show", "shwo", "get_show"},
      {"a show", "hello world total", ""},
      {"shows", "the shwo", "list_shows"},
      {"shows", "tv shwo", "list_shows"},
      // The reading verb is a tool's object too: the turn's object wins.
      {"a show and tickets", "the ticket", "get_ticket"},
      {"a show and tickets", "a ticket", "get_ticket"},
      {"a show and tickets", "the open ticket", "get_ticket"},
      {"a show and tickets", "\"abc\" ticket", "get_ticket"},
      {"a show and tickets", "show the ticket", "get_ticket"},
      {"a show and tickets", "show me the ticket", "get_ticket"},
      {"a show and tickets", "show my ticket", "get_ticket"},
      {"a show and tickets", "get the ticket", "get_ticket"},
      {"a show and tickets", "display the ticket", "get_ticket"},
      {"a show and tickets", "show", "get_show"},
      {"a show and tickets", "shows", "get_show"},
      {"a show and tickets", "the show", "get_show"},
      {"a show and tickets", "my show", "get_show"},
      {"a show and tickets", "\"abc\" show", "get_show"},
      {"shows and a ticket", "the ticket", "get_ticket"},
      {"shows and a ticket", "a ticket", "get_ticket"},
      {"shows and a ticket", "the open ticket", "get_ticket"},
      {"shows and a ticket", "the shows", "list_shows"},
      {"a show and ticket lists", "the tickets", "list_tickets"},
      {"a show and ticket lists", "show the tickets", "list_tickets"},
      {"a show and ticket lists", "show all tickets", "list_tickets"},
      {"to-do", "list the tasks", "get_task"},
      {"to-do", "list my tasks", "get_task"},
      {"to-do", "list tasks", "get_task"},
      {"to-do", "show the tasks", "get_task"},
      {"to-do", "list", "get_list"},
      {"to-do", "the list", "get_list"},
      {"to-do", "my list", "get_list"},
      {"to-do", "show the list", "get_list"},
      {"to-do", "list the lists", "get_list"},
      {"to-do", "delete the list", "delete_list"},
      {"a view and tickets", "view the ticket", "get_ticket"},
      {"a view and tickets", "view", "get_view"},
      {"a view and tickets", "the view", "get_view"},
      {"a view and tickets", "show the view", "get_view"},
      {"a view and orders", "view the orders", "list_orders"},
      {"a display and tickets", "display the ticket", "get_ticket"},
      {"a display and tickets", "display", "get_display"},
  };
  for (const Rung rung : {Rung::L0, Rung::L1, Rung::L2, Rung::L3, Rung::L4, Rung::L5}) {
    for (const Host& host : hosts) {
      const Catalogue catalogue = Extractor::CatalogueOf(host.model.Tools, host.model.Agents, host.model.CommonTools);
      const std::vector<std::string>& visible = catalogue.Visible.at(host.agent);
      const TermTable table = Vocabulary::TermsAt(&catalogue, rung, lexicon.get());
      for (const Row& row : rows) {
        if (std::string_view(row.host) != host.name) continue;
        SCOPED_TRACE(std::string(NameOf(rung)) + ", " + row.host + ": " + row.turn);
        const Selection answer = EnglishReader().Select(table, row.turn, visible, host.agent);
        EXPECT_EQ(answer.Tool, row.tool);
        if (*row.tool == '\0') {
          EXPECT_EQ(answer.Outcome(), "unread");
          EXPECT_TRUE(answer.Candidates.empty());
          EXPECT_EQ(answer.Confirm, "");
          EXPECT_TRUE(answer.Rewrites.empty());
        } else {
          EXPECT_EQ(answer.Outcome(), "resolved");
          // Read by a word the turn holds, or by what a slip of one reads as.
          std::vector<std::string> words = SplitAt(row.turn, ' ');
          for (const std::string& slip : answer.Slips) words.push_back(SplitAt(slip, ' ').back());
          EXPECT_TRUE(std::any_of(words.begin(), words.end(), [&](const std::string& word) {
            return std::find(answer.MatchedWords.begin(), answer.MatchedWords.end(), word) != answer.MatchedWords.end();
          }));
        }
      }
    }
  }
}

// A host vocabulary that puts another word in the reading verb's place: the
// word it puts there is the verb's, not the turn's; the same word typed in
// the turn, or a word of the turn the host rewrites into it, is the turn's.
TEST(PipelineTest, ANounPhraseIsReadByTheTurnsOwnWordsWhenTheHostRewritesTheVerb) {
  struct Row {
    const char* turn;
    const char* tool;  // empty: unread
  };
  const auto rows = RowsOf({"list_orders|list|order,orders||order,orders", "send_invoice|send|invoice||invoice"});
  const auto lists = HostVocabulary::Parse(
      std::string(R"({"version":1,"terms":[{"kind":"term","from":"show","to":"list"}]})"));
  for (const Row& row : std::vector<Row>{{"blorp", ""}, {"the weather in paris", ""}, {"the orders", "list_orders"}}) {
    SCOPED_TRACE(row.turn);
    const Selection answer = lists->Reader()->Select(rows, row.turn, NamesOf(rows), "");
    EXPECT_EQ(answer.Tool, row.tool);
    if (*row.tool == '\0') {
      EXPECT_EQ(answer.Outcome(), "unread");
      EXPECT_TRUE(answer.Rewrites.empty());
    }
  }
  const auto views = RowsOf({"view_views|view|view,views||view,views", "send_invoice|send|invoice||invoice"});
  const auto viewing = HostVocabulary::Parse(
      std::string(R"({"version":1,"terms":[{"kind":"term","from":"show","to":"view"}]})"));
  for (const Row& row : std::vector<Row>{{"my view", "view_views"},
                                         {"the view", "view_views"},
                                         {"my show", "view_views"},
                                         {"my veiw", "view_views"},
                                         {"the viwe", "view_views"},
                                         {"blorp", ""},
                                         {"hello world", ""}}) {
    SCOPED_TRACE(row.turn);
    EXPECT_EQ(viewing->Reader()->Select(views, row.turn, NamesOf(views), "").Tool, row.tool);
  }
}

TEST(PipelineTest, ManyRowsNoClauseCanPassChangeNoReading) {
  // A clause past the first of a reading of many rows visits only the rows
  // its words or senses reach: rows no clause can pass change nothing, under
  // each way a row passes (its action, its object, a sense group of its
  // verb, a reading sense near the clause's).
  const std::vector<ToolTerms> rows = RowsOf({"list_widgets|list|widget||", "delete_widgets|delete|widget||",
                                              "check_gauges|check|gauge||", "frob_gizmos|frob|gizmo||"});
  std::vector<ToolTerms> many = rows;
  for (int i = 0; i < 80; ++i) {
    const std::string n = std::to_string(i);
    many.push_back(RowOf("twiddle_knob" + n + "|twiddle|knob" + n + "||"));
  }
  for (const char* turn : {"hello there. inspect everything", "hello there, inspect everything",
                           "frob the gizmo and then inspect everything", "frob the gizmo, then show me everything",
                           "frob the gizmo and delete the widgets", "frob the gizmo, then list them all",
                           "frob the gizmo. check the widgets and the gauges", "frob the gizmo; the widgets"}) {
    SCOPED_TRACE(turn);
    const Selection few = SelectAll(rows, turn);
    const Selection all = SelectAll(many, turn);
    EXPECT_EQ(all.Tool, few.Tool);
    EXPECT_EQ(all.Candidates, few.Candidates);
    EXPECT_EQ(all.Confirm, few.Confirm);
    EXPECT_EQ(all.Missing, few.Missing);
  }
}

void ExpectReadAlike(const Selection& read, const Selection& plain) {
  EXPECT_EQ(read.Tool, plain.Tool);
  EXPECT_EQ(read.Confirm, plain.Confirm);
  EXPECT_EQ(read.Candidates, plain.Candidates);
  EXPECT_EQ(read.Arguments, plain.Arguments);
  EXPECT_EQ(read.Missing, plain.Missing);
  EXPECT_EQ(read.Rewrites, plain.Rewrites);
  EXPECT_EQ(read.Slips, plain.Slips);
  EXPECT_EQ(read.DecidedBy, plain.DecidedBy);
  EXPECT_EQ(read.Question, plain.Question);
  EXPECT_EQ(read.Verbal, plain.Verbal);
  EXPECT_EQ(read.MatchedWords, plain.MatchedWords);
  EXPECT_EQ(read.Offered, plain.Offered);
}

// The session reads a text and the same text with blanks before or after it
// once, for all: the reader must give them the same reading.
TEST(PipelineTest, BlanksAroundATurnChangeNothing) {
  const std::vector<ToolTerms> archive = RowsOf({"archive_invoices|archive|invoice,invoices||invoice,invoices"});
  const std::vector<std::pair<const std::vector<ToolTerms>*, std::string>> turns{
      {&Invoices(), "the invoice"},
      {&Invoices(), "the invoice for ACME"},
      {&Invoices(), "INV-1"},
      {&Invoices(), "get invoice INV-1"},
      {&Invoices(), "get invoice \"INV 1\""},
      {&Invoices(), "create an invoice for customer c-7, then get invoice"},
      {&Invoices(), "get the invoce"},
      {&Invoices(), "invoice id: INV-9"},
      {&Invoices(), "  hello there"},
      {&archive, "invoices"},
      {&archive, "archive invoices"},
  };
  for (const auto& [rows, turn] : turns) {
    const Selection plain = SelectAll(*rows, turn);
    const std::vector<std::pair<std::string, std::string>> around{
        {"", " "}, {"", "\t\n"}, {"", " \r\n\f\v "}, {" ", ""}, {"\t", ""}, {"\n\n", ""}, {" \r\n\f\v ", ""},
        {"  ", " \n"}, {"\n", "\n"},
    };
    for (const auto& [before, after] : around) {
      const std::string blanked = before + turn + after;
      SCOPED_TRACE(blanked);
      ExpectReadAlike(SelectAll(*rows, blanked), plain);
    }
  }
}

// With other white space around a turn, the session shares the bare turn's
// reading only when the host's rewrites read both alike: then the reader
// must read them alike; where the rewrites differ, so may the readings.
TEST(PipelineTest, WhiteSpaceAroundATurnChangesNothingTheHostReadsAlike) {
  const auto rows = RowsOf({"get_invoice|get|invoice,invoices|invoiceId|invoice,invoices",
                            "get_ledger|get|ledger||ledger"});
  const auto vocabulary = HostVocabulary::Parse(
      std::string(R"({"version":1,"terms":[{"kind":"term","from":"bill","to":"invoice"}]})"));
  const std::vector<std::shared_ptr<const Selector::Reader>> readers{vocabulary->Reader(),
                                                                     HostVocabulary::Shared().Reader()};
  struct Case {
    const char* turn;
    const char* before;
    const char* after;
    bool alike;     // with the "bill" vocabulary
    bool rewritten;  // the bare turn only has "bill" rewritten
  };
  const std::vector<Case> cases{
      {"get invoice INV-1", "\u00A0", "", true, false},
      {"get invoice INV-1", "", "\u3000", true, false},
      {"get invoice INV-1", " \u2028\t", "\u00A0 \n", true, false},
      {"get the ledger", "\u00A0 ", " \u00A0", true, false},
      // Rewritten alike, but the first word glued to the white space.
      {"get bill INV-1", "\u00A0", "", false, false},
      {"bill INV-1", "\u00A0", "", false, true},
      {"get bill", "", "\u00A0", false, true},
      {"bill", "\u3000", "\u3000", false, true},
  };
  for (const auto& reader : readers) {
    const bool rewrites = reader != readers.back();
    for (const Case& row : cases) {
      const std::string spaced = std::string(row.before) + row.turn + row.after;
      SCOPED_TRACE(spaced);
      const bool alike = reader->HostsAlike(rows, spaced, row.turn, NamesOf(rows), "");
      EXPECT_EQ(alike, row.alike || !rewrites);
      const Selection bare = reader->Select(rows, row.turn, NamesOf(rows), "");
      const Selection read = reader->Select(rows, spaced, NamesOf(rows), "");
      if (alike) {
        ExpectReadAlike(read, bare);
      } else if (row.rewritten) {
        // The spaced turn's "bill" is glued to the white space.
        EXPECT_NE(read.Rewrites, bare.Rewrites);
      }
    }
  }
}

// The session shares a reading between texts of the same words with other
// blanks between them when the reading read no white space of the marked
// text and the noun-phrase reading's blank tests agree: the reader must read
// such texts alike. Where it did read white space (a value of several words
// keeps what was typed between them), the readings may differ.
TEST(PipelineTest, BlanksBetweenWordsChangeNothingTheReadingDidNotRead) {
  struct Case {
    const char* turn;
    const char* spaced;
    bool read_spaces;
  };
  const std::vector<Case> cases{
      {"get invoice INV-1", "get\ninvoice  INV-1", false},
      {"create an invoice for customer c-7, then get invoice", "create an invoice\r\nfor customer c-7,\nthen get invoice",
       false},
      {"the invoice", "the\tinvoice", false},
      {"invoice id: INV-9", "invoice\nid:\n INV-9", false},
      {"get invoice \"INV 1\"", "get invoice \"INV\n1\"", true},
      {"get invoice 'INV 2'", "get invoice 'INV\t2'", true},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.spaced);
    const std::uint64_t before = Selector::Reader::Marks::SpaceReads();
    const Selection plain = SelectAll(Invoices(), row.turn);
    EXPECT_EQ(Selector::Reader::Marks::SpaceReads() != before, row.read_spaces);
    EXPECT_TRUE(Selector::Reader::ShownAlike(row.turn, row.spaced));
    const Selection spaced = SelectAll(Invoices(), row.spaced);
    if (!row.read_spaces) {
      ExpectReadAlike(spaced, plain);
    } else {
      EXPECT_NE(spaced.Arguments, plain.Arguments);
    }
  }
  // The blank tests of the noun-phrase reading.
  EXPECT_FALSE(Selector::Reader::ShownAlike("INV-1 INV-2", "INV-1\nINV-2"));
  EXPECT_FALSE(Selector::Reader::ShownAlike("and the invoice", "and\nthe invoice"));
  EXPECT_TRUE(Selector::Reader::ShownAlike("and the invoice", "and the\ninvoice"));
}

TEST(PipelineTest, ANounPhraseIsNotVerbal) {
  const Selection answer = SelectAll(Invoices(), "the invoice");
  EXPECT_FALSE(answer.Verbal);
}

TEST(PipelineTest, EveryArgumentComesFromTheTurn) {
  const Selection answer = SelectAll(Invoices(), "get invoice INV-1");
  ASSERT_EQ(answer.Outcome(), "resolved");
  EXPECT_EQ(answer.Arguments.at("invoiceId"), "INV-1");
  EXPECT_EQ(answer.Sources, (OrdinalMap<std::string>{{"invoiceId", "turn"}}));
  EXPECT_EQ(answer.Question, "");
}

TEST(PipelineTest, ConfirmsCarryTheEvidence) {
  const Selection answer = SelectAll(RowsOf({"archive_invoices|archive|invoice,invoices||invoice,invoices"}),
                                     "invoices");
  EXPECT_EQ(answer.Axis, "object");
  EXPECT_TRUE(answer.Candidates.empty());
  EXPECT_TRUE(answer.Question.empty());
}

TEST(PipelineTest, PutFirstAndOffered) {
  const Selector::Reader& reader = EnglishReader();
  const auto rows = RowsOf({"archive_invoices|archive|invoice,invoices||invoice,invoices",
                            "get_invoice|get|invoice|invoiceId|invoice"});
  Selection answer;
  answer.Tool = "archive_invoices";
  answer.Candidates = {"archive_invoices"};
  answer.Axis = "object";
  EXPECT_TRUE(reader.PutFirst(rows, answer));
  answer.Axis = "both";
  EXPECT_FALSE(reader.PutFirst(rows, answer));
  answer.Axis = "object";
  answer.Verbal = true;
  EXPECT_FALSE(reader.PutFirst(rows, answer));
  answer.Verbal = false;
  answer.Tool = "get_invoice";
  EXPECT_FALSE(reader.PutFirst(rows, answer));
  answer.Tool = "not_in_the_table";
  EXPECT_TRUE(reader.PutFirst(rows, answer));

  EXPECT_EQ(Selector::Reader::Offered(answer), std::vector<std::string>{"not_in_the_table"});
  Selection several;
  several.Candidates = {"a", "b"};
  EXPECT_EQ(Selector::Reader::Offered(several), (std::vector<std::string>{"a", "b"}));
}

TEST(ValuesForTest, ReadsAReplyForAChosenTool) {
  const Selector::Reader& reader = EnglishReader();
  const auto& rows = Invoices();
  const auto visible = NamesOf(rows);
  std::vector<std::string> loose{"stale"};

  auto values = reader.ValuesFor(rows, "it is INV-9 and ACME", visible, &rows[0], loose);
  EXPECT_EQ(values, (OrdinalMap<std::string>{{"invoiceId", "INV-9"}}));
  EXPECT_EQ(loose, std::vector<std::string>{"ACME"});

  values = reader.ValuesFor(rows, "INV-9", visible, &rows[0], loose);
  EXPECT_TRUE(values.empty());
  EXPECT_EQ(loose, std::vector<std::string>{"INV-9"});

  // Nothing for an empty reply, no tool, or a tool the agent does not see.
  EXPECT_TRUE(reader.ValuesFor(rows, "", visible, &rows[0], loose).empty());
  EXPECT_TRUE(loose.empty());
  EXPECT_TRUE(reader.ValuesFor(rows, "INV-9", visible, nullptr, loose).empty());
  EXPECT_TRUE(reader.ValuesFor(rows, "INV-9", std::vector<std::string>{"create_invoice"}, &rows[0], loose).empty());
  EXPECT_TRUE(loose.empty());
}

// Several tools asked at once get what each gets alone, a tool that is none
// or not seen included; asked for few loose values, each keeps the first of
// its loose values, one more than it has parameters.
TEST(ValuesForTest, EachToolAsAlone) {
  const Selector::Reader& reader = EnglishReader();
  const auto& rows = Invoices();
  const auto visible = NamesOf(rows);
  std::vector<const ToolTerms*> tools{nullptr};
  for (const ToolTerms& row : rows) tools.push_back(&row);
  for (const char* reply : {"it is INV-9 and ACME", "INV-9", "", "send it to ACME on May 5", "the first one",
                            "INV-1 INV-2 INV-3 INV-4", "INV-1 INV-2 ACME", "ACME BETA"}) {
    SCOPED_TRACE(reply);
    for (const std::vector<std::string>& seen : {visible, std::vector<std::string>{rows[0].Name}}) {
      for (const bool few : {false, true}) {
        SCOPED_TRACE(few);
        const auto each = reader.ValuesForEach(rows, reply, seen, tools, few);
        ASSERT_EQ(each.size(), tools.size());
        for (std::size_t t = 0; t < tools.size(); ++t) {
          std::vector<std::string> loose{"stale"};
          EXPECT_EQ(each[t].values, reader.ValuesFor(rows, reply, seen, tools[t], loose));
          if (few && tools[t] != nullptr && loose.size() > tools[t]->Needs.size() + 1)
            loose.resize(tools[t]->Needs.size() + 1);
          EXPECT_EQ(each[t].loose, loose);
        }
      }
    }
  }
}

}  // namespace
}  // namespace kiv

namespace kiv {
namespace {

TEST(PipelineTest, SlipsAndTheirArbitration) {
  const auto rows = RowsOf({"get_invoice|get|invoice,invoices|invoiceId|invoice,invoices",
                            "get_report|get|report,reports||report,reports",
                            "get_invoice_report|get|invoice,invoices,report,reports||invoice,invoices;report,reports"});
  // The typed words and the slip-corrected words read different tools: both
  // are offered, and the rewrites show the slip.
  const Selection both = SelectAll(rows, "get invocie report");
  EXPECT_EQ(both.Tool, "");
  EXPECT_EQ(both.Candidates, (std::vector<std::string>{"get_invoice_report", "get_report"}));
  EXPECT_EQ(both.Rewrites, std::vector<std::string>{"english:unread-slip invocie -> invoice"});
  EXPECT_EQ(both.Question, "Which do you mean: get invoice report or get report?");

  // Only the English reading resolves: the deciding rule is "english".
  const Selection read = SelectAll(rows, "get invocie INV-3");
  EXPECT_EQ(read.Tool, "get_invoice");
  EXPECT_EQ(read.DecidedBy, "english");
  EXPECT_EQ(read.Slips, std::vector<std::string>{"invocie -> invoice"});
  EXPECT_EQ(read.Rewrites, std::vector<std::string>{"english:slip invocie -> invoice"});
}

TEST(PipelineTest, AHostRewriteThatChangesTheReadingIsMarked) {
  const auto rows = RowsOf({"get_invoice|get|invoice,invoices|invoiceId|invoice,invoices",
                            "get_ledger|get|ledger||ledger"});
  const auto vocabulary = HostVocabulary::Parse(
      std::string(R"({"version":1,"terms":[{"kind":"term","from":"bill","to":"invoice"}]})"));
  const auto reader = vocabulary->Reader();
  const Selection answer = reader->Select(rows, "get bill INV-1", NamesOf(rows), "");
  EXPECT_EQ(answer.Tool, "get_invoice");
  EXPECT_EQ(answer.DecidedBy, "rewrite");
  ASSERT_FALSE(answer.Rewrites.empty());
  EXPECT_EQ(answer.Arguments.at("invoiceId"), "INV-1");

  // The same vocabulary leaves a turn it does not rewrite alone.
  const Selection plain = reader->Select(rows, "get ledger", NamesOf(rows), "");
  EXPECT_EQ(plain.Tool, "get_ledger");
  EXPECT_EQ(plain.DecidedBy, "admission");
}

// A long text read twice while host readings are kept is read once; the
// second answer is the first, and it tells the same white-space reads, on
// which the session's sharing of readings rests. Another visible set is
// read afresh.
TEST(PipelineTest, KeptHostReadingsAnswerAsAfresh) {
  const Selector::Reader& reader = EnglishReader();
  const std::vector<ToolTerms>& rows = Invoices();
  std::string turn = "get invoice \"INV\t2\" for";
  while (turn.size() < 2048) turn += " the customer";
  const std::vector<std::string> visible = NamesOf(rows);
  const std::vector<std::string> fewer = {visible.back()};
  const auto counted = [&](std::span<const std::string> names) {
    const std::uint64_t spaces = Selector::Reader::Marks::SpaceReads();
    Selection read = reader.Hosted(rows, turn, names, "");
    return std::make_pair(std::move(read), Selector::Reader::Marks::SpaceReads() - spaces);
  };
  const auto [afresh, afresh_spaces] = counted(visible);
  const auto [fewer_afresh, fewer_spaces] = counted(fewer);
  ASSERT_GT(afresh_spaces, 0U);
  ASSERT_NE(afresh.Candidates, fewer_afresh.Candidates);
  const Selector::Reader::HostReadings kept(reader);
  for (int time = 0; time < 2; ++time) {
    SCOPED_TRACE(time);
    const auto [read, spaces] = counted(visible);
    ExpectReadAlike(read, afresh);
    EXPECT_EQ(spaces, afresh_spaces);
    const auto [fewer_read, fewer_read_spaces] = counted(fewer);
    ExpectReadAlike(fewer_read, fewer_afresh);
    EXPECT_EQ(fewer_read_spaces, fewer_spaces);
  }
}

// A long text parsed while host readings are kept is marked once for views
// that share their word sets (the reading of a turn and the values of a
// reply over the same rows): the values read, and the white-space reads
// told, are those of a parse afresh; a view of other rows marks it anew
// ("customerId" is a parameter's name only where create_invoice is seen).
TEST(PipelineTest, KeptMarksAnswerAsAfresh) {
  const Selector::Reader& reader = EnglishReader();
  const std::vector<ToolTerms>& rows = Invoices();
  std::string turn = "get invoice \"INV\t2\" for customerId C-7";
  while (turn.size() < 2048) turn += " and the customer";
  const std::vector<std::string> all = NamesOf(rows);
  struct KeptMarksCase {
    const char* name;
    std::vector<std::string> read;
    std::vector<std::string> valued;
    const ToolTerms* tool;
  };
  const std::vector<KeptMarksCase> cases{
      {"the rows read are the rows valued", all, all, &rows[0]},
      {"the same rows, the other tool valued", all, all, &rows[1]},
      {"fewer rows valued than read", all, {"get_invoice"}, &rows[0]},
      {"more rows valued than read", {"get_invoice"}, all, &rows[1]},
      {"other rows valued than read", {"create_invoice"}, {"get_invoice"}, &rows[0]},
  };
  const auto valued = [&](const std::vector<std::string>& names, const ToolTerms* tool) {
    const std::uint64_t spaces = Selector::Reader::Marks::SpaceReads();
    const std::uint64_t starts = Selector::Reader::Marks::StartSearches();
    std::vector<std::string> loose;
    OrdinalMap<std::string> values = reader.ValuesFor(rows, turn, names, tool, loose);
    return std::make_tuple(std::move(values), std::move(loose), Selector::Reader::Marks::SpaceReads() - spaces,
                           Selector::Reader::Marks::StartSearches() - starts);
  };
  for (const KeptMarksCase& row : cases) {
    SCOPED_TRACE(row.name);
    const auto afresh = valued(row.valued, row.tool);
    ASSERT_GT(std::get<2>(afresh), 0U);
    const Selector::Reader::HostReadings kept(reader);
    reader.Hosted(rows, turn, row.read, "");
    for (int time = 0; time < 2; ++time) {
      SCOPED_TRACE(time);
      EXPECT_EQ(valued(row.valued, row.tool), afresh);
    }
  }
}

}  // namespace
}  // namespace kiv
