/*
 * Holdable collects, once per tool, the nouns that its parameters could hold, plus the first words
 * of its two-word identity names. HoldsNoun answers by binary search, then by checking
 * abbreviations among words that share the noun's first byte. MayHold applies HoldsNoun to a whole
 * set.
 */
#include "plan/selection/holdable.h"

#include <algorithm>
#include <string>

#include "plan/vocabulary/word_lists.h"

namespace kiv::reading {

Holdable::Holdable(const Selector::Reader& reader, const ToolTerms& tool, FormsMemo& memo, bool first_words) {
  using Selector::In;
  for (const std::string& need : tool.Needs) {
    const std::vector<std::string>& segments = memo.Segments(need);
    if (segments.empty()) continue;
    const std::string& last = segments.back();
    // Every form of a parameter name's last word is a holdable noun.
    for (const std::string& form : memo.Of(last)) nouns.push_back(form);
    if (first_words && segments.size() == 2)
      for (const std::string& form : memo.Of(segments.front())) nouns.push_back(form);
    // The steps below apply only to parameters whose last word is an identity word.
    if (!In(reader.Identities, last)) continue;
    if (segments.size() >= 2) {
      for (const std::string& form : memo.Of(segments[segments.size() - 2])) nouns.push_back(form);
    }
    if (segments.size() == 2) abbreviating.push_back(segments.front());
    // A bare identity, or a two-word identity whose first word is at most 4 UTF-16 units, can hold
    // any part of the tool's object.
    if ((segments.size() == 1 && In(reader.BareIdentities, last)) ||
        (segments.size() == 2 && Utf16Length(segments.front()) <= 4)) {
      for (const auto& group : tool.ToParts) nouns.insert(nouns.end(), group.begin(), group.end());
    }
  }
  // Sorting and removing repeats lets HoldsNoun binary-search the nouns and walk the abbreviating
  // words in first-byte order.
  for (std::vector<std::string_view>* words : {&nouns, &abbreviating}) {
    std::sort(words->begin(), words->end());
    words->erase(std::unique(words->begin(), words->end()), words->end());
  }
}

bool Holdable::HoldsNoun(std::string_view noun) const {
  if (std::binary_search(nouns.begin(), nouns.end(), noun)) return true;
  if (noun.empty()) return false;
  // An abbreviation starts as the word it abbreviates: only the words of
  // the noun's first byte are asked, found in their order.
  for (auto word = std::lower_bound(abbreviating.begin(), abbreviating.end(), noun.substr(0, 1));
       word != abbreviating.end() && word->front() == noun.front(); ++word)
    if (Selector::Reader::Abbreviates(*word, noun)) return true;
  return false;
}

bool Holdable::MayHold(const OrdinalSet& set) const {
  return std::any_of(set.begin(), set.end(), [&](const std::string& noun) { return HoldsNoun(noun); });
}

}  // namespace kiv::reading
