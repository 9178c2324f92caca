/*
 * Tests the Reader's spelling-slip primitives and the lexicon-backed near-word searches built on
 * them. A slip is an adjacent swap, one unit left out or one unit added, and lengths count UTF-16
 * units, so é is one unit. Beyond the one- and two-slip checks, the tests pin the lazy order of
 * Slips, the inflection, plural and lemma forms, and letter-count pruning. The NearWordsTest
 * fixture then checks that EnglishNear, WarmEnglishNear and EnglishNearEach agree with or without
 * a NearSlipMemo, and agree across threads filling the same memo.
 */
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "plan/selection/reader.h"
#include "plan/vocabulary/host_vocabulary.h"
#include "plan/vocabulary/lexicon.h"

namespace kiv {
namespace {

using Selector::Reader;
using Words = std::vector<std::string>;

// Drains any range of strings into a vector so that a lazy sequence can be compared with ==.
template <typename Sequence>
Words All(Sequence sequence) {
  Words words;
  for (const std::string& word : sequence) words.push_back(word);
  return words;
}

// Counts each lowercase a to z letter into one of 26 slots and skips any other unit; for example,
// "Ab" counts only b.
Reader::LetterCounts CountsOf(std::string_view word) {
  Reader::LetterCounts counts{};
  for (char c : word) {
    if (c >= 'a' && c <= 'z') ++counts[static_cast<std::size_t>(c - 'a')];
  }
  return counts;
}

// Each row is checked in both directions, because one slip must be symmetric. A replacement is not
// one slip, since it takes a deletion plus an insertion. Two units swapped three apart also fail,
// and case differences count as a difference.
TEST(SlipsTest, OneSlip) {
  struct Row {
    const char* name;
    std::string typed, word;
    bool one;
  };
  const std::array<Row, 14> rows = {{
      {"swap", "flie", "file", true},
      {"one left out", "fle", "file", true},
      {"one added", "fiile", "file", true},
      {"replacement is not one slip", "fole", "file", false},
      {"equal", "file", "file", false},
      {"empty and one unit", "", "a", true},
      {"two units swapped", "ab", "ba", true},
      {"far swap", "abc", "cba", false},
      {"two apart in length", "fi", "file", false},
      {"added at the end", "files", "file", true},
      {"two differences not adjacent", "lfie", "file", false},
      {"case counts", "File", "file", false},
      {"non-ASCII swap", "\xC3\xA9" "a", "a\xC3\xA9", true},
      {"non-ASCII unit left out", "caf", "caf\xC3\xA9", true},
  }};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Reader::OneSlip(row.typed, row.word), row.one);
    EXPECT_EQ(Reader::OneSlip(row.word, row.typed), row.one);
    // IsOneSlip must agree with OneSlip whenever both words are present.
    EXPECT_EQ(Reader::IsOneSlip(row.typed, row.word), row.one);
  }
}

// True only at exactly two slips. A replacement counts as two, so lost and last qualify. One-slip
// pairs, equal words, lengths three apart and three edits all give false.
TEST(SlipsTest, TwoSlips) {
  struct Row {
    const char* name;
    std::string typed, word;
    bool two;
  };
  const std::array<Row, 11> rows = {{
      {"replacement", "fole", "file", true},
      {"lost and last", "lost", "last", true},
      {"one left out", "fle", "file", false},
      {"one swap", "fiel", "file", false},
      {"two left out", "fi", "file", true},
      {"lengths three apart", "f", "file", false},
      {"equal", "file", "file", false},
      {"two swaps", "ifel", "file", true},
      {"insertion and deletion", "xfil", "file", true},
      {"three slips", "fxxe", "file", false},
      {"non-ASCII replacement", "caf\xC3\xA9", "cafe", true},
  }};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Reader::TwoSlips(row.typed, row.word), row.two);
  }
}

