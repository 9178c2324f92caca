/*
 * Checks VocabularyFile::Read against a table of refused documents, each paired with the exact
 * message expected: a JSON Pointer to the fault followed by a reason. Read takes the text and a
 * flag saying whether it is a client file. The flag decides whether replace and remove are allowed
 * and whether grammar words are refused in certain classes. Further tests check what a successful
 * read yields, how term and phrase rows are normalized, and the static helpers the reader uses:
 * the word and class tests, the class tables, pointer-token escaping, grammar words and the
 * Unknown and Refused error builders.
 */
#include <array>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "plan/vocabulary/vocabulary_file.h"
#include "vocabulary_test_util.h"

namespace kiv {
namespace {

using testing::ErrorOf;

// Describes one refused document: the client flag it is read with and the full message Read must
// throw. name serves as the trace label and also picks out the safety rows in the loop.
struct Refusal {
  const char* name;
  bool client;
  std::string_view json;
  std::string_view message;
};

// Reason appended to a safety-class refusal. The table stores only the pointer and quoted path for
// egress and destinations rows, and the loop adds this text.
constexpr std::string_view kSafety =
    " is a safety class, and takes additions only: a client file may add words to it and may "
    "not remove or replace any";

// Every reason of the reader's failure table, at its pointer.
const Refusal kRefusals[] = {
    // The document.
    {"root array", false, "[1]", ": the root is not an object"},
    {"root number", false, "3", ": the root is not an object"},
    {"duplicate version", false, R"({"version":1,"version":1})",
     ": not JSON: duplicate member name 'version' at /version"},
    {"duplicate found before an earlier fault", false,
     R"({"version":1,"wanting":5,"senses":{"get":{"verbs":[],"verbs":[]}}})",
     ": not JSON: duplicate member name 'verbs' at /senses/get/verbs"},
    {"duplicate inside an array", true, R"({"version":1,"terms":[{"kind":"a","kind":"b"}]})",
     ": not JSON: duplicate member name 'kind' at /terms/0/kind"},
    {"duplicate name escaped in its pointer", true, R"({"version":1,"x":{"a/b":1,"a/b":2}})",
     ": not JSON: duplicate member name 'a/b' at /x/a~1b"},
    {"no version", false, "{}", "/version: missing; it is 1"},
    {"version as a string", false, R"({"version":"1"})",
     "/version: this toolkit reads versions 1 to 1, and the file says \"1\"; write a version the "
     "installed toolkit reads"},
    {"version 1.5", false, R"({"version":1.5})",
     "/version: this toolkit reads versions 1 to 1, and the file says 1.5; write a version the "
     "installed toolkit reads"},
    {"version 2", false, R"({"version":2})",
     "/version: this toolkit reads versions 1 to 1, and the file says 2; write a version the "
     "installed toolkit reads"},
    {"version 0", false, R"({"version":0})",
     "/version: this toolkit reads versions 1 to 1, and the file says 0; write a version the "
     "installed toolkit reads"},
    {"version null", false, R"({"version":null})",
     "/version: this toolkit reads versions 1 to 1, and the file says null; write a version the "
     "installed toolkit reads"},
    {"version checked before members", false, R"({"wanting":5,"version":2e0})",
     "/version: this toolkit reads versions 1 to 1, and the file says 2e0; write a version the "
     "installed toolkit reads"},
    // Members without a place.
    {"unknown root member", false, R"({"version":1,"colour":[]})", "/colour: unknown key"},
    {"root agent", false, R"({"version":1,"agent":"x"})",
     "/agent: only terms and phrases carry an agent"},
    {"escaped member name", false, R"({"version":1,"a/b~c":1})", "/a~1b~0c: unknown key"},
    {"dotted class at the root", false, R"({"version":1,"idioms.mark_as.verbs":["mark"]})",
     "/idioms.mark_as.verbs: unknown key"},
    {"default replaces", false, R"({"version":1,"replace":["wanting"]})",
     "/replace: the default file replaces nothing"},
    {"default replaces, any value", false, R"({"version":1,"replace":5})",
     "/replace: the default file replaces nothing"},
    {"default removes", false, R"({"version":1,"remove":{}})",
     "/remove: the default file removes nothing"},
    // Source and settings.
    {"source not a string", false, R"({"version":1,"source":5})", "/source: must be a string"},
    {"source not ASCII", false, R"({"version":1,"source":"caf\u00e9"})",
     "/source: must be printable ASCII"},
    {"source with a tab", false, R"({"version":1,"source":"a\tb"})",
     "/source: must be printable ASCII"},
    {"settings not an object", false, R"({"version":1,"settings":[]})",
     "/settings: must be an object"},
    {"settings flag not boolean", false, R"({"version":1,"settings":{"slips":1}})",
     "/settings/slips: must be true or false"},
    {"settings structural not boolean", false,
     R"({"version":1,"settings":{"structural_rules":"no"}})",
     "/settings/structural_rules: must be true or false"},
    {"settings agent", false, R"({"version":1,"settings":{"agent":true}})",
     "/settings/agent: only terms and phrases carry an agent"},
    {"settings unknown", false, R"({"version":1,"settings":{"typos":true}})",
     "/settings/typos: unknown key"},
    // Senses.
    {"senses not an object", false, R"({"version":1,"senses":[]})",
     "/senses: must be an object of sense groups"},
    {"sense group agent", false, R"({"version":1,"senses":{"agent":{}}})",
     "/senses/agent: only terms and phrases carry an agent"},
    {"sense group name", false, R"({"version":1,"senses":{"Get":{}}})",
     "/senses/Get: 'Get' is not a group name of one word"},
    {"sense group not an object", false, R"({"version":1,"senses":{"get":[]}})",
     "/senses/get: must be an object with reads and verbs"},
    {"sense group without reads", false, R"({"version":1,"senses":{"get":{"verbs":["get"]}}})",
     "/senses/get/reads: missing; every sense group says whether it reads"},
    {"sense group without verbs", false, R"({"version":1,"senses":{"get":{"reads":true}}})",
     "/senses/get/verbs: missing"},
    {"sense reads not boolean", false, R"({"version":1,"senses":{"get":{"reads":1,"verbs":[]}}})",
     "/senses/get/reads: must be true or false"},
    {"sense plain not boolean", false,
     R"({"version":1,"senses":{"get":{"reads":true,"plain":null,"verbs":[]}}})",
     "/senses/get/plain: must be true or false"},
    {"sense verbs not an array", false,
     R"({"version":1,"senses":{"get":{"reads":true,"verbs":"get"}}})",
     "/senses/get/verbs: must be an array of words"},
    {"sense verb a phrase", false,
     R"({"version":1,"senses":{"get":{"reads":true,"verbs":["look up"]}}})",
     "/senses/get/verbs/0: 'look up' is not one word of lower-case letters, digits, hyphens or "
     "apostrophes"},
    {"sense group member unknown", false,
     R"({"version":1,"senses":{"get":{"reads":true,"verbs":[],"agent":"x"}}})",
     "/senses/get/agent: only terms and phrases carry an agent"},
    {"sense group member other", false,
     R"({"version":1,"senses":{"get":{"reads":true,"verbs":[],"weight":1}}})",
     "/senses/get/weight: unknown key"},
    // Kin.
    {"kin not an object", false, R"({"version":1,"kin":[]})",
     "/kin: must be an object of kin groups"},
    {"kin group agent", false, R"({"version":1,"kin":{"agent":["a","b"]}})",
     "/kin/agent: only terms and phrases carry an agent"},
    {"kin group name", false, R"({"version":1,"kin":{"a b":["a","b"]}})",
     "/kin/a b: 'a b' is not a group name of one word"},
    {"kin group not an array", false, R"({"version":1,"kin":{"money":"cash"}})",
     "/kin/money: must be an array of words"},
    {"kin grammar in a client file", true, R"({"version":1,"kin":{"money":["cash","the"]}})",
     "/kin/money/1: 'the' is grammar, and a client file may not make it vocabulary"},
    // Word lists.
    {"list not an array", false, R"({"version":1,"wanting":"need"})",
     "/wanting: must be an array of words"},
    {"list entry not a string", false, R"({"version":1,"wanting":[1]})",
     "/wanting/0: must be a string"},
    {"phrase in a word class", false, R"({"version":1,"wanting":["could you"]})",
     "/wanting/0: 'could you' is not one word of lower-case letters, digits, hyphens or "
     "apostrophes"},
    {"capital in a phrase class", false, R"({"version":1,"framing":["Could you"]})",
     "/framing/0: 'Could you' is not lower-case letters, digits, hyphens or apostrophes, one "
     "space between words"},
    {"double space in a phrase", false, R"({"version":1,"framing":["could  you"]})",
     "/framing/0: 'could  you' is not lower-case letters, digits, hyphens or apostrophes, one "
     "space between words"},
    {"grammar in openers of a client file", true, R"({"version":1,"openers":["just","the"]})",
     "/openers/1: 'the' is grammar, and a client file may not make it vocabulary"},
    {"group not an object", false, R"({"version":1,"idioms":[]})", "/idioms: must be an object"},
    {"inner group not an object", false, R"({"version":1,"harness":{"grid":5}})",
     "/harness/grid: must be an object"},
    {"slot that is no class", false, R"({"version":1,"idioms":{"mark_as":{"nouns":["x"]}}})",
     "/idioms/mark_as/nouns: unknown key"},
    {"group member agent", false, R"({"version":1,"dates":{"agent":[]}})",
     "/dates/agent: only terms and phrases carry an agent"},
    {"nested list entry", false, R"({"version":1,"dates":{"segments":{"from":["Start"]}}})",
     "/dates/segments/from/0: 'Start' is not one word of lower-case letters, digits, hyphens or "
     "apostrophes"},
    // Phrasal verbs.
    {"phrasal not an array", false, R"({"version":1,"phrasal":{}})",
     "/phrasal: must be an array of phrasal verbs"},
    {"phrasal row not an object", false, R"({"version":1,"phrasal":[[]]})",
     "/phrasal/0: must be an object with verb, particle and reads_as"},
    {"phrasal without verb", false, R"({"version":1,"phrasal":[{"particle":"up","reads_as":""}]})",
     "/phrasal/0/verb: missing"},
    {"phrasal without particle", false, R"({"version":1,"phrasal":[{"verb":"set","reads_as":""}]})",
     "/phrasal/0/particle: missing"},
    {"phrasal without reads_as", false, R"({"version":1,"phrasal":[{"verb":"set","particle":"up"}]})",
     "/phrasal/0/reads_as: missing; empty for a verb of no sense"},
    {"phrasal reads_as null", false,
     R"({"version":1,"phrasal":[{"verb":"set","particle":"up","reads_as":null}]})",
     "/phrasal/0/reads_as: must be a string"},
    {"phrasal verb a phrase", false,
     R"({"version":1,"phrasal":[{"verb":"set up","particle":"up","reads_as":""}]})",
     "/phrasal/0/verb: 'set up' is not one word of lower-case letters, digits, hyphens or "
     "apostrophes"},
    {"phrasal unknown member", false,
     R"({"version":1,"phrasal":[{"verb":"set","particle":"up","reads_as":"","agent":"x"}]})",
     "/phrasal/0/agent: only terms and phrases carry an agent"},
    // Irregular forms.
    {"irregular not an object", false, R"({"version":1,"irregular":[]})",
     "/irregular: must be an object of forms and their bases"},
    {"irregular agent", false, R"({"version":1,"irregular":{"agent":"x"}})",
     "/irregular/agent: only terms and phrases carry an agent"},
    {"irregular form", false, R"({"version":1,"irregular":{"Ran":"run"}})",
     "/irregular/Ran: 'Ran' is not one word"},
    {"irregular base not a string", false, R"({"version":1,"irregular":{"ran":1}})",
     "/irregular/ran: must be a string"},
    {"irregular own base", false, R"({"version":1,"irregular":{"run":"run"}})",
     "/irregular/run: 'run' is its own base"},
    // Question forms.
    {"questions not an array", false, R"({"version":1,"question_forms":{}})",
     "/question_forms: must be an array of question forms"},
    {"question row not an object", false, R"({"version":1,"question_forms":["how many"]})",
     "/question_forms/0: must be an object with phrase and canonical"},
    {"question without phrase", false, R"({"version":1,"question_forms":[{"canonical":"count"}]})",
     "/question_forms/0/phrase: missing"},
    {"question without canonical", false,
     R"({"version":1,"question_forms":[{"phrase":"how many"}]})",
     "/question_forms/0/canonical: missing"},
    {"question unknown member", false,
     R"({"version":1,"question_forms":[{"phrase":"a","canonical":"b","c":"d"}]})",
     "/question_forms/0/c: unknown key"},
    // Reading verb.
    {"reading verb not a string", false, R"({"version":1,"reading_verb":true})",
     "/reading_verb: must be a string"},
    {"reading verb a phrase", false, R"({"version":1,"reading_verb":"show me"})",
     "/reading_verb: 'show me' is not one word of lower-case letters, digits, hyphens or "
     "apostrophes"},
    // Term rows.
    {"terms not an array", true, R"({"version":1,"terms":{}})", "/terms: must be an array of rows"},
    {"term row not an object", true, R"({"version":1,"terms":["x"]})",
     "/terms/0: must be an object"},
    {"term row unknown member", true,
     R"({"version":1,"terms":[{"kind":"term","from":"a","to":"b","phrase":"c"}]})",
     "/terms/0/phrase: unknown key"},
    {"term field not a string", true, R"({"version":1,"terms":[{"kind":"term","from":1,"to":"b"}]})",
     "/terms/0/from: must be a string"},
    {"term field not ASCII", true,
     R"({"version":1,"terms":[{"kind":"term","from":"\u00e9t\u00e9","to":"b"}]})",
     "/terms/0/from: must be printable ASCII"},
    {"term note not a string", true,
     R"({"version":1,"terms":[{"kind":"term","from":"a","to":"b","evidence":3}]})",
     "/terms/0/evidence: must be a string"},
    {"term without kind", true, R"({"version":1,"terms":[{"from":"a","to":"b"}]})",
     "/terms/0/kind: kind '' is not 'term' or 'action'"},
    {"term kind with a capital", true, R"({"version":1,"terms":[{"kind":"Term","from":"a","to":"b"}]})",
     "/terms/0/kind: kind 'Term' is not 'term' or 'action'"},
    {"term from only blanks", true, R"({"version":1,"terms":[{"kind":"term","from":"   ","to":"b"}]})",
     "/terms/0: a row needs both 'from' and 'to'"},
    {"term without to", true, R"({"version":1,"terms":[{"kind":"action","from":"a"}]})",
     "/terms/0: a row needs both 'from' and 'to'"},
    {"second term row", true,
     R"({"version":1,"terms":[{"kind":"term","from":"a","to":"b"},{"kind":"x"}]})",
     "/terms/1/kind: kind 'x' is not 'term' or 'action'"},
    // Phrase rows.
    {"phrases not an array", true, R"({"version":1,"phrases":"x"})",
     "/phrases: must be an array of rows"},
    {"phrase row not an object", true, R"({"version":1,"phrases":[1]})",
     "/phrases/0: must be an object"},
    {"phrase row unknown member", true,
     R"({"version":1,"phrases":[{"kind":"domain","phrase":"a","canonical":"b","to":"c"}]})",
     "/phrases/0/to: unknown key"},
    {"phrase kind", true, R"({"version":1,"phrases":[{"kind":"idiom","phrase":"a","canonical":"b"}]})",
     "/phrases/0/kind: kind 'idiom' is not framing, question, passive or domain"},
    {"phrase without phrase", true, R"({"version":1,"phrases":[{"kind":"domain","canonical":"b"}]})",
     "/phrases/0: a row needs a phrase"},
    {"framing with canonical", true,
     R"({"version":1,"phrases":[{"kind":"framing","phrase":"a","canonical":"b"}]})",
     "/phrases/0: framing has no canonical form, and every other kind has one"},
    {"question without canonical", true, R"({"version":1,"phrases":[{"kind":"question","phrase":"a"}]})",
     "/phrases/0: framing has no canonical form, and every other kind has one"},
    // Replace.
    {"replace not an array", true, R"({"version":1,"replace":"kin"})",
     "/replace: must be an array of class paths"},
    {"replace entry not a string", true, R"({"version":1,"replace":[1]})",
     "/replace/0: must be a string"},
    {"replace no class", true, R"({"version":1,"replace":["colours"]})",
     "/replace/0: 'colours' is not a class"},
    {"replace group path with two points", true, R"({"version":1,"replace":["kin.a.b"]})",
     "/replace/0: 'kin.a.b' is not a class"},
    {"replace group path without a name", true, R"({"version":1,"replace":["senses."]})",
     "/replace/0: 'senses.' is not a class"},
    {"replace egress", true, R"({"version":1,"replace":["egress"]})", "/replace/0: 'egress'"},
    // Remove.
    {"remove not an object", true, R"({"version":1,"remove":[]})",
     "/remove: must be an object of class paths and words"},
    {"remove kin", true, R"({"version":1,"remove":{"kin":["x"]}})",
     "/remove/kin: 'kin' is not a class words are removed from"},
    {"remove senses", true, R"({"version":1,"remove":{"senses":["x"]}})",
     "/remove/senses: 'senses' is not a class words are removed from"},
    {"remove escaped path", true, R"({"version":1,"remove":{"a/b":["x"]}})",
     "/remove/a~1b: 'a/b' is not a class words are removed from"},
    {"remove destinations", true, R"({"version":1,"remove":{"destinations":["server"]}})",
     "/remove/destinations: 'destinations'"},
    {"remove entry not an array", true, R"({"version":1,"remove":{"wanting":"need"}})",
     "/remove/wanting: must be an array of words"},
    {"remove word", true, R"({"version":1,"remove":{"framing":["Can you"]}})",
     "/remove/framing/0: 'Can you' is not lower-case letters, digits, hyphens or apostrophes, one "
     "space between words"},
};

// Every row must throw. Some rows pin which fault wins: the version is checked even when a bad
// wanting member comes first in the text, and a duplicate member name is reported ahead of a type
// fault that precedes it.
TEST(VocabularyFileReadTest, RefusesEachFaultAtItsPointer) {
  for (const Refusal& row : kRefusals) {
    SCOPED_TRACE(row.name);
    // The safety match is by row name, so only rows whose names contain egress or destinations get
    // the suffix; here those are replace egress and remove destinations.
    std::string expected(row.message);
    // The safety-class rows give only the pointer and path; the reason follows.
    if (std::string_view(row.name).find("egress") != std::string_view::npos ||
        std::string_view(row.name).find("destinations") != std::string_view::npos)
      expected += kSafety;
    // The void cast discards the Draft, since only the thrown message matters.
    EXPECT_EQ(ErrorOf([&] { (void)VocabularyFile::Read(row.json, row.client); }), expected);
  }
}

// An empty pointer before the colon places the fault at the root. The inputs cover a truncated
// object, empty text, a trailing comma, text after the value and a comment, and the parser refuses
// each of them.
TEST(VocabularyFileReadTest, MalformedJsonIsRefusedAtTheRoot) {
  for (std::string_view json : {"{", "", "{\"version\":1,}", "{\"version\":1} x", "// no\n{}"}) {
    SCOPED_TRACE(json);
    std::string message = ErrorOf([&] { (void)VocabularyFile::Read(json, false); });
    // rfind at position 0 checks only that the message starts with the prefix; the parser's detail
    // after it is not pinned.
    EXPECT_EQ(message.rfind(": not JSON: ", 0), 0u) << message;
  }
}

// 1, 1.0 and 1e0 are all read as version 1, and a leading UTF-8 byte order mark and surrounding
// whitespace are skipped, whereas 1.5 and 2e0 are refused in the table.
TEST(VocabularyFileReadTest, AcceptsWholeVersionsWrittenAnyWay) {
  for (std::string_view json : {R"({"version":1})", R"({"version":1.0})", R"({"version":1e0})",
                                "\xEF\xBB\xBF{\"version\":1}", " {\"version\" : 1 } "}) {
    SCOPED_TRACE(json);
    VocabularyFile::Draft draft = VocabularyFile::Read(json, false);
    // A file holding only a version yields a draft with every optional member unset and every
    // collection empty.
    EXPECT_FALSE(draft.Client);
    EXPECT_FALSE(draft.ReadingVerb.has_value());
    EXPECT_FALSE(draft.Slips.has_value());
    EXPECT_TRUE(draft.Lists.empty());
    EXPECT_TRUE(draft.Senses.empty());
  }
}

// from is trimmed, lower-cased and has its inner run of spaces folded to one, so " Foo  Bar "
// reads as foo bar. An empty or absent agent reads as *, and evidence, tools and counter_examples
// are accepted on a row.
TEST(VocabularyFileReadTest, ReadsTermRowsFoldedWithTheirPointers) {
  VocabularyFile::Draft draft = VocabularyFile::Read(
      R"({"version":1,"terms":[
           {"kind":"term","from":" Foo  Bar ","to":"baz"},
           {"kind":"action","from":"ship","to":"send","agent":"","evidence":"x","tools":"y",
            "counter_examples":"z"},
           {"kind":"term","from":"a","to":"b","agent":"ops"}]})",
      true);
  ASSERT_EQ(draft.Terms.size(), 3u);
  EXPECT_EQ(draft.Terms[0].Kind(), "term");
  EXPECT_EQ(draft.Terms[0].From(), "foo bar");
  EXPECT_EQ(draft.Terms[0].To(), "baz");
  EXPECT_EQ(draft.Terms[0].Agent(), "*");
  EXPECT_EQ(draft.Terms[1].Agent(), "*");
  EXPECT_EQ(draft.Terms[2].Agent(), "ops");
  // TermAt keeps each row's source pointer in step with Terms, in row order.
  EXPECT_EQ(draft.TermAt, (std::vector<std::string>{"/terms/0", "/terms/1", "/terms/2"}));
}

