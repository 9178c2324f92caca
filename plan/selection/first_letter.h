// Whether some form of a word names a term of one set, told for most words
// of a long turn by the word's first letter alone. Every form of a word of
// lower-case ASCII letters but its irregular base starts with the word's own
// letter (the stem, the singular and the s-less form change only its
// ending), so a word whose letter starts no term of the set names one only
// through its irregular base, and only when some term of the set is an
// irregular base at all. The set must outlive the test and not change.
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

class ByFirstLetter {
 public:
  ByFirstLetter(const Selector::Reader& reader, const OrdinalSet& terms) : reader_(reader), terms_(terms) {
    for (const std::string& term : terms) {
      if (!term.empty() && IsAsciiLower(term.front())) letters_ |= 1U << static_cast<unsigned>(term.front() - 'a');
    }
  }

  // The answer when the word's first letter settles it, else none.
  std::optional<bool> Told(std::string_view word) {
    if (!IsLowerAsciiWord(word) || ((letters_ >> static_cast<unsigned>(word.front() - 'a')) & 1U) != 0) {
      return std::nullopt;
    }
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
  const Selector::Reader& reader_;
  const OrdinalSet& terms_;
  std::uint32_t letters_ = 0;  // bit k: some term starts with 'a' + k
  std::size_t asked_ = 0;
  int bases_named_ = -1;  // unknown until settled
};

}  // namespace kiv::reading