// The expected order for "ab" is deletions by position ("b", then "a"), then insertions of a to z
// at positions 0, 1 and 2, then adjacent swaps ("ba"). That gives 2 + 78 + 1 strings.
TEST(SlipsTest, SlipsInOrder) {
  Words expected = {"b", "a"};
  for (std::size_t at = 0; at <= 2; ++at) {
    for (char letter = 'a'; letter <= 'z'; ++letter) {
      std::string word = "ab";
      word.insert(at, 1, letter);
      expected.push_back(word);
    }
  }
  expected.push_back("ba");
  EXPECT_EQ(All(Reader::Slips("ab")), expected);

  // The equal units of "aa" yield no swap, so only 2 + 26 × 3 = 80 strings come out.
  const Words doubled = All(Reader::Slips("aa"));
  EXPECT_EQ(doubled.size(), 2u + 26u * 3u);  // no swap of equal units
  // "list" gives 4 deletions, 26 × 5 insertions and 3 swaps, which is 137 strings.
  EXPECT_EQ(All(Reader::Slips("list")).size(), 4u + 26u * 5u + 3u);
  // The empty word has nothing to delete or swap, so only the 26 one-letter insertions remain.
  EXPECT_EQ(All(Reader::Slips("")).size(), 26u);

  // A non-ASCII unit is left out, moved and kept whole like any other.
  const Words accented = All(Reader::Slips("\xC3\xA9x"));
  EXPECT_EQ(accented.front(), "x");
  EXPECT_EQ(accented.back(), "x\xC3\xA9");
}

// The sequence is read one step at a time: the first two values are the deletions at positions 0
// and 1, produced on demand.
TEST(SlipsTest, SlipsAreLazy) {
  auto sequence = Reader::Slips("invoice");
  auto it = sequence.begin();
  EXPECT_EQ(*it, "nvoice");
  ++it;
  EXPECT_EQ(*it, "ivoice");
}

// The expected lists show the base word first, then the -s, -d/-ed and -ing forms. A silent final
// e is dropped before -ing in "making" but kept after "ee" in "seeing" and "agreeing". There are
// no irregular forms, so "maked" appears.
TEST(SlipsTest, InflectedAndUnsingular) {
  struct Row {
    const char* word;
    Words inflected;
  };
  const std::array<Row, 5> inflections = {{
      {"see", {"see", "sees", "seed", "seeing"}},
      {"make", {"make", "makes", "maked", "making"}},
      {"list", {"list", "lists", "listed", "listing"}},
      {"agree", {"agree", "agrees", "agreed", "agreeing"}},
      {"pass", {"pass", "pass", "passes", "passed", "passing"}},
  }};
  for (const Row& row : inflections) {
    SCOPED_TRACE(row.word);
    EXPECT_EQ(All(Reader::Inflected(row.word)), row.inflected);
  }
  // Unsingular offers both plural spellings where two are possible: boxs/boxes, querys/queries.
  // "file" gets only files, and "bus" gets none.
  const std::array<Row, 4> plurals = {{
      {"box", {"boxs", "boxes"}},
      {"query", {"querys", "queries"}},
      {"file", {"files"}},
      {"bus", {}},
  }};
  for (const Row& row : plurals) {
    SCOPED_TRACE(row.word);
    EXPECT_EQ(All(Reader::Unsingular(row.word)), row.inflected);
  }
}

// Lemmas lists the word itself and then its stripped stems. deleted gives delet and delete,
// queries gives query and queri, and running gives runn and runne with no undoubling. Words too
// short to strip, such as ed and sing, and the empty word yield only themselves.
TEST(SlipsTest, Lemmas) {
  struct Row {
    const char* word;
    Words lemmas;
  };
  const std::array<Row, 7> rows = {{
      {"deleted", {"deleted", "delet", "delete"}},
      {"boxes", {"boxes", "box"}},
      {"running", {"running", "runn", "runne"}},
      {"ed", {"ed"}},
      {"sing", {"sing"}},
      {"", {""}},
      {"queries", {"queries", "query", "queri"}},
  }};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.word);
    EXPECT_EQ(Reader::Lemmas(row.word), row.lemmas);
  }
}

// Bits counts set bits: 5 is binary 101, so 2, and all 32 bits of 0xFFFFFFFF give 32.
TEST(SlipsTest, BitsAndCounts) {
  EXPECT_EQ(Reader::Bits(0), 0);
  EXPECT_EQ(Reader::Bits(5), 2);
  EXPECT_EQ(Reader::Bits(0xFFFFFFFFu), 32);

  // One unit that is not a letter plus one missing "a".
  EXPECT_FALSE(Reader::CountsWithin("Ab", CountsOf("ab"), 1));
  EXPECT_TRUE(Reader::CountsWithin("Ab", CountsOf("ab"), 2));
  EXPECT_TRUE(Reader::CountsWithin("ba", CountsOf("ab"), 0));
  EXPECT_FALSE(Reader::CountsWithin("abc", CountsOf("ab"), 0));
  EXPECT_TRUE(Reader::CountsWithin("\xC3\xA9" "b", CountsOf("b"), 1));  // one UTF-16 unit
}

