/*
 * These tests check Lexicon: six word maps that are set through setters or read from JSON, and the
 * views derived from them. Family, Synonyms, VerbLemmas, Words and Lookup are derived views, and
 * Words is built once even under concurrent first reads. Setting a map after Words has been read
 * is refused, because the word list views strings held in the maps. The shared Empty() instance,
 * the near-slip memo and the Deferred list are tested on their own. A fixture writes JSON files
 * per test, so Read can be checked for duplicate keys, null members, byte-order marks and the
 * errors it raises.
 */
#include "plan/vocabulary/lexicon.h"

#include <array>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "plan/support/errors.h"

namespace kiv {
namespace {

using Words = std::vector<std::string>;

// Copies into Words so results can be compared with EXPECT_EQ. The order is the container's own
// iteration order.
Words Sorted(const OrdinalSet& set) { return Words(set.begin(), set.end()); }
Words Sorted(const std::vector<std::string_view>& list) { return Words(list.begin(), list.end()); }

// verb_synsets lists only fetch and x. v1 includes the two-word "look up", and v2 includes the
// capitalised "Send" and the hyphenated "re-run", so the filtering rules have cases to drop.
std::unique_ptr<Lexicon> Verbs() {
  auto lexicon = std::make_unique<Lexicon>();
  lexicon->SetVerbSynsets({{"fetch", {"v1", "v9"}}, {"x", {"v2"}}});
  lexicon->SetSynsetVerbs({
      {"v1", {"fetch", "get", "bring", "look up"}},
      {"v2", {"x", "re-run", "Send", "go"}},
  });
  return lexicon;
}

TEST(LexiconTest, FamilyReachesTwoDerivationalStepsWithoutTheWord) {
  Lexicon lexicon;
  lexicon.SetDerivation({
      {"compute", {"computer", "computation"}},
      {"computer", {"compute", "computerise"}},
  });
  // One step from compute gives computer and computation. A second step, through computer, adds
  // computerise. compute itself is left out, even though computer lists it.
  EXPECT_EQ(Sorted(lexicon.Family("compute")),
            (Words{"computation", "computer", "computerise"}));
  EXPECT_TRUE(lexicon.Family("walk").empty());
}

TEST(LexiconTest, SynonymsLeaveOutMultiWordVerbsAndTheVerbItself) {
  auto lexicon = Verbs();
  // fetch belongs to v1 and v9, but only v1 has members. From v1, "look up" is dropped as
  // multi-word, and fetch is dropped as the verb itself.
  EXPECT_EQ(Sorted(lexicon->Synonyms("fetch")), (Words{"bring", "get"}));
  EXPECT_TRUE(lexicon->Synonyms("bring").empty());  // no synsets of its own
}

TEST(LexiconTest, VerbLemmasKeepOnlyLowerCaseWordsOfTwoOrMoreLetters) {
  auto lexicon = Verbs();
  // From the synset verbs, fetch, get, bring and go pass the rule. "look up" (space), "re-run"
  // (hyphen), "Send" (capital) and "x" (one letter) do not.
  EXPECT_EQ(Sorted(lexicon->VerbLemmas().Words()), (Words{"bring", "fetch", "get", "go"}));
}

TEST(LexiconTest, WordsAreVerbsAndDerivationsButNotNounsOrForms) {
  auto lexicon = Verbs();
  lexicon->SetDerivation({{"fetcher", {"fetch"}}});
  lexicon->SetNounSynsets({{"dog", {"n1"}}});
  lexicon->SetSynsetNouns({{"n1", {"dog", "hound"}}});
  lexicon->SetVerbForms({{"fetched", {"fetch"}}});
  // All eight synset verbs plus the derivation key fetcher are included. The nouns dog and hound
  // and the verb-form key fetched are left out.
  EXPECT_EQ(Sorted(lexicon->Words()),
            (Words{"Send", "bring", "fetch", "fetcher", "get", "go", "look up", "re-run",
                   "x"}));
  const Lexicon::WordLookup& lookup = lexicon->Lookup();
  EXPECT_EQ(Words(lookup.begin(), lookup.end()), Sorted(lexicon->Words()));
  EXPECT_TRUE(lookup.Contains("look up"));
  EXPECT_FALSE(lookup.Contains("hound"));
  EXPECT_FALSE(lookup.Contains("fetched"));
  EXPECT_FALSE(lookup.Contains(""));
}

// The word list views the words where the lexicon holds them, so a map set
// afterwards, which could move them, is refused, and the list stays whole.
TEST(LexiconTest, AMapSetAfterTheWordsAreReadIsRefused) {
  auto lexicon = Verbs();
  // Reading Words first fixes the eight-word list before the setter is called.
  ASSERT_EQ(lexicon->Words().size(), 8u);
  EXPECT_THROW(lexicon->SetDerivation({{"fetcher", {"fetch"}}}), Error);
  EXPECT_EQ(Sorted(lexicon->Words()), (Words{"Send", "bring", "fetch", "get", "go", "look up", "re-run", "x"}));
  EXPECT_TRUE(lexicon->Lookup().Contains("re-run"));
}

TEST(LexiconTest, EmptinessLooksOnlyAtDerivationAndVerbMaps) {
  struct Row {
    const char* name;
    // A pointer to each setter that takes a WordMap, so one loop can fill a single map per
    // lexicon.
    void (Lexicon::*set)(Lexicon::WordMap);
    bool empty;
  };
  const std::array<Row, 6> rows{{
      {"derivation", &Lexicon::SetDerivation, false},
      {"verb synsets", &Lexicon::SetVerbSynsets, false},
      {"synset verbs", &Lexicon::SetSynsetVerbs, false},
      {"noun synsets only", &Lexicon::SetNounSynsets, true},
      {"synset nouns only", &Lexicon::SetSynsetNouns, true},
      {"verb forms only", &Lexicon::SetVerbForms, true},
  }};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Lexicon lexicon;
    (lexicon.*row.set)({{"a", {"b"}}});
    EXPECT_EQ(lexicon.IsEmpty(), row.empty);
  }
  EXPECT_TRUE(Lexicon::Empty().IsEmpty());
}

TEST(LexiconTest, SharedEmptyLexiconIsOneObjectWhoseMemoKeepsNothing) {
  const Lexicon& empty = Lexicon::Empty();
  // Each call returns the same object.
  EXPECT_EQ(&empty, &Lexicon::Empty());
  EXPECT_TRUE(empty.Words().empty());
  EXPECT_TRUE(empty.Lookup().empty());
  // The shared instance's memo is frozen, so Keep stores nothing and no state builds up on the
  // shared object.
  NearSlipMemo& memo = empty.NearSlips();
  memo.Keep("report", {"resort"});
  EXPECT_TRUE(memo.Frozen());
  EXPECT_TRUE(memo.Words().empty());
}

TEST(LexiconTest, MemoKeepsTheFirstEntryOfATerm) {
  Lexicon lexicon;
  NearSlipMemo& memo = lexicon.NearSlips();
  memo.Keep("report", {"resort"});
  // The second Keep for "report" is ignored, and Find still returns the first list.
  memo.Keep("report", {"deport"});
  ASSERT_NE(memo.Find("report"), nullptr);
  EXPECT_EQ(Sorted(*memo.Find("report")), Words{"resort"});
  EXPECT_EQ(memo.Find("other"), nullptr);
}

TEST(LexiconTest, DerivedSetsAreComputedOnceAndAgreeAcrossThreads) {
  auto lexicon = Verbs();
  std::vector<const std::vector<std::string_view>*> seen(8);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < seen.size(); ++i) {
    // Eight threads race on the first call to Words(). Equal addresses show that a single list was
    // built and shared.
    threads.emplace_back([&, i] { seen[i] = &lexicon->Words(); });
  }
  for (std::thread& thread : threads) thread.join();
  for (const std::vector<std::string_view>* set : seen) EXPECT_EQ(set, seen.front());
  EXPECT_EQ(seen.front()->size(), 8u);
}

