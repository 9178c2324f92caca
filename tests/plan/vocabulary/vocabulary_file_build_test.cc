/*
 * Tests VocabularyFile's checks on a whole vocabulary and its path from draft to built vocabulary.
 * File wraps kMinimal, a senses member and any extra members into one JSON object. Read turns the
 * text into a Draft, Validate refuses cross-member faults with a JSON-pointer message, and Build
 * fills a HostVocabulary through its setters. ListOf reads a named word list back from the built
 * vocabulary, and Load combines a default text with an optional second text.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plan/vocabulary/vocabulary_file.h"
#include "vocabulary_test_util.h"

namespace kiv {
namespace {

using testing::ErrorOf;
using Words = std::vector<std::string>;

// Every idiom slot with a word, a plain sense group and a reading verb: the
// least a vocabulary needs to pass validation.
constexpr std::string_view kMinimal = R"("version":1,"reading_verb":"show",
  "idioms":{"what_happened":{"verbs":["happened"],"nouns":["recap"]},
            "summarise":{"verbs":["recap"],"nouns":["recap"]},
            "how_doing":{"words":["doing"],"nouns":["status"]},
            "mark_as":{"verbs":["mark"]},"go_ahead":{"phrases":["go and"]},
            "is_right":{"adjectives":["right"],"fillers":["look"],"verbs":["check"]},
            "relation":{"verbs":["use"],"nouns":["usage"]},"container":{"nouns":["contents"]}})";

// A single sense group marked both reading and plain, since validation wants exactly one plain
// reading group.
constexpr std::string_view kPlainGet =
    R"("senses":{"get":{"reads":true,"plain":true,"verbs":["get"]}})";

// Joins the pieces with commas. An empty senses or extra text leaves that member out, so File("",
// "") has no senses at all.
std::string File(std::string_view extra, std::string_view senses = kPlainGet) {
  std::string text = "{" + std::string(kMinimal);
  if (!senses.empty()) text += "," + std::string(senses);
  if (!extra.empty()) text += "," + std::string(extra);
  return text + "}";
}

void ValidateText(const std::string& text) {
  VocabularyFile::Validate(VocabularyFile::Read(text, false));
}

TEST(VocabularyFileValidateTest, RefusesWhatOnlyAWholeVocabularyBreaks) {
  struct Case {
    const char* name;
    std::string text;
    std::string_view error;
  };
  // Empties the is_right fillers slot, the only word in it. 18 is the length of the text replaced.
  const std::string slot_missing = [] {
    std::string text = File("");
    text.replace(text.find(R"("fillers":["look"])"), 18, R"("fillers":[])");
    return text;
  }();
  const Case cases[] = {
      {"kin group of one word", File(R"("kin":{"solo":["solo"]})"),
       "/kin/solo: a kin group needs two members or more"},
      {"empty kin group", File(R"("kin":{"team":[]})"),
       "/kin/team: a kin group needs two members or more"},
      {"sense group without a verb",
       File("", R"("senses":{"get":{"reads":true,"plain":true,"verbs":["get"]},"run":{"reads":false,"verbs":[]}})"),
       "/senses/run/verbs: a sense group needs a verb"},
      {"two plain groups",
       File("", R"("senses":{"get":{"reads":true,"plain":true,"verbs":["get"]},"see":{"reads":true,"plain":true,"verbs":["see"]}})"),
       "/senses: exactly one sense group is the plain reading group"},
      {"no plain group", File("", R"("senses":{"get":{"reads":true,"verbs":["get"]}})"),
       "/senses: exactly one sense group is the plain reading group"},
      {"empty idiom slot", slot_missing, "/idioms/is_right/fillers: an idiom slot needs a word"},
      {"missing idiom slot", R"({"version":1,"reading_verb":"show"})",
       "/idioms/what_happened/verbs: an idiom slot needs a word"},
      {"no reading verb", [] {
         std::string text = File("");
         // 22 characters cover the member and its trailing comma, so the text left stays valid
         // JSON.
         text.replace(text.find(R"("reading_verb":"show",)"), 22, "");
         return text;
       }(),
       "/reading_verb: missing"},
      {"term and phrase read two ways for one agent",
       File(R"("terms":[{"kind":"term","from":"x","to":"a","agent":"ops"}],
               "phrases":[{"kind":"domain","phrase":"x","canonical":"b","agent":"ops"}])"),
       "/phrases/0: 'x' is read as both 'a' (/terms/0) and 'b' for agent ops"},
      {"action and term read two ways",
       File(R"("terms":[{"kind":"action","from":"x","to":"a"},{"kind":"term","from":"x","to":"b"}])"),
       "/terms/1: 'x' is read as both 'a' (/terms/0) and 'b' for agent *"},
  };
  // Agentless rows read as agent "*". A clash is reported at the later row and names the earlier
  // row's pointer, as the last two cases show.
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(ErrorOf([&] { ValidateText(row.text); }), row.error);
  }
}

TEST(VocabularyFileValidateTest, GroupNamesAreEscapedInPointers) {
  VocabularyFile::Draft draft = VocabularyFile::Read(File(""), false);
  // A group name with "/" must be escaped in the pointer as "~1".
  draft.Kin.emplace_back("a/b", std::vector<std::string>{"solo"});
  EXPECT_EQ(ErrorOf([&] { VocabularyFile::Validate(draft); }),
            "/kin/a~1b: a kin group needs two members or more");
  // Cleared so the next Validate reaches the sense-group error instead of the kin one.
  draft.Kin.clear();
  // "~" escapes as "~0". A default SenseDraft has no verbs.
  draft.Senses.emplace_back("x~y", VocabularyFile::SenseDraft{});
  EXPECT_EQ(ErrorOf([&] { VocabularyFile::Validate(draft); }),
            "/senses/x~0y/verbs: a sense group needs a verb");
}

TEST(VocabularyFileValidateTest, AcceptsConsistentVocabularies) {
  const std::string cases[] = {
      File(""),
      File("", ""),  // no sense groups at all
      File(R"("terms":[{"kind":"term","from":"x","to":"a","agent":"ops"}],
              "phrases":[{"kind":"domain","phrase":"x","canonical":"b","agent":"dev"}])"),
      File(R"("terms":[{"kind":"term","from":"x","to":"a"},{"kind":"term","from":"x","to":"a"}])"),
      File(R"("kin":{"team":["crew","squad"]})"),
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    EXPECT_NO_THROW(ValidateText(text));
  }
}

TEST(VocabularyFileBuildTest, FillsEveryMemberFromTheDraft) {
  VocabularyFile::Draft draft = VocabularyFile::Read(
      File(R"("settings":{"structural_rules":true},
              "kin":{"team":["crew","squad"]},
              "phrasal":[{"verb":"set","particle":"up","reads_as":"create"}],
              "irregular":{"ran":"run"},
              "question_forms":[{"phrase":"how many","canonical":"count"}],
              "wanting":["need"],"dates":{"segments":{"as":["asof"]}},
              "harness":{"grid":{"report_frames":["i loaded"]}},
              "terms":[{"kind":"term","from":"a","to":"b"}])"),
      false);
  draft.Warnings = {"w1"};
  std::unique_ptr<HostVocabulary> v = VocabularyFile::Build(draft);
  // The draft sets only structural_rules, so slips stays false.
  EXPECT_FALSE(v->Slips()) << "an absent setting builds false";
  EXPECT_TRUE(v->StructuralRules());
  ASSERT_EQ(v->Senses().size(), 1u);
  EXPECT_EQ(v->Senses()[0].Name(), "get");
  EXPECT_TRUE(v->Senses()[0].Plain());
  EXPECT_EQ(v->Kin()[0].Words(), (Words{"crew", "squad"}));
  EXPECT_EQ(v->KinWords(), (Words{"crew", "squad"}));
  EXPECT_EQ(v->Phrasal()[0].ReadsAs(), "create");
  EXPECT_EQ(v->Irregular()[0].Base(), "run");
  EXPECT_EQ(v->QuestionForms()[0].Canonical(), "count");
  EXPECT_EQ(v->Wanting(), (Words{"need"}));
  EXPECT_EQ(v->Dates().AsSegments(), (Words{"asof"}));
  EXPECT_EQ(v->Harness().Grid().ReportFrames(), (Words{"i loaded"}));
  EXPECT_EQ(v->Idioms().IsRight().Fillers(), (Words{"look"}));
  // kMinimal gives what_happened verbs and nouns but no words.
  EXPECT_TRUE(v->Idioms().WhatHappened().Words().empty()) << "no class fills it";
  EXPECT_EQ(v->ReadingVerb(), "show");
  ASSERT_EQ(v->Terms().size(), 1u);
  EXPECT_EQ(v->Terms()[0].To(), "b");
  EXPECT_EQ(v->Warnings(), (Words{"w1"}));
  // Counts setter calls, so a positive number shows Build went through the setters.
  EXPECT_GT(v->Edits(), 0) << "members are set through the setters";
}

TEST(VocabularyFileBuildTest, ListOfFollowsEveryClassBack) {
  VocabularyFile::Draft draft;
  // Each list gets its own path as its only word, so reading it back shows which list ListOf
  // followed.
  for (const auto& list : VocabularyFile::Lists())
    draft.Lists[std::string(list.Path)] = {std::string(list.Path)};
  std::unique_ptr<HostVocabulary> v = VocabularyFile::Build(draft);
  for (const auto& list : VocabularyFile::Lists()) {
    SCOPED_TRACE(list.Path);
    EXPECT_EQ(VocabularyFile::ListOf(*v, list.Path), (Words{std::string(list.Path)}));
  }
  // what_happened has no words list, so the path is unknown and refused as an argument error.
  EXPECT_EQ(ErrorOf([&] { VocabularyFile::ListOf(*v, "idioms.what_happened.words"); },
                    ErrorKind::kArgument),
            "no list 'idioms.what_happened.words'");
}

TEST(VocabularyFileBuildTest, LoadReadsTheDefaultFirst) {
  // The first argument is read first, so its version error shows up before the second text's
  // broken syntax is seen.
  EXPECT_EQ(ErrorOf([] { VocabularyFile::Load(R"({"version":2})", std::string_view("[")); }),
            "/version: this toolkit reads versions 1 to 1, and the file says 2; write a version "
            "the installed toolkit reads");
  // A second text that parses but is no object is refused.
  EXPECT_EQ(ErrorOf([] { VocabularyFile::Load(File(""), std::string_view("[]")); }),
            ": the root is not an object");
  // With no second text, the settings stay false.
  std::unique_ptr<HostVocabulary> alone = VocabularyFile::Load(File(""), std::nullopt);
  EXPECT_FALSE(alone->StructuralRules());
  // When a second text is given, both settings come out true even though neither text sets them.
  std::unique_ptr<HostVocabulary> merged =
      VocabularyFile::Load(File(""), std::string_view(R"({"version":1})"));
  EXPECT_TRUE(merged->StructuralRules());
  EXPECT_TRUE(merged->Slips());
}

}  // namespace
}  // namespace kiv
