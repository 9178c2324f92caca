// The index of a lexicon's words that the near-word searches walk instead
// of the whole lexicon, made once per word list and kept with it
// (WordLookup::Derived).
//
// One slip: a filter of the strings s from which one slip, de-pluralising
// and de-inflecting may reach a lexicon word (some Lemmas of s or of one of
// its Unsingular spellings may be a word). Such an s is always a word with a
// suffix taken off, put on or changed, so the strings are few (about 290,000
// hashes taken for the shipped lexicon's 18,000 words, a filter of 1 MiB) and
// a term's one-slip strings are looked up in the filter by a rolling hash,
// without making the strings that miss; a string it may hold is made and
// checked forward as the plain search checks it. A second filter holds each
// of those strings less one unit, with the unit's place (4 MiB for the
// shipped lexicon): a term's 26 insertions at a place are looked up only
// when it holds the term with that place, so a term of nine letters looks
// up about 27 strings rather than 277. Each look-up reads one cache line of
// a filter, fetched ahead a batch at a time. The filters are made from
// hashes alone, with no string checked: the whole index costs a cold
// process 27 ms (9 ms without the second filter), where checking every
// string when the index was made cost 0.8 G instructions (a small
// catalogue's first call over a lexicon paid for it all).
//
// Two slips: the words whose letter counts, leaving out the letters an
// inflection adds or takes away (d e g i n s y), differ from the term's by at
// most two in all; a word two slips from a term through an inflection is
// always among them, as two slips change at most two counts. The words are
// grouped by the multisets of those nineteen letters, and each multiset at
// most two letters from the term's that may be a group's is looked up: a
// bitmap of the groups' hashes less one letter (128 KB) passes over most of
// the 340 that a term of six of the nineteen letters has, one of the groups'
// hashes (128 KB) turns nearly all the others away at once (for a random
// term of nine letters, 70 bits read where 340 were). Of a group found, each
// word is told from its kind and two bytes of counts whether some
// inflection's letter counts may be within two of the term's, without
// reading it: a random term of nine letters meets 18 words alike in the
// nineteen letters, and keeps 0.11 of them.
//
// An index is read-only once made and may be read from any number of
// threads. It holds a position, a byte and two bytes per word of at most
// two units that are not letters (more only for the groups of letters, two
// bitmaps of 128 KB and two filters of at most
// KeptLimits::kNearWordFilterBytes each), finding words by the word list's
// own table of positions rather than a map of its own: 5.7 MB for the
// shipped lexicon, and about 11 MB, built in under two seconds, for a
// million distinct words of one to five letters (a 7.9 MB file, too many for
// the second filter), where a map of positions, each word's letter counts
// and a filter of 16 bits a string took 172 MB and 4 to 9 s (Bytes).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "plan/support/cache_limits.h"
#include "plan/vocabulary/word_lookup.h"

namespace kiv::Selector {

class NearWordIndex {
 public:
  // `filter_bytes` bounds each of the one-slip filters: a lexicon with more
  // strings than they hold has fuller filters, so a search makes and checks
  // more strings that reach nothing, and finds the same words.
  explicit NearWordIndex(const WordLookup& words,
                         std::size_t filter_bytes = KeptLimits::kNearWordFilterBytes);

  // The index kept with the word list, made on first use.
  static std::shared_ptr<const NearWordIndex> Of(const WordLookup& words);

  // Appends to `near` the positions in the word list of the words reached
  // from the term by one slip and then de-pluralising and de-inflecting
  // (repeats possible). `words` is the list the index was made from (or a
  // copy of it); the term must be all letters a to z.
  void OneSlipNear(const WordLookup& words, std::string_view term, std::vector<std::uint32_t>& near) const;

  // What the two-slip search's letter tests read of a word, counted from
  // the word for each candidate the index gives (a few nanoseconds for a
  // word of ten letters) rather than kept for every word. Lengths and counts are in
  // UTF-16 units; counts past 255 are held as 255 (a count difference taken
  // between two such held counts is never more than the true one, so no
  // test rules out a word it should not).
  struct Shape {
    std::array<std::uint8_t, 26> counts{};  // of each letter a to z
    std::uint32_t letters = 0;              // bit k: letter k occurs
    std::uint32_t others = 0;               // units that are not letters
    std::uint32_t length = 0;
  };
  static Shape ShapeOf(std::string_view word);

