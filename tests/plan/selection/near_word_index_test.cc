// The near-word searches through the lexicon's index against the plain
// searches they replace: every term against every lexicon word, spelt out
// from the slip measures alone. Random terms rarely reach a word, so most
// term sets are made from the lexicon itself (its words, their inflections,
// one and two slips from them) and from letters chosen to defeat the index's
// filters.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "plan/selection/near_word_index.h"
#include "plan/selection/reader.h"
#include "plan/vocabulary/host_vocabulary.h"
#include "tests/sanitized_build.h"

namespace kiv {
namespace {

using Selector::NearWordIndex;
using Selector::Reader;
using Words = std::vector<std::string>;

// The one-slip words, as defined: each string one slip from the term, it
// and its plural spellings, their lemmas that are lexicon words.
OrdinalSet PlainOneSlip(const std::string& term, const WordLookup& lexicon) {
  OrdinalSet near;
  const auto add = [&](const std::string& spelling) {
    for (const std::string& lemma : Reader::Lemmas(spelling))
      if (lexicon.Contains(lemma)) near.insert(lemma);
  };
  for (const std::string& slip : Reader::Slips(term)) {
    add(slip);
    for (const std::string& plural : Reader::Unsingular(slip)) add(plural);
  }
  return near;
}

struct Counts {
  Reader::LetterCounts letters{};
  int others = 0;
  std::size_t length = 0;
  std::uint32_t set = 0;
};

Counts CountsOf(const std::string& word) {
  Counts counts;
  for (const char16_t unit : ToUtf16(word)) {
    ++counts.length;
    if (unit >= 'a' && unit <= 'z') {
      ++counts.letters[static_cast<std::size_t>(unit - 'a')];
      counts.set |= 1U << (unit - 'a');
    } else {
      ++counts.others;
    }
  }
  return counts;
}

// The two-slip words, as defined: every lexicon word for every term, the
// length window, the letter-set and letter-count filters, then the forms.
OrdinalMap<Reader::TwoSlipMap> PlainTwoSlips(const Words& terms, const WordLookup& lexicon) {
  OrdinalMap<Reader::TwoSlipMap> found;
  for (const std::string_view view : lexicon) {
    const std::string word(view);
    const Counts own = CountsOf(word);
    for (const std::string& term : terms) {
      const Counts their = CountsOf(term);
      if (own.length > their.length + 2 || their.length > own.length + 5) continue;
      if (own.others + Reader::Bits(own.set ^ their.set) > 6) continue;
      int apart = own.others;
      for (std::size_t k = 0; k < 26; ++k) apart += std::abs(own.letters[k] - their.letters[k]);
      if (apart > 6) continue;
      Words forms;
      for (const std::string& form : Reader::Inflected(word))
        if (Reader::CountsWithin(form, their.letters, 2) && Reader::TwoSlips(form, term)) forms.push_back(form);
      if (!forms.empty()) found[term][word] = forms;
    }
  }
  return found;
}

// A small lexicon of the suffixes the inflections and lemmas turn on (y,
// e, ee, s, x, ch, ing, ed), words that are not all letters, and a hundred
// random words over seven common letters, so that slips of one reach others.
WordLookup SmallLexicon() {
  Words words = {"account", "count", "counter", "cat", "query", "agree", "box", "church", "pass",
                 "list",    "lisp",  "lit",     "make", "see", "seed", "sing", "design", "deny",
                 "invoice", "voice", "customer", "costume", "report", "resort", "deport", "bus",
                 "status",  "axis",  "fly",  "play", "e-mail", "walk in", "Paris", "caf\xC3\xA9",
                 "need",    "send",  "sending", "ending", "rate", "dare", "read", "trade", "tread",
                 // Endings the inflections turn on that the words above lack,
                 // and letters twice over.
                 "wish", "quiz", "bookkeeper", "coffee", "toffee", "mississippi", "rhythm"};
  std::mt19937 random(7);
  for (int i = 0; i < 100; ++i) {
    std::string word;
    const std::size_t length = 3 + random() % 8;
    for (std::size_t k = 0; k < length; ++k) word += "aeinrst"[random() % 7];
    words.push_back(word);
  }
  std::sort(words.begin(), words.end());
  words.erase(std::unique(words.begin(), words.end()), words.end());
  return WordLookup(words);
}

// Terms made from the lexicon: each word, its inflections, and one and two
// edits of those (each deletion, each swap, a replacement at each end).
Words FromTheLexicon(const WordLookup& lexicon) {
  Words terms;
  for (const std::string_view view : lexicon) {
    const std::string word(view);
    for (const std::string& form : Reader::Inflected(word)) {
      terms.push_back(form);
      for (const std::string& slip : Reader::Slips(form)) {
        if (slip.size() + 1 == form.size() || slip.size() == form.size()) terms.push_back(slip);
      }
      if (!form.empty()) {
        terms.push_back("q" + form.substr(1));
        terms.push_back(form.substr(0, form.size() - 1) + "q");
        terms.push_back("z" + form + "z");
      }
    }
  }
  return terms;
}

Words Random(std::string_view letters, std::size_t count, std::size_t shortest, std::size_t longest,
             unsigned seed) {
  std::mt19937 random(seed);
  Words terms;
  for (std::size_t i = 0; i < count; ++i) {
    std::string term;
    const std::size_t length = shortest + random() % (longest - shortest + 1);
    for (std::size_t k = 0; k < length; ++k) term += letters[random() % letters.size()];
    terms.push_back(term);
  }
  return terms;
}

// Terms two edits from the lexicon's words and their inflections, chosen
// at random: two letters taken away, two put in, one of each, or one
// changed, so that the two-slip search meets every kind of neighbour of a
// word's letter counts.
Words TwoEditsFromTheLexicon(const WordLookup& lexicon, std::size_t count, unsigned seed) {
  std::mt19937 random(seed);
  Words forms;
  for (const std::string_view word : lexicon)
    for (const std::string& form : Reader::Inflected(word)) forms.push_back(form);
  const auto letter = [&random] { return static_cast<char>('a' + random() % 26); };
  Words terms;
  while (terms.size() < count) {
    std::string term = forms[random() % forms.size()];
    if (term.size() < 3) continue;
    const auto at = [&random, &term](std::size_t extra) { return random() % (term.size() + extra); };
    switch (random() % 4) {
      case 0:
        term.erase(at(0), 1);
        term.erase(at(0), 1);
        break;
      case 1:
        term.insert(at(1), 1, letter());
        term.insert(at(1), 1, letter());
        break;
      case 2:
        term.erase(at(0), 1);
        term.insert(at(1), 1, letter());
        break;
      default:
        term[at(0)] = letter();
        break;
    }
    terms.push_back(term);
  }
  return terms;
}

struct TermSet {
  const char* name;
  Words terms;
};

std::vector<TermSet> TermSets(const WordLookup& lexicon) {
  return {
      {"the lexicon's words, their inflections and slips of them", FromTheLexicon(lexicon)},
      {"two edits of the lexicon's words and their inflections", TwoEditsFromTheLexicon(lexicon, 3000, 5)},
      {"random words of every letter", Random("abcdefghijklmnopqrstuvwxyz", 1000, 4, 14, 1)},
      {"random words of the lexicon's seven letters", Random("aeinrst", 1000, 4, 12, 2)},
      // Only letters an inflection adds or takes away: the index's letter
      // sets cannot tell these terms apart.
      {"the letters inflections add", Random("degisny", 1000, 3, 12, 3)},
      {"short terms", Random("aeinrstlo", 500, 1, 4, 4)},
      {"repeated letters", {"aaaaaaaa", "ssssssssss", "eeeeeeeee", "ababababab", "sesesesese", ""}},
      {"terms that are not all letters",
       {"e-mailing", "walk-in", "Paris", "caf\xC3\xA9s", "accounts!", "customer7", "Count", "\xF0\x9F\x98\x80"
                                                                                            "customer"}},
  };
}

TEST(NearWordIndexTest, TwoSlipSearchMatchesThePlainSearch) {
  const WordLookup lexicon = SmallLexicon();
  for (const TermSet& set : TermSets(lexicon)) {
    SCOPED_TRACE(set.name);
    EXPECT_EQ(Reader::TwoSlipsEnglishAll(set.terms, lexicon), PlainTwoSlips(set.terms, lexicon));
  }
}

// The index tells a candidate from its counts of d e g i n s y, held at
// three, and its units that are not letters: words with three or more of
// those letters, of several, or of none, and with units that are not
// letters, are found as the plain search finds them.
TEST(NearWordIndexTest, TwoSlipSearchOverWordsFullOfTheInflectionLetters) {
  const WordLookup lexicon(Words{"seediness", "dinginess", "giddiness", "engineering", "singeing", "dyeing",
                                 "sissy", "essays", "assess", "designs", "needing", "sending", "sundries",
                                 "eyeing", "deeded", "dissent", "e-mailing", "sign-in", "d\xC3\xA9sign", "abc",
                                 "rhythm", "quartz"});
  for (const TermSet& set : TermSets(lexicon)) {
    SCOPED_TRACE(set.name);
    EXPECT_EQ(Reader::TwoSlipsEnglishAll(set.terms, lexicon), PlainTwoSlips(set.terms, lexicon));
  }
}

TEST(NearWordIndexTest, OneSlipSearchMatchesThePlainSearch) {
  const WordLookup lexicon = SmallLexicon();
  const auto index = NearWordIndex::Of(lexicon);
  std::vector<std::uint32_t> reached;
  for (const TermSet& set : TermSets(lexicon)) {
    SCOPED_TRACE(set.name);
    for (const std::string& term : set.terms) {
      if (!std::all_of(term.begin(), term.end(), [](char c) { return c >= 'a' && c <= 'z'; })) continue;
      reached.clear();
      index->OneSlipNear(lexicon, term, reached);
      OrdinalSet near;
      for (const std::uint32_t position : reached) near.emplace(lexicon.Words()[position]);
      ASSERT_EQ(near, PlainOneSlip(term, lexicon)) << term;
    }
  }
}

// A lexicon with more strings than the filters' bound holds has fuller
// filters: the search checks more strings and finds the same words, down to
// a filter of 64 bits that holds every hash. At 16 KB the filter of
// insertion places is made, nearly full (it is left out below about 9 KB
// for this lexicon, and every insertion looked up).
TEST(NearWordIndexTest, OneSlipSearchWithAFullFilterMatchesThePlainSearch) {
  const WordLookup lexicon = SmallLexicon();
  // Each term's words by the plain search, found once for the three filters.
  std::vector<std::pair<std::string, OrdinalSet>> expected;
  for (const TermSet& set : TermSets(lexicon)) {
    for (const std::string& term : set.terms) {
      if (!std::all_of(term.begin(), term.end(), [](char c) { return c >= 'a' && c <= 'z'; })) continue;
      expected.emplace_back(term, PlainOneSlip(term, lexicon));
    }
  }
  // A full filter makes every string of a term and checks it: under a
  // sanitizer, about a minute a filter for every term, so there every
  // eighth term is searched.
#ifdef KIV_SANITIZED
  constexpr std::size_t kEvery = 8;
#else
  constexpr std::size_t kEvery = 1;
#endif
  const std::array<std::size_t, 4> filter_bytes{8, 1024, 16 * 1024, KeptLimits::kNearWordFilterBytes};
  std::vector<std::uint32_t> reached;
  for (const std::size_t bytes : filter_bytes) {
    SCOPED_TRACE(bytes);
    const NearWordIndex index(lexicon, bytes);
    EXPECT_LE(index.Bytes(), NearWordIndex::Of(lexicon)->Bytes() + bytes);
    for (std::size_t k = 0; k < expected.size(); k += kEvery) {
      const auto& [term, near_plain] = expected[k];
      reached.clear();
      index.OneSlipNear(lexicon, term, reached);
      OrdinalSet near;
      for (const std::uint32_t position : reached) near.emplace(lexicon.Words()[position]);
      ASSERT_EQ(near, near_plain) << term;
    }
  }
}

TEST(NearWordIndexTest, WarmedNearWordsMatchThePlainSearch) {
  const WordLookup lexicon = SmallLexicon();
  HostVocabulary vocabulary(false);
  const Reader reader(vocabulary);
  for (const TermSet& set : TermSets(lexicon)) {
    SCOPED_TRACE(set.name);
    NearSlipMemo memo(NearSlipMemo::kUnbounded);
    reader.WarmEnglishNear(set.terms, &lexicon, &memo);
    const OrdinalMap<Reader::TwoSlipMap> two_slips = PlainTwoSlips(set.terms, lexicon);
    for (const std::string& term : set.terms) {
      const bool warmed = term.size() >= 4 &&
                          std::all_of(term.begin(), term.end(), [](char c) { return c >= 'a' && c <= 'z'; });
      const NearSlipMemo::Near found = memo.Find(term);
      ASSERT_EQ(found != nullptr, warmed) << term;
      if (!warmed) continue;
      OrdinalSet expected = PlainOneSlip(term, lexicon);
      if (const auto entry = two_slips.find(term); entry != two_slips.end() && term.size() > 7) {
        for (const auto& [word, forms] : entry->second) expected.insert(word);
      }
      ASSERT_EQ(*found, expected) << term;
    }
  }
}

// The index holds a word's letter counts up to 255; words and terms with
// more of one letter are searched as the plain search does.
TEST(NearWordIndexTest, LetterCountsPastWhatTheIndexHolds) {
  const std::string bees(300, 'b');
  const WordLookup lexicon(Words{"box", "boxes", bees + "ox", bees + "oxe", bees + "s", bees + "e", "sing"});
  Words terms;
  for (const std::string_view word : lexicon) {
    for (const std::string& form : Reader::Inflected(word)) {
      terms.push_back(form);
      terms.push_back(form.substr(1));
      terms.push_back(form.substr(2));
      terms.push_back("bb" + form);
      terms.push_back("q" + form.substr(1));
      terms.push_back(form.substr(0, form.size() - 1) + "dq");
    }
  }
  EXPECT_EQ(Reader::TwoSlipsEnglishAll(terms, lexicon), PlainTwoSlips(terms, lexicon));
  const auto index = NearWordIndex::Of(lexicon);
  std::vector<std::uint32_t> reached;
  for (const std::string& term : Words{bees + "oxs", bees + "xo", bees.substr(1) + "oxed", "bbox", "oxes"}) {
    reached.clear();
    index->OneSlipNear(lexicon, term, reached);
    OrdinalSet near;
    for (const std::uint32_t position : reached) near.emplace(lexicon.Words()[position]);
    EXPECT_EQ(near, PlainOneSlip(term, lexicon)) << term.size();
  }
}

TEST(NearWordIndexTest, KeptWithItsWordsAndSharedByCopies) {
  const WordLookup lexicon = SmallLexicon();
  const auto index = NearWordIndex::Of(lexicon);
  EXPECT_EQ(NearWordIndex::Of(lexicon), index);
  const WordLookup copy = lexicon;
  EXPECT_EQ(NearWordIndex::Of(copy), index);
  // A list of other words has an index of its own.
  EXPECT_NE(NearWordIndex::Of(WordLookup(Words{"list"})), index);
  EXPECT_GT(index->Bytes(), 0u);
}

TEST(NearWordIndexTest, EmptyListReachesNothing) {
  const WordLookup empty;
  const NearWordIndex index(empty);
  std::vector<std::uint32_t> found;
  index.OneSlipNear(empty, "list", found);
  std::vector<NearWordIndex::Candidate> candidates;
  index.TwoSlipCandidates("accounts", candidates);
  EXPECT_TRUE(found.empty());
  EXPECT_TRUE(candidates.empty());
}

}  // namespace
}  // namespace kiv
