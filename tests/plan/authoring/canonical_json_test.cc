/*
 * Tests canonical JSON writing: members are sorted by UTF-16 ordinal at every depth, array order
 * and the exact text of numbers are kept, the input node is left as it was, doubles are written in
 * their default program form, and text is hashed to lower-case SHA-256 hex.
 */
#include "plan/authoring/canonical_json.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

#include "plan/support/errors.h"
#include "plan/support/json.h"

namespace kiv {
namespace {

// Parses the text and converts the parsed root into a JsonNode, so that the text of each number
// reaches Canonical as written.
std::string CanonicalOf(std::string_view json) {
  const JsonDocument document = JsonDocument::Parse(json);
  return VocabularyMiner::Canonical(JsonNode::From(document.root()));
}

TEST(CanonicalJson, SortsMembersKeepsArraysAndNumberText) {
  struct Row {
    const char* name;
    const char* json;
    const char* canonical;
  };
  const std::array<Row, 7> rows = {{
      {"nested members sorted, array order kept", R"({"b":1,"a":{"d":[2,1],"c":"x"}})",
       R"({"a":{"c":"x","d":[2,1]},"b":1})"},
      {"number text kept", R"( [1.50, 1e2, -0, 0.10] )", "[1.50,1e2,-0,0.10]"},
      {"null", "null", "null"},
      {"literals", "[true,false,null]", "[true,false,null]"},
      {"a repeated name keeps its last value at its first place", R"({"z":1,"a":2,"z":3})", R"({"a":2,"z":3})"},
      // UTF-16 order puts a character above U+FFFF (a surrogate pair) before
      // U+FF61, where UTF-8 byte order would put it after.
      {"ordinal is UTF-16 order", "{\"\xEF\xBD\xA1\":1,\"\xF0\x9F\x98\x80\":2}",
       "{\"\\uD83D\\uDE00\":2,\"\xEF\xBD\xA1\":1}"},
      {"strings escaped the authoring way", R"(["it's <b> & \u2028"])", "[\"it's <b> & \\u2028\"]"},
  }};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(CanonicalOf(row.json), row.canonical);
  }
}

TEST(CanonicalJson, LeavesTheInputAsItWas) {
  JsonNode object = JsonNode::Object();
  object.Set("b", JsonNode::Integer(1));
  object.Set("a", JsonNode::String("x"));
  // The members are sorted in the output only; the check below shows that "b" is still the node's
  // first member. A default JsonNode is written as null.
  EXPECT_EQ(VocabularyMiner::Canonical(object), R"({"a":"x","b":1})");
  ASSERT_EQ(object.members().size(), 2u);
  EXPECT_EQ(object.members()[0].first, "b");
  EXPECT_EQ(VocabularyMiner::Canonical(JsonNode()), "null");
}

// Doubles use the shortest digits that read back the same value, so 1/3 gets 16 digits. Plain
// decimals are used from 0.0001 up to 15 integer digits. Beyond that an exponent is used, with a
// sign and at least two digits: 0.00001 becomes 1E-05 and 1e15 becomes 1E+15. Integers keep all
// their digits, even beyond a double's exact range.
TEST(CanonicalJson, ProgramNumbersInTheirDefaultForm) {
  struct Row {
    double value;
    const char* text;
  };
  const std::array<Row, 13> rows = {{
      {0.0, "0"},
      {2.0, "2"},
      {-3.25, "-3.25"},
      {0.1, "0.1"},
      {1.0 / 3.0, "0.3333333333333333"},
      {0.0001, "0.0001"},
      {0.00012, "0.00012"},
      {0.00001, "1E-05"},
      {1.5e-7, "1.5E-07"},
      {123456789012345.0, "123456789012345"},
      {1e15, "1E+15"},
      {1.5e20, "1.5E+20"},
      {1e100, "1E+100"},
  }};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(JsonNode::FromDouble(row.value).text(), row.text);
  }
  EXPECT_EQ(JsonNode::Integer(-9007199254740993).text(), "-9007199254740993");
  // Every non-finite value must throw an argument error whose message starts with "value: ". A
  // return counts as a failure.
  for (double bad : {std::nan(""), std::numeric_limits<double>::infinity()}) {
    try {
      (void)JsonNode::FromDouble(bad);
      ADD_FAILURE() << "a non-finite number was written";
    } catch (const Error& error) {
      EXPECT_EQ(error.kind(), ErrorKind::kArgument);
      EXPECT_EQ(std::string(error.message()).rfind("value: ", 0), 0u);
    }
  }
}

TEST(CanonicalJson, Sha256OfText) {
  // Both expected values are the standard SHA-256 digests of these inputs, written as 64
  // lower-case hex characters.
  EXPECT_EQ(VocabularyMiner::Sha256("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(VocabularyMiner::Sha256(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

}  // namespace
}  // namespace kiv
