/*
 * Exercises VocabularyFile::Merge by reading a fixed default file and a client file, merging them,
 * and checking both the merged Draft and the per-path Count report that Merge fills. Each test
 * goes through MergeClient, which reads the default with the client flag off and the client text
 * with it on, so that the client-only members replace and remove are accepted. The tests pin
 * several behaviours: how settings, sense groups, kin groups, word lists and row classes combine,
 * how replace empties a class before client additions land, how removal runs last and warns on
 * misses, and the order in which counts are reported.
 */
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plan/vocabulary/vocabulary_file.h"
#include "vocabulary_test_util.h"

namespace kiv {
namespace {

using testing::ErrorOf;
using Count = VocabularyFile::Count;
using Draft = VocabularyFile::Draft;
using Words = std::vector<std::string>;

// A small default file: enough of every structured class to merge over.
constexpr std::string_view kDefault = R"({"version":1,
  "settings":{"slips":true,"structural_rules":false},
  "senses":{"get":{"reads":true,"plain":true,"verbs":["get","show"]},
            "delete":{"reads":false,"verbs":["delete","drop"]}},
  "kin":{"money":["cash","funds"]},
  "phrasal":[{"verb":"set","particle":"up","reads_as":"create"},
             {"verb":"look","particle":"up","reads_as":"find"},
             {"verb":"set","particle":"up","reads_as":"make"}],
  "irregular":{"ran":"run","held":"hold"},
  "question_forms":[{"phrase":"how many","canonical":"count"}],
  "reading_verb":"show",
  "wanting":["need","want"],
  "egress":["send"],
  "destinations":["server"]})";

// Pairs the merged draft with the counts Merge writes through its out-parameter, so a test can
// inspect both from one call.
struct Merged {
  Draft draft;
  std::vector<Count> counts;
};

// Either Read or Merge may throw for a refused client file; the exception leaves this helper
// unhandled, which is how the error rows of the sense table observe it.
Merged MergeClient(std::string_view client) {
  Merged merged;
  merged.draft = VocabularyFile::Merge(VocabularyFile::Read(kDefault, false),
                                       VocabularyFile::Read(client, true), merged.counts);
  return merged;
}

// Returns the first count whose Path matches. An unknown path yields a shared sentinel whose Path
// is "(missing)", so a test can assert absence by comparing Path instead of failing on a lookup.
const Count& CountOf(const Merged& merged, std::string_view path) {
  static const Count kMissing{"(missing)"};
  for (const Count& count : merged.counts)
    if (count.Path == path) return count;
  return kMissing;
}

// Flattens the report to its paths so that ordering can be compared as a plain vector.
std::vector<std::string> Paths(const std::vector<Count>& counts) {
  std::vector<std::string> paths;
  for (const Count& count : counts) paths.push_back(count.Path);
  return paths;
}

TEST(VocabularyFileMergeTest, VersionOnlyClientChangesNothingButTheSettings) {
  Merged merged = MergeClient(R"({"version":1})");
  // The merged draft is not marked Client even though a client file went into it.
  EXPECT_FALSE(merged.draft.Client);
  EXPECT_EQ(merged.draft.Slips, true);
  // The default says structural_rules false, yet the merge yields true, so the default's settings
  // are not carried over: any setting the client leaves out merges as true.
  EXPECT_EQ(merged.draft.Structural, true) << "an unsaid setting merges as true";
  ASSERT_EQ(merged.draft.Senses.size(), 2u);
  EXPECT_EQ(merged.draft.Senses[1].second.Plain, false) << "an absent plain becomes false";
  EXPECT_EQ(merged.draft.Lists.size(), 63u) << "every class is present after the merge";
  EXPECT_EQ(merged.draft.Lists.at("wanting"), (Words{"need", "want"}));
  EXPECT_EQ(merged.draft.ReadingVerb, "show");
  EXPECT_TRUE(merged.draft.Warnings.empty());
  // 68 is the 63 list classes plus one count each for senses, kin, phrasal, irregular and
  // question_forms. With nothing added or removed, every count keeps Default equal to Merged.
  ASSERT_EQ(merged.counts.size(), 68u);
  for (const Count& count : merged.counts) {
    SCOPED_TRACE(count.Path);
    EXPECT_EQ(count.Added, 0);
    EXPECT_EQ(count.Removed, 0);
    EXPECT_FALSE(count.Replaced);
    EXPECT_EQ(count.Default, count.Merged);
  }
  // Sense counts tally verbs, not groups: get and delete hold two each, giving 4. Phrasal counts
  // its three rows, including the repeated set up.
  EXPECT_EQ(CountOf(merged, "senses").Default, 4);
  EXPECT_EQ(CountOf(merged, "phrasal").Default, 3);
}