// phrase and canonical are lower-cased, and a framing row without a canonical reads as the empty
// string.
TEST(VocabularyFileReadTest, ReadsPhraseRows) {
  VocabularyFile::Draft draft = VocabularyFile::Read(
      R"({"version":1,"phrases":[{"kind":"framing","phrase":"Be A Dear"},
           {"kind":"domain","phrase":"the ledger","canonical":"Books","agent":"ops"}]})",
      true);
  ASSERT_EQ(draft.Phrases.size(), 2u);
  EXPECT_EQ(draft.Phrases[0].Phrase(), "be a dear");
  EXPECT_EQ(draft.Phrases[0].Canonical(), "");
  EXPECT_EQ(draft.Phrases[1].Canonical(), "books");
  EXPECT_EQ(draft.Phrases[1].Agent(), "ops");
  EXPECT_EQ(draft.PhraseAt, (std::vector<std::string>{"/phrases/0", "/phrases/1"}));
}

// Groups keep file order, zap before get, rather than being sorted, and duplicate verbs survive
// reading. plain stays unset unless given, and a nested group such as harness.grid.frames is
// stored in Lists under its dotted path.
TEST(VocabularyFileReadTest, ReadsStructuredMembersInFileOrder) {
  VocabularyFile::Draft draft = VocabularyFile::Read(
      R"({"version":1,"reading_verb":"show",
          "settings":{"slips":false},
          "senses":{"zap":{"reads":false,"verbs":["zap","zap"]},"get":{"reads":true,"plain":true,"verbs":[]}},
          "kin":{"money":["cash","funds"]},
          "phrasal":[{"verb":"see","particle":"to","reads_as":""}],
          "irregular":{"ran":"run","held":"hold"},
          "question_forms":[{"phrase":"what's the","canonical":"get the"}],
          "framing":["i'd like to","could you"],
          "harness":{"grid":{"frames":["need to"]}}})",
      false);
  EXPECT_EQ(draft.Slips, false);
  // Only settings named in the file are set; structural_rules stays empty here, and the merge
  // decides its value.
  EXPECT_FALSE(draft.Structural.has_value());
  ASSERT_EQ(draft.Senses.size(), 2u);
  EXPECT_EQ(draft.Senses[0].first, "zap");
  EXPECT_EQ(draft.Senses[0].second.Verbs, (std::vector<std::string>{"zap", "zap"}));
  EXPECT_FALSE(draft.Senses[0].second.Plain.has_value());
  EXPECT_EQ(draft.Senses[1].second.Plain, true);
  EXPECT_EQ(draft.Kin[0].second, (std::vector<std::string>{"cash", "funds"}));
  ASSERT_EQ(draft.Phrasal.size(), 1u);
  EXPECT_EQ(draft.Phrasal[0].ReadsAs, "");
  EXPECT_EQ(draft.Irregular[0], (std::pair<std::string, std::string>{"ran", "run"}));
  EXPECT_EQ(draft.Irregular[1].first, "held");
  EXPECT_EQ(draft.Questions[0].Phrase, "what's the");
  EXPECT_EQ(draft.Lists.at("framing"), (std::vector<std::string>{"i'd like to", "could you"}));
  EXPECT_EQ(draft.Lists.at("harness.grid.frames"), (std::vector<std::string>{"need to"}));
  EXPECT_EQ(draft.ReadingVerb, "show");
}

