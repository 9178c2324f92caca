// Whether a clause asks the tools for something, where the head of a clause
// ends, and which writing senses a turn asks for.
#include <algorithm>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "plan/selection/reader.h"
#include "plan/selection/word_tests.h"
#include "plan/support/text.h"

namespace kiv {

using reading::At;
using reading::EndsWith;
using reading::In;
using reading::NamesTerm;

namespace {

// Whether every word of `list` is in one of `lists`.
template <std::size_t N, typename... Lists>
constexpr bool AllWithin(const Selector::WordList<N>& list, const Lists&... lists) {
  for (const std::string_view word : list) {
    bool found = false;
    ((found = found || std::find(lists.begin(), lists.end(), word) != lists.end()), ...);
    if (!found) return false;
  }
  return true;
}

// Head asks the lists below only of function words, which the memo tells
// once per word.
static_assert(AllWithin(Selector::Relatives, Selector::Pronouns, Selector::WhWords, Selector::Subordinators));

}  // namespace

int Selector::Reader::Head(const std::vector<std::string>& tokens, const OrdinalSet* objects,
                           const OrdinalSet* actions, const OrdinalSet* joiners, int from) const {
  if (tokens.empty()) return 0;
  const int count = static_cast<int>(tokens.size());
  if (objects == nullptr) return count;
  reading::FormsMemo memo(*this);
  const std::vector<reading::FormsMemo::Entry*>& entries = memo.EntriesOf(tokens);
  bool object_seen = false;
  // The last function word at an index from 1 up to the one before i, or 0:
  // where the walk back from a new action stops, kept as the scan goes so a
  // turn of many actions is not walked back once per action.
  int last_closed = 0;
  for (int i = 0; i < count; ++i) {
    const std::string& token = tokens[static_cast<std::size_t>(i)];
    reading::FormsMemo::Entry& entry = *entries[static_cast<std::size_t>(i)];
    if (i >= 2 && memo.ClosedClass(*entries[static_cast<std::size_t>(i) - 1])) last_closed = i - 1;
    // Relatives, prepositions, subordinators and determiners are all
    // function words.
    const bool closed = memo.ClosedClass(entry);
    if (closed && In(Selector::Relatives, token)) return i;
    if (object_seen) {
      if (closed && (In(Selector::Prepositions, token) || In(Selector::Subordinators, token)) &&
          !Continues(tokens, i, *objects, joiners)) {
        return i;
      }
      if (closed && In(Selector::Determiners, token)) return i;
      if (actions != nullptr && i > 0 && memo.Names(entry, *actions)) {
        // A new action preceded by its own determined phrase starts there.
        const int j = last_closed;
        if (In(Selector::Determiners, tokens[static_cast<std::size_t>(j)])) return j;
      }
    }
    if (i >= from && memo.Names(entry, *objects)) object_seen = true;
  }
  return count;
}

bool Selector::Reader::Continues(const std::vector<std::string>& tokens, int at, const OrdinalSet& objects,
                                 const OrdinalSet* joiners) const {
  if (at < 0 || at + 1 >= static_cast<int>(tokens.size())) return false;
  if (joiners != nullptr && !In(*joiners, tokens[static_cast<std::size_t>(at)])) return false;
  return NamesTerm(*this, tokens[static_cast<std::size_t>(at) + 1], objects);
}

bool Selector::Reader::AsksFor(const std::vector<std::string>& tokens) const {
  // A negation counts only before or at the first content word.
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const std::string& token = tokens[i];
    if (In(Selector::Negators, token)) return false;
    if (In(Selector::NegatedAuxiliaries, token) && i + 1 < tokens.size() && tokens[i + 1] == "t") return false;
    if (IsClosedClass(token) || In(Openers, token)) continue;
    break;
  }
  if (tokens.size() >= 3 && tokens[0] == "how" && In(Selector::Auxiliaries, tokens[1]) &&
      (tokens[2] == "i" || tokens[2] == "we" || tokens[2] == "one")) {
    return false;  // how do I export
  }
  if (tokens.size() < 2) return true;
  if (!In(Selector::WhWords, tokens[0])) return true;
  return tokens[1] != "would" && tokens[1] != "could" && tokens[1] != "might";
}

