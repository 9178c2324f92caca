/*
 * Tests the Selector word lists and lookup types: each fixed list's size, case, uniqueness and
 * order, and the In and Negative helpers. HashedWords and WordIndex must each answer membership
 * exactly as a plain walk of their source lists does. Deferred is a read-only set that a function
 * fills on first read. Its tests check that it gathers only once, even with concurrent readers,
 * that its contents come out sorted and without repeats, that edits are refused, and that errors
 * from the function reach the reader.
 */
#include "plan/vocabulary/word_lists.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include "plan/support/errors.h"

namespace kiv {
namespace {

using namespace Selector;

// Accepts any WordList size. Rejects repeats, empty words and ASCII capitals only; bytes past
// ASCII pass.
template <std::size_t N>
void ExpectLowerCaseWithoutRepeats(const WordList<N>& list, const char* name) {
  SCOPED_TRACE(name);
  std::set<std::string_view> seen;
  for (std::string_view word : list) {
    EXPECT_TRUE(seen.insert(word).second) << word;
    EXPECT_FALSE(word.empty());
    for (char c : word) EXPECT_FALSE(c >= 'A' && c <= 'Z') << word;
  }
}

TEST(WordListsTest, ListsHaveTheirCountsAndNoRepeats) {
// static_assert turns a changed list count into a build failure. The stringised name serves as
// both its message and the trace label.
#define KIV_CHECK_LIST(list, count)                 \
  static_assert(list.size() == count, #list);       \
  ExpectLowerCaseWithoutRepeats(list, #list)
  KIV_CHECK_LIST(Pronouns, 40);
  KIV_CHECK_LIST(Determiners, 20);
  KIV_CHECK_LIST(Auxiliaries, 23);
  KIV_CHECK_LIST(Obligation, 3);
  KIV_CHECK_LIST(Volitional, 4);
  KIV_CHECK_LIST(FirstPerson, 2);
  KIV_CHECK_LIST(Subordinators, 13);
  KIV_CHECK_LIST(WhWords, 14);
  KIV_CHECK_LIST(Relatives, 8);
  KIV_CHECK_LIST(Conjunctions, 7);
  KIV_CHECK_LIST(RequestFrame, 1);
  KIV_CHECK_LIST(Prepositions, 52);
  KIV_CHECK_LIST(PersonalPronouns, 8);
  KIV_CHECK_LIST(Demonstratives, 12);
  KIV_CHECK_LIST(BackReferring, 2);
  KIV_CHECK_LIST(Ordinals, 13);
  KIV_CHECK_LIST(Quantifiers, 4);
  KIV_CHECK_LIST(Placing, 8);
  KIV_CHECK_LIST(RangeOpens, 2);
  KIV_CHECK_LIST(RangeJoins, 6);
  KIV_CHECK_LIST(PeriodDeterminers, 3);
  KIV_CHECK_LIST(Postpositions, 1);
  KIV_CHECK_LIST(OrdinalSuffixes, 4);
  KIV_CHECK_LIST(DatePrepositions, 2);
  KIV_CHECK_LIST(FromPrepositions, 2);
  KIV_CHECK_LIST(ToPrepositions, 2);
  KIV_CHECK_LIST(AsPrepositions, 2);
  KIV_CHECK_LIST(Negators, 15);
  KIV_CHECK_LIST(Negatives, 7);
  KIV_CHECK_LIST(NegatedAuxiliaries, 3);
  KIV_CHECK_LIST(Clitics, 5);
  KIV_CHECK_LIST(Contracted, 5);
  KIV_CHECK_LIST(Continuations, 4);
#undef KIV_CHECK_LIST
  EXPECT_EQ(Separators.size(), 32u);
  // Building a set of the separators proves that all 32 characters are distinct.
  EXPECT_EQ(std::set<char>(Separators.begin(), Separators.end()).size(), 32u);
  EXPECT_EQ(Terminators, ".?!;,:");
  EXPECT_EQ(Vowels, "aeiou");
}

TEST(WordListsTest, PrepositionsAreInAlphabeticalOrder) {
  // std::is_sorted on string_view compares bytes, so this is byte order, not locale order.
  EXPECT_TRUE(std::is_sorted(Prepositions.begin(), Prepositions.end()));
  EXPECT_EQ(Prepositions.front(), "about");
  EXPECT_EQ(Prepositions.back(), "without");
}

TEST(WordListsTest, CliticsPairWithContractedForms) {
  // Clitics and Contracted are parallel lists: index i of one expands to index i of the other.
  // Both ends are checked: "d" to "would" and "m" to "am".
  EXPECT_EQ(Clitics[0], "d");
  EXPECT_EQ(Contracted[0], "would");
  EXPECT_EQ(Clitics[4], "m");
  EXPECT_EQ(Contracted[4], "am");
}

TEST(WordListsTest, NegativeAndIn) {
  for (std::string_view word : {"not", "without", "can't", "mustn't", "nor"})
    EXPECT_TRUE(Negative(word)) << word;
  // Negative is exact and case-sensitive. "Not", "isnt" without its apostrophe, and the empty word
  // are all rejected.
  for (std::string_view word : {"Not", "nope", "isnt", ""}) EXPECT_FALSE(Negative(word)) << word;
  EXPECT_FALSE(In(std::span<const std::string_view>{}, "a"));
  EXPECT_TRUE(In(Prepositions, "towards"));
  EXPECT_FALSE(In(Prepositions, "Towards"));
  // A word answers for every list that holds it.
  EXPECT_TRUE(In(Pronouns, "that") && In(Relatives, "that") && In(Demonstratives, "that"));
  EXPECT_TRUE(In(Pronouns, "its") && In(BackReferring, "its"));
  EXPECT_TRUE(In(Pronouns, "u") && In(PersonalPronouns, "u"));
  // In also takes a vector of owned strings, not only string_view spans.
  const std::vector<std::string> owned = {"x", "y"};
  EXPECT_TRUE(In(owned, "y"));
}

// A hashed list reads as the list it was made from, and answers membership
// exactly as the walk of that list does.
TEST(WordListsTest, HashedWordsAnswerAsTheirList) {
  // The source has a repeated "also", an empty word, a capital and a multibyte word. Iteration
  // must reproduce it exactly, repeat included.
  const std::vector<std::string> words = {"just", "also", "", "Now", "also", "caf\u00e9"};
  const HashedWords hashed(words);
  EXPECT_TRUE(hashed == words);
  EXPECT_EQ(std::vector<std::string>(hashed.begin(), hashed.end()), words);
  // The probes include a case variant, a prefix, an extension and an unaccented form, so the hash
  // has to compare whole words.
  for (std::string_view word : {"just", "also", "", "Now", "now", "caf\u00e9", "cafe", "jus", "justs"}) {
    SCOPED_TRACE(word);
    EXPECT_EQ(In(hashed, word), In(words, word));
    EXPECT_EQ(hashed.contains(word), In(words, word));
  }
  EXPECT_FALSE(In(HashedWords(), "a"));
}

// An index of several lists answers membership exactly as a walk of each
// list does, for words that share a length or an initial with its words,
// words longer than its length slots, the empty word and bytes past ASCII.
TEST(WordListsTest, WordIndexAnswersAsItsLists) {
  // "internationalisation" is 20 bytes and "café" ends in a two-byte character. These push the
  // index past short ASCII words.
  constexpr std::string_view kLong[] = {"", "internationalisation", "-", "caf\u00e9", "throughoutthe"};
  const WordIndex index{Prepositions, Conjunctions, Auxiliaries, kLong};
  const auto listed = [&](std::string_view word) {
    return In(Prepositions, word) || In(Conjunctions, word) || In(Auxiliaries, word) || In(kLong, word);
  };
  for (std::string_view word :
       {"about", "above", "abort", "and", "any", "an", "a", "throughout", "throughoutthe", "throughoutthf",
        "internationalisation", "internationalization", "", "-", "--", "m", "caf\u00e9", "cafe", "\u00e9",
        "With", "without", "withouts", "ought", "must", "mustn", "yet", "ye", "could", "would"}) {
    SCOPED_TRACE(word);
    EXPECT_EQ(index.contains(word), listed(word));
  }
  for (std::string_view word : Prepositions) EXPECT_TRUE(index.contains(word)) << word;
  // A default index contains nothing, not even the empty word.
  EXPECT_FALSE(WordIndex{}.contains(""));
  EXPECT_FALSE(WordIndex{}.contains("a"));
}

TEST(DeferredTest, GathersOnceOnFirstRead) {
  std::atomic<int> calls = 0;
  const Deferred deferred([&] {
    ++calls;
    return std::vector<std::string>{"b", "a", "b"};
  });
  EXPECT_TRUE(Deferred::IsReadOnly());
  // Construction alone must not run the gathering function.
  EXPECT_EQ(calls, 0);
  // The function returns "b", "a", "b"; repeats collapse, giving 2. A second Count must not gather
  // again.
  EXPECT_EQ(deferred.Count(), 2u);
  EXPECT_EQ(deferred.Count(), 2u);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(deferred.Contains("a"));
  EXPECT_FALSE(deferred.Contains("A"));
  // Reading yields sorted order, whatever order the function gave.
  EXPECT_EQ(std::vector<std::string>(deferred.begin(), deferred.end()),
            (std::vector<std::string>{"a", "b"}));
  std::vector<std::string> out(4);
  // CopyTo at offset 1 fills slots 1 and 2 of 4. At offset 3 only one slot is left for two words,
  // so it throws.
  deferred.CopyTo(out, 1);
  EXPECT_EQ(out, (std::vector<std::string>{"", "a", "b", ""}));
  EXPECT_THROW(deferred.CopyTo(out, 3), Error);
}

TEST(DeferredTest, RefusesChangesAndAnEmptyFunction) {
  Deferred deferred([] { return std::vector<std::string>{"a"}; });
  try {
    // Add must throw an Error of kind kNotSupported. Reaching ADD_FAILURE means it did not throw.
    deferred.Add("b");
    ADD_FAILURE();
  } catch (const Error& error) {
    EXPECT_EQ(error.kind(), ErrorKind::kNotSupported);
  }
  EXPECT_THROW(deferred.Clear(), Error);
  EXPECT_THROW((void)deferred.Remove("a"), Error);
  // After the refused edits the set is unchanged.
  EXPECT_EQ(deferred.Count(), 1u);
  // An empty Gather function is rejected at construction, not at first read.
  EXPECT_THROW(Deferred(Deferred::Gather{}), Error);
}

TEST(DeferredTest, ConcurrentFirstReadersShareOneGathering) {
  std::atomic<int> calls = 0;
  const Deferred deferred([&] {
    ++calls;
    // The sleep widens the window in which the eight readers race for the first gathering.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return std::vector<std::string>{"x"};
  });
  std::vector<std::thread> readers;
  for (int i = 0; i < 8; ++i) readers.emplace_back([&] { EXPECT_TRUE(deferred.Contains("x")); });
  for (std::thread& reader : readers) reader.join();
  EXPECT_EQ(calls, 1);
}

TEST(DeferredTest, AnErrorReachesTheReader) {
  const Deferred deferred([]() -> std::vector<std::string> { throw Error(ErrorKind::kFormat, "bad"); });
  // An Error thrown by the gathering function propagates out of the first read.
  EXPECT_THROW((void)deferred.Count(), Error);
}

}  // namespace
}  // namespace kiv
