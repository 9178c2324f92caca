// Small helpers shared by the reader's word operations: exact membership in
// a word list or set, and reading a token list where a position beyond
// either end counts as the empty word.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "plan/selection/forms_memo.h"
#include "plan/support/text.h"
#include "plan/selection/word_forms.h"

namespace kiv::reading {

// Exact, case-sensitive membership of `word` in any range of strings.
// Sets are searched by key; lists and arrays are walked.
template <typename Range>
bool In(const Range& list, std::string_view word) {
  if constexpr (requires { list.contains(word); }) {
    return list.contains(word);
  } else if constexpr (requires { list.contains(std::string(word)); }) {
    return list.contains(std::string(word));
  } else {
    for (const auto& item : list) {
      if (SameWord(item, word)) return true;
    }
    return false;
  }
}

// Whether the two lists of word forms have a form in common.
template <typename A, typename B>
bool ShareForm(const A& forms_a, const B& forms_b) {
  for (const auto& a : forms_a) {
    if (In(forms_b, a)) return true;
  }
  return false;
}

// The token at `at`, or the empty word when `at` lies outside the list.
inline std::string_view At(const std::vector<std::string>& words, long at) {
  if (at < 0 || at >= static_cast<long>(words.size())) return {};
  return words[static_cast<size_t>(at)];
}

inline bool EndsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// The UTF-16 unit that ends just before byte `position` of UTF-8 text (the
// low surrogate of a character above U+FFFF); 0 when `position` is 0.
char16_t UnitBefore(std::string_view text, std::size_t position);
// The UTF-16 unit that starts at byte `position` (the high surrogate of a
// character above U+FFFF); 0 at or past the end.
char16_t UnitAt(std::string_view text, std::size_t position);

// The byte offset of the "/" that splits a pair such as owner/repo, or npos;
// Reader::PairAt gives the same place in UTF-16 units.
std::size_t PairCut(std::string_view literal);

}  // namespace kiv::reading

namespace kiv::reading {

// Whether some form of `word` (the reader's Forms) is a member of `terms`.
// Within a reading the forms come from the memo in force; otherwise they
// are made one at a time and the search stops at the first member, so a word
// met as written costs no stemming.
template <typename Set>
bool NamesTerm(const Selector::Reader& reader, std::string_view word, const Set& terms) {
  if (FormsMemo* memo = FormsMemo::For(reader)) {
    if constexpr (std::is_same_v<Set, OrdinalSet>) return memo->Names(word, terms);
    for (const auto& form : memo->Of(word)) {
      if (In(terms, form)) return true;
    }
    return false;
  }
  return WordForms::VisitForms(word, reader.IrregularBase(word),
                               [&terms](std::string_view form) { return In(terms, form); });
}

}  // namespace kiv::reading
