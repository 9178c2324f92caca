// Long pasted turns must be read in time linear in their length. Each case
// below once grew with the square of the turn (seconds to minutes at these
// sizes); read linearly each takes a few milliseconds at -O2. The limits are
// generous and hold the thread's processor time, which a loaded machine does
// not stretch as it does the wall clock, so that they never flake;
// bench/long_turn_bench.cc measures the times and their growth.
#include <chrono>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "english_reader.h"
#include "plan/selection/marks.h"
#include "thread_cpu_time.h"

namespace kiv {
namespace {

using test_support::CpuTimeOf;
using testing_support::EnglishReader;
using testing_support::Mark;
using testing_support::Tool;
using testing_support::Words;

#if defined(__SANITIZE_ADDRESS__) || !defined(__OPTIMIZE__)
// Unoptimised and sanitizer builds run these some ten times slower.
constexpr std::chrono::milliseconds kGenerousLimit{8000};
#else
constexpr std::chrono::milliseconds kGenerousLimit{800};
#endif

// A word of lower-case letters only, different for every n (no digit, so
// the marker leaves it a word).
std::string DistinctWord(int n) {
  std::string word = "w";
  do {
    word += static_cast<char>('a' + n % 26);
    n /= 26;
  } while (n > 0);
  return word;
}

// `count` copies of `word`, blank-separated, after `head`.
std::string Repeated(const std::string& head, const std::string& word, int count) {
  std::string text = head;
  for (int i = 0; i < count; ++i) {
    if (!text.empty()) text += ' ';
    text += word;
  }
  return text;
}

TEST(LongTurnsTest, ManyConjoinedObjectsRejoinInLinearTime) {
  // Every clause merges into the growing first one, which once was scanned
  // again, word by word, at each merge.
  constexpr int kWords = 16000;
  std::string utterance = "delete";
  for (int i = 0; i < kWords; ++i) utterance += (i == 0 ? " " : " and ") + DistinctWord(i);
  const OrdinalSet actions = Words({"delete"});
  const OrdinalSet objects = Words({"file"});
  std::vector<Selector::Clause> clauses;
  const auto took = CpuTimeOf([&] { clauses = EnglishReader().Clauses(utterance, &actions, &objects); });
  EXPECT_LT(took, kGenerousLimit);
  ASSERT_EQ(clauses.size(), 1u);
  EXPECT_EQ(clauses.front().Tokens.size(), 2u * kWords);
}

TEST(LongTurnsTest, HeadOfManyActionsInLinearTime) {
  // Every later action once walked back over all the words before it.
  constexpr int kWords = 16000;
  const std::vector<std::string> tokens = testing_support::Tokens(Repeated("file", "delete", kWords));
  const OrdinalSet actions = Words({"delete"});
  const OrdinalSet objects = Words({"file"});
  int head = 0;
  const auto took = CpuTimeOf([&] { head = EnglishReader().Head(tokens, &objects, &actions, nullptr); });
  EXPECT_LT(took, kGenerousLimit);
  EXPECT_EQ(head, kWords + 1);
}

struct Supplied {
  std::vector<std::string> missing;
  OrdinalMap<std::string> values;
};

Supplied SupplyTo(const ToolTerms& tool, const testing_support::MarkedTurn& marked) {
  Supplied supplied;
  std::set<int> claimed;
  supplied.missing = EnglishReader().Supply(tool, marked.turn, marked.actions, marked.objects, claimed,
                                            &marked.marks, &supplied.values);
  return supplied;
}

TEST(LongTurnsTest, SupplyOverManyDistinctWordsInLinearTime) {
  // Each position's fragment test once searched the marked text from its
  // start for the word.
  constexpr int kWords = 32000;
  std::string utterance = "delete file";
  for (int i = 0; i < kWords; ++i) utterance += ' ' + DistinctWord(i);
  const ToolTerms tool = Tool("delete_file", {"delete"}, {"file", "files"}, {"fileName", "owner"}, {{"file"}});
  const auto marked = Mark(EnglishReader(), utterance, {tool});
  Supplied supplied;
  const auto took = CpuTimeOf([&] { supplied = SupplyTo(tool, marked); });
  EXPECT_LT(took, kGenerousLimit);
  EXPECT_EQ(supplied.missing, (std::vector<std::string>{"fileName", "owner"}));
}

TEST(LongTurnsTest, SupplyOverManyFunctionWordsInLinearTime) {
  // Each word of the parameter's name once scanned past the function words
  // after it to the end of the turn.
  constexpr int kWords = 16000;
  const ToolTerms tool = Tool("purge", {"purge"}, {"bin"}, {"deleteAll"}, {{"bin"}});
  const auto marked = Mark(EnglishReader(), Repeated("", "all", kWords) + " x", {tool});
  Supplied supplied;
  const auto took = CpuTimeOf([&] { supplied = SupplyTo(tool, marked); });
  EXPECT_LT(took, kGenerousLimit);
  EXPECT_EQ(supplied.missing, std::vector<std::string>{"deleteAll"});
}

// Three lower-case letters, different for every n below 26 * 26 * 26.
std::string ThreeLetters(int n) {
  return {static_cast<char>('a' + n / 676 % 26), static_cast<char>('a' + n / 26 % 26),
          static_cast<char>('a' + n % 26)};
}

TEST(LongTurnsTest, BindingRecoversTypedWordsInLinearTime) {
  // A word's value as typed was once found by searching the marked text
  // from its start, for the word after every naming word and for every
  // three-letter word that might be a currency code.
  constexpr int kWords = 12000;
  std::string naming_turn = "create a project";
  std::string coded_turn = "set price";
  for (int i = 0; i < kWords; ++i) {
    naming_turn += " called " + DistinctWord(i);
    coded_turn += ' ' + ThreeLetters(i);
  }
  coded_turn += " ZAR";  // no three-letter word before it is "zar"
  const ToolTerms named = Tool("create_project", {"create"}, {"project"}, {"name"}, {{"project"}});
  const ToolTerms priced = Tool("set_price", {"set"}, {"price"}, {"currency"}, {{"price"}});
  const auto naming = Mark(EnglishReader(), naming_turn, {named});
  const auto coded = Mark(EnglishReader(), coded_turn, {priced});
  Supplied by_name, by_code;
  const auto took = CpuTimeOf([&] {
    by_name = SupplyTo(named, naming);
    by_code = SupplyTo(priced, coded);
  });
  EXPECT_LT(took, kGenerousLimit);
  EXPECT_EQ(by_name.missing, std::vector<std::string>{"name"});
  EXPECT_EQ(by_code.values.at("currency"), "ZAR");
}

TEST(LongTurnsTest, PastedTurnIsReadInLinearTime) {
  // A 40,000-byte pasted turn of ordinary requests, marked, cut into
  // clauses and supplied against a ten-parameter tool, as a reading does.
  const ToolTerms tool = Tool("update_ticket", {"update", "set", "delete"}, {"ticket", "customer", "project", "file"},
                              {"ticketId", "customerId", "startDate", "currency", "name", "ownerName", "priorityCode",
                               "scope", "dueDate", "deleteAll"},
                              {{"ticket"}, {"customer"}, {"project"}});
  std::string utterance;
  for (int i = 0; utterance.size() < 40000; ++i) {
    utterance += "please update the ticket ABC-" + std::to_string(i) + " for customer " + DistinctWord(i) +
                 " and set it in EUR since may 5 for the project called Apollo Mission, then delete " +
                 DistinctWord(2 * i) + " and " + DistinctWord(2 * i + 1) + " file delete delete all all x; ";
  }
  Supplied supplied;
  std::size_t clauses = 0;
  const auto took = CpuTimeOf([&] {
    const auto marked = Mark(EnglishReader(), utterance, {tool});
    clauses = EnglishReader().Clauses(marked.marks.Text, &marked.actions, &marked.objects).size();
    supplied = SupplyTo(tool, marked);
  });
  EXPECT_LT(took, kGenerousLimit);
  EXPECT_GT(clauses, 1u);
  EXPECT_EQ(supplied.values.at("ticketId"), "ABC-0");
}

}  // namespace
}  // namespace kiv
