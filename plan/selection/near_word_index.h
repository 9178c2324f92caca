// The index of a lexicon's words that the near-word searches walk instead
// of the whole lexicon, made once per word list and kept with it
// (WordLookup::Derived).
//
// One slip: a filter of the strings s from which one slip, de-pluralising
// and de-inflecting may reach a lexicon word (some Lemmas of s or of one of
// its Unsingular spellings may be a word). Such an s is always a word with a
// suffix taken off, put on or changed, so the strings are few (about 400,000
// hashes taken for the shipped lexicon's 18,000 words, a filter of 1 MB) and
// a term's one-slip strings are looked up in the filter by a rolling hash,
// without making the strings that miss; a string it may hold is made and
// checked forward as the plain search checks it. The filter is made from
// hashes alone, with no string checked: the whole index costs a cold
// process 0.1 G instructions, where checking every string when the index
// was made cost 0.8 G (a small catalogue's first call over a lexicon paid
// for it all).
//
// Two slips: the words whose letter counts, leaving out the letters an
// inflection adds or takes away (d e g i n s y), differ from the term's by at
// most two in all; a word two slips from a term through an inflection is
// always among them, as two slips change at most two counts. The words are
// grouped by the multisets of those nineteen letters, and each multiset at
// most two letters from the term's (about 340) is looked up, a bitmap of the
// groups' hashes (128 KB) turning nearly all away at once.
//
// An index is read-only once made and may be read from any number of
// threads. It takes 3.7 MB for the shipped lexicon (Bytes).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "plan/vocabulary/word_lookup.h"

namespace kiv::Selector {

class NearWordIndex {
 public:
  explicit NearWordIndex(const WordLookup& words);

  // The index kept with the word list, made on first use.
  static std::shared_ptr<const NearWordIndex> Of(const WordLookup& words);

  // Appends to `near` the positions in the word list of the words reached
  // from the term by one slip and then de-pluralising and de-inflecting
  // (repeats possible). The term must be all letters a to z.
  void OneSlipNear(std::string_view term, std::vector<std::uint32_t>& near) const;

  // What the two-slip search's letter tests read of a word, counted once
  // when the index is made rather than for every term it is tried against.
  // Lengths and counts are in UTF-16 units; counts past 255 are held as 255
  // (a count difference taken between two such held counts is never more
  // than the true one, so no test rules out a word it should not).
  struct Shape {
    std::array<std::uint8_t, 26> counts{};  // of each letter a to z
    std::uint32_t letters = 0;              // bit k: letter k occurs
    std::uint32_t others = 0;               // units that are not letters
    std::uint32_t length = 0;
    // The word's inflections (Reader::Inflected, in its order) as changes
    // to the counts of d e g i n s y: an entry of forms_, or kNoForms when
    // an inflection changes more than those counts or a count is held.
    std::uint32_t forms = 0;
  };
  static Shape ShapeOf(std::string_view word);
  const Shape& ShapeAt(std::uint32_t position) const { return shapes_[position]; }

  // Bit k set for each inflection k of the word (Reader::Inflected, in its
  // order) whose units that are not letters and count differences from
  // `counts` come to at most `most`: the forms the search's count test
  // passes. All bits are set when the index cannot tell.
  std::uint32_t FormsWithin(std::uint32_t position, const std::array<int, 26>& counts, int most) const;

  // Appends to `out` the positions of the words some inflection of which
  // may be two slips from the term: every word whose inflection is, and
  // others, each once. An inflection changes only the counts of d e g i n s
  // y, and two slips change at most two counts, so only words whose counts
  // of the other nineteen letters are at most two from the term's in all,
  // with at most two units that are not letters, are given.
  void TwoSlipCandidates(std::string_view term, std::vector<std::uint32_t>& out) const;

  // The bytes the index holds.
  std::size_t Bytes() const;

 private:
  // The filter's three bits of a hash.
  std::array<std::uint64_t, 3> FilterBits(std::uint64_t hash) const;
  bool MayHold(std::uint64_t hash) const;
  // Appends the words that the string `text` makes (made only when the
  // filter may hold its hash) reaches by de-pluralising and de-inflecting.
  template <typename Text>
  void Reach(std::uint64_t hash, const Text& text, std::vector<std::uint32_t>& near) const;

  // One slip.
  // First of each word, by views of the lexicon's own words (which stay put
  // while the lexicon, and so this index, lives).
  std::unordered_map<std::string_view, std::uint32_t, WordHash> positions_;
  std::vector<std::uint64_t> filter_;  // three bits per string one slip may reach a word from

  // Two slips.
  static constexpr std::uint32_t kNoGroup = 0xFFFFFFFF;
  static constexpr std::uint32_t kNoForms = 0xFFFFFFFF;
  // Per kind of ending: each inflection's changes to the counts of d e g i
  // n s y (six kinds for the shipped lexicon).
  std::vector<std::vector<std::array<std::int8_t, 7>>> forms_;
  std::vector<Shape> shapes_;                // per word
  std::vector<std::uint64_t> present_;       // bitmap of the groups' hashes
  std::vector<std::uint64_t> group_hashes_;  // per group: its multiset's hash
  std::vector<std::uint32_t> group_slots_;   // open addressing: group, or kNoGroup
  std::vector<std::uint32_t> group_at_;      // per group: its first word in grouped_
  std::vector<std::uint32_t> grouped_;       // word positions by group
};

}  // namespace kiv::Selector
