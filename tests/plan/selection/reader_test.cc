/*
 * Checks how a host vocabulary hands out its reader and what that reader holds. The cache tests
 * edit a vocabulary and then compare the shared pointers returned before and after, so reuse and
 * rebuilding are judged by pointer identity, including under concurrent calls and for the
 * process-wide shared vocabulary. The content tests fill chosen lists through setters and compare
 * the built reader's fields with expected vectors, maps and sets. They trace how later rows
 * override earlier ones and where host words land among the built-in English words.
 */
#include "plan/selection/reader.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "plan/vocabulary/host_vocabulary.h"

namespace kiv {
namespace {

using Words = std::vector<std::string>;

// Sets only the verb list and the plain flag; PlainSense is judged from that flag alone.
VocabularySense Sense(Words verbs, bool plain) {
  VocabularySense sense;
  sense.SetVerbs(std::move(verbs));
  sense.SetPlain(plain);
  return sense;
}

// One row maps an inflected form to its base; rows that repeat a form override each other in the
// reader.
VocabularyIrregular Irregular(std::string form, std::string base) {
  VocabularyIrregular row;
  row.SetForm(std::move(form));
  row.SetBase(std::move(base));
  return row;
}

// The reader refers back to the very vocabulary that built it, not to a copy, as the address
// comparison shows.
TEST(ReaderCacheTest, ReusedWhileNothingIsEdited) {
  HostVocabulary vocabulary(false);
  const auto first = vocabulary.Reader();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(vocabulary.Reader(), first);
  EXPECT_EQ(&first->Vocabulary(), &vocabulary);
}

// Each row starts from a fresh vocabulary so edits don't carry over. Any setter rebuilds the
// reader, even one given the value already held, and so does any write through a mutable accessor
// of a nested part; only warnings and the no-op keep it.
TEST(ReaderCacheTest, RebuiltAfterAnySetterEvenWithTheSameValue) {
  struct Case {
    const char* name;
    std::function<void(HostVocabulary&)> edit;
    bool rebuilt;
  };
  const std::array<Case, 8> cases{{
      {"slips set to the value it has", [](HostVocabulary& v) { v.SetSlips(v.Slips()); }, true},
      {"the To of one term row", [](HostVocabulary& v) { v.Terms()[0].SetTo("x"); }, true},
      {"a term row set to the same agent", [](HostVocabulary& v) { v.Terms()[0].SetAgent("*"); }, true},
      {"the same list of rows again", [](HostVocabulary& v) {
         // Copies the rows out first, so SetTerms gets a separate vector with equal contents
         // rather than the list it replaces.
         std::vector<HostTerm> same(v.Terms().begin(), v.Terms().end());
         v.SetTerms(same);
       }, true},
      {"a nested idiom", [](HostVocabulary& v) { v.Idioms().IsRight().SetFillers({}); }, true},
      {"the harness grid", [](HostVocabulary& v) { v.Harness().Grid().SetFrames({}); }, true},
      {"warnings", [](HostVocabulary& v) { v.SetWarnings({"a warning"}); }, false},
      {"nothing", [](HostVocabulary&) {}, false},
  }};
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    HostVocabulary vocabulary(false);
    // One default row, so the rows that edit Terms()[0] index a real element.
    vocabulary.SetTerms({HostTerm{}});
    const auto before = vocabulary.Reader();
    row.edit(vocabulary);
    const auto after = vocabulary.Reader();
    EXPECT_EQ(after != before, row.rebuilt);
    EXPECT_EQ(vocabulary.Reader(), after);  // and then kept
  }
}

TEST(ReaderCacheTest, RebuiltReaderSeesTheEdit) {
  HostVocabulary vocabulary(false);
  vocabulary.SetReadingVerb("show");
  EXPECT_EQ(vocabulary.Reader()->ReadingVerb, "show");
  vocabulary.SetReadingVerb("display");
  EXPECT_EQ(vocabulary.Reader()->ReadingVerb, "display");
}

// The reader is built on the main thread before any worker starts, so every worker's call finds it
// cached. Each thread writes only its own slot, and all joins come before the checks.
TEST(ReaderCacheTest, ConcurrentCallersOnAnUneditedVocabularyShareOneReader) {
  HostVocabulary vocabulary(false);
  const auto first = vocabulary.Reader();
  std::vector<std::shared_ptr<const Selector::Reader>> seen(8);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < seen.size(); ++i) {
    threads.emplace_back([&, i] { seen[i] = vocabulary.Reader(); });
  }
  for (std::thread& thread : threads) thread.join();
  for (const auto& reader : seen) EXPECT_EQ(reader, first);
}