TEST(VocabularyFileReadTest, GrammarIsRefusedOnlyWhereAClientMakesItVocabulary) {
  // The default file may hold grammar words anywhere; a client file only
  // outside the ungrammatical classes and kin groups.
  EXPECT_NO_THROW(VocabularyFile::Read(R"({"version":1,"openers":["the"]})", false));
  // Kin groups in the default may hold grammar words; the same words in a kin group are refused
  // only when read from a client file.
  EXPECT_NO_THROW(VocabularyFile::Read(R"({"version":1,"kin":{"k":["the","a"]}})", false));
  // files is not among the classes that refuse grammar, so even a client file may list the there,
  // unlike openers in the table.
  EXPECT_NO_THROW(VocabularyFile::Read(R"({"version":1,"files":["the"]})", true));
  EXPECT_NO_THROW(VocabularyFile::Read(R"({"version":1,"framing":["could you"]})", true));
}

TEST(VocabularyFileReadTest, ReadsReplaceOfAClientFileAndAdditionsToSafetyClasses) {
  VocabularyFile::Draft draft = VocabularyFile::Read(
      R"({"version":1,"replace":["kin","senses.get","wanting"],"egress":["beam"]})", true);
  EXPECT_TRUE(draft.Client);
  ASSERT_EQ(draft.Replace.size(), 3u);
  // Each replace entry is kept with the pointer of its array position; the merge uses that pointer
  // in its warnings for a missing group.
  EXPECT_EQ(draft.Replace[1], (std::pair<std::string, std::string>{"senses.get", "/replace/1"}));
  EXPECT_EQ(draft.Lists.at("egress"), (std::vector<std::string>{"beam"}));
}

