/*
 * Generates near spellings one at a time, each on a call to Next. SlipSequence steps a single edit
 * index across deletions, then insertions, then swaps, and EditAt decodes that index on bytes or
 * on UTF-16 units. InflectedSequence and UnsingularSequence step through fixed cases and skip
 * those that do not apply. Once finished, each keeps its counter past the end, so later calls keep
 * returning false.
 */
#include "plan/selection/slip_sequences.h"

#include <algorithm>

#include "plan/selection/word_forms.h"
#include "plan/support/text.h"

namespace kiv::Selector {
namespace {

// Insertions use only a to z, so a word of n units has 26 (n + 1) of them.
constexpr std::size_t kLetters = 26;

// The string one edit from `word`, edit `index` counted over the deletions,
// then the insertions, then the adjacent swaps; false when `index` is a swap
// of two equal units (which is skipped) or past the end. `done` is set past
// the end.
template <typename String>
bool EditAt(const String& word, std::size_t index, String& out, bool& done) {
  // For "ab" (n = 2), indices 0 and 1 are deletions and 2 to 79 are insertions, with index 2
  // giving "aab". Index 80 is the swap "ba", and 81 sets `done`.
  const std::size_t n = word.size();
  done = false;
  if (index < n) {
    out = word;
    out.erase(index, 1);
    return true;
  }
  index -= n;
  if (index < kLetters * (n + 1)) {
    out = word;
    out.insert(out.begin() + static_cast<std::ptrdiff_t>(index / kLetters),
               static_cast<typename String::value_type>('a' + index % kLetters));
    return true;
  }
  index -= kLetters * (n + 1);
  if (n >= 2 && index < n - 1) {
    // A swap of equal units yields nothing, but `done` stays false, so Next moves on to the
    // following index.
    if (word[index] == word[index + 1]) return false;
    out = word;
    std::swap(out[index], out[index + 1]);
    return true;
  }
  done = true;
  return false;
}

}  // namespace

SlipSequence::SlipSequence(std::string_view word) : word_(word), ascii_(IsAsciiText(word)) {
  if (!ascii_) units_ = ToUtf16(word);
  length_ = ascii_ ? word_.size() : units_.size();
}

bool SlipSequence::Next(std::string& out) {
  bool done = false;
  std::u16string units;
  while (!done) {
    const std::size_t index = position_++;
    if (ascii_) {
      if (EditAt(word_, index, out, done)) return true;
    } else if (EditAt(units_, index, units, done)) {
      out = FromUtf16(units);
      return true;
    }
  }
  // Parks the position at or past the last index, so every later call ends at once.
  position_ = length_ + kLetters * (length_ + 1) + length_;  // stays at the end
  return false;
}

bool InflectedSequence::Next(std::string& out) {
  // Any word ending in "ee" also ends in "e", so case 3 gives "d" to both: "agree" gives "agreed"
  // and "list" gives "listed".
  const bool ee = lemma_.ends_with("ee");
  const bool e = lemma_.ends_with('e');
  for (;;) {
    switch (step_++) {
      case 0:
        out = lemma_;
        return true;
      case 1:
        out = WordForms::Plural(lemma_);
        return true;
      case 2:
        if (!lemma_.ends_with('s')) continue;
        out = lemma_ + "es";
        return true;
      case 3:
        out = lemma_ + (ee || e ? "d" : "ed");
        return true;
      case 4:
        // Only a single final "e" is dropped before "ing": "file" gives "filing", while "agree"
        // gives "agreeing".
        if (e && !ee) {
          out = lemma_.substr(0, lemma_.size() - 1) + "ing";
        } else {
          out = lemma_ + "ing";
        }
        return true;
      default:
        step_ = 5;
        return false;
    }
  }
}

bool UnsingularSequence::Next(std::string& out) {
  for (;;) {
    switch (step_++) {
      case 0:
        out = word_ + "s";
        break;
      case 1:
        out = word_ + "es";
        break;
      case 2:
        if (!word_.ends_with('y')) continue;
        out = word_.substr(0, word_.size() - 1) + "ies";
        break;
      default:
        step_ = 3;
        return false;
    }
    // A candidate is kept only if WordForms::Singular maps it back to the word, so spellings that
    // singularize differently are skipped.
    if (WordForms::Singular(out) == word_) return true;
  }
}

}  // namespace kiv::Selector