TEST(LexiconDeferredTest, GathersOnceOnFirstRead) {
  int runs = 0;
  // Constructing the Deferred does not run the gatherer. The first size() runs it, and later reads
  // reuse its result.
  Lexicon::Deferred deferred([&runs] {
    ++runs;
    return Words{"a", "b"};
  });
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(deferred.size(), 2u);
  EXPECT_EQ(deferred.size(), 2u);
  EXPECT_EQ(Words(deferred.begin(), deferred.end()), (Words{"a", "b"}));
  EXPECT_EQ(runs, 1);
}

class LexiconReadTest : public testing::Test {
 protected:
  std::string Write(const std::string& text) {
    // Names combine the current test's name with a counter, so files from different tests, or from
    // repeated writes in one test, do not collide. TearDown deletes them.
    const std::filesystem::path path =
        std::filesystem::path(testing::TempDir()) /
        (std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) +
         "_lexicon_" + std::to_string(next_++) + ".json");
    std::ofstream(path, std::ios::binary) << text;
    written_.push_back(path);
    return path.string();
  }
  void TearDown() override {
    for (const auto& path : written_) std::filesystem::remove(path);
  }

 private:
  int next_ = 0;
  std::vector<std::filesystem::path> written_;
};

// A leading byte-order mark is read past, as every JSON reader does.
TEST_F(LexiconReadTest, ReadsTheSixMapsAndIgnoresOtherMembers) {
  for (const std::string mark : {"", "\xEF\xBB\xBF"}) {
    SCOPED_TRACE(mark.empty() ? "without a byte-order mark" : "with a byte-order mark");
    // The source and licence members are ignored. verb_forms repeats the key "fetched", and the
    // last value is the one read.
    const std::string path = Write(mark + R"({
    "source": "oewn", "licence": {"x": 1},
    "derivation": {"compute": ["computer"], "computer": ["compute"]},
    "verb_synsets": {"fetch": ["v1"]},
    "synset_verbs": {"v1": ["fetch", "get"]},
    "noun_synsets": {"dog": ["n1"]},
    "synset_nouns": {"n1": ["dog"]},
    "verb_forms": {"fetched": ["fetch"], "fetched": ["fetch", "fetchen"]}
  })");
    const auto lexicon = Lexicon::Read(path);
    EXPECT_EQ(lexicon->Derivation().at("compute"), Words{"computer"});
    EXPECT_EQ(lexicon->SynsetVerbs().at("v1"), (Words{"fetch", "get"}));
    EXPECT_EQ(lexicon->NounSynsets().at("dog"), Words{"n1"});
    EXPECT_EQ(lexicon->SynsetNouns().at("n1"), Words{"dog"});
    EXPECT_EQ(lexicon->VerbForms().at("fetched"), (Words{"fetch", "fetchen"}));
    EXPECT_FALSE(lexicon->IsEmpty());
  }
}