bool Selector::Reader::IsRequest(const Selector::Clause& clause, const OrdinalSet& declared,
                                 const OrdinalSet* actions, const WordLookup* lemmas) const {
  // The closed lists asked of every clause, by length and first letter.
  static const WordIndex kWhWords{Selector::WhWords};
  static const WordIndex kAuxiliaries{Selector::Auxiliaries};
  static const WordIndex kPronounsOrDeterminers{Selector::Pronouns, Selector::Determiners};
  const std::vector<std::string>& tokens = clause.Tokens;
  if (tokens.empty() || !AsksFor(tokens)) return false;
  if (clause.Interrogative) return true;
  for (const auto& token : tokens) {
    if (In(Selector::RequestFrame, token)) return true;
  }
  int first_at = 0;
  while (first_at + 1 < static_cast<int>(tokens.size()) && In(Openers, tokens[static_cast<std::size_t>(first_at)])) {
    ++first_at;
  }
  const std::string& first = tokens[static_cast<std::size_t>(first_at)];
  const std::string_view next = At(tokens, first_at + 1);
  auto spine_has_auxiliary = [&]() {
    for (const auto& token : WordForms::Spine(tokens)) {
      if (kAuxiliaries.contains(token)) return true;
    }
    return false;
  };

  if (kWhWords.contains(first)) return true;
  bool verb = !SenseGroupsOf(first).empty();
  for (const auto& phrasal : Phrasal) {
    if (verb) break;
    verb = phrasal.Verb == first && phrasal.Particle == next && !phrasal.ReadsAs.empty();
  }
  // "files deleted yesterday" reports; it does not ask.
  if (!verb && Utf16Length(next) > 3 && EndsWith(next, "ed") && WordForms::Singular(first) != first) return false;
  if (verb && !kAuxiliaries.contains(next)) return true;
  if (SpecificVerb(tokens, first_at, declared, lemmas) && !spine_has_auxiliary()) return true;
  if (In(Selector::FirstPerson, first) && !next.empty() && In(Demanding, next)) return true;
  if (kAuxiliaries.contains(first)) return true;
  if (In(Selector::FirstPerson, first) || In(VolitionalWords, first)) {
    for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
      if (In(VolitionalWords, tokens[i]) && tokens[i + 1] == "to") return true;
    }
  }
  if (In(Selector::FirstPerson, first)) {
    for (const auto& token : tokens) {
      if (In(Selector::Obligation, token)) return true;
    }
  }
  if (kPronounsOrDeterminers.contains(first)) return false;
  if (!NamesTerm(*this, first, declared)) return false;
  if (actions != nullptr && NamesTerm(*this, first, *actions)) return true;
  return !spine_has_auxiliary();
}

std::set<int> Selector::Reader::WriteSenses(std::string_view utterance, const OrdinalSet& actionTerms,
                                            const OrdinalSet& objectTerms) const {
  OrdinalSet declared = actionTerms;
  declared.insert(objectTerms.begin(), objectTerms.end());
  return WriteSenses(utterance, actionTerms, objectTerms, declared);
}

std::set<int> Selector::Reader::WriteSenses(std::string_view utterance, const OrdinalSet& actionTerms,
                                            const OrdinalSet& objectTerms, const OrdinalSet& declared) const {
  std::set<int> writing;
  for (const auto& clause : Clauses(utterance, &actionTerms, &objectTerms)) {
    if (!IsRequest(clause, declared, &actionTerms, nullptr)) continue;
    int first_object = static_cast<int>(clause.Tokens.size());
    for (std::size_t i = 0; i < clause.Tokens.size(); ++i) {
      if (!IsClosedClass(clause.Tokens[i]) && NamesTerm(*this, clause.Tokens[i], objectTerms)) {
        first_object = static_cast<int>(i);
        break;
      }
    }
    int verb = -1;
    bool specific = false;
    for (int g : VerbSenses(clause, first_object, actionTerms, objectTerms, nullptr, verb, specific)) {
      if (g >= 0 && g < static_cast<int>(Reads.size()) && !Reads[static_cast<std::size_t>(g)]) writing.insert(g);
    }
  }
  return writing;
}

}  // namespace kiv
