// The English words of a lexicon that could pass for a compound of the tools
// typed run together (a lexicon word such as "understand" for a compound
// "under stand"), which the ladder lists as not-slips.
#include <algorithm>
#include <array>
#include <string>
#include <unordered_map>
#include <vector>

#include "plan/selection/reader.h"
#include "plan/selection/word_tests.h"

namespace kiv::Selector {
namespace {

// Lexicon words shorter than this cannot hold two halves of three units.
constexpr std::size_t kWordFrom = 6;
constexpr std::size_t kHalfFrom = 3;
constexpr std::size_t kLetters = 26;

bool AllLetters(std::string_view word) {
  return std::all_of(word.begin(), word.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

// The index of a letter a to z, or kLetters for any other first unit.
std::size_t LetterIndex(std::string_view word) {
  return !word.empty() && word[0] >= 'a' && word[0] <= 'z' ? static_cast<std::size_t>(word[0] - 'a') : kLetters;
}

// The letter indexes of the compounds, so that the walk over the lexicon
// looks at a cut only when its letters can begin a compound's two words.
struct CompoundIndex {
  OrdinalSet lefts;
  std::array<std::array<bool, kLetters>, kLetters> pairs{};
  std::array<bool, kLetters> firsts{};
  std::array<bool, kLetters> second_firsts{};

  explicit CompoundIndex(const OrdinalSet& compounds) {
    for (const std::string& compound : compounds) {
      const std::size_t blank = compound.find(' ');
      const std::string_view left = std::string_view(compound).substr(0, blank);
      const std::string_view right = std::string_view(compound).substr(blank + 1);
      lefts.emplace(left);
      const std::size_t first = LetterIndex(left);
      const std::size_t second = LetterIndex(right);
      if (first < kLetters) firsts[first] = true;
      if (second < kLetters) second_firsts[second] = true;
      if (first < kLetters && second < kLetters) pairs[first][second] = true;
    }
  }
};

}  // namespace

OrdinalSet Reader::RunTogetherEnglish(std::span<const ToolTerms> tools, const WordLookup* lexicon) const {
  OrdinalSet english;
  const OrdinalSet compounds = Compounds(tools);
  if (compounds.empty() || lexicon == nullptr) return english;
  const CompoundIndex index(compounds);
  // The forms of each half met, made once per call.
  std::unordered_map<std::string, std::vector<std::string>, TextHash, std::equal_to<>> forms;
  const auto forms_of = [&](std::string_view half) -> const std::vector<std::string>& {
    auto found = forms.find(half);
    if (found == forms.end()) found = forms.emplace(std::string(half), Forms(half)).first;
    return found->second;
  };

  for (const std::string_view word : *lexicon) {
    if (word.size() < kWordFrom || !AllLetters(word)) continue;
    const auto first = static_cast<std::size_t>(word[0] - 'a');
    for (std::size_t cut = kHalfFrom; word.size() - cut >= kHalfFrom; ++cut) {
      const std::string_view left = std::string_view(word).substr(0, cut);
      const std::string_view right = std::string_view(word).substr(cut);
      const auto at_cut = static_cast<std::size_t>(word[cut] - 'a');
      const bool irregular_left = Irregular.contains(left);
      const bool irregular_right = Irregular.contains(right);
      const bool examined = index.pairs[first][at_cut] ||
                            (irregular_left && (irregular_right || index.second_firsts[at_cut])) ||
                            (irregular_right && index.firsts[first]);
      if (!examined) continue;
      std::vector<std::string> kept;
      for (const std::string& form : forms_of(left)) {
        if (index.lefts.contains(form)) kept.push_back(form);
      }
      if (kept.empty()) continue;
      const std::vector<std::string>& right_forms = forms_of(right);
      const bool compound = std::any_of(kept.begin(), kept.end(), [&](const std::string& left_form) {
        return std::any_of(right_forms.begin(), right_forms.end(), [&](const std::string& right_form) {
          return compounds.contains(Concat({left_form, " ", right_form}));
        });
      });
      if (compound) {
        english.emplace(word);
        break;
      }
    }
  }
  return english;
}

}  // namespace kiv::Selector