// Only accounts has a lexicon word two slips away. The result is keyed by term and then by the
// lexicon word reached, here count, and lists the two-slip string that reached it, counts. Terms
// with no such word get no entry at all.
TEST(SlipsTest, TwoSlipsEnglish) {
  const WordLookup lexicon({"account", "count", "counter", "cat"});
  const Words terms = {"accounts", "dog", "kitten"};
  const auto all = Reader::TwoSlipsEnglishAll(terms, lexicon);
  ASSERT_EQ(all.size(), 1u);  // terms without a neighbour get no entry
  const Reader::TwoSlipMap& accounts = all.at("accounts");
  ASSERT_EQ(accounts.size(), 1u);
  EXPECT_EQ(accounts.at("count"), Words{"counts"});

  EXPECT_EQ(Reader::TwoSlipsEnglish("accounts", lexicon), accounts);
  EXPECT_TRUE(Reader::TwoSlipsEnglish("kitten", lexicon).empty());
  EXPECT_TRUE(Reader::TwoSlipsEnglishAll({}, lexicon).empty());
}

// The fixture uses a host vocabulary with two verb senses plus openers, a Reader built on it, and
// an eight-word lexicon for the near-word searches.
class NearWordsTest : public ::testing::Test {
 protected:
  NearWordsTest() : vocabulary_(false) {
    std::vector<VocabularySense> senses(2);
    senses[0].SetVerbs({"list", "get", "e-mail", "show"});
    senses[1].SetVerbs({"archive", "show"});
    vocabulary_.SetSenses(std::move(senses));
    vocabulary_.SetOpeners({"please", "Kindly"});
    // The Reader is built only after the senses and openers are set on the vocabulary.
    reader_ = std::make_unique<Reader>(vocabulary_);
  }

  HostVocabulary vocabulary_;
  std::unique_ptr<Reader> reader_;
  const WordLookup lexicon_{Words{"count", "lisp", "lists", "lit", "last", "lost", "cats", "mail"}};
};

// Only archive, list, please and show pass: get is too short, e-mail has a hyphen and Kindly a
// capital. Show, which belongs to both senses, appears once.
TEST_F(NearWordsTest, SlipVerbs) {
  // At least four units, all letters; openers follow the sense verbs.
  EXPECT_EQ(reader_->SlipVerbs(), (OrdinalSet{"archive", "list", "please", "show"}));
}

// Only terms of at least four letters are searched: list and accounts get memo entries, while cat
// and e-mail do not.
TEST_F(NearWordsTest, WarmFillsOnceAndSkipsShortOrNonLetterTerms) {
  NearSlipMemo memo;
  const Words terms = {"list", "cat", "e-mail", "accounts"};
  reader_->WarmEnglishNear(terms, &lexicon_, &memo);
  ASSERT_EQ(memo.Words().size(), 2u);
  EXPECT_EQ(memo.Find("cat"), nullptr);
  EXPECT_EQ(memo.Find("e-mail"), nullptr);
  // One slip then de-pluralised: lit (left out), lists (added), lits -> lit
  // (swapped); last, lost and lisp are replacements, two slips away.
  EXPECT_EQ(*memo.Find("list"), (OrdinalSet{"lists", "lit"}));
  // A term over seven units also reaches words two slips away.
  EXPECT_EQ(*memo.Find("accounts"), (OrdinalSet{"count"}));

  // A second warm with the same terms leaves the memo exactly as it was, so each term is searched
  // once.
  const NearSlipMemo::Map before = memo.Words();
  reader_->WarmEnglishNear(terms, &lexicon_, &memo);
  EXPECT_EQ(memo.Words(), before);
}

