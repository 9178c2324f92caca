/*
 * Tests the reader's parameter helpers: whether a parameter name holds an object, abbreviations,
 * the noun before a token position, and slash pairs counted in UTF-16 units. It also covers scope
 * names, name segments, whether a tool can take a word, and how many distinct references a turn
 * makes. Every check uses the English reader from the test support and tools built with Tool.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "english_reader.h"
#include "plan/selection/forms_memo.h"
#include "plan/selection/reader.h"
#include "plan/selection/turn_facts.h"

namespace kiv {
namespace {

using testing_support::EnglishReader;
using testing_support::Tokens;
using testing_support::Tool;
using testing_support::Words;
using Reader = Selector::Reader;

TEST(ParametersTest, Holds) {
  const Reader& reader = EnglishReader();
  const ToolTerms ticket_tool = Tool("close_ticket", {"close"}, {"ticket"}, {"ticketId"}, {{"ticket", "tickets"}});
  const ToolTerms repo_tool =
      Tool("get_repository", {"get"}, {"repository"}, {"repoId"}, {{"repository", "repositories"}});
  const OrdinalSet ticket = Words({"ticket"});
  struct Case {
    const char* parameter;
    bool expected;
  };
  // The cases mix camel, snake and plural forms and short spellings of "ticket". The empty name
  // holds nothing.
  const std::vector<Case> cases{
      {"ticketId", true},     {"ticket_key", true}, {"parentTicket", true}, {"ticket", true},
      {"ticketCount", false}, {"ownerTicketIdList", false}, {"id", true},   {"name", false},
      {"tktId", true}, {"tkxId", true}, {"xkId", false},        {"", false},          {"tickets", true},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.parameter);
    EXPECT_EQ(reader.Holds(ticket_tool, ticket, row.parameter), row.expected);
  }
  // A bare id holds only the tool's own object.
  EXPECT_FALSE(reader.Holds(repo_tool, ticket, "id"));
  // repoId holds repositories: an abbreviation, or a short prefix of the tool's own object.
  EXPECT_TRUE(reader.Holds(repo_tool, Words({"repository"}), "repoId"));
  EXPECT_TRUE(reader.Holds(repo_tool, Words({"repository"}), "rpId"));
  EXPECT_TRUE(reader.Holds(ticket_tool, Words({"repository"}), "reId"));  // "re" abbreviates it
  EXPECT_FALSE(reader.Holds(ticket_tool, Words({"repository"}), "rxId"));
  EXPECT_FALSE(reader.Holds(ticket_tool, Words({"repository"}), "rzId"));  // not the tool's own object
}

TEST(ParametersTest, Abbreviates) {
  // An abbreviation is shorter than the word and has at least two letters, with the word's letters
  // in order and the same first letter. So "cgf", "xfg", "c" and the whole word fail.
  EXPECT_TRUE(Reader::Abbreviates("cfg", "config"));
  EXPECT_FALSE(Reader::Abbreviates("c", "config"));
  EXPECT_FALSE(Reader::Abbreviates("config", "config"));
  EXPECT_FALSE(Reader::Abbreviates("cgf", "config"));
  EXPECT_FALSE(Reader::Abbreviates("xfg", "config"));
  // The letters are compared as characters, so a two-byte first letter still works.
  EXPECT_TRUE(Reader::Abbreviates("\u00E9t", "\u00E9tat"));
}

TEST(ParametersTest, NounBefore) {
  const Reader& reader = EnglishReader();
  const OrdinalSet objects = Words({"ticket"});
  // Position 0 has no token before it, so the result is empty.
  EXPECT_EQ(reader.NounBefore(Tokens("ticket \u00A70"), 0, objects), OrdinalSet{});
  // The plural before the position is read as its singular object.
  EXPECT_EQ(reader.NounBefore(Tokens("tickets \u00A70"), 1, objects), Words({"ticket"}));
  // A token starting with "¶" between the noun and the position is passed over.
  EXPECT_EQ(reader.NounBefore(Tokens("ticket \u00B6id \u00A70"), 2, objects), Words({"ticket"}));
  EXPECT_EQ(reader.NounBefore(Tokens("\u00B6ticket \u00A70"), 1, objects), Words({"ticket"}));
  // A position past the end of the tokens gives an empty set.
  EXPECT_EQ(reader.NounBefore(Tokens("ticket"), 5, objects), OrdinalSet{});
}

TEST(ParametersTest, PairsScopesAndSegments) {
  const Reader& reader = EnglishReader();
  // PairAt gives the place of the single slash, 5 in "owner/repo". It gives -1 for two slashes, an
  // empty side, or a non-alphanumeric character beside the slash.
  EXPECT_EQ(Reader::PairAt("owner/repo"), 5);
  EXPECT_EQ(Reader::PairAt("a/b/c"), -1);
  EXPECT_EQ(Reader::PairAt("/x"), -1);
  EXPECT_EQ(Reader::PairAt("x/"), -1);
  EXPECT_EQ(Reader::PairAt("a1/b2"), 2);
  EXPECT_EQ(Reader::PairAt("x-/y"), -1);
  // Places are counted in UTF-16 units, not in bytes of the UTF-8 text.
  EXPECT_EQ(Reader::PairIn("\u00E9/x"), 1);
  EXPECT_EQ(Reader::PairAt("\u00E9quipe/repo"), 6);
  EXPECT_EQ(Reader::PairAt("a\U0001F600b/c"), 4);  // the emoji is two units
  // A scope name needs "scope" as its last camel segment: "projectScope" passes and "scopeId" does
  // not.
  EXPECT_TRUE(reader.IsScope("projectScope"));
  EXPECT_TRUE(reader.ScopeParameter("scope"));
  EXPECT_FALSE(reader.IsScope("scopeId"));
  EXPECT_FALSE(reader.IsScope(""));
  EXPECT_TRUE(reader.HasSegment("startDate", {"start"}));
  // Segments are whole camel-case pieces, so "restart" holds no "start" segment.
  EXPECT_FALSE(reader.HasSegment("restart", {"start"}));
}

TEST(ParametersTest, CanTakeAndReferences) {
  const Reader& reader = EnglishReader();
  const ToolTerms tool = Tool("close_ticket", {"close"}, {"ticket"}, {"ticketId"}, {{"ticket"}});
  EXPECT_TRUE(reader.CanTake(tool, "tickets"));
  EXPECT_TRUE(reader.CanTake(tool, "id"));
  EXPECT_FALSE(reader.CanTake(tool, "order"));
  const OrdinalSet objects = Words({"ticket", "scope"});
  // Builds the turn facts with no actions and the objects "ticket" and "scope", then counts the
  // references.
  const auto references = [&](const char* text) {
    const std::vector<std::string> turn = Tokens(text);
    const OrdinalSet actions;
    reading::FormsMemo memo(reader);
    reading::TurnFacts facts(reader, turn, actions, objects, nullptr);
    return reader.References(facts);
  };
  // The same object with the same token twice counts as one reference.
  EXPECT_EQ(references("ticket \u00A70 and ticket \u00A70"), 1);
  EXPECT_EQ(references("ticket \u00A70 ticket \u00A71"), 2);
  EXPECT_EQ(references("\u00A70 ticket"), 0);
  EXPECT_EQ(references("files in scope \u00A70 and ticket \u00A71"), 1);  // the first stands in a scope
  // Counts the distinct tokens at the given places. The place 7 lies past the three tokens and
  // adds nothing.
  EXPECT_EQ(Reader::Distinct(Tokens("a b a"), {0, 1, 2, 7}), 2);
}

}  // namespace
}  // namespace kiv
