// The built-in English vocabulary, the constructors built on it and the
// check report of a client file laid over it.
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "plan/vocabulary/vocabulary_file.h"
#include "vocabulary_test_util.h"

namespace kiv {
namespace {

using testing::ErrorOf;
using Words = std::vector<std::string>;

// The digest of the built-in vocabulary as built (slips on, structural rules
// off), and of the English constructor's vocabulary, which is also what a
// client file holding only its version merges to (both settings on).
constexpr std::string_view kBuiltInDigest =
    "7604aa8fcf879909d54b4fa9014cb7233dd282b467490cc5b47ae39ee977aa3f";
constexpr std::string_view kEnglishDigest =
    "d430cb53b5b9f18f50477193c039044a2190bfa3053d7cad38dcbfadc9f52cc0";

// Read as the default file, the built-in text keeps the settings it states itself: slips on and
// structural rules off. A client merge would turn both on.
TEST(BuiltInVocabularyTest, ReadsAsADefaultFileWithItsClassSizes) {
  VocabularyFile::Draft draft = VocabularyFile::ReadDefaultDraft(HostVocabulary::DefaultText());
  EXPECT_EQ(draft.Slips, true);
  EXPECT_EQ(draft.Structural, false);
  EXPECT_TRUE(draft.Kin.empty());
  EXPECT_TRUE(draft.Terms.empty());
  EXPECT_TRUE(draft.Phrases.empty());
  EXPECT_EQ(draft.ReadingVerb, "show");

  // The senses in the order the draft keeps them, each with its verb count. These counts sum to
  // 167 (36+19+5+7+5+11+26+15+9+10+8+7+3+6), which is the senses tally in the check report below.
  const std::pair<const char*, size_t> senses[] = {
      {"get", 36},    {"check", 19}, {"search", 5},   {"explain", 7}, {"trace", 5},
      {"summarise", 11}, {"create", 26}, {"update", 15}, {"delete", 9}, {"run", 10},
      {"resolve", 8}, {"stop", 7},   {"activate", 3}, {"render", 6}};
  ASSERT_EQ(draft.Senses.size(), 14u);
  for (size_t i = 0; i < 14; ++i) {
    SCOPED_TRACE(senses[i].first);
    EXPECT_EQ(draft.Senses[i].first, senses[i].first);
    EXPECT_EQ(draft.Senses[i].second.Verbs.size(), senses[i].second);
    // Plain is optional: only get states it, and every other sense leaves it absent.
    EXPECT_EQ(draft.Senses[i].second.Plain.has_value(), i == 0) << "only get says plain";
  }
  EXPECT_EQ(draft.Phrasal.size(), 23u);
  EXPECT_EQ(draft.Irregular.size(), 44u);
  EXPECT_EQ(draft.Questions.size(), 12u);

  // These 32 rows check only some of the draft's lists. A dotted path names a class nested inside
  // a group.
  const std::pair<const char*, size_t> lists[] = {
      {"wanting", 5},         {"demanding", 3},      {"openers", 21},       {"light", 58},
      {"generic", 8},         {"attributes", 39},    {"getting", 8},        {"enumerating", 7},
      {"naming", 3},          {"containing", 3},     {"files", 1},          {"currency_units", 74},
      {"framing", 29},        {"calculations", 35},  {"comparisons", 13},   {"drawing", 4},
      {"egress", 19},         {"destinations", 15},  {"dates.months", 24},  {"dates.units", 10},
      {"dates.relative", 3},  {"dates.periods", 2},  {"dates.segments.date", 7},
      {"harness.yes", 10},    {"harness.no", 7},     {"harness.courtesy", 7},
      {"harness.cancelling", 10}, {"harness.closing", 1}, {"harness.hesitating", 10},
      {"harness.choosing", 12}, {"idioms.relation.verbs", 14}, {"sequences.sequencers", 6}};
  for (const auto& [path, size] : lists) {
    SCOPED_TRACE(path);
    // at() throws on a path the draft lacks, so a missing class fails here rather than reading as
    // an empty list.
    EXPECT_EQ(draft.Lists.at(path).size(), size);
  }
  EXPECT_EQ(draft.Lists.size(), 63u) << "the built-in file gives every class";
}

TEST(BuiltInVocabularyTest, EveryEntryPassesTheWordTestOfItsClass) {
  // Each class's words must pass IsWord under that class's phrase flag, and a word holding a space
  // may appear only in a class that allows phrases. Looking up every path from Lists() also checks
  // that each class is present in the draft.
  VocabularyFile::Draft draft = VocabularyFile::Read(HostVocabulary::DefaultText(), false);
  for (const auto& list : VocabularyFile::Lists()) {
    for (const std::string& word : draft.Lists.at(std::string(list.Path))) {
      EXPECT_TRUE(VocabularyFile::IsWord(word, list.Phrases)) << list.Path << ": " << word;
      if (word.find(' ') != std::string::npos) {
        EXPECT_TRUE(list.Phrases) << list.Path;
      }
    }
  }
  // These entries hold apostrophes, and the checks show they are read through unchanged.
  EXPECT_EQ(draft.Lists.at("framing")[18], "i'd like to");
  EXPECT_EQ(draft.Questions[4].Phrase, "what's the");
  EXPECT_EQ(draft.Lists.at("harness.courtesy")[5], "that's");
}

TEST(BuiltInVocabularyTest, ListsKeepTheirOrderAndRepeats) {
  // Lists are kept as written, in file order and with no sorting or merging of near-repeats.
  VocabularyFile::Draft draft = VocabularyFile::Read(HostVocabulary::DefaultText(), false);
  EXPECT_EQ(draft.Lists.at("idioms.what_happened.nouns"),
            (Words{"summary", "summari", "overview", "recap", "digest"}));
  EXPECT_EQ(draft.Lists.at("parameter_kinds.named_things"), (Words{"type", "kind", "currency"}));
  EXPECT_EQ(draft.Lists.at("harness.grid.tails"),
            (Words{"right away", "if you can", "for me", "now", "and thanks"}));
  // An empty ReadsAs is kept as an empty string. Indices 22 and 43 are the last of the 23 phrasal
  // and 44 irregular rows counted above.
  EXPECT_EQ(draft.Phrasal[9].Verb, "see");
  EXPECT_EQ(draft.Phrasal[9].ReadsAs, "");
  EXPECT_EQ(draft.Phrasal[22].Particle, "rid");
  EXPECT_EQ(draft.Irregular[43], (std::pair<std::string, std::string>{"resent", "resend"}));
}

// The built-in text uses two-space indentation, ends with empty kin, terms and phrases, and holds
// no tab and no UTF-8 byte-order mark.
TEST(BuiltInVocabularyTest, TextIsLaidOutTwoSpacesAMember) {
  const std::string& text = HostVocabulary::DefaultText();
  EXPECT_NE(text.find("\n  \"kin\": {},\n"), std::string::npos);
  EXPECT_NE(text.find("\n  \"terms\": [],\n  \"phrases\": []\n}\n"), std::string::npos);
  EXPECT_EQ(text.find('\t'), std::string::npos);
  EXPECT_EQ(text.find("\xEF\xBB\xBF"), std::string::npos);
}

// The English constructors, and Parse of a file holding only its version, turn structural rules on
// and share one digest. Default and Shared keep the built-in file's settings and its digest.
TEST(BuiltInVocabularyTest, EachConstructorHasItsOwnSettings) {
  struct Case {
    const char* name;
    std::unique_ptr<HostVocabulary> vocabulary;
    const HostVocabulary* shared;
    bool structural;
    std::string_view digest;
  };
  // Shared returns a reference that the case does not own, so that row fills the shared pointer
  // instead of the owning one.
  Case cases[] = {
      {"no arguments", std::make_unique<HostVocabulary>(), nullptr, true, kEnglishDigest},
      {"english true", std::make_unique<HostVocabulary>(true), nullptr, true, kEnglishDigest},
      {"Default", HostVocabulary::Default(), nullptr, false, kBuiltInDigest},
      {"Shared", nullptr, &HostVocabulary::Shared(), false, kBuiltInDigest},
      {"Parse of a version-only file", HostVocabulary::Parse(R"({"version":1})"), nullptr, true,
       kEnglishDigest},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    const HostVocabulary& v = row.shared ? *row.shared : *row.vocabulary;
    EXPECT_TRUE(v.Slips());
    EXPECT_EQ(v.StructuralRules(), row.structural);
    EXPECT_EQ(v.ReadingVerb(), "show");
    EXPECT_TRUE(v.KinWords().empty());
    EXPECT_TRUE(v.Warnings().empty());
    EXPECT_EQ(v.Senses().size(), 14u);
    EXPECT_EQ(v.Digest(), row.digest);
    // The digest is always DigestOf the canonical text, so two vocabularies with the same
    // canonical text share a digest.
    EXPECT_EQ(v.Digest(), VocabularyFile::DigestOf(v.Canonical()));
  }
}

// Default builds a separate copy on each call, so setting the reading verb on one reaches neither
// the other copy nor Shared.
TEST(BuiltInVocabularyTest, DefaultIsNewEachCallAndSharedIsOne) {
  std::unique_ptr<HostVocabulary> first = HostVocabulary::Default();
  std::unique_ptr<HostVocabulary> second = HostVocabulary::Default();
  EXPECT_NE(first.get(), second.get());
  first->SetReadingVerb("display");
  EXPECT_EQ(second->ReadingVerb(), "show");
  EXPECT_EQ(HostVocabulary::Shared().ReadingVerb(), "show");
  EXPECT_EQ(&HostVocabulary::Shared(), &HostVocabulary::Shared());
}

// Eight threads call Shared at the same time, and all must get the same address.
TEST(BuiltInVocabularyTest, SharedIsMadeOnceAcrossThreads) {
  std::vector<const HostVocabulary*> seen(8);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < seen.size(); ++i)
    threads.emplace_back([&seen, i] { seen[i] = &HostVocabulary::Shared(); });
  for (std::thread& thread : threads) thread.join();
  for (const HostVocabulary* vocabulary : seen) EXPECT_EQ(vocabulary, seen[0]);
}

TEST(BuiltInVocabularyTest, CanonicalTextIsStable) {
  std::string canonical = HostVocabulary::Shared().Canonical();
  EXPECT_EQ(canonical, HostVocabulary::Default()->Canonical());
  // The expected fragments have no spaces and keep object keys in alphabetical order, as "version"
  // before "wanting" and "plain", "reads", "verbs" within a sense.
  EXPECT_EQ(canonical.rfind("{\"attributes\":[\"definition\",", 0), 0u);
  EXPECT_TRUE(canonical.ends_with(R"(,"version":1,"wanting":["need","want","like","wish","require"]})"));
  EXPECT_NE(canonical.find(R"("parameter_kinds":{"bare_identity":["code","id","key"],"currency":["currency","ccy"],"identity")"),
            std::string::npos);
  EXPECT_NE(canonical.find(R"("get":{"plain":true,"reads":true,"verbs":["get",)"), std::string::npos);
  // The canonical text writes plain as false for check, though the draft leaves it absent.
  EXPECT_NE(canonical.find(R"("check":{"plain":false,"reads":true,)"), std::string::npos);
}

TEST(BuiltInVocabularyTest, ParseRefusesAnAbsentText) {
  // An absent text is an argument error whose message mentions json. Trying to replace a safety
  // class is refused with a message that names the pointer.
  EXPECT_NE(ErrorOf([] { HostVocabulary::Parse(std::nullopt); }, ErrorKind::kArgument).find("json"),
            std::string::npos);
  EXPECT_EQ(ErrorOf([] { HostVocabulary::Parse(R"({"version":1,"replace":["egress"]})"); }),
            "/replace/0: 'egress' is a safety class, and takes additions only: a client file may "
            "add words to it and may not remove or replace any");
}

TEST(BuiltInVocabularyTest, ParseAgreesWithLoadOfTheBuiltInText) {
  // Parse merges over the once-read default draft; Load reads the text again.
  constexpr std::string_view kClient = R"({"version":1,"settings":{"structural_rules":false},
      "replace":["senses.get","kin.none"],"senses":{"get":{"reads":true,"plain":true,"verbs":["grab"]}},
      "remove":{"light":["stuff","nonsense"],"irregular":["ran"]},"wanting":["crave"],
      "terms":[{"kind":"term","from":"ledger","to":"books","agent":"ops"}]})";
  std::unique_ptr<HostVocabulary> parsed = HostVocabulary::Parse(kClient);
  std::unique_ptr<HostVocabulary> loaded =
      VocabularyFile::Load(HostVocabulary::DefaultText(), kClient);
  // Both paths must give the same canonical text and the same warnings, here two of them.
  EXPECT_EQ(parsed->Canonical(), loaded->Canonical());
  EXPECT_EQ(parsed->Warnings(), loaded->Warnings());
  EXPECT_EQ(parsed->Warnings().size(), 2u);
}

