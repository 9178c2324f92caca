// Whether some form of a word names a term of one set, told for most words
// of a long turn by the word's first character alone. Every form of a word
// of lower-case ASCII letters and digits but its irregular base starts with
// the word's own first character (the stem, the singular and the s-less
// form change only its ending), so a word whose first character starts no
// term of the set names one only through its irregular base, and only when
// some term of the set is an irregular base at all. The set must outlive the
// test and not change.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "plan/selection/reader.h"
#include "plan/selection/word_tests.h"
#include "plan/support/text.h"

namespace kiv::reading {

// Whether every form of the word but its irregular base starts with the
// word's own first character: a word of lower-case ASCII letters and digits.
inline bool FormsKeepFirst(std::string_view word) {
  return !word.empty() &&
         std::all_of(word.begin(), word.end(), [](char c) { return IsAsciiLower(c) || IsAsciiDigit(c); });
}

class ByFirstLetter {
 public:
  ByFirstLetter(const Selector::Reader& reader, const OrdinalSet& terms) : reader_(reader), terms_(terms) {
    for (const std::string& term : terms) {
      if (!term.empty()) firsts_ |= Bit(term.front());
    }
  }

  const OrdinalSet& Terms() const { return terms_; }

  // The answer when the word's first character settles it, else none.
  std::optional<bool> Told(std::string_view word) {
    if (!FormsKeepFirst(word) || (firsts_ & Bit(word.front())) != 0) return std::nullopt;
    // Whether any term is an irregular base is settled once enough words
    // have asked, so a short turn never walks the irregular forms.
    if (bases_named_ < 0 && ++asked_ > kBasesAfter) {
      bases_named_ = std::any_of(reader_.Irregular.begin(), reader_.Irregular.end(),
                                 [this](const auto& irregular) { return In(terms_, irregular.second); })
                         ? 1
                         : 0;
    }
    if (bases_named_ == 0) return false;
    const std::string_view base = reader_.IrregularBase(word);
    return !base.empty() && In(terms_, base);
  }

  // Whether some form of the word names a term of the set (NamesTerm).
  bool Names(std::string_view word) {
    if (const std::optional<bool> told = Told(word)) return *told;
    return NamesTerm(reader_, word, terms_);
  }

 private:
  static constexpr std::size_t kBasesAfter = 64;
  // The bit of a first character a word FormsKeepFirst can start with: the
  // letters, then the digits; none for any other.
  static std::uint64_t Bit(char c) {
    if (IsAsciiLower(c)) return std::uint64_t{1} << static_cast<unsigned>(c - 'a');
    if (IsAsciiDigit(c)) return std::uint64_t{1} << static_cast<unsigned>(26 + (c - '0'));
    return 0;
  }

  const Selector::Reader& reader_;
  const OrdinalSet& terms_;
  std::uint64_t firsts_ = 0;  // the bits of the terms' first characters
  std::size_t asked_ = 0;
  int bases_named_ = -1;  // unknown until settled
};

}  // namespace kiv::reading
