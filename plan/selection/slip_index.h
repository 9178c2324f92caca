// The terms a typed word may slip from, found without asking every term.
//
// Reading the words of a long turn as slips asked, for each distinct word,
// whether it is one slip from each declared term: a prompt of many words
// against a catalogue of many terms cost the words times the terms. The
// index answers with the few terms that may be:
//
// - One slip (a unit left out, one added, two adjacent ones swapped) leaves
//   the same text once at most one unit is deleted from each word, so the
//   terms are filed by the hashes of themselves and of each text one unit
//   shorter; a word asks with its own.
// - Two slips change a word's length by at most two and its letter counts
//   by at most two, so the long terms the two-slip reading is tried on are
//   filed by length, each with its letter counts.
//
// Both give a superset: the caller tests each term found as before. Units
// are UTF-16 code units, as the slip measures count them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "plan/selection/reader.h"
#include "plan/support/text.h"
#include "plan/support/word_hash.h"

namespace kiv::reading {

// Two-slip readings need a token, and a term, longer than this.
inline constexpr std::size_t kTwoSlipsOver = 7;

class SlipIndex {
 public:
  // `terms` must outlive the index and not change.
  explicit SlipIndex(const OrdinalSet& terms);

  // Adds to `near` each term that may be one slip from `typed` (some terms
  // more than once).
  void NearOneSlip(std::string_view typed, std::vector<const std::string*>& near) const;

  // Calls `visit` with each term filed for two slips whose length in units
  // lies in [shortest, longest] and, for a word of the letters a to z only,
  // whose letter counts are within two of the word's (Reader::CountsWithin).
  template <typename Visit>
  void NearTwoSlips(std::string_view word, std::size_t shortest, std::size_t longest, Visit&& visit) const {
    Selector::Reader::LetterCounts letters{};
    bool letters_only = true;
    for (const char c : word) {
      if (c >= 'a' && c <= 'z') {
        ++letters[static_cast<std::size_t>(c - 'a')];
      } else {
        letters_only = false;
      }
    }
    for (std::size_t length = shortest; length <= longest && length < by_length_.size(); ++length) {
      for (const int term : by_length_[length]) {
        const std::string& text = *terms_[static_cast<std::size_t>(term)];
        if (!letters_only || Selector::Reader::CountsWithin(text, letters, 2)) visit(text);
      }
    }
  }

 private:
  std::vector<const std::string*> terms_;
  // Keyed: the terms are the catalogue's, and with std::hash (the number
  // itself) terms chosen for their polynomial hash modulo the bucket count
  // would share one bucket.
  std::unordered_map<std::uint64_t, std::vector<int>, KeyedNumberHash> by_key_;
  std::vector<std::vector<int>> by_length_;  // terms over kTwoSlipsOver units, by length in units
};

}  // namespace kiv::reading
