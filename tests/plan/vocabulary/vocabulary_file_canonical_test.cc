/*
 * Tests the canonical text that VocabularyFile writes for a HostVocabulary, and the digest taken
 * over it. Every class appears, object keys sort by name, term and phrase rows sort with
 * duplicates removed, and word lists keep their order and repeats, so only real content changes
 * the digest. Write's escaping, DigestOf's SHA-256 over UTF-8 and RowComparer's ordering are
 * checked directly.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plan/vocabulary/vocabulary_file.h"
#include "vocabulary_test_util.h"

namespace kiv {
namespace {

using testing::ErrorOf;
using Value = VocabularyFile::Value;

// The agent defaults to "*", the same agent that agentless rows read as.
HostTerm Term(std::string kind, std::string from, std::string to, std::string agent = "*") {
  HostTerm term;
  term.SetKind(std::move(kind));
  term.SetFrom(std::move(from));
  term.SetTo(std::move(to));
  term.SetAgent(std::move(agent));
  return term;
}

// The member of the root after "terms":, up to the next root member.
std::string TermsOf(const std::string& canonical) {
  // "version" follows "terms" in the sorted root, so the slice ends just before the comma of the
  // next member.
  size_t start = canonical.find("\"terms\":");
  size_t end = canonical.find(",\"version\":");
  return canonical.substr(start, end - start);
}

// The canonical text of the empty vocabulary: every class present, empty.
constexpr std::string_view kEmptyCanonical =
    R"({"attributes":[],"calculations":[],"comparisons":[],"containing":[],"currency_units":[],)"
    R"("dates":{"months":[],"periods":[],"relative":[],"segments":{"as":[],"date":[],"from":[],"to":[]},"units":[]},)"
    R"("demanding":[],"destinations":[],"drawing":[],"egress":[],"enumerating":[],"files":[],)"
    R"("framing":[],"generic":[],"getting":[],)"
    R"("harness":{"cancelling":[],"choosing":[],"closing":[],"courtesy":[],)"
    R"("grid":{"frames":[],"light_verbs":[],"report_frames":[],"tails":[],"title_frames":[]},)"
    R"("hesitating":[],"no":[],"yes":[]},)"
    R"("idioms":{"container":{"nouns":[]},"go_ahead":{"phrases":[]},)"
    R"("how_doing":{"nouns":[],"words":[]},"is_right":{"adjectives":[],"fillers":[],"verbs":[]},)"
    R"("mark_as":{"verbs":[]},"relation":{"nouns":[],"verbs":[]},"summarise":{"nouns":[],"verbs":[]},)"
    R"("what_happened":{"nouns":[],"verbs":[]}},)"
    R"("irregular":{},"kin":{},"light":[],"naming":[],"openers":[],)"
    R"("parameter_kinds":{"bare_identity":[],"currency":[],"identity":[],"label":[],"name":[],)"
    R"("name_like":[],"named_things":[],"scope":[],"type":[]},)"
    R"("phrasal":[],"phrases":[],"question_forms":[],"reading_verb":"","senses":{},)"
    R"("sequences":{"between":[],"sequencers":[]},)"
    R"("settings":{"slips":false,"structural_rules":false},"terms":[],"version":1,"wanting":[]})";

TEST(VocabularyFileCanonicalTest, EmptyVocabularyHasEveryClassInNameOrder) {
  HostVocabulary empty(false);
  EXPECT_EQ(VocabularyFile::Canonical(empty), kEmptyCanonical);
}

TEST(VocabularyFileCanonicalTest, TermRowsAreSortedAndUnique) {
  // a holds a duplicate row and another order than b. Both give one canonical text and one digest.
  HostVocabulary a(false), b(false);
  a.SetTerms({Term("term", "x", "b"), Term("action", "x", "b"), Term("term", "a", "z", "ops"),
              Term("term", "x", "b")});
  b.SetTerms({Term("term", "a", "z", "ops"), Term("action", "x", "b"), Term("term", "x", "b")});
  std::string canonical = VocabularyFile::Canonical(a);
  EXPECT_EQ(canonical, VocabularyFile::Canonical(b));
  // Rows sort by field in key order (agent, from, kind, to): "*" before "ops", then "action"
  // before "term".
  EXPECT_EQ(TermsOf(canonical),
            R"("terms":[{"agent":"*","from":"x","kind":"action","to":"b"},)"
            R"({"agent":"*","from":"x","kind":"term","to":"b"},)"
            R"({"agent":"ops","from":"a","kind":"term","to":"z"}])");
  EXPECT_EQ(a.Digest(), b.Digest());
}

TEST(VocabularyFileCanonicalTest, PhraseRowsAreSortedByAgentPhraseKindCanonical) {
  HostVocabulary v(false);
  auto phrase = [](std::string kind, std::string text, std::string canonical) {
    HostPhrase row;
    row.SetKind(std::move(kind));
    row.SetPhrase(std::move(text));
    row.SetCanonical(std::move(canonical));
    return row;
  };
  // The expected order puts phrase "a" first, then kind "domain" before "question" for phrase "b".
  v.SetPhrases({phrase("question", "b", "z"), phrase("domain", "b", "y"), phrase("framing", "a", "")});
  std::string canonical = VocabularyFile::Canonical(v);
  EXPECT_NE(canonical.find(R"("phrases":[{"agent":"*","canonical":"","kind":"framing","phrase":"a"},)"
                           R"({"agent":"*","canonical":"y","kind":"domain","phrase":"b"},)"
                           R"({"agent":"*","canonical":"z","kind":"question","phrase":"b"}])"),
            std::string::npos)
      << canonical;
}

TEST(VocabularyFileCanonicalTest, WordListsKeepOrderAndRepeats) {
  HostVocabulary a(false), b(false);
  a.SetWanting({"need", "want", "need"});
  b.SetWanting({"want", "need", "need"});
  EXPECT_NE(VocabularyFile::Canonical(a).find(R"("wanting":["need","want","need"]})"),
            std::string::npos);
  // Word lists are order-sensitive, so swapping two words changes the digest.
  EXPECT_NE(a.Digest(), b.Digest());
}

TEST(VocabularyFileCanonicalTest, WritesEscapesAndRawUnicode) {
  struct Case {
    const char* name;
    std::string text;
    std::string written;
  };
  const Case cases[] = {
      {"tab", "a\tb", R"("a\u0009b")"},
      {"line feed and unit separator", "\n\x1f", R"("\u000a\u001f")"},
      {"quote and backslash", "\"\\", R"("\"\\")"},
      {"delete and non-ASCII unchanged", "\x7f\xC3\xA9", "\"\x7f\xC3\xA9\""},
      {"slash and angle brackets unchanged", "</a>&'", "\"</a>&'\""},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    std::string out;
    VocabularyFile::Write(Value{row.text}, out);
    EXPECT_EQ(out, row.written);
  }
  std::string out;
  VocabularyFile::Map map;
  map["b"] = Value{true};
  map["a"] = Value{VocabularyFile::List{Value{int32_t{1}}, Value{false}}};
  map["\xEF\xBD\x81"] = Value{std::string("fullwidth")};  // U+FF41
  map["\xF0\x9F\x98\x80"] = Value{std::string("emoji")};   // U+1F600: surrogates sort first
  VocabularyFile::Write(Value{map}, out);
  EXPECT_EQ(out, "{\"a\":[1,false],\"b\":true,\"\xF0\x9F\x98\x80\":\"emoji\",\"\xEF\xBD\x81\":\"fullwidth\"}");
  // An empty Value has no canonical form and is refused as an invalid operation.
  EXPECT_EQ(ErrorOf([] {
              std::string text;
              VocabularyFile::Write(Value{}, text);
            },
                    ErrorKind::kInvalidOperation),
            "no canonical form for ");
}

TEST(VocabularyFileCanonicalTest, DigestIsLowerHexSha256OfUtf8) {
  // The expected values are the standard SHA-256 digests of the empty string and "abc", in
  // lowercase hex.
  EXPECT_EQ(VocabularyFile::DigestOf(""),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(VocabularyFile::DigestOf("abc"),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // A byte that is no UTF-8 is hashed as U+FFFD.
  EXPECT_EQ(VocabularyFile::DigestOf("a\xFF"), VocabularyFile::DigestOf("a\xEF\xBF\xBD"));
}

TEST(VocabularyFileCanonicalTest, RowComparerOrdersPositionByPosition) {
  using Row = std::vector<std::string>;
  // The first differing position decides: "a" < "b" outweighs "z" > "a" after it.
  EXPECT_LT(VocabularyFile::RowComparer::Order(Row{"a", "z"}, Row{"b", "a"}), 0);
  EXPECT_GT(VocabularyFile::RowComparer::Order(Row{"a", "b"}, Row{"a", "a"}), 0);
  EXPECT_EQ(VocabularyFile::RowComparer::Order(Row{"a", "b"}, Row{"a", "b"}), 0);
  // '*' has a lower byte value than '0', so the wildcard agent sorts before agents that begin with
  // a digit.
  EXPECT_LT(VocabularyFile::RowComparer::Order(Row{"*"}, Row{"0"}), 0);
}

}  // namespace
}  // namespace kiv
