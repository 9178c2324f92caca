// Reading a mistyped word as the term it slips from, and a term typed with a
// blank inside as the term. English words are left alone: a known word, or
// one whose lemma the table lists as not a slip, is never respelt, and a
// reading is offered only when it is unambiguous.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "plan/selection/first_letter.h"
#include "plan/selection/reader.h"
#include "plan/selection/slip_index.h"
#include "plan/selection/word_forms.h"
#include "plan/selection/word_tests.h"
#include "plan/vocabulary/stemmer.h"

namespace kiv::Selector {

using reading::kTwoSlipsOver;

namespace {

// Tokens and terms shorter than this are never read as slips: too many
// short words are one slip from each other.
constexpr std::size_t kSlipFrom = 4;
// A word split apart must join into more than this many units.
constexpr std::size_t kJoinedOver = 5;
// Each part of a word split apart has at least this many units.
constexpr std::size_t kPartFrom = 2;

bool AllLetters(std::string_view word) {
  return std::all_of(word.begin(), word.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

bool AnyLemmaIn(std::string_view token, const WordSet& words) {
  for (const std::string& lemma : Reader::Lemmas(token)) {
    if (words.Contains(lemma)) return true;
  }
  return false;
}

}  // namespace

bool Reader::IsKnown(std::string_view token, const OrdinalSet& declared) const {
  return IsClosedClass(token) || reading::NamesTerm(*this, token, Known) ||
         reading::NamesTerm(*this, token, declared);
}

OrdinalSet Reader::Respelt(std::string_view token, const OrdinalSet& declared, WordSet notSlips,
                           std::span<const std::string> verbs, const reading::SlipIndex* index) const {
  OrdinalSet none;
  const std::size_t n = token.size();  // all letters below, so bytes are units
  if (n < kSlipFrom || !AllLetters(token)) return none;
  const std::string singular = WordForms::Singular(token);
  const bool own_singular = singular != token;  // else its slips are the token's
  const std::size_t shortest = singular.size() - 1;
  const auto one_slip = [&](std::string_view term) {
    // A term has no more units than bytes: a short one is told by its size.
    if (term.size() < kSlipFrom || term.size() < shortest) return false;
    const std::size_t length = Utf16Length(term);
    return length >= kSlipFrom && length >= shortest && length <= n + 1 &&
           (OneSlip(token, term) || (own_singular && OneSlip(singular, term)));
  };

  OrdinalSet candidates;
  if (index != nullptr) {
    std::vector<const std::string*> near;
    index->NearOneSlip(token, near);
    if (own_singular) index->NearOneSlip(singular, near);
    for (const std::string* term : near) {
      if (one_slip(*term)) candidates.insert(*term);
    }
  } else {
    for (const std::string& term : declared) {
      if (one_slip(term)) candidates.insert(term);
    }
  }
  for (const std::string& verb : verbs) {
    if (!verb.empty() && verb[0] == token[0] && one_slip(verb)) candidates.insert(verb);
  }
  if (candidates.empty() && n > kTwoSlipsOver) {
    const auto two_slips = [&](const std::string& term) {
      const std::size_t length = Utf16Length(term);
      return length > kTwoSlipsOver && length + 2 >= singular.size() && length <= n + 2 &&
             (TwoSlips(token, term) || (own_singular && TwoSlips(singular, term)));
    };
    if (index != nullptr) {
      // Two slips from the token or from its singular: the lengths of both.
      const std::size_t from = std::max(kTwoSlipsOver + 1, singular.size() >= 2 ? singular.size() - 2 : 0);
      const auto consider = [&](const std::string& term) {
        if (two_slips(term)) candidates.insert(term);
      };
      index->NearTwoSlips(token, from, n + 2, consider);
      if (own_singular) index->NearTwoSlips(singular, from, n + 2, consider);
    } else {
      for (const std::string& term : declared) {
        if (two_slips(term)) candidates.insert(term);
      }
    }
  }
  // A known word is never respelt; asked only of a word near some term, as
  // most words of a long turn are near none.
  if (candidates.empty() || IsKnown(token, declared) || AnyLemmaIn(token, notSlips)) return none;
  if (candidates.size() == 1) return candidates;

  const std::string stem = Stemmer::Stem(*candidates.begin());
  for (const std::string& candidate : candidates) {
    if (Stemmer::Stem(candidate) != stem) return none;
  }
  // The shortest; the ordinal order of the set settles ties.
  const auto shortest_candidate = std::min_element(
      candidates.begin(), candidates.end(),
      [](const std::string& a, const std::string& b) { return Utf16Length(a) < Utf16Length(b); });
  return OrdinalSet{*shortest_candidate};
}

OrdinalSet Reader::Compounds(std::span<const ToolTerms> tools) {
  OrdinalSet compounds;
  for (const ToolTerms& tool : tools) {
    const auto& parts = tool.ToParts;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
      for (const std::string& left : parts[i]) {
        for (const std::string& right : parts[i + 1]) compounds.insert(Concat({left, " ", right}));
      }
    }
  }
  return compounds;
}

std::vector<std::string> Reader::RunTogether(std::string_view token, WordSet compounds) const {
  std::vector<std::string> readings;
  if (token.size() <= kJoinedOver || !AllLetters(token) || compounds.Empty()) return readings;
  constexpr std::size_t kHalfFrom = 3;
  for (std::size_t cut = kHalfFrom; token.size() - cut >= kHalfFrom; ++cut) {
    const std::string_view left = token.substr(0, cut);
    const std::string_view right = token.substr(cut);
    const std::vector<std::string> right_forms = Forms(right);
    bool found = false;
    for (const std::string& left_form : Forms(left)) {
      for (const std::string& right_form : right_forms) {
        if (compounds.Contains(Concat({left_form, " ", right_form}))) {
          found = true;
          break;
        }
      }
      if (found) break;
    }
    if (found) readings.push_back(Concat({left, " ", right}));
  }
  return readings;
}

std::vector<std::string> Reader::Unjoined(std::string_view token, WordSet compounds, const OrdinalSet& declared,
                                          WordSet notSlips, std::span<const std::string> verbs) const {
  // RunTogether splits only long words of letters: the others are told
  // before the known-word test.
  if (verbs.empty() || token.size() <= kJoinedOver || !AllLetters(token) || IsKnown(token, declared) ||
      AnyLemmaIn(token, notSlips)) {
    return {};
  }
  return RunTogether(token, compounds);
}

bool Reader::Apart(const std::vector<std::string>& tokens, int at, const OrdinalSet& declared,
                   const OrdinalSet& valueHeads) const {
  reading::ByFirstLetter by_letter(*this, declared);
  return Apart(tokens, at, by_letter, valueHeads);
}

bool Reader::Apart(const std::vector<std::string>& tokens, int at, reading::ByFirstLetter& declared,
                   const OrdinalSet& valueHeads) const {
  if (at < 0 || static_cast<std::size_t>(at) + 1 >= tokens.size()) return false;
  const auto part = [this](const std::string& token) { return !IsClosedClass(token) && !reading::In(Openers, token); };
  const std::string& first = tokens[static_cast<std::size_t>(at)];
  const std::string& second = tokens[static_cast<std::size_t>(at) + 1];
  const auto parts = [&] { return part(first) && part(second) && !reading::NamesTerm(*this, first, valueHeads); };
  const auto joined_names = [&](const std::string& joined) { return reading::NamesTerm(*this, joined, declared.Terms()); };
  return Apart(first, second, declared, parts, joined_names);
}

bool Reader::Apart(const std::string& first, const std::string& second, reading::ByFirstLetter& declared,
                   FunctionRef<bool()> parts, FunctionRef<bool(const std::string&)> joinedNames) const {
  const auto letters = [](const std::string& token) { return token.size() >= kPartFrom && AllLetters(token); };
  if (!letters(first) || !letters(second) || first.size() + second.size() <= kJoinedOver) return false;
  // Every pair of neighbours in a turn is asked about, and nearly every pair
  // is told by the joined word's first letter; the tests of each word come
  // after, and the joined word's forms are made only when still needed.
  const std::string joined = first + second;
  const std::optional<bool> told = declared.Told(joined);
  if (told.has_value() && !*told) return false;
  if (!parts()) return false;
  if (told.has_value()) return true;
  return joinedNames(joined);
}

std::string Reader::Rejoined(const std::vector<std::string>& tokens, int at, const OrdinalSet& declared,
                             const OrdinalSet& valueHeads) const {
  reading::ByFirstLetter by_letter(*this, declared);
  return Rejoined(tokens, at, by_letter, valueHeads);
}

std::string Reader::Rejoined(const std::vector<std::string>& tokens, int at, reading::ByFirstLetter& declared,
                             const OrdinalSet& valueHeads) const {
  if (!Apart(tokens, at, declared, valueHeads) || Apart(tokens, at - 1, declared, valueHeads) ||
      Apart(tokens, at + 1, declared, valueHeads)) {
    return {};
  }
  const auto index = static_cast<std::size_t>(at);
  return tokens[index] + tokens[index + 1];
}

}  // namespace kiv::Selector
