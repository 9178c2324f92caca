// Which cases a trial vocabulary can answer differently from the current
// one, so that the miner reads only those with the trial reading: every
// other case keeps the answer the current reading gave it.
//
// A mined row changes only lists of words of the client vocabulary (its kin
// groups, term and phrase rows, phrasal verbs and idiom lists); the term
// table does not depend on them. The reader consults those lists with the
// words of a turn: as typed, in their forms (plural, singular, verb forms,
// stems), as slips of up to two units of a known word, run together with
// other words, rewritten by a term or phrase row into its target, taken into
// a kin group, or read as a phrasal verb. So a turn can only be answered
// differently when it holds a word near a changed one, where "near" covers
// all of those readings, and where the changed words are closed over the
// current vocabulary's groups and rows that lead to them. Four idiom lists
// are read whole, not word by word (the noun the "summarise", "what
// happened", "how ... doing" and relation idioms insert, and the judging
// verb of "is ... right"): a change there, or a changed word among them,
// reaches every turn that holds the idiom's cue.
//
// The test is one-sided by design: a case it leaves out cannot change; a
// case it takes in may not change either. Anything of the vocabulary that
// the lists above do not cover and that differs between the two makes every
// case reachable.
//
// Threads: Of may run on several threads at once; Rebase may not run beside
// anything else.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "plan/support/text.h"
#include "plan/vocabulary/host_vocabulary.h"
#include "plan/vocabulary/term_table.h"
#include "plan/vocabulary/word_lookup.h"

namespace kiv::Selector {
class Reader;
}  // namespace kiv::Selector

namespace kiv::VocabularyMiner {

class Reach {
 public:
  // How the words of one vocabulary lead to each other: built once per
  // current vocabulary and used for every trial judged against it.
  struct Relations {
    // A word's keys (itself, its stem and forms) to the links that hold a
    // word of that key.
    std::unordered_map<std::string, std::vector<std::uint32_t>, TextHash, std::equal_to<>> links_of;
    // Each link: the words it brings in when one of its words is reached.
    std::vector<std::vector<std::string>> links;
  };

  // Indexes the turns, one per case, in the order given; `forms` gives the
  // words' forms (its irregular verbs are the only part of the vocabulary
  // it reads, and no mined row changes them). `table`, when given, is the
  // term table every reading judged reads (its action and object terms are
  // what a kin group's words are read as); without it every word of a
  // changed kin group counts as changed.
  Reach(const std::vector<std::string_view>& turns, std::shared_ptr<const Selector::Reader> forms,
        const TermTable* table = nullptr);

  // Takes the links of the current vocabulary: its kin groups, its term and
  // phrase rows, its phrasal verbs and the inserting idioms' nouns with
  // their cues. Called before the first Of and whenever the current
  // vocabulary changes.
  void Rebase(const HostVocabulary& current);

  // The cases, by index in ascending order, that `trial` may answer
  // differently from `current` (the vocabulary of the last Rebase).
  std::vector<std::uint32_t> Of(const HostVocabulary& current, const HostVocabulary& trial) const;

  std::size_t size() const { return texts_.size(); }

 private:
  // The word's spellings (as written, its stem, singular and forms) and
  // those made by leaving out up to `slips` characters of each.
  std::vector<std::string> KeysOf(std::string_view word, int slips) const;
  void Reached(std::string_view word, std::vector<char>& marks) const;

  // Whether the word, in one of its forms, is an action or object term of
  // the table.
  bool Declared(std::string_view word) const;

  std::shared_ptr<const Selector::Reader> forms_;
  bool has_declared_ = false;
  std::unordered_set<std::string, TextHash, std::equal_to<>> declared_;
  Relations relations_;
  // Each case's turn, lowered.
  std::vector<std::string> texts_;
  // By the slips its word may be read with (none, one, two): a key (a near
  // spelling of a word of a turn) to the cases holding it, in ascending
  // order.
  std::array<std::unordered_map<std::string, std::vector<std::uint32_t>, TextHash, std::equal_to<>>, 3> cases_of_;
};

}  // namespace kiv::VocabularyMiner
