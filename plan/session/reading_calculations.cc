// Calculation phrases of an instruction (rule R1): the vocabulary's
// calculation phrases, and thresholds (a comparison phrase followed by a
// number), unless the phrase is the tool's own word or a person's verb.
#include <algorithm>
#include <bitset>
#include <functional>
#include <iterator>
#include <map>
#include <span>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "plan/selection/word_forms.h"
#include "plan/session/compute_prompts.h"
#include "plan/session/reading.h"
#include "plan/vocabulary/word_lists.h"

namespace kiv {
namespace Session {
namespace {

std::vector<std::string> SplitAtBlanks(std::string_view phrase) {
  std::vector<std::string> words;
  for (std::size_t at = 0; at <= phrase.size();) {
    const std::size_t end = std::min(phrase.find(' ', at), phrase.size());
    words.emplace_back(phrase.substr(at, end - at));
    at = end + 1;
  }
  return words;
}

// Phrases filed by their first word. Most words of a turn start none, and
// are told by their first two bytes without hashing them.
template <typename Filed>
class ByFirstWord {
 public:
  Filed& Of(std::string_view first) {
    heads_.set(Head(first));
    return filed_[std::string(first)];
  }
  const Filed* Find(std::string_view word) const {
    if (!heads_.test(Head(word))) return nullptr;
    const auto found = filed_.find(word);
    return found == filed_.end() ? nullptr : &found->second;
  }

 private:
  static unsigned Head(std::string_view word) {
    return (word.empty() ? 0U : static_cast<unsigned char>(word[0]) << 8) |
           (word.size() < 2 ? 0U : static_cast<unsigned char>(word[1]));
  }
  std::bitset<1 << 16> heads_;
  std::unordered_map<std::string, Filed, TextHash, std::equal_to<>> filed_;
};

// The stretches of a turn the calculations found so far stand on, none
// overlapping another, by first word: whether a new one would overlap
// some is told by the one that starts last before its end.
class Taken {
 public:
  bool Overlaps(int at, int length) const {
    auto after = ends_.lower_bound(at + length);
    if (after == ends_.begin()) return false;
    return std::prev(after)->second > at;
  }
  void Take(int at, int length) { ends_.emplace(at, at + length); }