// The repeated term answers once. "lists" is left out because it is a form of the term list, which
// leaves lit. Passing no memo gives the same answer.
TEST_F(NearWordsTest, EnglishNearLeavesOutFormsOfTheTerms) {
  NearSlipMemo memo;
  const Words terms = {"list", "list"};
  EXPECT_EQ(reader_->EnglishNear(terms, &lexicon_, &memo), OrdinalSet{"lit"});  // lists is a form of list
  EXPECT_EQ(reader_->EnglishNear(terms, &lexicon_, nullptr), OrdinalSet{"lit"});

  // An empty or null lexicon yields nothing and writes nothing into the memo.
  const WordLookup empty;
  NearSlipMemo untouched;
  EXPECT_TRUE(reader_->EnglishNear(terms, &empty, &untouched).empty());
  EXPECT_TRUE(untouched.Words().empty());
  EXPECT_TRUE(reader_->EnglishNear(terms, nullptr, &untouched).empty());
  reader_->WarmEnglishNear(terms, &lexicon_, nullptr);  // nothing to fill, nothing fails
}

// Groups searched together answer as each searched alone: a term named by
// several groups, a group of terms with no words or none searched, an empty
// group, a word left out in one group (a form of its term) but not in another.
TEST_F(NearWordsTest, EachGroupAnswersAsAlone) {
  const Words terms = {"list", "accounts",   // group 0
                       "cat", "e-mail",      // group 1: no term searched
                                             // group 2: empty
                       "lits", "list",       // group 3: lists, near both, is a form of list
                       "lists",              // group 4
                       "accounts", "zzzz"};  // group 5
  // The ends are exclusive offsets into terms, and each group starts where the previous one ended.
  // The repeated 4 makes group 2 empty.
  const std::vector<std::size_t> ends = {2, 4, 4, 6, 7, 9};
  NearSlipMemo kept;
  const std::vector<std::vector<std::string>> each = reader_->EnglishNearEach(terms, ends, &lexicon_, &kept);
  ASSERT_EQ(each.size(), ends.size());
  std::size_t first = 0;
  for (std::size_t group = 0; group < ends.size(); ++group) {
    SCOPED_TRACE(group);
    // Rebuilds each group as a slice of terms and asks EnglishNear for it alone; the grouped call
    // must match, in set order.
    const std::span<const std::string> alone(terms.data() + first, ends[group] - first);
    const OrdinalSet expected = reader_->EnglishNear(alone, &lexicon_, nullptr);
    EXPECT_EQ(each[group], Words(expected.begin(), expected.end()));
    first = ends[group];
  }
  // In group 0, count comes from accounts (two slips) and lit from list.
  EXPECT_EQ(each[0], (Words{"count", "lit"}));
  // Every searched term is kept once; a second call takes them from there.
  EXPECT_EQ(kept.Words().size(), 5u);  // list, accounts, lits, lists, zzzz
  // A filled memo and no memo must both give the same groups as the first call.
  EXPECT_EQ(reader_->EnglishNearEach(terms, ends, &lexicon_, &kept), each);
  EXPECT_EQ(reader_->EnglishNearEach(terms, ends, &lexicon_, nullptr), each);

  const WordLookup empty;
  // An empty lexicon still returns one empty list per group, and no groups at all returns nothing.
  EXPECT_EQ(reader_->EnglishNearEach(terms, ends, &empty, &kept),
            std::vector<std::vector<std::string>>(ends.size()));
  EXPECT_TRUE(reader_->EnglishNearEach({}, {}, &lexicon_, &kept).empty());
}

// The shared empty lexicon's memo stays empty after use, so lookups against it leave nothing
// behind.
TEST_F(NearWordsTest, SharedEmptyLexiconKeepsNothing) {
  const Lexicon& empty = Lexicon::Empty();
  const Words terms = {"list"};
  EXPECT_TRUE(reader_->EnglishNear(terms, &empty.Lookup(), &empty.NearSlips()).empty());
  EXPECT_TRUE(empty.NearSlips().Words().empty());
}

// Four threads fill one memo at once, and each must get the single-threaded answer, with lists
// left out as a form of list.
TEST_F(NearWordsTest, ThreadsFillingOneMemoAgree) {
  NearSlipMemo memo;
  const Words terms = {"list", "accounts", "lists"};
  std::vector<OrdinalSet> results(4);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < results.size(); ++i) {
    threads.emplace_back([&, i] {
      results[i] = reader_->EnglishNear(terms, &lexicon_, &memo);
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (const OrdinalSet& result : results) EXPECT_EQ(result, (OrdinalSet{"count", "lit"}));
}

}  // namespace
}  // namespace kiv