TEST(VocabularyFileMergeTest, ReportOrderPutsGroupPathsAfterTheirClass) {
  Merged merged = MergeClient(R"({"version":1,"replace":["kin.zeta","senses.get","kin.money"]})");
  std::vector<std::string> paths = Paths(merged.counts);
  // 71 is the 68 base counts plus one per replaced group path. kin.money comes before kin.zeta
  // although the replace list named them the other way round, and group paths sit right after
  // their class, before the list classes that begin at wanting.
  ASSERT_EQ(paths.size(), 71u);
  std::vector<std::string> head(paths.begin(), paths.begin() + 7);
  EXPECT_EQ(head, (std::vector<std::string>{"senses", "senses.get", "kin", "kin.money", "kin.zeta",
                                            "phrasal", "irregular"}));
  EXPECT_EQ(paths[7], "wanting");
  // question_forms closes the report after all list classes, while the other row classes and
  // groups come before them.
  EXPECT_EQ(paths.back(), "question_forms");
}

TEST(VocabularyFileMergeTest, ClientSettingsWin) {
  Merged merged = MergeClient(R"({"version":1,"settings":{"slips":false}})");
  // Only slips is given by the client; the unsaid structural_rules still merges as true.
  EXPECT_EQ(merged.draft.Slips, false);
  EXPECT_EQ(merged.draft.Structural, true);
}

TEST(VocabularyFileMergeTest, AddsWordsOnceAndCountsThem) {
  Merged merged = MergeClient(R"({"version":1,"wanting":["want","wish","wish"],
      "egress":["beam"],"destinations":["server","vault"],"framing":["be a dear"]})");
  // want is already present and wish appears twice, so only one word is appended after the
  // defaults: Added 1 and Merged 3 (need, want, wish).
  EXPECT_EQ(merged.draft.Lists.at("wanting"), (Words{"need", "want", "wish"}));
  EXPECT_EQ(CountOf(merged, "wanting").Added, 1);
  EXPECT_EQ(CountOf(merged, "wanting").Merged, 3);
  EXPECT_EQ(CountOf(merged, "egress").Added, 1);
  EXPECT_EQ(CountOf(merged, "destinations").Added, 1);
  // framing has no default entries, so its count starts at 0; classes the default never mentions
  // are still reported.
  EXPECT_EQ(CountOf(merged, "framing").Default, 0);
  EXPECT_EQ(CountOf(merged, "framing").Merged, 1);
}

TEST(VocabularyFileMergeTest, SenseGroupsMustAgreeUnlessReplaced) {
  struct Case {
    const char* name;
    std::string_view client;
    std::string_view error;  // empty when the merge succeeds
  };
  // An absent plain in the default compares as false, so a client saying plain true on delete
  // contradicts it, while leaving plain unsaid never conflicts. Naming the group in replace lifts
  // the agreement check.
  const Case cases[] = {
      {"other reads", R"({"version":1,"senses":{"get":{"reads":false,"verbs":["grab"]}}})",
       "/senses/get/reads: contradicts the default's; replace the group to redefine it"},
      {"other plain", R"({"version":1,"senses":{"get":{"reads":true,"plain":false,"verbs":[]}}})",
       "/senses/get/plain: contradicts the default's; replace the group to redefine it"},
      {"plain given on a group that has none",
       R"({"version":1,"senses":{"delete":{"reads":false,"plain":true,"verbs":[]}}})",
       "/senses/delete/plain: contradicts the default's; replace the group to redefine it"},
      {"same reads, plain unsaid", R"({"version":1,"senses":{"get":{"reads":true,"verbs":["grab"]}}})",
       ""},
      {"replaced group redefined",
       R"({"version":1,"replace":["senses.get"],"senses":{"get":{"reads":false,"plain":false,"verbs":["grab"]}}})",
       ""},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    // An empty error means the merge must succeed; otherwise the thrown message must match in
    // full, pointer included.
    if (row.error.empty())
      EXPECT_NO_THROW(MergeClient(row.client));
    else
      EXPECT_EQ(ErrorOf([&] { MergeClient(row.client); }), row.error);
  }
}

