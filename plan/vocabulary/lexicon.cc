/*
 * Fills a lexicon's six maps by interning their words into one arena held by the lexicon, and
 * derives on first read the lists the reader consults: Lookup over the derivation and verb-synset
 * words, and VerbLemmas over the verb words alone, filtered to lowercase words of two or more
 * letters. Both derived lists view the arena, so Held refuses new words once Lookup has been made.
 * Family and FamilyWords walk the derivation map two steps; Synonyms goes from a verb to its
 * synsets and back to their verbs.
 */
#include "plan/vocabulary/lexicon.h"

#include <algorithm>
#include <utility>

#include "plan/support/errors.h"
#include "plan/support/held_bytes.h"

namespace kiv {
namespace {

// Marks the ids of a table's keys (and, with `lists`, of its list words).
void MarkKeys(const WordTable& table, std::vector<bool>& marked) {
  // `marked` must have one slot per arena id, as the callers size it from words_.size().
  for (std::size_t i = 0; i < table.size(); ++i) marked[table.KeyIdAt(i)] = true;
}

void MarkLists(const WordTable& table, std::vector<bool>& marked) {
  for (std::size_t i = 0; i < table.size(); ++i)
    for (const std::uint32_t id : table.ListIdsAt(i)) marked[id] = true;
}

// The marked words in ordinal order, each once (a word held under several
// ids, or words that order alike, count once: the first of them stays).
std::vector<std::string_view> ViewsOf(const WordArena& words, const std::vector<bool>& marked,
                                      bool (*keep)(std::string_view)) {
  // A null `keep` keeps every marked word.
  std::vector<std::string_view> chosen;
  for (std::uint32_t id = 0; id < marked.size(); ++id)
    if (marked[id] && (keep == nullptr || keep(words[id]))) chosen.push_back(words[id]);
  // Stable sorting keeps ids in ascending order among equal words, so the unique step keeps the
  // word with the lowest id; in a sorted run "not less" means equal.
  std::stable_sort(chosen.begin(), chosen.end(), OrdinalLess{});
  const auto alike = [](std::string_view a, std::string_view b) { return !OrdinalLess{}(a, b); };
  chosen.erase(std::unique(chosen.begin(), chosen.end(), alike), chosen.end());
  // The list lives as long as the lexicon, so spare capacity is dropped.
  chosen.shrink_to_fit();
  return chosen;
}

}  // namespace

const Lexicon& Lexicon::Empty() {
  // Never destroyed, so it outlives every thread that might still read it.
  static const Lexicon* const empty = [] {
    auto* lexicon = new Lexicon();
    // Frozen so the shared empty lexicon's memo keeps nothing.
    lexicon->near_slips_.Freeze();
    return lexicon;
  }();
  return *empty;
}

WordTable Lexicon::Held(const WordMap& map) {
  // The word list views the arena, which adding words may move.
  if (lookup_made_.load(std::memory_order_acquire))
    throw Error(ErrorKind::kInvalidOperation, "a lexicon's maps are set before its words are first read");
  // Counts ahead so the interner can reserve: {"run": ["sprint", "dash"]} gives chars 3+6+4 = 13
  // and items 2, so the interner is told 13 characters and 3 words.
  std::size_t chars = 0;
  std::size_t items = 0;
  for (const auto& [key, words] : map) {
    chars += key.size();
    items += words.size();
    for (const std::string& word : words) chars += word.size();
  }
  WordInterner interner(words_, chars, map.size() + items);
  WordTable::Builder table(&words_);
  table.Reserve(map.size(), items);
  // One row per key in the map's ordinal order, its list words added in list order.
  for (const auto& [key, words] : map) {
    table.Begin(interner.Intern(key));
    for (const std::string& word : words) table.Add(interner.Intern(word));
  }
  // Trimmed only after all words are interned.
  words_.Trim();
  return table.Finish();
}

std::size_t Lexicon::KeptBytes() const {
  // Read without waiting: a set still being made counts as not made.
  std::size_t bytes = HeldBytes();
  // The acquire loads pair with the release stores made once each set is built, so a set's bytes
  // are read only after it is complete.
  if (lookup_made_.load(std::memory_order_acquire)) bytes += lookup_.HeldBytes();
  if (verb_lemmas_made_.load(std::memory_order_acquire)) bytes += verb_lemmas_.HeldBytes();
  return bytes;
}

std::size_t Lexicon::HeldBytes() const {
  return words_.HeldBytes() + derivation_.HeldBytes() + verb_synsets_.HeldBytes() +
         synset_verbs_.HeldBytes() + noun_synsets_.HeldBytes() + synset_nouns_.HeldBytes() +
         verb_forms_.HeldBytes();
}

const std::vector<std::string_view>& Lexicon::Words() const { return Lookup().Words(); }

const Lexicon::WordLookup& Lexicon::VerbLemmas() const {
  std::call_once(verb_lemmas_once_, [this] {
    std::vector<bool> marked(words_.size());
    MarkKeys(verb_synsets_, marked);
    MarkLists(synset_verbs_, marked);
    // "go" is kept, while "a" (one letter) and "Run" (capital) are dropped.
    verb_lemmas_ = WordLookup::Over(ViewsOf(words_, marked, [](std::string_view verb) {
      return verb.size() >= 2 && IsLowerAsciiWord(verb);
    }));
    verb_lemmas_made_.store(true, std::memory_order_release);
  });
  return verb_lemmas_;
}

const Lexicon::WordLookup& Lexicon::Lookup() const {
  std::call_once(lookup_once_, [this] {
    std::vector<bool> marked(words_.size());
    MarkKeys(derivation_, marked);
    MarkLists(derivation_, marked);
    MarkKeys(verb_synsets_, marked);
    MarkLists(synset_verbs_, marked);
    lookup_ = WordLookup::Over(ViewsOf(words_, marked, nullptr));
    lookup_made_.store(true, std::memory_order_release);
  });
  return lookup_;
}

// The noun maps and VerbForms are not checked.
bool Lexicon::IsEmpty() const {
  return derivation_.empty() && verb_synsets_.empty() && synset_verbs_.empty();
}

OrdinalSet Lexicon::Family(std::string_view word) const {
  OrdinalSet family;
  // FamilyWords is already sorted and unique, so each word is hinted at the end and appended in
  // order.
  for (const std::string_view kin : FamilyWords(word)) family.emplace_hint(family.end(), kin);
  return family;
}

std::vector<std::string_view> Lexicon::FamilyWords(std::string_view word) const {
  std::vector<std::string_view> family;
  const auto found = derivation_.find(word);
  if (found == derivation_.end()) return family;
  // With run to [runner] and runner to [running, run], this gathers runner, running and run;
  // sorting, dropping repeats and removing the word itself leave [runner, running].
  for (const std::string_view lemma : (*found).second) {
    family.push_back(lemma);
    const auto next = derivation_.find(lemma);
    if (next != derivation_.end())
      for (const std::string_view kin : (*next).second) family.push_back(kin);
  }
  // Of words that order alike the first given stays, as in a set filled
  // in the lists' order.
  std::stable_sort(family.begin(), family.end(), OrdinalLess{});
  const auto alike = [](std::string_view a, std::string_view b) { return !OrdinalLess{}(a, b); };
  family.erase(std::unique(family.begin(), family.end(), alike), family.end());
  // Drops any word that orders alike with `word`.
  std::erase_if(family, [word](std::string_view kin) { return !OrdinalLess{}(kin, word) && !OrdinalLess{}(word, kin); });
  return family;
}

OrdinalSet Lexicon::Synonyms(std::string_view verb) const {
  OrdinalSet synonyms;
  const auto found = verb_synsets_.find(verb);
  if (found == verb_synsets_.end()) return synonyms;
  for (const std::string_view synset : (*found).second) {
    const auto verbs = synset_verbs_.find(synset);
    // A synset with no entry in synset_verbs adds nothing.
    if (verbs == synset_verbs_.end()) continue;
    for (const std::string_view other : (*verbs).second) {
      // Multi-word verbs ("look up") are not one-word synonyms.
      if (other.find(' ') == std::string_view::npos) synonyms.emplace(other);
    }
  }
  // The verb is removed last, since it normally appears in each of its own synsets.
  if (const auto self = synonyms.find(verb); self != synonyms.end()) synonyms.erase(self);
  return synonyms;
}

}  // namespace kiv
