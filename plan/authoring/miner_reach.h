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
// current vocabulary's groups and rows that lead to them (a row rewriting
// words into a changed one leads to them; a changed word leads nowhere
// through the row's target). A slip is read only between words of four
// units or more, so a shorter word is near only words spelt as it is.
// Four idiom lists are read whole, not word by word (the noun the
// "summarise", "what happened", "how ... doing" and relation idioms insert,
// and the judging verb of "is ... right"): a change there reaches every
// turn that holds the idiom's cue.
//
// Where the terms each case's tools declare are known, the reach is
// narrowed further, as the reader reads the lists:
//  - a term or phrase row is matched against the turn's words as typed
//    (folded, never respelt nor in another form): it reaches only the
//    turns holding its words;
//  - a kin group (and a phrasal verb's words, which are known words) is
//    asked only about a token naming no declared term, through a form it
//    shares with the group's word; a phrasal verb is read where its verb
//    and particle stand in the turn;
//  - the idiom lists read word by word after a cue (the what-happened
//    verbs, the how-doing words, the is-right adjectives and fillers, the
//    relation verbs) are read only in a turn holding the cue, where the
//    turn is read after the current rows have rewritten it: a turn holding
//    the words of a term, phrase or question row whose target holds the
//    cue holds it too (and every turn, where a kin group or phrasal verb
//    reads as the cue);
//  - a list read whole is read as its first word and the first word the
//    case's tools declare (the judging verbs aside, matched against the
//    actions alone): a change leaving both as they were reaches nothing.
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
    // Whether the link is a kin group.
    std::vector<char> kin;
  };

  // Indexes the turns, one per case, in the order given; `forms` gives the
  // words' forms (its irregular verbs are the only part of the vocabulary
  // it reads, and no mined row changes them). `table`, when given, is the
  // term table every reading judged reads (its action and object terms are
  // what a kin group's words are read as); without it every word of a
  // changed kin group counts as changed. `declared`, when given with the
  // table, holds for each case the action and object terms of the tools
  // its agent sees (the terms its reading declares): a word that names one
  // of them is never read as a kin word. The sets are read, and copied
  // where kept, before the constructor returns.
  Reach(const std::vector<std::string_view>& turns, std::shared_ptr<const Selector::Reader> forms,
        const TermTable* table = nullptr, const std::vector<const OrdinalSet*>& declared = {});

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
  // The word's spellings (as written, its stem, singular and forms): those
  // of at least four units with the spellings made by leaving out up to
  // `slips` characters of each (`near`), and the shorter ones as they are
  // (`exact`). The reader respells no word shorter than four units, and
  // reads no word as a slip of a shorter one.
  struct Keys {
    std::unordered_set<std::string> near;
    std::unordered_set<std::string> exact;
  };
  Keys KeysOf(std::string_view word, int slips) const;
  void Reached(std::string_view word, std::vector<char>& marks) const;
  // Marks the cases holding a piece of `word` as it is (or a word of which
  // it is a form, stem or part).
  void Holding(std::string_view word, std::vector<char>& marks) const;
  // Marks the cases holding a word that shares a form with `word` and names
  // no term its reading declares: the only words a kin group holding `word`
  // is asked about.
  void KinReached(std::string_view word, std::vector<char>& marks) const;

  // Whether the word, in one of its forms, is an action or object term of
  // the table.
  bool Declared(std::string_view word) const;
  // Marks the cases holding every word of the span: near it, or as typed
  // where `as_written`; the words of the reading verb `verb` ask nothing.
  void Spanned(const std::vector<std::string>& span, bool as_written, const std::vector<std::string>& verb,
               std::vector<char>& marks) const;
  // The idiom cues the text holds, read as a turn's words are: a bit each.
  std::uint8_t CuesIn(const std::string& text);
  // Fills cue_writers_ from the current vocabulary's rows.
  void WriteCues(const HostVocabulary& current);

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
  // Every spelling of a word of a turn (as for cases_of_) without slips, to
  // the cases holding it, in ascending order.
  std::unordered_map<std::string, std::vector<std::uint32_t>, TextHash, std::equal_to<>> exact_cases_of_;
  // Whether each case's declared terms were given, and so kin_cases_of_
  // made.
  bool has_kin_index_ = false;
  // A word's spellings (as written, its stem, singular and forms) to the
  // cases holding it where it names no declared term, in ascending order.
  std::unordered_map<std::string, std::vector<std::uint32_t>, TextHash, std::equal_to<>> kin_cases_of_;
  // The cases' declared terms, each set once.
  std::vector<OrdinalSet> views_;
  // Where each case's declared terms are known: each idiom cue a current
  // row can write (a term, phrase or question row whose target holds it, a
  // kin group or phrasal verb whose words do) to a mark for each case the
  // row can rewrite into holding it.
  std::unordered_map<std::string, std::vector<char>, TextHash, std::equal_to<>> cue_writers_;
  // The cues a row's target holds (CuesIn), by target, kept from one
  // current vocabulary to the next.
  std::unordered_map<std::string, std::uint8_t, TextHash, std::equal_to<>> cues_in_;
};

}  // namespace kiv::VocabularyMiner
