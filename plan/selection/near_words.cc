// English words near a table's terms: the lexicon words one or two slips
// from a term, which the reader must read as themselves rather than as
// misspelt terms, and the memo that keeps them per term and lexicon. Both
// searches walk the lexicon's near-word index (near_word_index.h), not the
// whole lexicon: a new catalogue of 90 KB over the shipped lexicon searched
// 5.6 G instructions' worth before.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "plan/selection/near_word_index.h"
#include "plan/selection/reader.h"
#include "plan/selection/word_tests.h"

namespace kiv::Selector {
namespace {

// Two-slip neighbours are searched only for terms longer than this: the
// search walks the whole lexicon, and a short term is two slips from a great
// many words.
constexpr std::size_t kTwoSlipTermsOver = 7;
// Near words are looked for only around terms of at least this many units.
constexpr std::size_t kNearTermsFrom = 4;
// The cheap filters of the two-slip search, applied before any edit
// distance: a lexicon word at most two units longer or five shorter than the
// term (its inflections add up to three units), at most six letters apart in
// letter set and in letter counts, and an inflected form at most two letters
// apart from the term (two slips change at most two letter counts).
constexpr std::size_t kLongerBy = 2;
constexpr std::size_t kShorterBy = 5;
constexpr int kMostLetterDifference = 6;
constexpr int kMostFormDifference = 2;

// What the filters of the two-slip search need of a word.
struct Profile {
  Reader::LetterCounts counts{};
  std::uint32_t letters = 0;  // bit k: letter k occurs
  int others = 0;             // units that are not letters
  std::size_t length = 0;     // in UTF-16 units
};

Profile ProfileOf(std::string_view word) {
  Profile profile;
  const auto count = [&profile](auto unit) {
    ++profile.length;
    if (unit >= 'a' && unit <= 'z') {
      const auto k = static_cast<std::size_t>(unit - 'a');
      ++profile.counts[k];
      profile.letters |= 1U << k;
    } else {
      ++profile.others;
    }
  };
  if (IsAsciiText(word)) {
    for (const char unit : word) count(unit);
  } else {
    for (const char16_t unit : ToUtf16(word)) count(unit);
  }
  return profile;
}

int CountDifference(const std::array<std::uint8_t, 26>& a, const Reader::LetterCounts& b, int most) {
  int sum = 0;
  for (std::size_t k = 0; k < a.size() && sum <= most; ++k)
    sum += std::abs(std::min<int>(a[k], 255) - std::min(b[k], 255));
  return sum;
}

bool AllLetters(std::string_view word) {
  return std::all_of(word.begin(), word.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

}  // namespace

OrdinalMap<Reader::TwoSlipMap> Reader::TwoSlipsEnglishAll(std::span<const std::string> terms,
                                                          const WordLookup& lexicon) {
  OrdinalMap<TwoSlipMap> found;
  if (terms.empty() || lexicon.empty()) return found;
  const std::shared_ptr<const NearWordIndex> index = NearWordIndex::Of(lexicon);
  const std::vector<std::string_view>& words = lexicon.Words();
  std::vector<NearWordIndex::Candidate> candidates;
  std::vector<std::string> forms;
  for (const std::string& text : terms) {
    candidates.clear();
    index->TwoSlipCandidates(text, candidates);
    // The index turns away nearly every word unread: of the 18 words alike
    // in letters that a random term of nine letters meets, it gives 0.11.
    if (candidates.empty()) continue;
    const Profile term = ProfileOf(text);
    for (const auto& [position, near_forms] : candidates) {
      const std::string_view word = words[position];
      // A word's UTF-16 length is at most its bytes: most words too short
      // for the window are turned away before they are counted.
      if (term.length > word.size() + kShorterBy) continue;
      const NearWordIndex::Shape own = NearWordIndex::ShapeOf(word);
      const int others = static_cast<int>(std::min<std::uint32_t>(own.others, kMostLetterDifference + 1));
      if (own.length > term.length + kLongerBy || term.length > own.length + kShorterBy) continue;
      if (others + Bits(own.letters ^ term.letters) > kMostLetterDifference) continue;
      if (others + CountDifference(own.counts, term.counts, kMostLetterDifference) > kMostLetterDifference) continue;
      // Only the forms the index may pass are made into strings and tested.
      forms.clear();
      std::size_t k = 0;
      for (const std::string& form : Inflected(word)) {
        const bool near = k < 32 && ((near_forms >> k) & 1) != 0;
        ++k;
        if (near && CountsWithin(form, term.counts, kMostFormDifference) && TwoSlips(form, text)) forms.push_back(form);
      }
      if (!forms.empty()) found[text][std::string(word)] = forms;
    }
  }
  return found;
}

Reader::TwoSlipMap Reader::TwoSlipsEnglish(std::string_view term, const WordLookup& lexicon) {
  const std::string terms[] = {std::string(term)};
  OrdinalMap<TwoSlipMap> all = TwoSlipsEnglishAll(terms, lexicon);
  const auto entry = all.find(term);
  return entry == all.end() ? TwoSlipMap() : std::move(entry->second);
}

OrdinalSet Reader::SlipVerbs() const {
  OrdinalSet verbs;
  const auto keep = [&verbs](const std::string& word) {
    if (word.size() >= kNearTermsFrom && AllLetters(word)) verbs.insert(word);
  };
  for (const Words& sense : Senses) std::for_each(sense.begin(), sense.end(), keep);
  std::for_each(Openers.begin(), Openers.end(), keep);
  return verbs;
}

std::vector<NearSlipMemo::Near> Reader::SearchEnglishNear(std::span<const std::string_view> terms,
                                                          const WordLookup& lexicon) {
  std::vector<NearSlipMemo::Near> sets;
  if (terms.empty()) return sets;
  sets.reserve(terms.size());
  std::vector<std::string> long_terms;
  for (const std::string_view term : terms) {
    if (term.size() > kTwoSlipTermsOver) long_terms.emplace_back(term);
  }
  const OrdinalMap<TwoSlipMap> two_slips = TwoSlipsEnglishAll(long_terms, lexicon);
  const std::shared_ptr<const NearWordIndex> index = NearWordIndex::Of(lexicon);
  const std::vector<std::string_view>& words = lexicon.Words();
  // Most terms of a new catalogue have no near word: they share one empty
  // set rather than each make its own (an entry is never changed).
  static const NearSlipMemo::Near kNone = std::make_shared<const OrdinalSet>();
  std::vector<std::uint32_t> reached;
  for (const std::string_view term : terms) {
    OrdinalSet near;
    reached.clear();
    index->OneSlipNear(lexicon, term, reached);
    for (const std::uint32_t position : reached) near.emplace(words[position]);
    if (const auto entry = two_slips.find(term); entry != two_slips.end()) {
      for (const auto& [word, forms] : entry->second) near.insert(word);
    }
    sets.push_back(near.empty() ? kNone : std::make_shared<const OrdinalSet>(std::move(near)));
  }
  return sets;
}

void Reader::WarmEnglishNear(std::span<const std::string> terms, const WordLookup* lexicon, NearSlipMemo* memo,
                             NearSlipMemo* kept) const {
  if (lexicon == nullptr || lexicon->empty() || memo == nullptr) return;
  OrdinalSet warm;
  for (const std::string& term : terms) {
    if (term.size() < kNearTermsFrom || !AllLetters(term) || memo->Find(term) != nullptr) continue;
    if (kept != nullptr) {
      if (NearSlipMemo::Near near = kept->Find(term)) {
        memo->Keep(term, std::move(near));
        continue;
      }
    }
    warm.insert(term);
  }
  if (warm.empty()) return;
  const std::vector<std::string_view> searched(warm.begin(), warm.end());
  std::vector<NearSlipMemo::Near> sets = SearchEnglishNear(searched, *lexicon);
  for (std::size_t k = 0; k < searched.size(); ++k) {
    if (kept != nullptr) kept->Keep(std::string(searched[k]), sets[k]);
    memo->Keep(std::string(searched[k]), std::move(sets[k]));
  }
}

std::vector<std::vector<std::string>> Reader::EnglishNearEach(std::span<const std::string> terms,
                                                              std::span<const std::size_t> ends,
                                                              const WordLookup* lexicon, NearSlipMemo* kept) const {
  std::vector<std::vector<std::string>> found(ends.size());
  if (lexicon == nullptr || lexicon->empty()) return found;
  // The terms searched, each once in ordinal order, and each term's place
  // among them (kNotSearched for one too short or not all letters).
  constexpr std::uint32_t kNotSearched = UINT32_MAX;
  std::vector<std::uint32_t> order;
  order.reserve(terms.size());
  for (std::size_t k = 0; k < terms.size(); ++k) {
    if (terms[k].size() >= kNearTermsFrom && AllLetters(terms[k])) order.push_back(static_cast<std::uint32_t>(k));
  }
  // All letters a to z: byte order is ordinal order, and compares inline
  // (OrdinalLess's call on a shared first letter was 7% of a 1 MB call).
  std::sort(order.begin(), order.end(), [terms](std::uint32_t a, std::uint32_t b) {
    return std::string_view(terms[a]) < std::string_view(terms[b]);
  });
  std::vector<std::uint32_t> place(terms.size(), kNotSearched);
  std::vector<std::string_view> distinct;
  distinct.reserve(order.size());
  for (const std::uint32_t k : order) {
    if (distinct.empty() || distinct.back() != terms[k]) distinct.emplace_back(terms[k]);
    place[k] = static_cast<std::uint32_t>(distinct.size() - 1);
  }
  // Each term's words from `kept`, or searched (and kept) where it lacks
  // them; held here whatever `kept` drops meanwhile.
  std::vector<NearSlipMemo::Near> sets(distinct.size());
  std::vector<std::string_view> missing;
  for (std::size_t k = 0; k < distinct.size(); ++k) {
    if (kept != nullptr) sets[k] = kept->Find(distinct[k]);
    if (sets[k] == nullptr) missing.push_back(distinct[k]);
  }
  if (!missing.empty()) {
    std::vector<NearSlipMemo::Near> searched = SearchEnglishNear(missing, *lexicon);
    std::size_t next = 0;
    for (std::size_t k = 0; k < distinct.size(); ++k) {
      if (sets[k] != nullptr) continue;
      if (kept != nullptr) kept->Keep(std::string(distinct[k]), searched[next]);
      sets[k] = std::move(searched[next++]);
    }
  }
  // Each group's words none of whose forms is a term of the group; most
  // groups of a new catalogue meet no word and make no set of their terms.
  std::size_t first = 0;
  for (std::size_t group = 0; group < ends.size(); ++group) {
    const std::size_t last = ends[group];
    const auto has_words = [&](std::size_t k) { return place[k] != kNotSearched && !sets[place[k]]->empty(); };
    bool any = false;
    for (std::size_t k = first; k < last && !any; ++k) any = has_words(k);
    if (any) {
      const OrdinalSet term_set(terms.begin() + static_cast<std::ptrdiff_t>(first),
                                terms.begin() + static_cast<std::ptrdiff_t>(last));
      OrdinalSet near;
      for (std::size_t k = first; k < last; ++k) {
        if (!has_words(k)) continue;
        for (const std::string& word : *sets[place[k]]) {
          if (!reading::NamesTerm(*this, word, term_set)) near.insert(word);
        }
      }
      found[group].assign(near.begin(), near.end());
    }
    first = last;
  }
  return found;
}

OrdinalSet Reader::EnglishNear(std::span<const std::string> terms, const WordLookup* lexicon,
                               NearSlipMemo* memo) const {
  OrdinalSet near;
  if (lexicon == nullptr || lexicon->empty()) return near;
  const OrdinalSet term_set(terms.begin(), terms.end());
  // The sets of this call, held here whatever a shared memo drops meanwhile;
  // those the memo lacks are searched into a memo of this call.
  std::vector<NearSlipMemo::Near> sets;
  std::vector<std::string> missing;
  sets.reserve(term_set.size());
  for (const std::string& term : term_set) {
    sets.push_back(memo == nullptr ? nullptr : memo->Find(term));
    if (sets.back() == nullptr) missing.push_back(term);
  }
  if (!missing.empty()) {
    NearSlipMemo own(NearSlipMemo::kUnbounded);
    WarmEnglishNear(missing, lexicon, &own, memo);
    auto term = term_set.begin();
    for (NearSlipMemo::Near& set : sets) {
      if (set == nullptr) set = own.Find(*term);
      ++term;
    }
  }
  for (const NearSlipMemo::Near& words : sets) {
    if (words == nullptr) continue;
    for (const std::string& word : *words) {
      if (!reading::NamesTerm(*this, word, term_set)) near.insert(word);
    }
  }
  return near;
}

}  // namespace kiv::Selector