TEST_F(LexiconReadTest, KeysOutOfOrderAndRepeatedKeysAndMembersReadAsTheLastSays) {
  const auto lexicon = Lexicon::Read(Write(
      R"({"verb_forms": {"b": ["x"]}, "verb_forms": {"c": ["1"], "a": ["y"], "c": ["2"], "b": []}})"));
  EXPECT_EQ(lexicon->VerbForms().size(), 3u);
  EXPECT_EQ(lexicon->VerbForms().begin()->first, "a");
  EXPECT_EQ(lexicon->VerbForms().at("c"), Words{"2"});
  EXPECT_TRUE(lexicon->VerbForms().at("b").empty());
}

TEST_F(LexiconReadTest, AnEmptyObjectOrNullMembersGiveAnEmptyLexicon) {
  EXPECT_TRUE(Lexicon::Read(Write("{}"))->IsEmpty());
  // A null map reads as an empty map, and a null list reads as an empty list.
  const auto lexicon = Lexicon::Read(Write(R"({"derivation": null, "verb_synsets": {"a": null}})"));
  EXPECT_TRUE(lexicon->Derivation().empty());
  EXPECT_TRUE(lexicon->VerbSynsets().at("a").empty());
}

TEST_F(LexiconReadTest, RefusesWhatIsNotALexicon) {
  struct Row {
    const char* name;
    const char* text;
    ErrorKind kind;
    const char* message;  // empty: any
  };
  const std::array<Row, 6> rows{{
      {"not json", "{", ErrorKind::kJsonReading, ""},
      {"an array", "[]", ErrorKind::kJsonReading, "the lexicon must be a JSON object"},
      {"a map that is a list", R"({"derivation": []})", ErrorKind::kJsonReading,
       "/derivation: expected an object of word lists"},
      {"a list that is a string", R"({"verb_forms": {"a/b": "x"}})", ErrorKind::kJsonReading,
       "/verb_forms/a~1b: expected an array of strings"},
      {"a word that is a number", R"({"synset_nouns": {"n": ["a", 2]}})",
       ErrorKind::kJsonReading, "/synset_nouns/n/1: expected a string"},
      {"comments", "{} // no", ErrorKind::kJsonReading, ""},
  }};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    try {
      Lexicon::Read(Write(row.text));
      ADD_FAILURE() << "read";
    } catch (const Error& error) {
      EXPECT_EQ(error.kind(), row.kind);
      // An empty expected message means any message is accepted for that row.
      if (*row.message) {
        EXPECT_STREQ(error.what(), row.message);
      }
    }
  }
}

// A file that holds no lexicon at all (the literal null, or nothing, as a
// file emptied for a rewrite does) is named as the lexicon, not as a text.
TEST_F(LexiconReadTest, NullOrEmptyDocumentNamesThePath) {
  struct Row {
    const char* name;
    const char* text;
    const char* reason;
  };
  const std::array<Row, 4> rows{{
      {"null", " null ", "could not be read"},
      {"empty", "", "is empty"},
      {"blanks and line breaks", " \t\r\n ", "is empty"},
      {"a byte order mark is not blank", "\xEF\xBB\xBF", nullptr},
  }};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string path = Write(row.text);
    try {
      Lexicon::Read(path);
      ADD_FAILURE() << "read";
    } catch (const Error& error) {
      if (row.reason == nullptr) {
        EXPECT_EQ(error.kind(), ErrorKind::kJsonReading) << error.what();
        continue;
      }
      EXPECT_EQ(error.kind(), ErrorKind::kArgument);
      EXPECT_EQ(std::string(error.what()), "the lexicon at '" + path + "' " + row.reason);
    }
  }
}

TEST_F(LexiconReadTest, MissingFileIsAnInputOutputError) {
  try {
    Lexicon::Read((std::filesystem::path(testing::TempDir()) / "no_such_lexicon.json").string());
    FAIL() << "read";
  } catch (const Error& error) {
    EXPECT_EQ(error.kind(), ErrorKind::kInputOutput);
  }
}

}  // namespace
}  // namespace kiv