TEST(VocabularyFileMergeTest, ReplacedSenseGroupTakesTheClientsValues) {
  Merged merged = MergeClient(
      R"({"version":1,"replace":["senses.get"],"senses":{"get":{"reads":false,"plain":false,"verbs":["grab","grab"]}}})");
  // The replaced group keeps its place at index 0 rather than moving to the end.
  const auto& group = merged.draft.Senses[0].second;
  EXPECT_EQ(merged.draft.Senses[0].first, "get");
  EXPECT_FALSE(group.Reads);
  EXPECT_EQ(group.Plain, false);
  // The duplicate grab collapses to one entry; Read keeps duplicate verbs, so the collapse happens
  // in Merge.
  EXPECT_EQ(group.Verbs, (Words{"grab"}));
  const Count& tally = CountOf(merged, "senses.get");
  EXPECT_TRUE(tally.Replaced);
  EXPECT_EQ(tally.Default, 2);
  EXPECT_EQ(tally.Merged, 1);
  // The group tally compares the default's two verbs (get, show) with the client's one. The class
  // total is then 1 from get plus 2 from delete, and grab counts as one addition.
  EXPECT_EQ(CountOf(merged, "senses").Added, 1);
  EXPECT_EQ(CountOf(merged, "senses").Merged, 3);
}

TEST(VocabularyFileMergeTest, NewSenseAndKinGroupsFollowTheDefaults) {
  Merged merged = MergeClient(
      R"({"version":1,"senses":{"zap":{"reads":false,"verbs":["zap","nuke"]}},"kin":{"money":["cash","dosh"],"team":["crew","squad"]}})");
  // A group the default lacks is appended after the default groups, and its unsaid plain merges as
  // false, just like a default group's.
  ASSERT_EQ(merged.draft.Senses.size(), 3u);
  EXPECT_EQ(merged.draft.Senses[2].first, "zap");
  EXPECT_EQ(merged.draft.Senses[2].second.Plain, false);
  EXPECT_EQ(CountOf(merged, "senses").Added, 2);
  // An existing kin group gains only its new words, in client order after the defaults. kin Added
  // 3 is dosh plus crew and squad of the new team group.
  EXPECT_EQ(merged.draft.Kin[0].second, (Words{"cash", "funds", "dosh"}));
  EXPECT_EQ(merged.draft.Kin[1].first, "team");
  EXPECT_EQ(CountOf(merged, "kin").Added, 3);
}

// Replacing a class drops every default entry before client additions apply, so wanting reports
// Default 2, Added 1 and Merged 1, and replaced classes without client content end up empty.
TEST(VocabularyFileMergeTest, ReplacingWholeClassesEmptiesThem) {
  Merged merged = MergeClient(R"({"version":1,
      "replace":["kin","wanting","irregular","phrasal","question_forms","senses"],
      "kin":{"team":["crew","squad"]},"wanting":["crave"]})");
  ASSERT_EQ(merged.draft.Kin.size(), 1u);
  EXPECT_EQ(merged.draft.Kin[0].first, "team");
  EXPECT_EQ(merged.draft.Lists.at("wanting"), (Words{"crave"}));
  EXPECT_TRUE(merged.draft.Irregular.empty());
  EXPECT_TRUE(merged.draft.Phrasal.empty());
  EXPECT_TRUE(merged.draft.Questions.empty());
  EXPECT_TRUE(merged.draft.Senses.empty());
  for (std::string_view path : {"kin", "wanting", "irregular", "phrasal", "question_forms", "senses"})
    EXPECT_TRUE(CountOf(merged, path).Replaced) << path;
  // Classes not named in replace are reported with Replaced false.
  EXPECT_FALSE(CountOf(merged, "demanding").Replaced);
  EXPECT_EQ(CountOf(merged, "wanting").Default, 2);
  EXPECT_EQ(CountOf(merged, "wanting").Added, 1);
  EXPECT_EQ(CountOf(merged, "wanting").Merged, 1);
}

TEST(VocabularyFileMergeTest, ReplacingAMissingGroupWarns) {
  Merged merged = MergeClient(R"({"version":1,"replace":["wanting","kin.y","senses.zap"]})");
  // wanting exists, so only the missing groups at replace indexes 1 and 2 warn, each pointing at
  // its own replace entry.
  EXPECT_EQ(merged.draft.Warnings,
            (Words{"/replace/1: there is no kin group 'y'; nothing replaced",
                   "/replace/2: there is no sense group 'zap'; nothing replaced"}));
  // A missing group still gets a tally, marked Replaced, with both sizes 0.
  const Count& tally = CountOf(merged, "kin.y");
  EXPECT_TRUE(tally.Replaced);
  EXPECT_EQ(tally.Default, 0);
  EXPECT_EQ(tally.Merged, 0);

  // When the client defines the group it replaced, Merged is the client's size.
  Merged added = MergeClient(R"({"version":1,"replace":["kin.y"],"kin":{"y":["a1","b2","c3"]}})");
  EXPECT_EQ(CountOf(added, "kin.y").Merged, 3) << "a group the client adds gives its size";
}