  // A word some inflection of which may be two slips from a term, and bit k
  // set for each inflection k (Reader::Inflected, in its order) whose units
  // that are not letters and letter count differences from the term's may
  // come to at most two: every inflection that does, and others. All bits
  // are set when the index cannot tell.
  struct Candidate {
    std::uint32_t position;  // in the word list
    std::uint32_t forms;
  };

  // Appends to `out` the words some inflection of which may be two slips
  // from the term: every word whose inflection is, and a few others. An
  // inflection changes only the counts of d e g i n s y, and two slips
  // change at most two counts, so only words whose counts of the other
  // nineteen letters are at most two from the term's in all are looked at;
  // of those, the words none of whose inflections has counts of all letters
  // within two of the term's are left out, told from what the index keeps
  // of each word without reading it. A word is given once, or more often
  // only when two multisets of the nineteen letters share a hash.
  void TwoSlipCandidates(std::string_view term, std::vector<Candidate>& out) const;

  // The bytes the index holds.
  std::size_t Bytes() const;

 private:
  // A filter of strings by their mixed hashes: a hash chooses a block of
  // the filter (a cache line, or the whole of a smaller filter) by its bits
  // from 27 up and three bits in it by its lower 27, so a look-up reads
  // one line, which may be fetched ahead.
  class Filter {
   public:
    Filter() = default;
    explicit Filter(std::size_t bits);  // a power of two, at least 64
    void Set(std::uint64_t mixed);
    bool Holds(std::uint64_t mixed) const;
    void Fetch(std::uint64_t mixed) const { __builtin_prefetch(words_.data() + BlockAt(mixed)); }
    bool empty() const { return words_.empty(); }
    std::size_t Bytes() const { return words_.capacity() * sizeof(std::uint64_t); }

   private:
    static constexpr std::size_t kBlockWords = 8;
    std::size_t BlockAt(std::uint64_t mixed) const { return ((mixed >> 27) & block_mask_) * block_words_; }
    std::array<std::uint64_t, 3> BitsOf(std::uint64_t mixed) const;
    std::vector<std::uint64_t> words_;
    std::size_t block_words_ = 0;
    std::uint64_t block_mask_ = 0;  // blocks less one
  };

  // Appends the words the string `spelling` reaches by de-pluralising and
  // de-inflecting.
  static void Reach(const WordLookup& words, std::string_view spelling, std::vector<std::uint32_t>& near);

  // One slip: the strings one slip may reach a word from, three bits each;
  // and each of those strings less one unit with the unit's place (none
  // when they are too many for the bound).
  Filter one_slip_;
  Filter inserted_;

  // Two slips.
  // Per kind of word: its inflections' changes to the counts of d e g i n s
  // y, each an entry of changes_ (six kinds for the shipped lexicon, of
  // eight changes in all). A word is of no kind (kNoForms) when an
  // inflection changes more than those counts, a count is held, or the
  // kinds or changes are too many to tell.
  static constexpr std::uint8_t kNoForms = 0xFF;
  static constexpr std::size_t kMostChanges = 64;
  std::vector<std::vector<std::uint8_t>> forms_;
  std::vector<std::array<std::int8_t, 7>> changes_;
  // The groups of words alike in their multisets of the nineteen letters,
  // in the order of their hashes, found through a directory by the hashes'
  // top bits with a bitmap of the hashes beside it that turns nearly every
  // look-up away at once.
  int directory_bits_ = 0;
  std::vector<std::uint64_t> present_;     // bitmap of the groups' hashes
  std::vector<std::uint64_t> shorter_;     // bitmap of their hashes less one letter they hold
  std::vector<std::uint32_t> directory_;   // per top bits: the first group with them or above
  std::vector<std::uint32_t> group_keys_;  // per group: its hash's low 32 bits
  std::vector<std::uint32_t> group_at_;    // per group: its first word in grouped_
  std::vector<std::uint32_t> grouped_;     // word positions by group
  // Beside grouped_, per word: its kind, and its units that are not letters
  // (two bits) with its counts of d e g i n s y (two bits each, held at 3),
  // which tell most candidates from the term's counts alone.
  std::vector<std::uint8_t> grouped_kinds_;
  std::vector<std::uint16_t> grouped_counts_;
};

}  // namespace kiv::Selector
