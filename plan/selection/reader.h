// The turn reader: the word model of one host vocabulary compiled into
// arrays, sets and maps of its own, joined with some of the fixed English
// lists, so that reading a turn never walks the vocabulary's records.
//
// A reader is built by its vocabulary (HostVocabulary::Reader), which keeps
// it until an edit count changes; it is never changed after construction, so
// one reader serves any number of concurrent readings. Its fields are public
// and read-only by convention: readers are only ever handed out as
// std::shared_ptr<const Selector::Reader>. Every word list keeps the order of
// its sources and is compared ordinally.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "plan/vocabulary/host_vocabulary.h"
#include "plan/vocabulary/text.h"

namespace kiv::Selector {

class Reader {
 public:
  using Words = std::vector<std::string>;

  // A phrasal verb as the reader holds it.
  struct PhrasalWords {
    std::string Verb;
    std::string Particle;
    std::string ReadsAs;  // a sense verb, or empty
  };

  // The characters that begin the mark tokens standing for a turn's values,
  // as UTF-8 text (each is one UTF-16 code unit). None is a separator or a
  // terminator, so a marked token survives lexing whole.
  static constexpr std::string_view ReferenceMark = "\u00A7";  // a reference
  static constexpr std::string_view DateMark = "\u00A4";       // a date or range
  static constexpr std::string_view SpanMark = "\u2021";       // a quoted literal
  static constexpr std::string_view LabelMark = "\u00B6";      // a label word

  // Builds every field from the vocabulary and the English lists. The
  // reader refers to the vocabulary, which must outlive it.
  explicit Reader(const HostVocabulary& vocabulary);

  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  // The vocabulary the reader was built from.
  const HostVocabulary& Vocabulary() const { return *vocabulary_; }

  std::vector<Words> Senses;  // each sense's verbs, in order
  std::vector<bool> Reads;    // each sense's Reads flag, parallel to Senses
  int PlainSense = -1;        // the last sense marked plain; -1 when none
  std::vector<Words> Kin;     // each kin group's words
  std::vector<PhrasalWords> Phrasal;
  OrdinalMap<std::string> Irregular;  // form to base; a later row wins

  Words VolitionalWords;  // the English Volitional words, then Wanting
  Words Demanding;
  Words Openers;
  Words Light;
  Words Generic;
  Words Attributes;
  Words Getting;
  Words Enumerating;
  Words Naming;
  Words Containing;
  Words Files;
  std::string ReadingVerb;

  Words RelationVerbs;   // idiom Relation: Verbs
  Words RelationNouns;   // idiom Relation: Nouns
  Words ContainerNouns;  // idiom Container: Nouns
  Words CurrencyUnits;
  Words HappenedVerbs;   // idiom WhatHappened: Verbs
  Words HappenedNouns;   // idiom WhatHappened: Nouns
  Words SummariseVerbs;  // idiom Summarise: Verbs
  Words SummariseNouns;  // idiom Summarise: Nouns
  Words DoingWords;      // idiom HowDoing: Words
  Words DoingNouns;      // idiom HowDoing: Nouns
  Words MarkingVerbs;    // idiom MarkAs: Verbs
  // Idiom GoAhead: each phrase split at single spaces, empty pieces kept.
  std::vector<Words> GoAhead;
  Words JudgingAdjectives;  // idiom IsRight: Adjectives
  Words JudgingFillers;     // idiom IsRight: Fillers
  Words Judging;            // idiom IsRight: Verbs

  // Parameter kinds.
  Words Identities;      // Identity
  Words BareIdentities;  // BareIdentity
  Words LabelWords;      // Label
  Words NameKinds;       // NameLike
  Words NameWords;       // Name
  Words ScopeWords;      // Scope
  Words TypeWords;       // Type
  Words CurrencyWords;   // Currency

  // Dates.
  Words Months;
  Words DateUnits;     // Units
  Words Relative;
  Words Periods;       // the English period determiners, then Periods
  Words DateSegments;  // DateSegments, then the English date prepositions
  Words FromSegments;  // the English from-prepositions, then FromSegments
  Words ToSegments;    // the English to-prepositions, then ToSegments
  Words AsSegments;    // the English as-prepositions, then AsSegments

  // Every sense verb, every kin word, Light, Openers, and the verb and
  // particle of every phrasal row.
  OrdinalSet Known;

 private:
  const HostVocabulary* vocabulary_;
};

}  // namespace kiv::Selector
