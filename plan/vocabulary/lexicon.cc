#include "plan/vocabulary/lexicon.h"

#include <utility>

namespace kiv {
namespace {

void AddKeysAndLists(const Lexicon::WordMap& map, OrdinalSet& into) {
  for (const auto& [key, words] : map) {
    into.insert(key);
    into.insert(words.begin(), words.end());
  }
}

}  // namespace

const Lexicon& Lexicon::Empty() {
  // Never destroyed, so it outlives every thread that might still read it.
  static const Lexicon* const empty = [] {
    auto* lexicon = new Lexicon();
    lexicon->near_slips_.Freeze();
    return lexicon;
  }();
  return *empty;
}

const OrdinalSet& Lexicon::Words() const {
  std::call_once(words_once_, [this] {
    OrdinalSet words;
    AddKeysAndLists(derivation_, words);
    for (const auto& [verb, synsets] : verb_synsets_) words.insert(verb);
    for (const auto& [synset, verbs] : synset_verbs_) words.insert(verbs.begin(), verbs.end());
    words_ = std::move(words);
  });
  return words_;
}

const OrdinalSet& Lexicon::VerbLemmas() const {
  std::call_once(verb_lemmas_once_, [this] {
    OrdinalSet lemmas;
    const auto add = [&lemmas](const std::string& verb) {
      if (verb.size() >= 2 && IsLowerAsciiWord(verb)) lemmas.insert(verb);
    };
    for (const auto& [verb, synsets] : verb_synsets_) add(verb);
    for (const auto& [synset, verbs] : synset_verbs_) {
      for (const std::string& verb : verbs) add(verb);
    }
    verb_lemmas_ = std::move(lemmas);
  });
  return verb_lemmas_;
}

const Lexicon::WordLookup& Lexicon::Lookup() const {
  std::call_once(lookup_once_, [this] {
    const OrdinalSet& words = Words();
    lookup_ = WordLookup(std::vector<std::string>(words.begin(), words.end()));
  });
  return lookup_;
}

bool Lexicon::IsEmpty() const {
  return derivation_.empty() && verb_synsets_.empty() && synset_verbs_.empty();
}

OrdinalSet Lexicon::Family(std::string_view word) const {
  OrdinalSet family;
  const auto found = derivation_.find(word);
  if (found == derivation_.end()) return family;
  for (const std::string& lemma : found->second) {
    family.insert(lemma);
    const auto next = derivation_.find(lemma);
    if (next != derivation_.end()) family.insert(next->second.begin(), next->second.end());
  }
  if (const auto self = family.find(word); self != family.end()) family.erase(self);
  return family;
}

OrdinalSet Lexicon::Synonyms(std::string_view verb) const {
  OrdinalSet synonyms;
  const auto found = verb_synsets_.find(verb);
  if (found == verb_synsets_.end()) return synonyms;
  for (const std::string& synset : found->second) {
    const auto verbs = synset_verbs_.find(synset);
    if (verbs == synset_verbs_.end()) continue;
    for (const std::string& other : verbs->second) {
      // Multi-word verbs ("look up") are not one-word synonyms.
      if (other.find(' ') == std::string::npos) synonyms.insert(other);
    }
  }
  if (const auto self = synonyms.find(verb); self != synonyms.end()) synonyms.erase(self);
  return synonyms;
}

}  // namespace kiv
