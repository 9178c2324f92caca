// The verb of a request clause and the sense groups it belongs to, and how
// near a tool's own verbs come to them.
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "plan/selection/reader.h"
#include "plan/selection/word_tests.h"
#include "plan/support/text.h"

namespace kiv {

using reading::At;
using reading::In;
using reading::NamesTerm;

namespace {

// An action term declared by the catalogue itself: admitted at L0 or L1, or
// without a recorded rung.
template <typename Map>
bool DirectlyDeclared(const Map& rungs, const std::string& term) {
  auto found = rungs.find(term);
  return found == rungs.end() || found->second <= Rung::L1;
}

}  // namespace

std::vector<std::string> Selector::Reader::DeclaredVerbs(const ToolTerms& tool) {
  std::vector<std::string> verbs;
  for (const auto& term : tool.Does) {
    if (DirectlyDeclared(tool.DoesAt, term)) verbs.push_back(term);
  }
  return verbs;
}

bool Selector::Reader::DeclaresObject(const ToolTerms& tool, std::string_view word) {
  if (!In(tool.To, word)) return false;
  return DirectlyDeclared(tool.ToAt, std::string(word));
}

bool Selector::Reader::SpecificVerb(const std::vector<std::string>& tokens, int position,
                                    const OrdinalSet& objectTerms, const WordLookup* lemmas) const {
  if (lemmas == nullptr || lemmas->empty() || position < 0 || position >= static_cast<int>(tokens.size())) {
    return false;
  }
  const std::string& token = tokens[static_cast<std::size_t>(position)];
  if (!In(*lemmas, token) || In(Generic, token) || In(Light, token)) return false;
  for (const auto& group : Senses) {
    if (In(group, token)) return false;
  }
  if (NamesTerm(*this, token, objectTerms)) return false;
  const std::string_view next = At(tokens, position + 1);
  if (In(Selector::Determiners, next) || Definite(next)) return true;
  return IdentifiedAt(tokens, position + 1, objectTerms);
}

std::set<int> Selector::Reader::VerbSenses(const Selector::Clause& clause, int firstObject,
                                           const OrdinalSet& actionTerms, const OrdinalSet& objectTerms,
                                           const WordLookup* lemmas, int& verb, bool& specific) const {
  verb = -1;
  specific = false;
  const std::vector<std::string>& tokens = clause.Tokens;
  const int count = static_cast<int>(tokens.size());
  bool asks = clause.Interrogative;
  bool names = false;
  std::set<int> senses;
  auto action_word = [&](std::string_view word) { return NamesTerm(*this, word, actionTerms); };

  // 1. The candidate verb: the first content word, up to the first object.
  int candidate = -1;
  for (int i = 0; i < count && i <= firstObject; ++i) {
    const std::string& token = tokens[static_cast<std::size_t>(i)];
    if (i == 0 && (In(Selector::WhWords, token) ||
                   (In(Selector::Auxiliaries, token) && !In(Selector::Obligation, token) && token != "have" &&
                    token != "has" && token != "had"))) {
      asks = true;
    }
    if (In(VolitionalWords, token) && i + 1 < count && tokens[static_cast<std::size_t>(i) + 1] != "to") asks = true;
    if (IsClosedClass(token) || In(Openers, token) || IsMarked(token)) continue;
    if (i < firstObject) {
      const std::string_view next = At(tokens, i + 1);
      if (Adverb(token) && (Verbal(next) || action_word(next))) continue;
    }
    candidate = i;
    break;
  }

  if (candidate >= 0) {
    const std::string& word = tokens[static_cast<std::size_t>(candidate)];
    const std::string_view next = At(tokens, candidate + 1);
    const bool at_object = candidate == firstObject;
    bool ended = false;
    // 2. A word at the first object may itself be the thing named.
    if (at_object) {
      if (Named(tokens, candidate, objectTerms) && (action_word(word) || Verbal(word))) {
        names = true;
        ended = true;
      } else if (IsMarked(next) || Determined(tokens, candidate)) {
        ended = true;
      }
    }
    if (!ended) {
      // 3. A phrasal verb reads as its own verb; the last match wins.
      std::string read = word;
      for (const auto& phrasal : Phrasal) {
        if (phrasal.Verb == word && phrasal.Particle == next) read = phrasal.ReadsAs;
      }
      if (read.empty()) {
        verb = candidate;
        return senses;
      }
      // 4. Every sense group the verb belongs to.
      for (std::size_t g = 0; g < Senses.size(); ++g) {
        if (NamesTerm(*this, read, Senses[g])) senses.insert(static_cast<int>(g));
      }
      if (!senses.empty() || action_word(word)) verb = candidate;
      // 5. An unknown word is still the verb where grammar says so.
      if (verb < 0 && !at_object) {
        const std::string_view before = At(tokens, candidate - 1);
        if (In(Selector::Determiners, next) || In(Selector::Demonstratives, next) ||
            In(Selector::Auxiliaries, before) || before == "to" || before == "please") {
          verb = candidate;
        }
      }
      // 6. A lexicon verb that names one tool's action.
      if (senses.empty() && !action_word(word) && !at_object && SpecificVerb(tokens, candidate, objectTerms, lemmas)) {
        verb = candidate;
        specific = true;
      }
    }
  }

  // 7. A question without a verb asks to read.
  if (verb < 0 && senses.empty() && (asks || names)) {
    for (std::size_t g = 0; g < Reads.size(); ++g) {
      if (Reads[g]) senses.insert(static_cast<int>(g));
    }
  }
  return senses;
}

const std::vector<int>& Selector::Reader::SenseGroupsOf(std::string_view verb) const {
  static const std::vector<int> kNone;
  const auto found = sense_groups_.find(verb);
  return found != sense_groups_.end() ? found->second : kNone;
}

std::set<int> Selector::Reader::DeclaredSenses(const ToolTerms& tool) const {
  std::set<int> collected;
  for (const auto& term : tool.Does) {
    if (!DirectlyDeclared(tool.DoesAt, term)) continue;  // DeclaredVerbs, without the copies
    for (int g : SenseGroupsOf(term)) collected.insert(g);
  }
  return collected;
}

Selector::Reader::Nearness Selector::Reader::SenseOf(const ToolTerms& tool, const std::set<int>& senses) const {
  if (senses.empty()) return Nearness::None;
  const std::set<int> collected = DeclaredSenses(tool);
  for (int g : collected) {
    if (senses.contains(g)) return Nearness::Group;
  }
  if (collected.empty()) return Nearness::None;
  for (int g : senses) {
    if (g < 0 || g >= static_cast<int>(Reads.size()) || !Reads[static_cast<std::size_t>(g)]) return Nearness::None;
  }
  for (int g : collected) {
    if (!Reads[static_cast<std::size_t>(g)]) return Nearness::None;
  }
  return Nearness::Reading;
}

}  // namespace kiv