// Shared() yields the same vocabulary on every call, built from the built-in lists: reading verb
// 'show', a plain sense named 'get', and 'fetch' among the known words.
TEST(ReaderCacheTest, SharedVocabularyKeepsOneReaderForTheProcess) {
  const HostVocabulary& shared = HostVocabulary::Shared();
  const auto reader = shared.Reader();
  EXPECT_EQ(HostVocabulary::Shared().Reader(), reader);
  EXPECT_EQ(reader->ReadingVerb, "show");
  // ASSERT stops the test before a negative PlainSense could be cast into a huge size_t index.
  ASSERT_GE(reader->PlainSense, 0);
  EXPECT_EQ(shared.Senses()[static_cast<std::size_t>(reader->PlainSense)].Name(), "get");
  EXPECT_TRUE(reader->Known.contains("fetch"));
}

// PlainSense is the index of the last sense marked plain, or -1. For {true, false, true} the marks
// at 0 and 2 leave 2; an empty list gives -1, the same as a list with no marks.
TEST(ReaderTest, PlainSenseIsTheLastMarkedOrNone) {
  struct Case {
    const char* name;
    std::vector<bool> plain;
    int expected;
  };
  const std::array<Case, 4> cases{{
      {"none marked", {false, false}, -1},
      {"no senses", {}, -1},
      {"two marked", {true, false, true}, 2},
      {"first marked", {true, false}, 0},
  }};
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    HostVocabulary vocabulary(false);
    std::vector<VocabularySense> senses;
    for (bool plain : row.plain) senses.push_back(Sense({"get"}, plain));
    vocabulary.SetSenses(senses);
    EXPECT_EQ(vocabulary.Reader()->PlainSense, row.expected);
  }
}

// Irregular is keyed by form, so the second 'ran' row replaces 'run' with 'rin' and three rows
// leave two entries.
TEST(ReaderTest, LaterIrregularRowWins) {
  HostVocabulary vocabulary(false);
  vocabulary.SetIrregular({Irregular("ran", "run"), Irregular("got", "get"),
                           Irregular("ran", "rin")});
  const auto reader = vocabulary.Reader();
  EXPECT_EQ(reader->Irregular.size(), 2u);
  EXPECT_EQ(reader->Irregular.at("ran"), "rin");
}

TEST(ReaderTest, CopiesSensesKinAndPhrasalRows) {
  HostVocabulary vocabulary(false);
  VocabularySense reads = Sense({"get", "fetch"}, false);
  reads.SetReads(true);
  vocabulary.SetSenses({reads, Sense({"make"}, false)});
  VocabularyGroup kin;
  kin.SetWords({"ticket", "issue"});
  vocabulary.SetKin({kin});
  VocabularyPhrasal phrasal;
  phrasal.SetVerb("look");
  phrasal.SetParticle("up");
  phrasal.SetReadsAs("search");
  vocabulary.SetPhrasal({phrasal});
  vocabulary.SetLight({"details"});
  vocabulary.SetOpeners({"just"});

  const auto reader = vocabulary.Reader();
  EXPECT_EQ(reader->Senses, (std::vector<Words>{{"get", "fetch"}, {"make"}}));
  EXPECT_EQ(reader->Reads, (std::vector<bool>{true, false}));
  EXPECT_EQ(reader->Kin, (std::vector<Words>{{"ticket", "issue"}}));
  ASSERT_EQ(reader->Phrasal.size(), 1u);
  EXPECT_EQ(reader->Phrasal[0].ReadsAs, "search");
  // Known gathers sense verbs, kin words, the phrasal verb and particle, light words and openers,
  // and iterates in sorted order; the phrasal's ReadsAs 'search' is not added.
  EXPECT_EQ(Words(reader->Known.begin(), reader->Known.end()),
            (Words{"details", "fetch", "get", "issue", "just", "look", "make", "ticket",
                   "up"}));
}

