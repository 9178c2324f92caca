/*
 * Drives the English reader's request-reading checks through table rows. Each row's text is split
 * into tokens, run through one reader method and compared with an expected flag, token position or
 * set of sense indices. The small word sets passed in stand for the declared terms, action verbs,
 * joiners and lemmas that a tool list would supply.
 */
#include <set>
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
using testing_support::Words;
using Reader = Selector::Reader;

// A turn asks for something unless it is a how-question about 'i' or 'we', a hypothetical 'what
// could/would', or a refusal. 'how do you export' still asks, the 'not' inside 'delete everything
// not archived' is no refusal, and a lone 'don', an empty turn and a bare noun all count as
// asking.
TEST(RequestsTest, AsksFor) {
  struct Case {
    const char* tokens;
    bool expected;
  };
  const std::vector<Case> cases{
      {"how do i export", false},
      {"how can we merge", false},
      {"how do you export", true},
      {"what could go wrong", false},
      {"what would happen", false},
      {"what is the status", true},
      {"never mind", false},
      {"don t delete it", false},
      {"please do not delete it", false},
      {"delete everything not archived", true},
      {"just don t", false},
      {"don", true},
      {"", true},
      {"status", true},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.tokens);
    EXPECT_EQ(EnglishReader().AsksFor(Tokens(row.tokens)), row.expected);
  }
}

TEST(RequestsTest, IsRequest) {
  const OrdinalSet declared = Words({"delete", "file", "files", "report", "invoice", "show"});
  const OrdinalSet actions = Words({"delete", "show"});
  // 'archive' is in neither word set above, only in this lemma lookup.
  const WordLookup lemmas(std::vector<std::string>{"archive", "delete"});
  struct Case {
    const char* tokens;
    bool interrogative;
    bool expected;
  };
  // A bare declared noun such as 'invoice' is a request, but a statement about it ('invoice is
  // paid'), an article-led phrase ('the files') and an undeclared word ('widget') are not. The
  // interrogative flag makes 'is it done' a request, yet not the negated 'don t delete it'.
  const std::vector<Case> cases{
      {"files deleted yesterday", false, false},
      {"i need the weekly report", false, true},
      {"please", false, true},
      {"", false, false},
      {"is it done", true, true},
      {"don t delete it", true, false},
      {"what is the report", false, true},
      {"delete the file", false, true},
      {"set up the invoice", false, true},  // a phrasal verb
      {"see to the invoice", false, true},  // "see" is a reading verb itself
      {"just show it", false, true},
      {"can you list the files", false, true},
      {"i want to see the files", false, true},
      {"we must close it", false, true},
      {"it is gone", false, false},
      {"the files", false, false},
      {"invoice", false, true},
      {"invoice is paid", false, false},
      {"widget", false, false},
      {"archive the invoice", false, true},  // a lexicon verb naming an action
      {"ok", false, false},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.tokens);
    Selector::Clause clause;
    clause.Tokens = Tokens(row.tokens);
    clause.Interrogative = row.interrogative;
    EXPECT_EQ(EnglishReader().IsRequest(clause, declared, &actions, &lemmas), row.expected);
  }
}

// Head returns a token position. With 'of' as the only joiner, 'report of sales' runs on to 3, but
// the article after 'of' in 'report of the sales' stops it at 1; an empty turn gives 0.
TEST(RequestsTest, Head) {
  const OrdinalSet objects = Words({"report", "sales", "file", "invoice"});
  const OrdinalSet actions = Words({"delete", "send"});
  const OrdinalSet joiners = Words({"of"});
  struct Case {
    const char* tokens;
    bool with_objects;
    int expected;
  };
  const std::vector<Case> cases{
      {"report of sales for march", true, 3},
      {"report of the sales for march", true, 1},
      {"", true, 0},
      {"report of sales", false, 3},
      {"the file that was sent", true, 2},
      {"the file the invoice", true, 2},
      {"the file and the invoice send", true, 3},
      {"file report send", true, 3},
      {"for the report", true, 3},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.tokens);
    EXPECT_EQ(EnglishReader().Head(Tokens(row.tokens), row.with_objects ? &objects : nullptr, &actions, &joiners),
              row.expected);
  }
  // No joiners: every preposition may link two objects.
  EXPECT_EQ(EnglishReader().Head(Tokens("report for sales of march"), &objects, nullptr, nullptr), 3);
}