TEST(VocabularyFileMergeTest, ReplacedKinGroupStaysEmpty) {
  Merged merged = MergeClient(R"({"version":1,"replace":["kin.money"]})");
  // Replacing a kin group with no new words leaves the group in place with no members. Merge
  // accepts this, and only Validate refuses it.
  ASSERT_EQ(merged.draft.Kin.size(), 1u);
  EXPECT_TRUE(merged.draft.Kin[0].second.empty());
  EXPECT_EQ(CountOf(merged, "kin.money").Default, 2);
  EXPECT_EQ(ErrorOf([&] { VocabularyFile::Validate(merged.draft); }),
            "/kin/money: a kin group needs two members or more");
}

TEST(VocabularyFileMergeTest, RowsAreOverwrittenInPlaceOrAppended) {
  Merged merged = MergeClient(R"({"version":1,
      "phrasal":[{"verb":"set","particle":"up","reads_as":"build"},{"verb":"tear","particle":"down","reads_as":""}],
      "irregular":{"ran":"rin","kept":"keep"},
      "question_forms":[{"phrase":"how many","canonical":"tally"},{"phrase":"is there a","canonical":"find a"}]})");
  // set up matches rows 0 and 2, but only row 0 is overwritten; row 2 keeps make. tear down is new
  // and is appended, giving 4 rows. An overwrite is not counted as an addition, so Added is 1.
  ASSERT_EQ(merged.draft.Phrasal.size(), 4u);
  EXPECT_EQ(merged.draft.Phrasal[0].ReadsAs, "build") << "the first matching row is overwritten";
  EXPECT_EQ(merged.draft.Phrasal[2].ReadsAs, "make");
  EXPECT_EQ(merged.draft.Phrasal[3].Verb, "tear");
  EXPECT_EQ(CountOf(merged, "phrasal").Added, 1);
  EXPECT_EQ(CountOf(merged, "phrasal").Merged, 4);
  // Irregular forms and question forms follow the same rule by their key: ran and how many are
  // overwritten in place, while kept and is there a are appended.
  EXPECT_EQ(merged.draft.Irregular[0], (std::pair<std::string, std::string>{"ran", "rin"}));
  EXPECT_EQ(CountOf(merged, "irregular").Added, 1);
  EXPECT_EQ(merged.draft.Questions[0].Canonical, "tally");
  EXPECT_EQ(CountOf(merged, "question_forms").Added, 1);
}

TEST(VocabularyFileMergeTest, RemovalsTakeWordsAndRowsOut) {
  Merged merged = MergeClient(R"({"version":1,"remove":{
      "wanting":["want","wish"],
      "phrasal":["set up"],
      "irregular":["ran"],
      "question_forms":["how many"],
      "kin.money":["cash"],
      "kin.nothing":["x"],
      "senses.delete":["drop"]}})");
  // want is removed; wish was never there, so it warns instead of counting.
  EXPECT_EQ(merged.draft.Lists.at("wanting"), (Words{"need"}));
  // A single removal entry takes out both set up rows, leaving look up alone.
  ASSERT_EQ(merged.draft.Phrasal.size(), 1u) << "every set up row goes";
  EXPECT_EQ(merged.draft.Phrasal[0].Verb, "look");
  EXPECT_EQ(merged.draft.Irregular.size(), 1u);
  EXPECT_TRUE(merged.draft.Questions.empty());
  EXPECT_EQ(merged.draft.Kin[0].second, (Words{"funds"}));
  EXPECT_EQ(merged.draft.Senses[1].second.Verbs, (Words{"delete"}));
  EXPECT_EQ(CountOf(merged, "wanting").Removed, 1);
  EXPECT_EQ(CountOf(merged, "phrasal").Removed, 1) << "one count per entry";
  EXPECT_EQ(CountOf(merged, "phrasal").Merged, 1);
  EXPECT_EQ(CountOf(merged, "irregular").Removed, 1);
  EXPECT_EQ(CountOf(merged, "question_forms").Removed, 1);
  // Removals inside a kin or sense group are counted on the class, kin or senses, and no group
  // tally is created.
  EXPECT_EQ(CountOf(merged, "kin").Removed, 1);
  EXPECT_EQ(CountOf(merged, "senses").Removed, 1);
  EXPECT_EQ(CountOf(merged, "kin.money").Path, "(missing)") << "removal makes no group tally";
  // Each missed removal warns with its pointer under /remove and names the path as written, so a
  // group that does not exist, such as kin.nothing, only produces a warning.
  EXPECT_EQ(merged.draft.Warnings,
            (Words{"/remove/wanting/1: 'wish' is not in wanting; nothing removed",
                   "/remove/kin.nothing/0: 'x' is not in kin.nothing; nothing removed"}));
}

