// The WordNet-derived lexicon: which words are derivationally related, which
// verbs share a verb synset, the noun synsets, and the written forms of verbs,
// with the word sets derived from them that the reader uses to tell English
// words from typing slips. Rungs L0 and L1 of the vocabulary ladder work
// without one; wherever no lexicon is given, the shared empty lexicon stands
// in.
//
// A lexicon is filled once (read from its file or built) and only read
// afterwards, so it has identity and is neither copied nor moved. Its words
// are held once in one arena and its maps are sorted id arrays over it
// (word_table.h): the shipped lexicon takes about 6 MB and frees in well
// under a millisecond. Its derived
// sets (Words with Lookup, VerbLemmas) are computed on first read, each
// under a thread-safe once-only initialisation; they view the arena's words
// rather than copy them, so no map may be set once they are made. Any number of threads may read a lexicon at once; its near-slip
// memo locks itself (see near_slip_memo.h).
//
// Errors: reading raises kiv::Error (input/output for the file, JSON reading
// for text that is not a lexicon, argument for a document that is null or
// a text that is empty or blank, both naming the path).
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "plan/vocabulary/lazy_words.h"
#include "plan/vocabulary/near_slip_memo.h"
#include "plan/support/text.h"
#include "plan/vocabulary/word_lookup.h"
#include "plan/vocabulary/word_table.h"

namespace kiv {

class Lexicon {
 public:
  // A word (or synset id) to a list of words (or synset ids), as the
  // setters take it.
  using WordMap = OrdinalMap<std::vector<std::string>>;
  // The same held compactly, as the getters give it: keys in ordinal order,
  // lists in the order of the file, words as views into the lexicon.
  using WordTable = kiv::WordTable;
  using WordLookup = kiv::WordLookup;
  // The read-only word list a term table gives each row as its not-slip
  // words, gathered on first read.
  using Deferred = LazyWords;

  // Six empty maps and an empty memo.
  Lexicon() = default;
  Lexicon(const Lexicon&) = delete;
  Lexicon& operator=(const Lexicon&) = delete;

  // The one empty lexicon shared by the whole process, read-only; its memo
  // keeps nothing.
  static const Lexicon& Empty();

  // Reads the lexicon file at `path`. The six members "derivation",
  // "verb_synsets", "synset_verbs", "noun_synsets", "synset_nouns" and
  // "verb_forms" are each an object mapping a word to an array of strings;
  // other members are ignored, a missing one (or null) leaves its map empty,
  // a null list reads as empty, and of repeated names the last wins.
  static std::unique_ptr<Lexicon> Read(const std::string& path);
  // Reads lexicon JSON text already taken from the file at `path` (named in
  // the message for a null document).
  static std::unique_ptr<Lexicon> ReadText(std::string_view json, std::string_view path);
  // As ReadText; when the string's capacity leaves 64 bytes behind its text
  // (the JSON reader's padding), the text is read where it is, not copied.
  static std::unique_ptr<Lexicon> ReadPadded(const std::string& json, std::string_view path);

  const WordTable& Derivation() const { return derivation_; }
  const WordTable& VerbSynsets() const { return verb_synsets_; }
  const WordTable& SynsetVerbs() const { return synset_verbs_; }
  const WordTable& NounSynsets() const { return noun_synsets_; }
  const WordTable& SynsetNouns() const { return synset_nouns_; }
  const WordTable& VerbForms() const { return verb_forms_; }
  // Each replaces one map; for building and tests, before the lexicon is
  // first read (once its word list is made, an Error of invalid operation).
  void SetDerivation(WordMap value) { derivation_ = Held(value); }
  void SetVerbSynsets(WordMap value) { verb_synsets_ = Held(value); }
  void SetSynsetVerbs(WordMap value) { synset_verbs_ = Held(value); }
  void SetNounSynsets(WordMap value) { noun_synsets_ = Held(value); }
  void SetSynsetNouns(WordMap value) { synset_nouns_ = Held(value); }
  void SetVerbForms(WordMap value) { verb_forms_ = Held(value); }

  // Bytes held by the words and maps (not the derived sets or the memo).
  std::size_t HeldBytes() const;

  // Every word known as a verb or through derivation: the keys of
  // Derivation and the words of its lists, the keys of VerbSynsets and the
  // words of the lists of SynsetVerbs, in ordinal order, each once, as
  // views into the lexicon. Nouns and verb forms alone are not in. The same
  // list as Lookup().Words().
  const std::vector<std::string_view>& Words() const;
  // The keys of VerbSynsets and the words of SynsetVerbs' lists that have at
  // least two characters, all of them letters a to z, in ordinal order, as
  // views into the lexicon (a set of copies took about 90 bytes a verb).
  const WordLookup& VerbLemmas() const;
  // Words, with hashed membership; enumerates in the order of Words.
  const WordLookup& Lookup() const;
  // HeldBytes with the derived sets made so far: what a kept lexicon holds
  // (the near-slip memo, bounded on its own, and what a reader derives of
  // Lookup left out).
  std::size_t KeptBytes() const;
  // The memo of English words near a term by typing slips, bounded and safe
  // for any number of threads. The shared empty lexicon's memo keeps nothing.
  NearSlipMemo& NearSlips() const { return near_slips_; }
  // True when Derivation, VerbSynsets and SynsetVerbs hold no entry; the noun
  // maps and VerbForms do not count.
  bool IsEmpty() const;

  // The derivation family of a word: the words of its list and of their
  // lists (two steps), without the word itself.
  OrdinalSet Family(std::string_view word) const;
  // The same words as views into the lexicon, in ordinal order: no word is
  // copied, so a family of a million words is told and sized in a fraction
  // of the time a set of strings takes to fill.
  std::vector<std::string_view> FamilyWords(std::string_view word) const;
  // The one-word verbs that share a verb synset with the verb, without the
  // verb itself.
  OrdinalSet Synonyms(std::string_view verb) const;

 private:
  friend class LexiconText;
  WordTable Held(const WordMap& map);

  WordArena words_;
  WordTable derivation_;
  WordTable verb_synsets_;
  WordTable synset_verbs_;
  WordTable noun_synsets_;
  WordTable synset_nouns_;
  WordTable verb_forms_;

  mutable std::once_flag verb_lemmas_once_;
  mutable WordLookup verb_lemmas_;
  mutable std::once_flag lookup_once_;
  mutable WordLookup lookup_;
  // Set once each set is made, for KeptBytes.
  mutable std::atomic<bool> verb_lemmas_made_{false};
  mutable std::atomic<bool> lookup_made_{false};
  mutable NearSlipMemo near_slips_;
};

}  // namespace kiv