// Remove entries keep file order and pair each word with its pointer. The class path is escaped as
// one token, so its dot stays as written while a slash would become ~1.
TEST(VocabularyFileReadTest, RemovePointersEscapeThePath) {
  VocabularyFile::Draft draft = VocabularyFile::Read(
      R"({"version":1,"remove":{"kin.anything":["x","y"],"phrasal":["set up"]}})", true);
  ASSERT_EQ(draft.Remove.size(), 2u);
  EXPECT_EQ(draft.Remove[0].first, "kin.anything");
  EXPECT_EQ(draft.Remove[0].second[1],
            (std::pair<std::string, std::string>{"y", "/remove/kin.anything/1"}));
  EXPECT_EQ(draft.Remove[1].second[0],
            (std::pair<std::string, std::string>{"set up", "/remove/phrasal/0"}));
}

// ReadDefault returns the built-in default text. It starts with version 1 followed by a source
// member in two-space indentation, and it ends with a newline.
TEST(VocabularyFileReadTest, TheDefaultResourceIsCarried) {
  std::string text = VocabularyFile::ReadDefault();
  EXPECT_EQ(text.rfind("{\n  \"version\": 1,\n  \"source\": ", 0), 0u);
  EXPECT_EQ(text.back(), '\n');
}

// Expected answers for one string under IsWord, in word mode and in phrase mode.
struct WordCase {
  std::string_view word;
  bool as_word;
  bool as_phrase;
};

