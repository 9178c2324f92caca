#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "english_reader.h"
#include "plan/selection/reader.h"

namespace kiv {
namespace {

using testing_support::EnglishReader;
using testing_support::Tokens;
using testing_support::Words;
using Reader = Selector::Reader;

ToolTerms Tool(const std::string& name, std::vector<std::string> does = {}, std::vector<std::string> to = {},
               std::vector<std::string> needs = {}) {
  ToolTerms tool;
  tool.Name = name;
  tool.Does = std::move(does);
  tool.To = std::move(to);
  tool.Needs = std::move(needs);
  return tool;
}

TEST(HeadsTest, ToolNames) {
  struct Case {
    const char* name;
    const char* named_head;
    const char* name_head;
    bool plural;
    bool joined;
  };
  const std::vector<Case> cases{
      {"delete", "", "", false, false},
      {"list_for_customer", "", "", false, false},
      {"get_invoice_lines_for_customer", "lines", "line", true, true},
      {"create_order_line", "line", "line", false, false},
      {"get_status_of_order", "status", "status", false, true},
      {"list_orders_for_customer", "orders", "order", true, true},
      {"get_order_lines", "lines", "line", true, false},
      {"find_for", "", "", false, false},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    const ToolTerms tool = Tool(row.name);
    EXPECT_EQ(Reader::NamedHead(tool), row.named_head);
    EXPECT_EQ(Reader::NameHead(tool), row.name_head);
    EXPECT_EQ(Reader::NamedPlural(tool), row.plural);
    EXPECT_EQ(Reader::Joined(tool), row.joined);
  }
  EXPECT_TRUE(EnglishReader().Gets(Tool("get_order")));
  EXPECT_FALSE(EnglishReader().Gets(Tool("list_orders")));
  EXPECT_TRUE(EnglishReader().Enumerates(Tool("list_orders")));
  EXPECT_FALSE(EnglishReader().Enumerates(Tool("")));
}

TEST(HeadsTest, WordsInContext) {
  for (const char* word : {"any", "it", "them", "me", "us", "a"}) {
    SCOPED_TRACE(word);
    EXPECT_FALSE(Reader::Definite(word));
  }
  for (const char* word : {"the", "every", "this", "their", "all", "each"}) {
    SCOPED_TRACE(word);
    EXPECT_TRUE(Reader::Definite(word));
  }
  const auto send = Tokens("send it to the finance team");
  EXPECT_TRUE(Reader::Destination(send, 4));   // "the" is skipped
  EXPECT_FALSE(Reader::Destination(send, 5));  // only determiners are skipped
  EXPECT_FALSE(Reader::Destination(send, 0));
  EXPECT_FALSE(Reader::Destination(send, 1));
  EXPECT_TRUE(Reader::About(Tokens("tell me about the \u00A70 report"), 4));
  EXPECT_FALSE(Reader::About(Tokens("report"), 0));
  EXPECT_TRUE(Reader::Determined(Tokens("show the \u00A70 report"), 3));
  EXPECT_TRUE(Reader::Determined(Tokens("show my report"), 2));
  EXPECT_FALSE(Reader::Determined(Tokens("show report"), 1));
  // In one pass, each position as asked alone, past the end too.
  for (const char* text : {"show the \u00A70 \u00A71 report", "my \u00A70 the", "\u00A70 \u00A71 report",
                           "show report to their \u00A72 \u00A73 and \u00A74", ""}) {
    SCOPED_TRACE(text);
    const std::vector<std::string> tokens = Tokens(text);
    const int count = static_cast<int>(tokens.size()) + 2;
    const std::vector<char> each = Reader::DeterminedEach(tokens, count);
    ASSERT_EQ(each.size(), static_cast<std::size_t>(count));
    for (int at = 0; at < count; ++at) EXPECT_EQ(each[static_cast<std::size_t>(at)] != 0, Reader::Determined(tokens, at)) << at;
  }

  const OrdinalSet objects = Words({"file", "used"});
  EXPECT_FALSE(Reader::Participle("used", objects));
  EXPECT_TRUE(Reader::Participle("archived", objects));
  EXPECT_FALSE(Reader::Participle("fileds", Words({"filed"})));
  EXPECT_TRUE(Reader::IsParticiple("running"));
  EXPECT_FALSE(Reader::IsParticiple("used"));
  EXPECT_TRUE(Reader::EndsPhrase("for"));
  EXPECT_TRUE(Reader::EndsPhrase("\u00A70"));
  EXPECT_FALSE(Reader::EndsPhrase("file"));
  EXPECT_TRUE(EnglishReader().Adverb("quickly"));
  EXPECT_FALSE(EnglishReader().Adverb("only"));
}

TEST(HeadsTest, HeadNouns) {
  const Reader& reader = EnglishReader();
  const OrdinalSet objects = Words({"invoice", "invoices", "widget"});
  const OrdinalSet actions = Words({"show"});
  EXPECT_EQ(reader.HeadNoun(Tokens("show invoices for customer acme"), 0, objects), 1);
  EXPECT_EQ(reader.HeadNoun(Tokens("show the invoice widget"), 0, objects), 3);
  EXPECT_EQ(reader.HeadNoun(Tokens("show invoice pending widget"), 0, objects), 1);
  EXPECT_EQ(reader.HeadNoun(Tokens("for invoice"), -1, objects), 1);
  EXPECT_EQ(reader.HeadNoun(Tokens("show"), 0, objects), -1);

  const OrdinalSet none;
  EXPECT_TRUE(reader.UnknownHead(Tokens("show the widget list"), 0, none, actions));
  EXPECT_FALSE(reader.UnknownHead(Tokens("show the widget list"), 0, objects, actions));
  EXPECT_FALSE(reader.UnknownHead(Tokens("show the status of the invoice"), 0, objects, actions));
  EXPECT_TRUE(reader.UnknownHead(Tokens("show the gizmo of the invoice"), 0, objects, actions));
  EXPECT_FALSE(reader.UnknownHead(Tokens("show the list"), 0, objects, actions));
  EXPECT_TRUE(reader.UnknownHead(Tokens("show gizmo archived"), 0, objects, actions));
}

TEST(HeadsTest, VerbSenses) {
  const Reader& reader = EnglishReader();
  const OrdinalSet actions = Words({"refund"});
  const OrdinalSet objects = Words({"order"});
  auto senses = [&](const char* text, bool question, int first_object, int& verb, bool& specific,
                    const WordLookup* lemmas = nullptr) {
    Selector::Clause clause;
    clause.Tokens = Tokens(text);
    clause.Interrogative = question;
    return reader.VerbSenses(clause, first_object, actions, objects, lemmas, verb, specific);
  };
  int verb = 0;
  bool specific = true;
  const std::set<int> reading{0, 1, 2, 3, 4, 5, 13};
  EXPECT_EQ(senses("what is it", true, 3, verb, specific), reading);
  EXPECT_EQ(verb, -1);
  EXPECT_FALSE(specific);
  // "could you refund the order": refund is an action word but in no sense group.
  EXPECT_EQ(senses("could you refund the order", false, 4, verb, specific), std::set<int>{});
  EXPECT_EQ(verb, 2);
  EXPECT_EQ(senses("could you delete the order", false, 4, verb, specific), std::set<int>{8});
  EXPECT_EQ(verb, 2);
  // A phrasal verb reads as its own verb; one of no sense gives a verb and no senses.
  EXPECT_EQ(senses("set up the order", false, 3, verb, specific), std::set<int>{6});
  EXPECT_EQ(verb, 0);
  EXPECT_EQ(senses("sort out the order", false, 3, verb, specific), std::set<int>{});
  EXPECT_EQ(verb, 0);
  // A lexicon verb before a determined object.
  const WordLookup lemmas(std::vector<std::string>{"archive"});
  EXPECT_EQ(senses("archive the order", false, 2, verb, specific, &lemmas), std::set<int>{});
  EXPECT_EQ(verb, 0);
  EXPECT_TRUE(specific);
  // An object named by a marked literal at the first object position.
  EXPECT_EQ(senses("order \u00A70", false, 0, verb, specific), std::set<int>{});
  EXPECT_EQ(verb, -1);
}

TEST(HeadsTest, SenseOfAndWrites) {
  const Reader& reader = EnglishReader();
  ToolTerms reader_tool = Tool("get_order", {"get", "fetch"}, {"order"});
  ToolTerms writer_tool = Tool("delete_order", {"delete", "purge"}, {"order"});
  ToolTerms unknown_tool = Tool("frob_order", {"frob"}, {"order"});
  ToolTerms bare_tool = Tool("order", {}, {"order"});
  EXPECT_EQ(reader.SenseOf(reader_tool, {}), Reader::Nearness::None);
  EXPECT_EQ(reader.SenseOf(reader_tool, {0}), Reader::Nearness::Group);
  EXPECT_EQ(reader.SenseOf(reader_tool, {2}), Reader::Nearness::Reading);
  EXPECT_EQ(reader.SenseOf(reader_tool, {2, 8}), Reader::Nearness::None);
  EXPECT_EQ(reader.SenseOf(writer_tool, {2}), Reader::Nearness::None);
  EXPECT_EQ(reader.SenseOf(unknown_tool, {2}), Reader::Nearness::None);

  EXPECT_FALSE(reader.Writes(reader_tool));
  EXPECT_TRUE(reader.Writes(writer_tool));
  EXPECT_TRUE(reader.Writes(unknown_tool));
  EXPECT_TRUE(reader.Writes(bare_tool));
  EXPECT_TRUE(reader.Changes(writer_tool));
  EXPECT_FALSE(reader.Changes(unknown_tool));
  EXPECT_TRUE(reader.WritesByName(writer_tool));
  EXPECT_TRUE(reader.SharesWrite(writer_tool, {8}));
  EXPECT_FALSE(reader.SharesWrite(writer_tool, {0, 7}));
  // A term admitted above L1 is not declared by the catalogue itself.
  writer_tool.DoesAt = {{"delete", Rung::L2}, {"purge", Rung::L0}};
  EXPECT_EQ(Reader::DeclaredVerbs(writer_tool), std::vector<std::string>{"purge"});
  writer_tool.ToAt = {{"order", Rung::L3}};
  EXPECT_FALSE(Reader::DeclaresObject(writer_tool, "order"));
  EXPECT_TRUE(Reader::DeclaresObject(reader_tool, "order"));
  EXPECT_FALSE(Reader::DeclaresObject(reader_tool, "orders"));
}

TEST(HeadsTest, AskedToWrite) {
  const Reader& reader = EnglishReader();
  const ToolTerms tool = Tool("delete_order", {"delete"}, {"order"});
  auto clauses = [](const char* text) {
    Selector::Clause clause;
    clause.Tokens = Tokens(text);
    return std::vector<Selector::Clause>{clause};
  };
  EXPECT_TRUE(reader.AskedToWrite(tool, clauses("delete the order"), Tokens("delete the order"), false));
  EXPECT_FALSE(reader.AskedToWrite(tool, clauses("deleted the order"), Tokens("deleted the order"), false));
  EXPECT_FALSE(reader.AskedToWrite(tool, clauses("if you delete the order"), Tokens("if you delete the order"), false));
  EXPECT_FALSE(reader.AskedToWrite(tool, clauses("delete the invoice"), Tokens("delete the invoice"), false));
  EXPECT_TRUE(reader.AskedToWrite(tool, clauses("delete it"), Tokens("delete it"), false));
  EXPECT_TRUE(reader.AskedToWrite(tool, clauses("show orders"), Tokens("show orders"), true));
}

TEST(HeadsTest, WriteCoverage) {
  const Reader& reader = EnglishReader();
  const ToolTerms tool = Tool("get_invoice_lines", {"get"}, {"invoice", "line"}, {"invoiceId"});
  // head "line"; tail "invoice line" spoken once; needs "invoice", "id".
  EXPECT_EQ(reader.WriteCoverage(tool, Tokens("get invoice lines")), 4);
  EXPECT_EQ(reader.WriteCoverage(tool, Tokens("get invoice lines and invoice lines")), 4);
  EXPECT_EQ(reader.WriteCoverageOf(tool, Tokens("get id")), 1);
  // A head spoken only as a destination is not counted.
  const ToolTerms send = Tool("send_report", {"send"}, {"report"}, {"teamId"});
  EXPECT_EQ(reader.WriteCoverage(send, Tokens("send it to the report")), 0);
  EXPECT_EQ(reader.WriteCoverage(send, Tokens("send the report")), 1);
}

TEST(HeadsTest, NamesAndContainers) {
  const Reader& reader = EnglishReader();
  const OrdinalSet objects = Words({"order", "file"});
  EXPECT_TRUE(reader.Named(Tokens("order \u00A70"), 0, objects));
  EXPECT_TRUE(reader.Named(Tokens("order status"), 0, objects));
  EXPECT_FALSE(reader.Named(Tokens("order file"), 0, objects));
  EXPECT_FALSE(reader.Named(Tokens("show \u00A70"), 0, objects));
  EXPECT_FALSE(reader.Named(Tokens("order widget"), 0, objects));
  EXPECT_FALSE(reader.Named(Tokens("order the"), 0, objects));
  EXPECT_EQ(reader.ContainerAt(Tokens("show contents of the folder")), 3);
  EXPECT_EQ(reader.ContainerAt(Tokens("show contents of the file")), 5);
  EXPECT_EQ(reader.ContainerAt(Tokens("show contents")), 2);
  EXPECT_TRUE(reader.IdentifiedAt(Tokens("order \u00A70"), 0, objects));
  EXPECT_TRUE(reader.IdentifiedAt(Tokens("order \u00B6id \u00A70"), 0, objects));
  EXPECT_FALSE(reader.IdentifiedAt(Tokens("order"), 0, objects));
  EXPECT_FALSE(reader.IdentifiedAt(Tokens("order \u00B6id"), 0, objects));
}

TEST(HeadsTest, NamesParameterAndCurrency) {
  const Reader& reader = EnglishReader();
  const ToolTerms tool = Tool("get_order", {"get"}, {"order"}, {"orderId", "order"});
  EXPECT_TRUE(reader.NamesParameter(tool, Tokens("get order \u00A70"), Words({"order"}), 1));
  EXPECT_FALSE(reader.NamesParameter(tool, Tokens("get order now"), Words({"order"}), 1));
  EXPECT_FALSE(reader.NamesParameter(tool, Tokens("get order"), Words({"order"}), 1));
  const auto turn = Tokens("pay 20 dollars");
  EXPECT_TRUE(reader.IsCurrencyUnit(turn, 2, {}, {}, {}));
  EXPECT_FALSE(reader.IsCurrencyUnit(turn, 2, {2}, {}, {}));
  EXPECT_FALSE(reader.IsCurrencyUnit(turn, 2, {}, {}, Words({"dollar"})));
  EXPECT_FALSE(reader.IsCurrencyUnit(turn, 3, {}, {}, {}));
  EXPECT_FALSE(reader.IsCurrencyUnit(turn, -1, {}, {}, {}));
}

}  // namespace
}  // namespace kiv