// Most lists put the host word after the built-in English words ('need' ends VolitionalWords).
// DateSegments is the exception: 'date' comes before 'since' and 'until'.
TEST(ReaderTest, JoinsTheEnglishListsInTheirPlaces) {
  HostVocabulary vocabulary(false);
  vocabulary.SetWanting({"need"});
  vocabulary.Dates().SetPeriods({"past"});
  vocabulary.Dates().SetDateSegments({"date"});
  vocabulary.Dates().SetFromSegments({"start"});
  vocabulary.Dates().SetToSegments({"end"});
  vocabulary.Dates().SetAsSegments({"on"});
  const auto reader = vocabulary.Reader();
  EXPECT_EQ(reader->VolitionalWords, (Words{"have", "has", "got", "going", "need"}));
  EXPECT_EQ(reader->Periods, (Words{"last", "this", "next", "past"}));
  EXPECT_EQ(reader->DateSegments, (Words{"date", "since", "until"}));
  EXPECT_EQ(reader->FromSegments, (Words{"from", "since", "start"}));
  EXPECT_EQ(reader->ToSegments, (Words{"to", "until", "end"}));
  EXPECT_EQ(reader->AsSegments, (Words{"as", "at", "on"}));
}

TEST(ReaderTest, TakesIdiomsAndParameterKindsFromTheirSlots) {
  HostVocabulary vocabulary(false);
  VocabularyIdioms& idioms = vocabulary.Idioms();
  idioms.Relation().SetVerbs({"relate"});
  idioms.Container().SetNouns({"folder"});
  idioms.HowDoing().SetWords({"doing"});
  idioms.MarkAs().SetVerbs({"mark"});
  idioms.IsRight().SetAdjectives({"right"});
  idioms.GoAhead().SetPhrases({"go ahead", "do  it", ""});
  vocabulary.ParameterKinds().SetNameLike({"title"});
  vocabulary.ParameterKinds().SetCurrency({"currency"});
  const auto reader = vocabulary.Reader();
  EXPECT_EQ(reader->RelationVerbs, Words{"relate"});
  EXPECT_EQ(reader->ContainerNouns, Words{"folder"});
  EXPECT_EQ(reader->DoingWords, Words{"doing"});
  EXPECT_EQ(reader->MarkingVerbs, Words{"mark"});
  EXPECT_EQ(reader->JudgingAdjectives, Words{"right"});
  // Phrases are split on single spaces. The double space in 'do  it' leaves an empty middle word,
  // and the empty phrase becomes one empty word.
  EXPECT_EQ(reader->GoAhead, (std::vector<Words>{{"go", "ahead"}, {"do", "", "it"}, {""}}));
  EXPECT_EQ(reader->NameKinds, Words{"title"});
  EXPECT_EQ(reader->CurrencyWords, Words{"currency"});
}

// Pins each mark constant to an exact byte string, so any change to a mark's encoding fails here.
TEST(ReaderTest, MarksAreSingleUnitCharacters) {
  EXPECT_EQ(Selector::Reader::ReferenceMark, "\xC2\xA7");
  EXPECT_EQ(Selector::Reader::DateMark, "\xC2\xA4");
  EXPECT_EQ(Selector::Reader::SpanMark, "\xE2\x80\xA1");
  EXPECT_EQ(Selector::Reader::LabelMark, "\xC2\xB6");
}

}  // namespace
}  // namespace kiv