// Word mode admits one token of lower-case letters, digits, hyphens and apostrophes. Phrase mode
// also admits single spaces between tokens, but none at either end, so could you passes only as a
// phrase. Empty text, capitals, dots, tabs, underscores and non-ASCII bytes fail both modes.
TEST(VocabularyFileFormatTest, WordTest) {
  const WordCase cases[] = {
      {"show", true, true},       {"i'd", true, true},      {"e-mail", true, true},
      {"top10", true, true},      {"could you", false, true}, {"", false, false},
      {" a", false, false},       {"a ", false, false},     {"a  b", false, false},
      {"Show", false, false},     {"a.b", false, false},    {"a\tb", false, false},
      {"caf\xC3\xA9", false, false}, {"a_b", false, false}, {" ", false, false},
  };
  for (const WordCase& row : cases) {
    SCOPED_TRACE(row.word);
    EXPECT_EQ(VocabularyFile::IsWord(row.word, false), row.as_word);
    EXPECT_EQ(VocabularyFile::IsWord(row.word, true), row.as_phrase);
  }
}

// The flag chooses between the replace test and the remove test. kin and senses may be replaced
// whole but not removed from, and kin. and kin.a.b fail, so a kin or sense group path takes
// exactly one name after the dot. egress passes both tests here, because the safety refusal comes
// from a separate check in Read.
TEST(VocabularyFileFormatTest, ClassTest) {
  struct ClassCase {
    std::string_view path;
    bool replace;
    bool remove;
  };
  const ClassCase cases[] = {
      {"wanting", true, true},       {"harness.grid.frames", true, true},
      {"egress", true, true},        {"kin", true, false},
      {"senses", true, false},       {"kin.money", true, true},
      {"senses.get", true, true},    {"kin.", false, false},
      {"kin.a.b", false, false},     {"irregular", true, true},
      {"phrasal", true, true},       {"question_forms", true, true},
      {"reading_verb", false, false}, {"idioms", false, false},
      {"idioms.mark_as", false, false}, {"terms", false, false},
  };
  for (const ClassCase& row : cases) {
    SCOPED_TRACE(row.path);
    EXPECT_EQ(VocabularyFile::IsClass(row.path, false), row.replace);
    EXPECT_EQ(VocabularyFile::IsClass(row.path, true), row.remove);
  }
}

