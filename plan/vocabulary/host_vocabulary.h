// The host vocabulary: the word model that the reader consults when it reads
// a user's turn (English word lists, verb senses, kin groups, phrasal and
// irregular verbs, idioms, parameter-name kinds, date and sequencing words,
// conversation words, and the host's own terms and phrases).
//
// A vocabulary is a mutable object with identity: it cannot be copied or
// moved, because the reader it caches refers back to it. It is normally built
// from a vocabulary file and may be edited afterwards through its setters.
// Every setter stores its value and then counts one edit on its owner (the
// vocabulary, or the row or group it belongs to), whether or not the value
// changed; the setter of Warnings alone counts nothing. The reader cache
// compares a walk over these counts with the counts it recorded, so any
// setter call makes the next Reader() build a new reader.
//
// Row lists are replaced only as a whole, through their setters; the
// non-const list getters give access to the rows' own setters, never to the
// list's length.
//
// Threads: a vocabulary takes no lock. It is edited by one thread at a time
// and never while another reads it; any number of threads may read (and ask
// for the reader of) a vocabulary that nobody edits.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "plan/vocabulary/edit_counts.h"
#include "plan/support/text.h"
#include "plan/vocabulary/vocabulary_rows.h"

namespace kiv {

// As KIV_COUNTED, for a list of counted rows: the non-const getter is a span
// over the rows, so a caller may edit a row through its setters but cannot
// add, remove or replace rows without the list's setter.
#define KIV_COUNTED_ROWS(Row, Name)                          \
 public:                                                     \
  const std::vector<Row>& Name() const { return Name##_; }   \
  std::span<Row> Name() { return Name##_; }                  \
  void Set##Name(std::vector<Row> value) {                   \
    Name##_ = std::move(value);                              \
    CountEdit();                                             \
  }                                                          \
                                                             \
 private:                                                    \
  std::vector<Row> Name##_

class HostVocabulary;
namespace Vocabulary {
class WordReading;
}  // namespace Vocabulary

// The reader is one floor up (selection/reader.h); the word model holds the
// reader it caches by this forward declaration and has it made by Compile,
// which is defined beside the reader. This is the one place the word model
// reaches up; everything else it needs of the reader goes through
// Vocabulary::WordReading.
namespace Selector {
class Reader;

// A reader compiled from a vocabulary, and the same reader seen as the word
// model's WordReading.
struct Compiled {
  std::shared_ptr<const Selector::Reader> Reader;
  std::shared_ptr<const Vocabulary::WordReading> Reading;
};
Compiled Compile(const HostVocabulary& vocabulary);
}  // namespace Selector

class HostVocabulary : public EditCounted {
 public:
  // The kinds a term row may have.
  static constexpr std::array<std::string_view, 2> TermKinds{"action", "term"};
  // The kinds a phrase row may have.
  static constexpr std::array<std::string_view, 4> PhraseKinds{
      "domain", "framing", "passive", "question"};

  // With english false: every list empty, ReadingVerb empty, every group a
  // fresh record, both switches false, no warnings, every count 0. With
  // english true: the built-in English default, with Slips and
  // StructuralRules both switched on.
  explicit HostVocabulary(bool english);
  // The English vocabulary, as HostVocabulary(true).
  HostVocabulary() : HostVocabulary(true) {}
  ~HostVocabulary();

  HostVocabulary(const HostVocabulary&) = delete;
  HostVocabulary& operator=(const HostVocabulary&) = delete;

  // Every word of every kin group: groups in order, words in order within a
  // group, duplicates kept. Computed on each call.
  std::vector<std::string> KinWords() const;

  // ---- The built-in English default ----
  // The text, its validated draft and the shared vocabulary are each made
  // once per process on first use (thread-safe), then only read. A fault of
  // the built-in text reaches every caller that needs them.

  // The built-in English vocabulary's JSON text.
  static const std::string& DefaultText();
  // A new vocabulary built from the validated built-in text on every call,
  // with that file's settings (slips on, structural rules off); callers may
  // edit it.
  static std::unique_ptr<HostVocabulary> Default();
  // The one shared English vocabulary, meant wherever a caller passes none.
  // Built like Default, once; never edited.
  static const HostVocabulary& Shared();
  // A client vocabulary's JSON text merged over the built-in default,
  // validated and built. An absent text is an argument error naming "json";
  // a fault of the text is a format error "<pointer>: <reason>".
  static std::unique_ptr<HostVocabulary> Parse(std::optional<std::string_view> json);

  // The canonical text of this vocabulary and its SHA-256 digest (lower-case
  // hexadecimal), computed again on every call.
  std::string Canonical() const;
  std::string Digest() const;

  // The warnings that building the vocabulary reported. Setting them counts
  // no edit: they do not change how a turn is read.
  const std::vector<std::string>& Warnings() const { return warnings_; }
  void SetWarnings(std::vector<std::string> value) {
    warnings_ = std::move(value);
  }

  // The reader compiled from this vocabulary: built on first use, kept, and
  // built again when any edit count differs from the counts recorded when the
  // cached one was built. Safe to call from several threads on a vocabulary
  // that nobody edits: the cache is replaced by one atomic store, and two
  // threads that both find it stale may both build (equivalent) readers.
  std::shared_ptr<const Selector::Reader> Reader() const;
  // The same reader, through what the word model asks of it.
  std::shared_ptr<const Vocabulary::WordReading> Reading() const;

  // Visits every edit count in a fixed order: the vocabulary's own, each
  // row of Terms, Phrases, Senses, Kin, Phrasal, Irregular and QuestionForms,
  // then Idioms, its eight idioms (WhatHappened, Summarise, HowDoing, MarkAs,
  // GoAhead, IsRight, Relation, Container), ParameterKinds, Dates, Sequences,
  // Harness and Harness.Grid. Returns false as soon as a visit does. String
  // lists are not visited: replacing one is counted by its owner.
  template <Counted V>
  bool Walk(V& visitor) const;

  // True when a walk over this vocabulary visits exactly the given counts.
  bool Unchanged(std::span<const std::int32_t> recorded) const;

  // ---- The host's term and phrase tables (tab-separated text) ----

  // One data row of a table: column name to value, only the columns with a
  // value, in ordinal order of the names.
  using TabRow = OrdinalMap<std::string>;

  // The data rows of a tab-separated table, in line order. An absent or
  // empty text gives none. A leading byte-order mark is dropped, every
  // carriage return removed, and lines that hold only blanks are skipped. The
  // first other line is the header: each column must be one of its cells
  // (trimmed, exact); a missing one is a format error "<name>: the header has
  // no '<column>' column". A row's value of a column is the cell at the
  // column's header position, trimmed; empty values are left out.
  static std::vector<TabRow> TabRows(std::optional<std::string_view> text,
                                     std::string_view name,
                                     std::span<const std::string_view> columns);

  // The host's term table (columns "kind", "from", "to", "agent"; named
  // "lexicon" in messages) and phrase table (columns "kind", "phrase",
  // "canonical", "agent"; named "phrase table"), either absent or empty,
  // merged as a client vocabulary of "terms" and "phrases" rows over the
  // built-in English default, validated and built. A refused row fails with
  // the vocabulary file's message at "/terms/<n>" or "/phrases/<n>", n
  // counting the table's data rows from 0.
  static std::unique_ptr<HostVocabulary> Parse(std::optional<std::string_view> terms,
                                               std::optional<std::string_view> phrases);

  // Members, in the order of the vocabulary file. Comments give file keys.
  KIV_COUNTED_ROWS(HostTerm, Terms);      // "terms"
  KIV_COUNTED_ROWS(HostPhrase, Phrases);  // "phrases"
  // "settings" member "structural_rules": lets the host-driven rewrites run
  // before a turn is read.
  KIV_COUNTED(bool, StructuralRules) = false;
  // "settings" member "slips": lets the reader read a mistyped word as a
  // slip of a known word.
  KIV_COUNTED(bool, Slips) = false;
  KIV_COUNTED_ROWS(VocabularySense, Senses);       // "senses"
  KIV_COUNTED_ROWS(VocabularyGroup, Kin);          // "kin"
  KIV_COUNTED_ROWS(VocabularyPhrasal, Phrasal);    // "phrasal"
  KIV_COUNTED_ROWS(VocabularyIrregular, Irregular);  // "irregular"
  KIV_COUNTED(std::vector<std::string>, Wanting);      // verbs of wanting
  KIV_COUNTED(std::vector<std::string>, Demanding);    // wanting that demands
  KIV_COUNTED(std::vector<std::string>, Openers);      // request openers
  KIV_COUNTED(std::vector<std::string>, Light);        // light nouns
  KIV_COUNTED(std::vector<std::string>, Generic);      // generic verbs
  KIV_COUNTED(std::vector<std::string>, Attributes);   // attribute nouns
  KIV_COUNTED(std::vector<std::string>, Getting);      // verbs of getting
  KIV_COUNTED(std::vector<std::string>, Enumerating);  // verbs of enumerating
  KIV_COUNTED(std::string, ReadingVerb);               // "reading_verb"
  KIV_COUNTED(std::vector<std::string>, Naming);       // words before a name
  KIV_COUNTED(std::vector<std::string>, Containing);   // what a container holds
  KIV_COUNTED(std::vector<std::string>, Files);        // words for files
  KIV_COUNTED_GROUP(VocabularyIdioms, Idioms);         // "idioms"
  KIV_COUNTED_GROUP(VocabularyParameterKinds, ParameterKinds);  // "parameter_kinds"
  KIV_COUNTED_GROUP(VocabularyDates, Dates);           // "dates"
  KIV_COUNTED_GROUP(VocabularySequences, Sequences);   // "sequences"
  KIV_COUNTED(std::vector<std::string>, CurrencyUnits);  // "currency_units"
  KIV_COUNTED(std::vector<std::string>, Calculations);   // asks to calculate
  KIV_COUNTED(std::vector<std::string>, Comparisons);    // comparison words
  KIV_COUNTED(std::vector<std::string>, Drawing);        // drawing words
  KIV_COUNTED(std::vector<std::string>, Egress);         // sending data out
  KIV_COUNTED(std::vector<std::string>, Destinations);   // destination nouns
  KIV_COUNTED(std::vector<std::string>, Framing);        // polite framing
  KIV_COUNTED_ROWS(VocabularyQuestion, QuestionForms);   // "question_forms"
  KIV_COUNTED_GROUP(VocabularyHarness, Harness);         // "harness"

 private:
  // The reader built for this vocabulary and the counts it was built at.
  struct Made {
    Selector::Compiled Compiled;
    std::vector<std::int32_t> Edits;
  };

  // The cached reader, built again when an edit count differs.
  std::shared_ptr<const Made> Current() const;

  // Fills this (empty) vocabulary with the built-in English default.
  void UseEnglishDefault();

  std::vector<std::string> warnings_;
  mutable std::atomic<std::shared_ptr<const Made>> made_;
};

template <Counted V>
bool HostVocabulary::Walk(V& visitor) const {
  auto rows = [&visitor](const auto& list) {
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (!visitor.Visit(list[i].Edits())) return false;
    }
    return true;
  };
  if (!visitor.Visit(Edits())) return false;
  if (!rows(Terms_) || !rows(Phrases_) || !rows(Senses_) || !rows(Kin_) ||
      !rows(Phrasal_) || !rows(Irregular_) || !rows(QuestionForms_)) {
    return false;
  }
  const std::array<const EditCounted*, 14> groups{
      &Idioms_,
      &Idioms_.WhatHappened(),
      &Idioms_.Summarise(),
      &Idioms_.HowDoing(),
      &Idioms_.MarkAs(),
      &Idioms_.GoAhead(),
      &Idioms_.IsRight(),
      &Idioms_.Relation(),
      &Idioms_.Container(),
      &ParameterKinds_,
      &Dates_,
      &Sequences_,
      &Harness_,
      &Harness_.Grid(),
  };
  for (const EditCounted* group : groups) {
    if (!visitor.Visit(group->Edits())) return false;
  }
  return true;
}

}  // namespace kiv
