/*
 * Builds a Reader from a host vocabulary: the constructor copies the host's sense groups, kin
 * groups, phrasal and irregular rows, idioms, parameter kinds and date words into the reader's
 * lists, joining some with built-in lists. It then derives lookup tables: the Known set of every
 * sense verb, kin word, light word, opener and phrasal word, an index from each sense verb to its
 * groups, and an index from each form of each kin word to its group and place. Compile wraps a
 * single reader for shared, read-only use.
 */
#include "plan/selection/reader.h"

#include "plan/selection/forms_memo.h"

#include <cstddef>

#include "plan/vocabulary/word_lists.h"

namespace kiv::Selector {
namespace {

using Words = Reader::Words;

// The words of `first` followed by those of `second`.
template <typename First, typename Second>
Words Concatenated(const First& first, const Second& second) {
  Words words(std::begin(first), std::end(first));
  words.insert(words.end(), std::begin(second), std::end(second));
  return words;
}

// Splits at each single space, keeping empty pieces ("a  b" gives "a", "",
// "b").
Words SplitAtSpaces(std::string_view phrase) {
  // Each piece ends at the next space, so "go ahead" gives "go" and "ahead", and an empty phrase
  // gives one empty piece.
  Words pieces;
  std::size_t start = 0;
  for (;;) {
    const std::size_t space = phrase.find(' ', start);
    // With no space left, the rest is the last piece, which is empty after a trailing space.
    if (space == std::string_view::npos) {
      pieces.emplace_back(phrase.substr(start));
      return pieces;
    }
    pieces.emplace_back(phrase.substr(start, space - start));
    start = space + 1;
  }
}

// The words, each after its length, so that no two lists share a text.
std::string WrittenOut(const std::vector<std::string>& words) {
  // The count comes first, followed by each word as AppendSized writes it.
  std::string text = std::to_string(words.size()) + ";";
  for (const std::string& word : words) AppendSized(text, word);
  return text;
}

}  // namespace

Reader::Reader(const HostVocabulary& vocabulary)
    : vocabulary_(&vocabulary), forms_cache_(std::make_shared<reading::FormsCache>()),
      vocabulary_forms_(std::make_shared<reading::FormsCache>(false)) {
  const auto& senses = vocabulary.Senses();
  Senses.reserve(senses.size());
  Reads.reserve(senses.size());
  for (std::size_t i = 0; i < senses.size(); ++i) {
    Senses.push_back(senses[i].Verbs());
    Reads.push_back(senses[i].Reads());
    // If several senses are plain, the last one wins; if none is, PlainSense keeps its prior
    // value.
    if (senses[i].Plain()) PlainSense = static_cast<int>(i);
  }
  for (const VocabularyGroup& group : vocabulary.Kin()) Kin.push_back(group.Words());
  for (const VocabularyPhrasal& row : vocabulary.Phrasal()) {
    Phrasal.push_back({row.Verb(), row.Particle(), row.ReadsAs()});
  }
  for (const VocabularyIrregular& row : vocabulary.Irregular()) {
    // A later row for the same form replaces the base of an earlier one.
    Irregular.insert_or_assign(row.Form(), row.Base());
  }

  // The built-in volitional words come first and the host's wanting words after; the view key is
  // written from the joined list, so the key follows any change to either.
  VolitionalWords = Concatenated(Volitional, vocabulary.Wanting());
  view_key_ = WrittenOut(VolitionalWords);
  Demanding = vocabulary.Demanding();
  Openers = vocabulary.Openers();
  Light = vocabulary.Light();
  Generic = vocabulary.Generic();
  Attributes = vocabulary.Attributes();
  Getting = vocabulary.Getting();
  Enumerating = vocabulary.Enumerating();
  Naming = vocabulary.Naming();
  Containing = vocabulary.Containing();
  Files = vocabulary.Files();
  ReadingVerb = vocabulary.ReadingVerb();

  const VocabularyIdioms& idioms = vocabulary.Idioms();
  RelationVerbs = idioms.Relation().Verbs();
  RelationNouns = idioms.Relation().Nouns();
  ContainerNouns = idioms.Container().Nouns();
  CurrencyUnits = vocabulary.CurrencyUnits();
  HappenedVerbs = idioms.WhatHappened().Verbs();
  HappenedNouns = idioms.WhatHappened().Nouns();
  SummariseVerbs = idioms.Summarise().Verbs();
  SummariseNouns = idioms.Summarise().Nouns();
  DoingWords = idioms.HowDoing().Words();
  DoingNouns = idioms.HowDoing().Nouns();
  MarkingVerbs = idioms.MarkAs().Verbs();
  for (const std::string& phrase : idioms.GoAhead().Phrases()) {
    GoAhead.push_back(SplitAtSpaces(phrase));
  }
  JudgingAdjectives = idioms.IsRight().Adjectives();
  JudgingFillers = idioms.IsRight().Fillers();
  Judging = idioms.IsRight().Verbs();

  const VocabularyParameterKinds& kinds = vocabulary.ParameterKinds();
  Identities = kinds.Identity();
  BareIdentities = kinds.BareIdentity();
  LabelWords = kinds.Label();
  NameKinds = kinds.NameLike();
  NameWords = kinds.Name();
  ScopeWords = kinds.Scope();
  TypeWords = kinds.Type();
  CurrencyWords = kinds.Currency();

  const VocabularyDates& dates = vocabulary.Dates();
  Months = dates.Months();
  DateUnits = dates.Units();
  Relative = dates.Relative();
  // Periods, FromSegments, ToSegments and AsSegments put the built-in words first, while
  // DateSegments puts the host's segments first.
  Periods = Concatenated(PeriodDeterminers, dates.Periods());
  DateSegments = Concatenated(dates.DateSegments(), DatePrepositions);
  FromSegments = Concatenated(FromPrepositions, dates.FromSegments());
  ToSegments = Concatenated(ToPrepositions, dates.ToSegments());
  AsSegments = Concatenated(AsPrepositions, dates.AsSegments());

  // Only months, relative words and periods go into date_words_; date units and segments stay out.
  for (const HashedWords* list : {&Months, &Relative, &Periods}) date_words_.insert(list->begin(), list->end());

  for (const Words& verbs : Senses) Known.insert(verbs.begin(), verbs.end());
  for (std::size_t g = 0; g < Senses.size(); ++g) {
    for (const std::string& verb : Senses[g]) {
      // Groups are visited in ascending order, so checking the last entry is enough to keep each
      // verb's list ascending without repeats; a verb in groups 0 and 3 gives [0, 3], even if
      // group 0 lists it twice.
      std::vector<int>& groups = sense_groups_[verb];
      if (groups.empty() || groups.back() != static_cast<int>(g)) groups.push_back(static_cast<int>(g));
    }
  }
  for (const Words& words : Kin) Known.insert(words.begin(), words.end());
  Known.insert(Light.begin(), Light.end());
  Known.insert(Openers.begin(), Openers.end());
  for (const PhrasalWords& row : Phrasal) {
    Known.insert(row.Verb);
    Known.insert(row.Particle);
  }
  // This runs after Known is filled and before kin forms are indexed below.
  KeepVocabularyForms();
  for (std::size_t g = 0; g < Kin.size(); ++g) {
    for (std::size_t w = 0; w < Kin[g].size(); ++w) {
      for (std::string& form : Forms(Kin[g][w])) {
        // Each form is moved into the map key, since the loop does not use it afterwards.
        std::vector<KinPlace>& places = kin_places_[std::move(form)];
        const KinPlace place{static_cast<int>(g), static_cast<int>(w)};
        // Two forms of one kin word that lead to the same key file that word's place only once.
        if (places.empty() || places.back().group != place.group || places.back().word != place.word)
          places.push_back(place);
      }
    }
  }
}

Compiled Compile(const HostVocabulary& vocabulary) {
  // Both members of Compiled share this single const Reader, so the vocabulary is read only once.
  auto reader = std::make_shared<const Reader>(vocabulary);
  return Compiled{reader, reader};
}

}  // namespace kiv::Selector
