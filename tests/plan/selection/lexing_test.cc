/*
 * Tests how Selector::Reader cuts an utterance into clauses. Lexed splits the text into clauses of
 * lower-cased tokens, marks which clauses are questions and reports the joining word in front of
 * each clause. WithoutAsides blanks out bracketed asides. EnglishReader's Clauses takes optional
 * action and object sets and decides whether clauses split at a conjunction stay apart or merge
 * back into one.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "english_reader.h"
#include "plan/selection/reader.h"

namespace kiv {
namespace {

using testing_support::EnglishReader;
using testing_support::Words;
using Reader = Selector::Reader;

// Three parallel vectors with one entry per clause, so a whole utterance is checked with three
// comparisons.
struct Lexed {
  std::vector<std::vector<std::string>> tokens;
  std::vector<bool> interrogative;
  std::vector<std::string> conjoined;
};

// Reader::Lexed returns the clauses and fills `conjoined` through its out-parameter. The rows
// below show that it gets one entry per clause, "" where no joining word came before.
Lexed Lex(const std::string& utterance) {
  Lexed lexed;
  for (const auto& clause : Reader::Lexed(utterance, lexed.conjoined)) {
    lexed.tokens.push_back(clause.Tokens);
    lexed.interrogative.push_back(clause.Interrogative);
  }
  return lexed;
}

TEST(LexingTest, Clauses) {
  struct Case {
    const char* utterance;
    std::vector<std::vector<std::string>> tokens;
    std::vector<bool> interrogative;
    std::vector<std::string> conjoined;
  };
  // The cases pin several rules. Punctuation alone gives no clause, not one empty clause. A
  // trailing "and" adds no clause, and a full stop before "and" leaves "" as the joining word.
  // "and then" records "then". The endings 're, 'd, 'm and 'll expand, but "don't" and "John's"
  // split at the apostrophe, while a curly apostrophe keeps the word whole. Letters beyond ASCII
  // keep their case. The point in "notes#2.txt" starts a new clause. Mark characters stay inside
  // their words.
  const std::vector<Case> cases{
      {"", {}, {}, {}},
      {" .?! ;, ", {}, {}, {}},
      {"Open the File.", {{"open", "the", "file"}}, {false}, {""}},
      {"what's new?", {{"whats", "new"}}, {true}, {""}},
      {"Is it done?", {{"is", "it", "done"}}, {true}, {""}},
      {"delete the file and then restart", {{"delete", "the", "file"}, {"restart"}}, {false, false}, {"", "then"}},
      {"list files, and archive them", {{"list", "files"}, {"archive", "them"}}, {false, false}, {"", "and"}},
      {"open notes#2.txt", {{"open", "notes", "2"}, {"txt"}}, {false, false}, {"", ""}},
      {"\u00DCn\u00EFcode Files", {{"\u00DCn\u00EFcode", "files"}}, {false}, {""}},
      {"you're", {{"you", "are"}}, {false}, {""}},
      {"he'd", {{"he", "would"}}, {false}, {""}},
      {"I'm", {{"i", "am"}}, {false}, {""}},
      {"that'll", {{"that", "will"}}, {false}, {""}},
      {"'ll do it", {{"ll", "do", "it"}}, {false}, {""}},
      {"don\u2019t", {{"don\u2019t"}}, {false}, {""}},
      {"don't", {{"don", "t"}}, {false}, {""}},
      {"John's", {{"john", "s"}}, {false}, {""}},
      {"list files and", {{"list", "files"}}, {false}, {""}},
      {"list files and. show x", {{"list", "files"}, {"show", "x"}}, {false, false}, {"", ""}},
      {"what? and", {{"what"}}, {true}, {""}},
      {"list files (all of them) now", {{"list", "files", "now"}}, {false}, {""}},
      {"a (b", {{"a", "b"}}, {false}, {""}},
      {"a) b", {{"a", "b"}}, {false}, {""}},
      // White space beyond ASCII parts words as the marker parts them.
      {"show order\u00A04711", {{"show", "order", "4711"}}, {false}, {""}},
      {"show\u2009order\u30004711", {{"show", "order", "4711"}}, {false}, {""}},
      {"list files\u2028and\u2029archive them", {{"list", "files"}, {"archive", "them"}}, {false, false},
       {"", "and"}},
      {"show order\u00854711", {{"show", "order", "4711"}}, {false}, {""}},
      {"caf\u00E9\u00A0\u00A71", {{"caf\u00E9", "\u00A71"}}, {false}, {""}},
      {"close \u00A70 and \u00B6name \u20211", {{"close", "\u00A70"}, {"\u00B6name", "\u20211"}}, {false, false},
       {"", "and"}},
  };
  for (const auto& row : cases) {
    // Each failure is labelled with its utterance, so the failing row can be told apart.
    SCOPED_TRACE(row.utterance);
    const Lexed lexed = Lex(row.utterance);
    EXPECT_EQ(lexed.tokens, row.tokens);
    EXPECT_EQ(lexed.interrogative, row.interrogative);
    EXPECT_EQ(lexed.conjoined, row.conjoined);
  }
}

// An aside, brackets included, becomes one blank. With the blanks around it, "(all of them)"
// leaves three blanks, and a nested aside goes as a whole. An unmatched bracket leaves the text
// unchanged.
TEST(LexingTest, WithoutAsides) {
  EXPECT_EQ(Reader::WithoutAsides("list files (all of them) now"), "list files   now");
  EXPECT_EQ(Reader::WithoutAsides("a (b (c) d) e"), "a   e");
  EXPECT_EQ(Reader::WithoutAsides("a (b"), "a (b");
  EXPECT_EQ(Reader::WithoutAsides("a) b"), "a) b");
  EXPECT_EQ(Reader::WithoutAsides(""), "");
  EXPECT_EQ(Reader::WithoutAsides("no asides"), "no asides");
}

// Rows with with_actions false pass no action set. Then "delete the file and the folder" splits at
// "and", while with the set it stays one clause. A full stop keeps clauses apart even when the
// second has no action.
TEST(LexingTest, Rejoin) {
  const OrdinalSet actions = Words({"delete", "open", "close"});
  const OrdinalSet objects = Words({"file"});
  struct Case {
    const char* utterance;
    bool with_actions;
    std::vector<std::vector<std::string>> tokens;
  };
  const std::vector<Case> cases{
      {"delete the file and the folder", true, {{"delete", "the", "file", "and", "the", "folder"}}},
      {"open the file and delete it", true, {{"open", "the", "file"}, {"delete", "it"}}},
      {"open and close the file", true, {{"open", "and", "close", "the", "file"}}},
      {"delete the file and the folder", false, {{"delete", "the", "file"}, {"the", "folder"}}},
      {"open the file. and delete it", true, {{"open", "the", "file"}, {"delete", "it"}}},
      {"open the file, then the folder?", true, {{"open", "the", "file", "then", "the", "folder"}}},
      {"open the file. the folder?", true, {{"open", "the", "file"}, {"the", "folder"}}},
      {"open the file then the folder?", true, {{"open", "the", "file", "then", "the", "folder"}}},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.utterance);
    std::vector<std::vector<std::string>> tokens;
    for (const auto& clause :
         EnglishReader().Clauses(row.utterance, row.with_actions ? &actions : nullptr, &objects)) {
      tokens.push_back(clause.Tokens);
    }
    EXPECT_EQ(tokens, row.tokens);
  }
  // The merged clause takes the question mark that ends its later part, so the whole clause counts
  // as interrogative.
  const auto merged = EnglishReader().Clauses("open the file then the folder?", &actions, &objects);
  ASSERT_EQ(merged.size(), 1u);
  EXPECT_TRUE(merged[0].Interrogative);
}

}  // namespace
}  // namespace kiv