// WriteSenses takes raw text and returns a set of sense indices. The reading verb 'show' yields
// none, and so does the negated turn, even though it names 'delete'.
TEST(RequestsTest, WriteSenses) {
  const OrdinalSet actions = Words({"delete", "show", "close"});
  const OrdinalSet objects = Words({"file", "ticket"});
  // delete is in the sixth-from-last group of the English senses (index 8), close in "resolve" (index 10).
  EXPECT_EQ(EnglishReader().WriteSenses("delete the file and close the ticket", actions, objects),
            (std::set<int>{8, 10}));
  EXPECT_EQ(EnglishReader().WriteSenses("show the file", actions, objects), std::set<int>{});
  EXPECT_EQ(EnglishReader().WriteSenses("don't delete the file", actions, objects), std::set<int>{});
}

TEST(RequestsTest, Scopes) {
  const Reader& reader = EnglishReader();
  // A reader whose scope words hold "project".
  struct Case {
    const char* turn;
    int at;
    bool placed;
    bool qualifies;
  };
  // Each row's at indexes the marked reference token. The two answers are independent: 'in <mark>
  // scope' is placed but doesn't qualify, 'the files in the <mark>' qualifies without being
  // placed, and the verbless 'in scope <mark>' gets neither.
  const std::vector<Case> cases{
      {"list files in scope \u00A70", 4, true, true},
      {"in scope \u00A70", 2, false, false},
      {"list files in the scope \u00A70", 5, true, true},
      {"list files in \u00A70 scope", 3, true, false},
      {"list files of \u00A70", 3, false, false},
      {"the files in the \u00A70", 4, false, true},
      {"list \u00A70", 1, false, false},
      {"show it in \u00A70", 3, false, false},
      {"show \u00A71 in \u00A70", 3, false, false},
      {"show x \u00A71 in it \u00A70", 5, false, true},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.turn);
    const std::vector<std::string> turn = Tokens(row.turn);
    const OrdinalSet none;
    reading::FormsMemo memo(reader);
    // Both checks read the turn only through these facts, which are built here with empty term
    // sets.
    reading::TurnFacts facts(reader, turn, none, none, nullptr);
    EXPECT_EQ(reader.PlacedInScope(facts, row.at), row.placed);
    EXPECT_EQ(reader.Qualifies(facts, row.at), row.qualifies);
  }
  // Out-of-range positions read as nothing.
  const std::vector<std::string> scope = Tokens("scope"), in_x = Tokens("in x");
  const OrdinalSet none;
  reading::FormsMemo memo(reader);
  reading::TurnFacts scope_facts(reader, scope, none, none, nullptr), in_x_facts(reader, in_x, none, none, nullptr);
  EXPECT_FALSE(reader.PlacedInScope(scope_facts, 5));
  EXPECT_FALSE(reader.Qualifies(in_x_facts, 9));
}

// The tool's To holds 'scope'. The answer is true for 'in scope <mark>', false when 'scope' also
// names the listed items, and false when no scope word appears.
TEST(RequestsTest, OnlyByItsScope) {
  ToolTerms tool;
  tool.Name = "list_scope_files";
  tool.To = {"scope"};
  const Reader& reader = EnglishReader();
  EXPECT_TRUE(reader.OnlyByItsScope(tool, Tokens("list files in scope \u00A70"), 4));
  EXPECT_FALSE(reader.OnlyByItsScope(tool, Tokens("list scope items in scope \u00A70"), 5));
  EXPECT_FALSE(reader.OnlyByItsScope(tool, Tokens("list files in \u00A70"), 3));
}

}  // namespace
}  // namespace kiv
