// Lazy sequences of spellings near a word: the strings one typing slip away
// (SlipSequence), a lemma's regular inflections (InflectedSequence) and the
// plural spellings whose singular is a word (UnsingularSequence). Each string
// is made only when the caller asks for it, so a caller that stops at its
// first match pays for no more than it read.
//
// A sequence holds only its source word and its position; it is consumed by
// iterating (an input range), not shared between threads, and never fails.
// Positions, lengths and the units left out, added or swapped are UTF-16 code
// units: a word outside ASCII is worked on as UTF-16 and each result written
// back as UTF-8, where a surrogate split from its pair becomes U+FFFD.
#pragma once

#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>

namespace kiv::Selector {

// The input iterator shared by the sequences below: each step asks the
// sequence for its next string.
template <typename Sequence>
class SequenceIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = std::string;
  using difference_type = std::ptrdiff_t;
  using pointer = const std::string*;
  using reference = const std::string&;

  SequenceIterator() = default;
  explicit SequenceIterator(Sequence* sequence) : sequence_(sequence) { Advance(); }

  reference operator*() const { return current_; }
  pointer operator->() const { return &current_; }
  SequenceIterator& operator++() {
    Advance();
    return *this;
  }
  void operator++(int) { Advance(); }
  // Only comparison with the end is meaningful, as for any input iterator.
  friend bool operator==(const SequenceIterator& a, const SequenceIterator& b) {
    return a.sequence_ == b.sequence_;
  }

 private:
  void Advance() {
    if (sequence_ != nullptr && !sequence_->Next(current_)) sequence_ = nullptr;
  }

  Sequence* sequence_ = nullptr;
  std::string current_;
};

// The strings one slip from a word, in this order, repeats kept: each
// deletion (left to right); each insertion of a letter a to z before each
// position, ends included (positions outer, letters inner); each swap of two
// adjacent different units (left to right). A word of n units yields
// n + 26 (n + 1) + at most n - 1 strings. Replacements are never made.
class SlipSequence {
 public:
  explicit SlipSequence(std::string_view word);

  // Writes the next string into `out`; false at the end.
  bool Next(std::string& out);

  SequenceIterator<SlipSequence> begin() { return SequenceIterator<SlipSequence>(this); }
  SequenceIterator<SlipSequence> end() { return {}; }

 private:
  std::string word_;      // as given
  std::u16string units_;  // the word as UTF-16, only when it is not ASCII
  bool ascii_ = true;
  std::size_t length_ = 0;    // in UTF-16 units
  std::size_t position_ = 0;  // the index of the next edit over all three kinds
};

// A lemma's regular inflections: the lemma; its plural; the lemma + "es"
// when it ends in "s"; then for a lemma ending in "ee" lemma + "d" and
// lemma + "ing", for one ending in "e" lemma + "d" and the lemma without its
// "e" + "ing", else lemma + "ed" and lemma + "ing". No consonant is doubled
// (list: list, lists, listed, listing).
class InflectedSequence {
 public:
  explicit InflectedSequence(std::string_view lemma) : lemma_(lemma) {}

  bool Next(std::string& out);

  SequenceIterator<InflectedSequence> begin() { return SequenceIterator<InflectedSequence>(this); }
  SequenceIterator<InflectedSequence> end() { return {}; }

 private:
  std::string lemma_;
  int step_ = 0;
};

// Of the word + "s", the word + "es" and (for a word ending in "y") the word
// without its "y" + "ies", those whose singular (WordForms::Singular) is the
// word, in that order: box gives boxs, boxes; file gives files; bus nothing.
class UnsingularSequence {
 public:
  explicit UnsingularSequence(std::string_view word) : word_(word) {}

  bool Next(std::string& out);

  SequenceIterator<UnsingularSequence> begin() { return SequenceIterator<UnsingularSequence>(this); }
  SequenceIterator<UnsingularSequence> end() { return {}; }

 private:
  std::string word_;
  int step_ = 0;
};

}  // namespace kiv::Selector