TEST(VocabularyFileMergeTest, AnEntryRemovedAgainFindsNothing) {
  Merged merged = MergeClient(R"({"version":1,"wanting":["crave"],"remove":{
      "wanting":["want","want","need"],
      "phrasal":["set up","set up","look up"]}})");
  // Removal works on the list as it stands after earlier entries: the second want finds nothing
  // and warns, need still goes, and the client's crave survives.
  EXPECT_EQ(merged.draft.Lists.at("wanting"), (Words{"crave"})) << "the others keep their order";
  EXPECT_TRUE(merged.draft.Phrasal.empty());
  EXPECT_EQ(CountOf(merged, "wanting").Removed, 2);
  // Removed counts only the entries that matched: two of three in each class.
  EXPECT_EQ(CountOf(merged, "phrasal").Removed, 2);
  EXPECT_EQ(merged.draft.Warnings,
            (Words{"/remove/wanting/1: 'want' is not in wanting; nothing removed",
                   "/remove/phrasal/1: 'set up' is not in phrasal; nothing removed"}));
}

TEST(VocabularyFileMergeTest, RemovalRunsAfterAdditions) {
  // crave is added by the client and then removed, so the list returns to the defaults while both
  // counts record the change.
  Merged merged = MergeClient(R"({"version":1,"wanting":["crave"],"remove":{"wanting":["crave"]}})");
  EXPECT_EQ(merged.draft.Lists.at("wanting"), (Words{"need", "want"}));
  EXPECT_EQ(CountOf(merged, "wanting").Added, 1);
  EXPECT_EQ(CountOf(merged, "wanting").Removed, 1);
}

TEST(VocabularyFileMergeTest, ClientRowsAndReadingVerbAreTaken) {
  // Calls Read and Merge directly to keep hold of the inputs and check that Merge leaves them
  // untouched.
  Draft defaults = VocabularyFile::Read(kDefault, false);
  Draft client = VocabularyFile::Read(
      R"({"version":1,"reading_verb":"display","terms":[{"kind":"term","from":"a","to":"b"}],
          "phrases":[{"kind":"framing","phrase":"be a dear"}]})",
      true);
  std::vector<Count> counts;
  Draft merged = VocabularyFile::Merge(defaults, client, counts);
  // The client's reading verb replaces the default's show, and term and phrase rows carry their
  // source pointers into the merged draft.
  EXPECT_EQ(merged.ReadingVerb, "display");
  ASSERT_EQ(merged.Terms.size(), 1u);
  EXPECT_EQ(merged.TermAt, (Words{"/terms/0"}));
  EXPECT_EQ(merged.PhraseAt, (Words{"/phrases/0"}));
  // Neither input changes.
  EXPECT_EQ(defaults.ReadingVerb, "show");
  // The default's absent plain stays unset in the input even though Merge turns it into false in
  // its output.
  EXPECT_FALSE(defaults.Senses[1].second.Plain.has_value());
  EXPECT_EQ(client.Terms.size(), 1u);
}

TEST(VocabularyFileMergeTest, IndexFindsTheFirstPair) {
  // Index compares names exactly and returns the position of the first match, so the later pair
  // named a is never found and A gives -1.
  std::vector<std::pair<std::string, int>> pairs = {{"a", 1}, {"b", 2}, {"a", 3}};
  EXPECT_EQ(VocabularyFile::Index(pairs, "a"), 0);
  EXPECT_EQ(VocabularyFile::Index(pairs, "b"), 1);
  EXPECT_EQ(VocabularyFile::Index(pairs, "A"), -1);
}

}  // namespace
}  // namespace kiv