TEST(BuiltInVocabularyTest, ParsedWarningsReachTheVocabulary) {
  // Removing a word that is not in the class raises no error; it adds a warning that names the
  // pointer of the removal.
  std::unique_ptr<HostVocabulary> v =
      HostVocabulary::Parse(R"({"version":1,"remove":{"wanting":["crave"]}})");
  EXPECT_EQ(v->Warnings(), (Words{"/remove/wanting/0: 'crave' is not in wanting; nothing removed"}));
}

// ---- The check report ----

TEST(VocabularyCheckTest, VersionOnlyFileChangesNothing) {
  // Entries 0 through 67 are per-class tallies and entry 68 is the digest line. A version-only
  // file has no warnings and no rows, so there is nothing between them.
  std::vector<std::string> report = VocabularyFile::Check(std::string_view(R"({"version":1})"));
  ASSERT_EQ(report.size(), 69u);
  EXPECT_EQ(report[0], "  senses: default 167, added 0, removed 0, replaced no, merged 167");
  EXPECT_EQ(report[1], "  kin: default 0, added 0, removed 0, replaced no, merged 0");
  EXPECT_EQ(report[4], "  wanting: default 5, added 0, removed 0, replaced no, merged 5");
  EXPECT_EQ(report[67], "  question_forms: default 12, added 0, removed 0, replaced no, merged 12");
  // The structural rules merge on, so this is not the built-in digest.
  EXPECT_EQ(report[68], "  digest: " + std::string(kEnglishDigest));
}