// Lists is the table of word-list classes: 63 of them, the same count the merge reports as
// present, with 11 taking phrases. Slots holds 14 idiom slot paths, and each path in Ungrammatical
// and Guarded must be found by ListIndex at a non-negative index.
TEST(VocabularyFileFormatTest, TablesHoldTheirClasses) {
  const auto& lists = VocabularyFile::Lists();
  ASSERT_EQ(lists.size(), 63u);
  EXPECT_EQ(lists.front().Path, "wanting");
  EXPECT_EQ(lists.back().Path, "harness.grid.report_frames");
  int phrase_classes = 0;
  OrdinalSet paths;
  for (const auto& list : lists) {
    // Phrases is a flag, so each phrase class adds exactly one to the total.
    phrase_classes += list.Phrases;
    paths.insert(std::string(list.Path));
  }
  EXPECT_EQ(phrase_classes, 11);
  // The set collapses repeats, so its size reaches 63 only if no path is listed twice.
  EXPECT_EQ(paths.size(), 63u) << "class paths must be distinct";
  ASSERT_EQ(VocabularyFile::Slots().size(), 14u);
  EXPECT_EQ(VocabularyFile::Slots().front(), "idioms.what_happened.verbs");
  EXPECT_EQ(VocabularyFile::Slots().back(), "idioms.container.nouns");
  for (std::string_view path : VocabularyFile::Ungrammatical())
    EXPECT_GE(VocabularyFile::ListIndex(path), 0) << path;
  for (std::string_view path : VocabularyFile::Guarded())
    EXPECT_GE(VocabularyFile::ListIndex(path), 0) << path;
}