 private:
  std::map<int, int> ends_;  // first word -> past the last
};

}  // namespace

std::vector<Reading::Calculation> Reading::Calculating(const std::vector<Word>& said, const Rows& reached) const {
  std::vector<Calculation> found;
  Taken taken;
  const int count = static_cast<int>(said.size());
  std::vector<std::string> singulars;
  singulars.reserve(said.size());
  for (const Word& word : said) singulars.push_back(WordForms::Singular(word.Folded));

  // Where each phrase may start: at a word that, as typed or singular, is
  // its first word. Found by the phrases' first words, then taken phrase by
  // phrase and in turn order within each, as the phrases come first.
  const std::span<const std::string> phrases = host_->Calculations();
  std::vector<std::vector<std::string>> phrase_words;
  ByFirstWord<std::vector<int>> by_first;
  for (const std::string& phrase : phrases) {
    phrase_words.push_back(SplitAtBlanks(phrase));
    by_first.Of(phrase_words.back().front()).push_back(static_cast<int>(phrase_words.size()) - 1);
  }
  std::vector<std::pair<int, int>> starts;  // phrase, position
  for (int at = 0; at < count; ++at) {
    for (const std::string_view word : {std::string_view(said[at].Folded), std::string_view(singulars[at])}) {
      if (const std::vector<int>* known = by_first.Find(word)) {
        for (const int phrase : *known) starts.emplace_back(phrase, at);
      }
    }
  }
  std::sort(starts.begin(), starts.end());
  starts.erase(std::unique(starts.begin(), starts.end()), starts.end());

  // Whether a phrase holds a word of a reached tool's own, asked once per
  // phrase.
  std::vector<signed char> tools_own(phrase_words.size(), -1);
  for (const auto& [phrase, at] : starts) {
    const std::vector<std::string>& words = phrase_words[static_cast<std::size_t>(phrase)];
    const int length = static_cast<int>(words.size());
    if (at + length > count) continue;
    bool matches = true;
    for (int k = 0; k < length && matches; ++k) {
      matches = words[k] == said[at + k].Folded || words[k] == singulars[at + k];
    }
    if (!matches) continue;
    if (at > 0) {
      const std::string_view before = said[at - 1].Folded;
      if (Selector::In(Selector::FirstPerson, before) || std::ranges::find(Subjects, before) != Subjects.end())
        continue;
    }
    signed char& own = tools_own[static_cast<std::size_t>(phrase)];
    if (own < 0) {
      own = std::ranges::any_of(words, [&](const std::string& word) {
        return std::ranges::any_of(reached, [&](const ToolTerms* row) {
          return HasFormIn(word, row->Does) || HasFormIn(word, row->To);
        });
      }) ? 1 : 0;
    }
    if (own == 1 || taken.Overlaps(at, length)) continue;
    taken.Take(at, length);
    found.push_back(Calculation{phrases[static_cast<std::size_t>(phrase)], words, at, false});
  }
  // A comparison starts at its first word: the comparisons are filed by it,
  // in their order, and a position asks only those its word starts.
  ByFirstWord<std::vector<std::vector<std::string>>> comparisons;
  for (std::vector<std::string>& words : PhraseWords(host_->Comparisons())) {
    const std::string first = words.front();
    comparisons.Of(first).push_back(std::move(words));
  }
  for (int at = 0; at < count; ++at) {
    const std::vector<std::vector<std::string>>* starting = comparisons.Find(said[at].Folded);
    if (starting == nullptr) continue;
    const std::optional<std::vector<std::string>> phrase = PhraseAt(*starting, said, at);
    if (!phrase) continue;
    const int length = static_cast<int>(phrase->size());
    if (at + length >= count || !Numeric(said[at + length].Typed) || taken.Overlaps(at, length)) continue;
    std::string joined;
    for (const std::string& word : *phrase) joined += (joined.empty() ? "" : " ") + word;
    taken.Take(at, length);
    found.push_back(Calculation{joined, *phrase, at, true});
  }
  return found;
}

std::vector<std::vector<std::string>> Reading::PhraseWords(std::span<const std::string> phrases) {
  std::vector<std::vector<std::string>> split;
  for (const std::string& phrase : phrases) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < phrase.size()) {
      while (i < phrase.size() && IsWhiteSpace(static_cast<unsigned char>(phrase[i]))) ++i;
      const std::size_t start = i;
      while (i < phrase.size() && !IsWhiteSpace(static_cast<unsigned char>(phrase[i]))) ++i;
      if (i > start) words.emplace_back(phrase.substr(start, i - start));
    }
    if (!words.empty()) split.push_back(std::move(words));
  }
  return split;
}

std::optional<std::vector<std::string>> Reading::PhraseAt(const std::vector<std::vector<std::string>>& phrases,
                                                          const std::vector<Word>& said, int position) {
  const std::vector<std::string>* best = nullptr;
  for (const std::vector<std::string>& words : phrases) {
    const std::size_t length = words.size();
    if (position < 0 || static_cast<std::size_t>(position) + length > said.size()) continue;
    if (best != nullptr && length <= best->size()) continue;
    bool equal = true;
    for (std::size_t k = 0; k < length && equal; ++k) equal = words[k] == said[position + k].Folded;
    if (equal) best = &words;
  }
  if (best == nullptr) return std::nullopt;
  return *best;
}

bool Reading::Numeric(std::string_view typed) {
  constexpr std::string_view kPound = "\u00A3";
  constexpr std::string_view kEuro = "\u20AC";
  while (true) {
    if (typed.starts_with('$')) {
      typed.remove_prefix(1);
    } else if (typed.starts_with(kPound)) {
      typed.remove_prefix(kPound.size());
    } else if (typed.starts_with(kEuro)) {
      typed.remove_prefix(kEuro.size());
    } else {
      break;
    }
  }
  while (typed.ends_with('%')) typed.remove_suffix(1);
  if (typed.empty() || !IsAsciiDigit(typed.front())) return false;
  return std::ranges::all_of(typed, [](char c) { return IsAsciiDigit(c) || c == '.' || c == ','; });
}

std::string Reading::ResultTypeOf(std::string_view instruction, const std::vector<Calculation>& calculations) {
  std::string type = Compute::ResultTypeOf(instruction);
  if (type == "text" &&
      std::ranges::any_of(calculations, [](const Calculation& calculation) { return calculation.Filters; }))
    type = "table";
  return type;
}

}  // namespace Session
}  // namespace kiv