TEST(VocabularyCheckTest, ReportsTalliesWarningsAndRowsPerAgent) {
  // One word added to wanting, one of two removals found in light, and generic replaced with
  // nothing, so its merged count is 0. That makes 72 entries: 68 tallies, then one warning, two
  // per-agent row lines and the digest.
  std::vector<std::string> report = VocabularyFile::Check(std::string_view(R"({"version":1,
      "replace":["generic"],
      "remove":{"light":["stuff","nonsense"]},
      "wanting":["crave"],
      "terms":[{"kind":"term","from":"ledger","to":"books","agent":"ops"},
               {"kind":"action","from":"ship","to":"send"}],
      "phrases":[{"kind":"domain","phrase":"the books","canonical":"ledger","agent":"ops"}]})"));
  EXPECT_EQ(report[4], "  wanting: default 5, added 1, removed 0, replaced no, merged 6");
  EXPECT_EQ(report[7], "  light: default 58, added 0, removed 1, replaced no, merged 57");
  EXPECT_EQ(report[8], "  generic: default 8, added 0, removed 0, replaced yes, merged 0");
  ASSERT_EQ(report.size(), 72u);
  std::vector<std::string> expected_tail = {
      "  warning: /remove/light/1: 'nonsense' is not in light; nothing removed",
      "  rows for *: 1 terms, 0 phrases",
      "  rows for ops: 1 terms, 1 phrases",
  };
  EXPECT_EQ(std::vector<std::string>(report.begin() + 68, report.begin() + 71), expected_tail);
  EXPECT_EQ(report[71].rfind("  digest: ", 0), 0u);
  // The digest line is the ten-character prefix followed by 64 characters, the length of the
  // digest constants above.
  EXPECT_EQ(report[71].size(), 10u + 64u);
}

TEST(VocabularyCheckTest, FaultsEndTheCheck) {
  // Faults are thrown, not added to the report: an absent text, a kin group with one member, and a
  // sense whose reads flag contradicts the default's.
  EXPECT_NE(ErrorOf([] { VocabularyFile::Check(std::nullopt); }, ErrorKind::kArgument).find("json"),
            std::string::npos);
  EXPECT_EQ(ErrorOf([] { VocabularyFile::Check(std::string_view(R"({"version":1,"kin":{"k":["a1"]}})")); }),
            "/kin/k: a kin group needs two members or more");
  EXPECT_EQ(ErrorOf([] {
              VocabularyFile::Check(std::string_view(
                  R"({"version":1,"senses":{"get":{"reads":false,"verbs":[]}}})"));
            }),
            "/senses/get/reads: contradicts the default's; replace the group to redefine it");
}

}  // namespace
}  // namespace kiv
