// The words the ladder reads out of a declaration: object words, title and
// description words, stop words and phrase openers.
#include <algorithm>
#include <string_view>
#include <unordered_set>

#include "plan/support/errors.h"
#include "plan/support/word_hash.h"
#include "plan/vocabulary/terms_at.h"
#include "plan/vocabulary/word_lists.h"

namespace kiv::Vocabulary {
namespace {

template <std::size_t N>
bool In(const std::array<std::string_view, N>& list, std::string_view word) {
  return std::find(list.begin(), list.end(), word) != list.end();
}

// The words of two or more units, lower-cased; every unit that is not a
// letter (digits, apostrophes and hyphens included) ends a word.
template <typename Visit>
void ScanWords(std::string_view text, Visit visit) {
  std::u16string word;
  const auto end_word = [&]() -> bool {
    const bool more = word.size() < 2 || visit(FromUtf16(word));
    word.clear();
    return more;
  };
  for (const char16_t unit : ToUtf16(text)) {
    if (IsLetter(unit)) {
      word.push_back(ToLowerInvariant(unit));
    } else if (!word.empty() && !end_word()) {
      return;
    }
  }
  if (!word.empty()) end_word();
}

}  // namespace

bool IsStopWord(std::string_view word) {
  return std::binary_search(StopWords.begin(), StopWords.end(), word,
                            [](std::string_view a, std::string_view b) { return a < b; });
}

bool OpensAPhrase(std::string_view word) {
  return In(Selector::Prepositions, word) || In(Selector::Subordinators, word) ||
         In(Selector::Conjunctions, word) || In(Selector::WhWords, word);
}

std::vector<std::string> ContentWords(std::string_view text) {
  std::vector<std::string> words;
  ScanWords(text, [&](std::string word) {
    words.push_back(std::move(word));
    return true;
  });
  return words;
}

std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words;
  ScanWords(text, [&](std::string word) {
    if (OpensAPhrase(word)) return false;
    if (!IsStopWord(word)) words.push_back(std::move(word));
    return true;
  });
  return words;
}

std::vector<std::string> ObjectWordsOf(const ToolDeclaration* tool) {
  if (tool == nullptr) throw Error(ErrorKind::kArgument, "tool: a tool declaration is required");
  const std::vector<std::string> single{tool->Object};
  const std::vector<std::string>& candidates =
      tool->ObjectSegments.empty() ? single : tool->ObjectSegments;
  // Repeats are told by a hash set of the words kept so far: a tool of
  // 7,200 segments searched the list kept so far for each, 74 ms a call.
  // A tool of a few words (nearly every tool) searches its list instead: a
  // set for each of a 1 MB catalogue's 33,000 tools cost more than its words.
  constexpr std::size_t kSearchedUpTo = 8;
  std::vector<std::string> kept;
  if (candidates.size() <= kSearchedUpTo) {
    for (const std::string& candidate : candidates) {
      if (candidate.empty() || IsStopWord(candidate) || std::find(kept.begin(), kept.end(), candidate) != kept.end())
        continue;
      kept.push_back(candidate);
    }
    return kept;
  }
  std::unordered_set<std::string_view, WordHash> seen;
  for (const std::string& candidate : candidates) {
    if (candidate.empty() || IsStopWord(candidate) || !seen.insert(candidate).second) continue;
    kept.push_back(candidate);
  }
  return kept;
}

const OrdinalSet& SpelledAs(const Spellings& spellings, std::string_view word) {
  static const OrdinalSet kNone;
  if (word.empty()) return kNone;
  const auto found = spellings.find(word);
  return found == spellings.end() ? kNone : found->second;
}

}  // namespace kiv::Vocabulary