// JSON Pointer escaping turns ~ into ~0 before turning / into ~1. Done in the other order, a/b~c
// would give a~01b~0c, because the ~ introduced for the slash would be escaped again.
TEST(VocabularyFileFormatTest, TokenEscapesTildeBeforeSlash) {
  EXPECT_EQ(VocabularyFile::Token("a/b~c"), "a~1b~0c");
  EXPECT_EQ(VocabularyFile::Token("~1"), "~01");
  EXPECT_EQ(VocabularyFile::Token("plain"), "plain");
}

// IsGrammar matches exact lower-case words: the is grammar and The is not.
TEST(VocabularyFileFormatTest, GrammarWordsAreTheClosedClasses) {
  for (std::string_view word : {"the", "i", "is", "if", "and", "what", "got", "please", "towards",
                                "like", "since", "u"})
    EXPECT_TRUE(VocabularyFile::IsGrammar(word)) << word;
  for (std::string_view word : {"The", "file", "need", "not", "ought"})
    EXPECT_FALSE(VocabularyFile::IsGrammar(word)) << word;
}

// An unknown member named agent gets its own message instead of unknown key. An empty pointer
// leaves the message starting with the colon, as root faults do. Refused builds an error of kind
// kFormat.
TEST(VocabularyFileFormatTest, UnknownNamesAgentApart) {
  EXPECT_EQ(VocabularyFile::Unknown("/x", "agent").what(),
            std::string("/x: only terms and phrases carry an agent"));
  EXPECT_EQ(VocabularyFile::Unknown("", "y").what(), std::string(": unknown key"));
  EXPECT_EQ(VocabularyFile::Refused("/a", "b").kind(), ErrorKind::kFormat);
}

}  // namespace
}  // namespace kiv
