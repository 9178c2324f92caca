/*
 * Tests for HostVocabulary's edit counts and the walk over them. Each setter adds one to the edit
 * count of the object that holds the field: the vocabulary, a row or a group. Walk hands each
 * count in a fixed order to a visitor. Recording collects them, and Comparing checks them against
 * an earlier record and stops at the first mismatch. Unchanged uses this to tell whether anything
 * was set since the record was taken, whether or not the value changed. Other tests check the
 * empty vocabulary, row defaults, KinWords and the fixed kind lists.
 */
#include "plan/vocabulary/host_vocabulary.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kiv {
namespace {

// Recording never stops the walk, so Walk must return true, and the counts come back in walk
// order.
std::vector<std::int32_t> CountsOf(const HostVocabulary& vocabulary) {
  Recording recording;
  EXPECT_TRUE(vocabulary.Walk(recording));
  return recording.Counts;
}

// Two default term rows put their counts at walk positions 1 and 2, the layout the Position enum
// below assumes.
HostVocabulary* WithTwoTerms(HostVocabulary& vocabulary) {
  vocabulary.SetTerms({HostTerm{}, HostTerm{}});
  return &vocabulary;
}

// HostVocabulary(false) starts with no built-in words and no settings. A new vocabulary has no
// term rows, so its walk is 15 zeros.
TEST(HostVocabularyTest, EmptyVocabularyHoldsNothingAndCountsNothing) {
  HostVocabulary vocabulary(false);
  EXPECT_TRUE(vocabulary.Terms().empty());
  EXPECT_TRUE(vocabulary.Phrases().empty());
  EXPECT_TRUE(vocabulary.Senses().empty());
  EXPECT_TRUE(vocabulary.Wanting().empty());
  EXPECT_TRUE(vocabulary.Harness().Grid().Frames().empty());
  EXPECT_TRUE(vocabulary.Idioms().Container().Nouns().empty());
  EXPECT_EQ(vocabulary.ReadingVerb(), "");
  EXPECT_FALSE(vocabulary.Slips());
  EXPECT_FALSE(vocabulary.StructuralRules());
  EXPECT_TRUE(vocabulary.KinWords().empty());
  EXPECT_TRUE(vocabulary.Warnings().empty());
  // The vocabulary's own count and the fourteen group counts.
  EXPECT_EQ(CountsOf(vocabulary), std::vector<std::int32_t>(15, 0));
}

// A row's agent defaults to "*", so it applies to every agent, and a new row's edit count starts
// at zero.
TEST(HostVocabularyTest, NewRowsHoldTheirDefaults) {
  EXPECT_EQ(HostTerm{}.Agent(), "*");
  EXPECT_EQ(HostPhrase{}.Agent(), "*");
  EXPECT_EQ(HostTerm{}.Edits(), 0);
  EXPECT_FALSE(VocabularySense{}.Reads());
  EXPECT_FALSE(VocabularySense{}.Plain());
  EXPECT_TRUE(VocabularyIdioms{}.Relation().Verbs().empty());
}

// The position of each count in a walk over a vocabulary with two term rows
// and no other rows.
enum Position : std::size_t {
  // The vocabulary's own count comes first, then one count for each term row.
  kOwn = 0,
  kFirstTerm = 1,
  kSecondTerm = 2,
  // The idioms group counts at 3, ahead of its eight idioms at 4 through 11, with container last.
  kIdioms = 3,
  kWhatHappened = 4,
  kGoAhead = 8,
  kContainer = 11,
  kParameterKinds = 12,
  kDates = 13,
  kSequences = 14,
  kHarness = 15,
  // The harness grid is the last of the 14 group counts, so the walk has 1 + 2 + 14 = 17 entries.
  kGrid = 16,
  // Any value past the end of the walk serves to mark an edit that changes no count.
  kNowhere = 99,
};

struct SetterCase {
  const char* name;
  std::function<void(HostVocabulary&)> edit;
  std::size_t counted_at;  // kNowhere: no count changes
};

// An edit counts even when it sets the value already held, as with slips set to false or agent set
// to "*". Setting warnings counts nowhere. An edit to a term row counts on that row alone, and an
// edit to a sub-group counts on that sub-group, not on its parent or on the vocabulary.
TEST(HostVocabularyTest, EverySetterCountsOneEditOnItsOwnerOnly) {
  const std::array<SetterCase, 14> cases{{
      {"slips set to the value it has", [](HostVocabulary& v) { v.SetSlips(false); }, kOwn},
      {"structural rules", [](HostVocabulary& v) { v.SetStructuralRules(true); }, kOwn},
      {"a string list", [](HostVocabulary& v) { v.SetWanting({"need"}); }, kOwn},
      {"the reading verb", [](HostVocabulary& v) { v.SetReadingVerb("show"); }, kOwn},
      {"the terms list", [](HostVocabulary& v) { v.SetTerms({HostTerm{}, HostTerm{}}); }, kOwn},
      {"warnings count nothing", [](HostVocabulary& v) { v.SetWarnings({"w"}); }, kNowhere},
      {"the To of one term row", [](HostVocabulary& v) { v.Terms()[1].SetTo("x"); }, kSecondTerm},
      {"a term row's agent, same value", [](HostVocabulary& v) { v.Terms()[0].SetAgent("*"); }, kFirstTerm},
      {"an idiom", [](HostVocabulary& v) { v.Idioms().GoAhead().SetPhrases({"go on"}); }, kGoAhead},
      {"the first idiom", [](HostVocabulary& v) { v.Idioms().WhatHappened().SetVerbs({}); }, kWhatHappened},
      {"the last idiom", [](HostVocabulary& v) { v.Idioms().Container().SetNouns({}); }, kContainer},
      {"a group's own list", [](HostVocabulary& v) { v.Dates().SetMonths({"may"}); }, kDates},
      {"the harness", [](HostVocabulary& v) { v.Harness().SetYes({"yes"}); }, kHarness},
      {"the harness grid", [](HostVocabulary& v) { v.Harness().Grid().SetTails({}); }, kGrid},
  }};
  for (const SetterCase& row : cases) {
    SCOPED_TRACE(row.name);
    HostVocabulary vocabulary(false);
    WithTwoTerms(vocabulary);
    // The record is taken after WithTwoTerms has already counted its SetTerms at kOwn, so the edit
    // under test must add exactly one more.
    std::vector<std::int32_t> expected = CountsOf(vocabulary);
    ASSERT_EQ(expected.size(), 17u);
    row.edit(vocabulary);
    if (row.counted_at != kNowhere) ++expected[row.counted_at];
    EXPECT_EQ(CountsOf(vocabulary), expected);
  }
}

// Setting a whole group counts once on the vocabulary. The group's own count of 1, from
// SetBetween, comes across with it.
TEST(HostVocabularyTest, ReplacingAGroupCountsOnTheVocabulary) {
  HostVocabulary vocabulary(false);
  VocabularySequences sequences;
  sequences.SetBetween({"between"});
  vocabulary.SetSequences(sequences);
  EXPECT_EQ(vocabulary.Edits(), 1);
  EXPECT_EQ(vocabulary.Sequences().Edits(), 1);  // the copy keeps its count
  EXPECT_EQ(vocabulary.Sequences().Between(), std::vector<std::string>{"between"});
}

// Walk order is own count, terms, phrases, irregular rows, question forms, then the 14 groups. Own
// is 4 from the four list setters called on the vocabulary. The phrase shows 2 from SetPhrase and
// SetKind. The grid's SetFrames gives the final 1, and the walk has 6 + 14 = 20 entries.
TEST(HostVocabularyTest, WalkVisitsRowsInTheFixedOrder) {
  HostVocabulary vocabulary(false);
  auto counted = [](int edits) {
    VocabularyIrregular row;
    for (int i = 0; i < edits; ++i) row.SetBase("go");
    return row;
  };
  HostTerm term;
  term.SetFrom("a");
  HostPhrase phrase;
  phrase.SetPhrase("b");
  phrase.SetKind("domain");
  VocabularyQuestion question;
  for (int i = 0; i < 7; ++i) question.SetPhrase("q");
  vocabulary.SetQuestionForms({question});
  vocabulary.SetIrregular({counted(5), counted(6)});
  vocabulary.SetPhrases({phrase});
  vocabulary.SetTerms({term});
  vocabulary.Harness().Grid().SetFrames({});
  // Own 4; terms [1]; phrases [2]; irregular [5, 6]; questions [7];
  // fourteen groups, the grid last.
  std::vector<std::int32_t> expected{4, 1, 2, 5, 6, 7};
  expected.resize(expected.size() + 14, 0);
  expected.back() = 1;
  EXPECT_EQ(CountsOf(vocabulary), expected);
}

// A record one entry shorter or longer than the walk fails even though every shared position
// matches, as does any single changed count.
TEST(HostVocabularyTest, UnchangedComparesPositionAndLength) {
  HostVocabulary vocabulary(false);
  WithTwoTerms(vocabulary);
  const std::vector<std::int32_t> recorded = CountsOf(vocabulary);
  EXPECT_TRUE(vocabulary.Unchanged(recorded));

  std::vector<std::int32_t> shorter(recorded.begin(), recorded.end() - 1);
  EXPECT_FALSE(vocabulary.Unchanged(shorter));
  std::vector<std::int32_t> longer = recorded;
  longer.push_back(0);
  EXPECT_FALSE(vocabulary.Unchanged(longer));
  std::vector<std::int32_t> different = recorded;
  different[2] = 5;
  EXPECT_FALSE(vocabulary.Unchanged(different));
}

// At moves past each visited position, including a mismatch: after 1 matches and 7 fails against
// 2, At is 2. The next 3 matches, and a visit beyond the three recorded counts returns false.
TEST(HostVocabularyTest, ComparingStopsAtTheFirstDifference) {
  const std::vector<std::int32_t> recorded{1, 2, 3};
  Comparing comparing{recorded};
  EXPECT_TRUE(comparing.Visit(1));
  EXPECT_FALSE(comparing.Visit(7));
  EXPECT_EQ(comparing.At, 2u);
  EXPECT_TRUE(comparing.Visit(3));
  EXPECT_FALSE(comparing.Visit(3));  // past the record
}

// Groups are joined in order. The empty middle group adds nothing, and "issue" appears twice
// because duplicates across groups are kept.
TEST(HostVocabularyTest, KinWordsJoinEveryGroupInOrderKeepingDuplicates) {
  HostVocabulary vocabulary(false);
  VocabularyGroup first;
  first.SetWords({"ticket", "issue"});
  VocabularyGroup second;
  second.SetWords({"issue", "bug"});
  vocabulary.SetKin({first, VocabularyGroup{}, second});
  EXPECT_EQ(vocabulary.KinWords(),
            (std::vector<std::string>{"ticket", "issue", "issue", "bug"}));
}

// The kind lists are fixed: two term kinds, with "action" first, and four phrase kinds, with
// "question" last.
TEST(HostVocabularyTest, KindListsAreFixed) {
  EXPECT_EQ(HostVocabulary::TermKinds.size(), 2u);
  EXPECT_EQ(HostVocabulary::TermKinds[0], "action");
  EXPECT_EQ(HostVocabulary::PhraseKinds.size(), 4u);
  EXPECT_EQ(HostVocabulary::PhraseKinds[3], "question");
}

}  // namespace
}  // namespace kiv
