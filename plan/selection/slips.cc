// The slip measures: one slip, two slips, the lemmas of a typed word and the
// letter-count test that the two-slip search filters with.
#include <algorithm>
#include <bit>
#include <cstdlib>
#include <string>
#include <vector>

#include "plan/selection/reader.h"
#include "plan/selection/word_forms.h"

namespace kiv::Selector {
namespace {

// Both measures work on code units: bytes when both words are ASCII (the
// usual case, no copy), else UTF-16 units.
template <typename Measure>
bool OnUnits(std::string_view typed, std::string_view word, Measure measure) {
  // Two ASCII words are compared on their bytes without copying; otherwise both are converted to
  // UTF-16 and compared on code units.
  if (IsAsciiText(typed) && IsAsciiText(word)) return measure(typed, word);
  const std::u16string a = ToUtf16(typed);
  const std::u16string b = ToUtf16(word);
  return measure(std::u16string_view(a), std::u16string_view(b));
}

template <typename View>
bool OneSlipUnits(View typed, View word) {
  // Identical words are zero slips apart, not one.
  if (typed == word) return false;
  if (typed.size() == word.size()) {
    std::size_t differences = 0;
    std::size_t first = 0;
    for (std::size_t i = 0; i < typed.size(); ++i) {
      if (typed[i] != word[i]) {
        if (differences == 0) first = i;
        ++differences;
      }
    }
    // Equal lengths count as one slip only when exactly two adjacent positions differ and are
    // swapped. "lsit" against "list" differs at 1 and 2, with s and i exchanged. A single
    // replacement, as in "lost" against "list", gives one difference and so false.
    return differences == 2 && first + 1 < typed.size() && typed[first] == word[first + 1] &&
           typed[first + 1] == word[first];
  }
  const View longer = typed.size() > word.size() ? typed : word;
  const View shorter = typed.size() > word.size() ? word : typed;
  // For a length difference of one, skip the common prefix; the rest of the longer word after one
  // skipped unit must equal the rest of the shorter. For "lists" and "list" the prefix is 4 and
  // both rests are empty.
  if (longer.size() - shorter.size() != 1) return false;
  std::size_t i = 0;
  while (i < shorter.size() && longer[i] == shorter[i]) ++i;
  return longer.substr(i + 1) == shorter.substr(i);
}

// Restricted (optimal string alignment) distance with insertions, deletions
// and adjacent swaps costing 1 and replacements 2, over two rows of the
// table and the one before them.
template <typename View>
bool TwoSlipsUnits(View typed, View word) {
  const std::size_t m = typed.size();
  const std::size_t n = word.size();
  // A length gap over two cannot be closed in two edits. Excluding zero and one slip first means
  // true is returned only for exactly two.
  if ((m > n ? m - n : n - m) > 2 || typed == word || OneSlipUnits(typed, word)) return false;
  std::vector<int> before(n + 1), previous(n + 1), current(n + 1);
  for (std::size_t j = 0; j <= n; ++j) previous[j] = static_cast<int>(j);
  for (std::size_t i = 1; i <= m; ++i) {
    current[0] = static_cast<int>(i);
    for (std::size_t j = 1; j <= n; ++j) {
      // A replacement costs 2, so "lost" against "list" has distance 2 and counts as two slips.
      int best = previous[j - 1] + (typed[i - 1] == word[j - 1] ? 0 : 2);
      best = std::min(best, current[j - 1] + 1);
      best = std::min(best, previous[j] + 1);
      // The swap step applies only to two different units, matching the one-slip test, which never
      // counts swapping equal units.
      if (i > 1 && j > 1 && typed[i - 1] == word[j - 2] && word[j - 1] == typed[i - 2] &&
          typed[i - 1] != typed[i - 2]) {
        best = std::min(best, before[j - 2] + 1);
      }
      current[j] = best;
    }
    // The rows rotate so that `before` holds row i - 2, which the swap step reads; after the last
    // row, `previous` holds the final one.
    std::swap(before, previous);
    std::swap(previous, current);
  }
  return previous[n] == 2;
}

}  // namespace

bool Reader::OneSlip(std::string_view typed, std::string_view word) {
  return OnUnits(typed, word, [](auto a, auto b) { return OneSlipUnits(a, b); });
}

bool Reader::TwoSlips(std::string_view typed, std::string_view word) {
  return OnUnits(typed, word, [](auto a, auto b) { return TwoSlipsUnits(a, b); });
}

// Returns the word first, then each new candidate of at least three units: its singular, the word
// without "es", without "ed" and "d", and without "ing", both bare and with "e" restored. After
// its singular, "listed" adds "list" and "liste".
std::vector<std::string> Reader::Lemmas(std::string_view word) {
  std::vector<std::string> lemmas{std::string(word)};
  const auto add = [&lemmas](std::string candidate) {
    if (Utf16Length(candidate) >= 3 && std::find(lemmas.begin(), lemmas.end(), candidate) == lemmas.end()) {
      lemmas.push_back(std::move(candidate));
    }
  };
  add(WordForms::Singular(word));
  const std::size_t length = Utf16Length(word);
  const auto without = [word](std::size_t count) { return std::string(word.substr(0, word.size() - count)); };
  if (length >= 2 && word.ends_with("es")) add(without(2));
  if (word.ends_with("ed")) {
    add(without(2));
    add(without(1));
  }
  if (length >= 3 && word.ends_with("ing")) {
    add(without(3));
    add(without(3) + "e");
  }
  return lemmas;
}

// Number of set bits in the 32-bit mask.
int Reader::Bits(std::uint32_t set) { return std::popcount(set); }

// Each unit of `word` outside a to z adds one to the distance first. Then the absolute differences
// of the 26 letter counts are added, stopping early once `most` is passed. "lists" against the
// counts of "list" differs by one s, giving 1.
bool Reader::CountsWithin(std::string_view word, const LetterCounts& letters, int most) {
  LetterCounts counts{};
  int distance = 0;
  const auto count = [&](auto unit) {
    if (unit >= 'a' && unit <= 'z') {
      ++counts[static_cast<std::size_t>(unit - 'a')];
    } else {
      ++distance;
    }
  };
  if (IsAsciiText(word)) {
    for (const char unit : word) count(unit);
  } else {
    for (const char16_t unit : ToUtf16(word)) count(unit);
  }
  if (distance > most) return false;
  for (std::size_t k = 0; k < counts.size(); ++k) {
    distance += std::abs(counts[k] - letters[k]);
    if (distance > most) return false;
  }
  return true;
}

}  // namespace kiv::Selector
