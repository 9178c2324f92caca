/*
 * Tests the argument schema checker. check_arguments walks a parsed JSON schema against parsed
 * arguments and appends a finding for each failed keyword, holding a JSON pointer to the failing
 * value, the keyword and a message. It sets a partial flag when some keyword or reference could
 * not be checked. The kChecks table pins each keyword row by row. Further tests cover clearing
 * reused outputs, the depth limit kMaxSchemaDepth, self reference, resolve_ref and
 * code_point_count.
 */
#include "runtime/schema/checker.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace brenmoor {
namespace {

using findings = std::vector<argument_finding>;

// A literal that is not valid JSON records a non-fatal failure with the parse error and text, yet
// its value is still returned, so the test goes on.
json_value parsed(std::string_view text) {
  json_parse_result result = parse_json(text);
  EXPECT_TRUE(result.ok()) << result.error << " in " << text;
  return std::move(result.value);
}

// expected lists findings in the order the checker emits them. partial is the flag value required
// after the call, checked apart from the findings.
struct check_case {
  const char* name;
  const char* schema;
  const char* arguments;
  findings expected;
  bool partial;
};

// The type finding at the root, shared by every row that expects only that finding.
const argument_finding kWrongType{"", "type", "the value is not of the declared type"};

const std::vector<check_case> kChecks = {
    // Boolean and non-object schemas.
    {"true accepts anything", "true", R"({"a": [1, "x"]})", {}, false},
    {"false admits nothing", "false", "{}", {{"", "false", "the schema admits no value here"}},
     false},
    {"a number as schema accepts anything", "5", "\"x\"", {}, false},
    // type
    {"string or null accepts null", R"({"type": ["string", "null"]})", "null", {}, false},
    {"string or null accepts a string", R"({"type": ["string", "null"]})", "\"x\"", {}, false},
    {"string or null rejects a number", R"({"type": ["string", "null"]})", "3", {kWrongType},
     false},
    {"empty type list rejects", R"({"type": []})", "\"x\"", {kWrongType}, false},
    {"type of another kind rejects", R"({"type": 5})", "\"x\"", {kWrongType}, false},
    {"non-string names in the list are skipped", R"({"type": [5, "string"]})", "\"x\"", {},
     false},
    {"unknown type name matches nothing", R"({"type": "text"})", "\"x\"", {kWrongType}, false},
    {"integer accepts 4", R"({"type": "integer"})", "4", {}, false},
    {"integer accepts 4.0", R"({"type": "integer"})", "4.0", {}, false},
    {"integer rejects 4.5", R"({"type": "integer"})", "4.5", {kWrongType}, false},
    {"integer is a number", R"({"type": "number"})", "4", {}, false},
    // enum and const
    {"enum compares canonical text of numbers", R"({"enum": [1, {"a": 1, "b": 2}]})", "1.0", {},
     false},
    {"enum compares objects whatever their order", R"({"enum": [1, {"a": 1, "b": 2}]})",
     R"({"b": 2, "a": 1})", {}, false},
    {"enum misses", R"({"enum": ["a", "b"]})", "\"c\"",
     {{"", "enum", "the value is not one the schema enumerates"}}, false},
    {"enum that is not an array rejects", R"({"enum": "x"})", "\"x\"",
     {{"", "enum", "the value is not one the schema enumerates"}}, false},
    {"const equal as text", R"({"const": {"a": [1.0]}})", R"({"a": [1]})", {}, false},
    {"const differs", R"({"const": "a"})", "\"b\"",
     {{"", "const", "the value is not the schema's constant"}}, false},
    // numbers
    {"minimum", R"({"minimum": 2})", "1", {{"", "minimum", "below the minimum"}}, false},
    {"minimum is inclusive", R"({"minimum": 2})", "2", {}, false},
    {"maximum", R"({"maximum": 2})", "3", {{"", "maximum", "above the maximum"}}, false},
    {"exclusiveMinimum at the bound", R"({"exclusiveMinimum": 2})", "2",
     {{"", "exclusiveMinimum", "not above the bound"}}, false},
    {"exclusiveMaximum at the bound", R"({"exclusiveMaximum": 2})", "2",
     {{"", "exclusiveMaximum", "not below the bound"}}, false},
    {"multipleOf 0.1 accepts 0.3", R"({"multipleOf": 0.1})", "0.3", {}, false},
    {"multipleOf 0.1 accepts -0.3", R"({"multipleOf": 0.1})", "-0.3", {}, false},
    {"multipleOf 0.1 rejects 0.35", R"({"multipleOf": 0.1})", "0.35",
     {{"", "multipleOf", "not a multiple of the step"}}, false},
    {"multipleOf 0 checks nothing", R"({"multipleOf": 0})", "0.35", {}, false},
    {"multipleOf -2 checks nothing", R"({"multipleOf": -2})", "3", {}, false},
    {"number bound against a string is skipped", R"({"minimum": 1})", "\"abc\"", {}, false},
    {"string bound against a number is skipped", R"({"minimum": "1"})", "0", {}, false},
    // strings
    {"minLength counts code points, not bytes", R"({"minLength": 2})", "\"\xF0\x9F\x98\x80\"",
     {{"", "minLength", "too short"}}, false},
    {"two two-byte characters are long enough", R"({"minLength": 2})", "\"\xC3\xA9\xC3\xA9\"",
     {}, false},
    {"maxLength 1 accepts one four-byte character", R"({"maxLength": 1})",
     "\"\xF0\x9F\x98\x80\"", {}, false},
    {"maxLength", R"({"maxLength": 1})", "\"ab\"", {{"", "maxLength", "too long"}}, false},
    {"fractional minLength rounds up", R"({"minLength": 2.5})", "\"ab\"",
     {{"", "minLength", "too short"}}, false},
    {"string minLength is skipped", R"({"minLength": "3"})", "\"a\"", {}, false},
    {"pattern matches anywhere", R"({"pattern": "b"})", "\"abc\"", {}, false},
    {"anchored pattern", R"({"pattern": "^b"})", "\"abc\"",
     {{"", "pattern", "the value does not match the pattern"}}, false},
    {"pattern RE2 refuses is partial", R"({"pattern": "("})", "\"abc\"", {}, true},
    {"backreference RE2 refuses is partial", R"({"pattern": "(a)\\1"})", "\"aa\"", {}, true},
    {"pattern with a NUL is not cut short", R"({"pattern": "a\u0000b"})", "\"ab\"",
     {{"", "pattern", "the value does not match the pattern"}}, false},
    {"pattern with a NUL matches", R"({"pattern": "a\u0000b"})", R"("xa\u0000by")", {}, false},
    {"pattern is case-sensitive", R"({"pattern": "B"})", "\"abc\"",
     {{"", "pattern", "the value does not match the pattern"}}, false},
    {"dot does not match a line feed", R"({"pattern": "a.b"})", "\"a\\nb\"",
     {{"", "pattern", "the value does not match the pattern"}}, false},
    {"format that does not hold", R"({"format": "date-time"})", "\"2024-05-06\"",
     {{"", "format", "the value is not a date-time"}}, false},
    {"format that holds", R"({"format": "uuid"})", "\"0123abcd-ef01-4567-89ab-cdef01234567\"",
     {}, false},
    {"unknown format is partial", R"({"format": "hostname"})", "\"x\"", {}, true},
    {"format against a number is skipped", R"({"format": "hostname"})", "5", {}, false},
    // arrays
    {"items false gives one finding per element", R"({"items": false})", "[1, 2, 3]",
     {{"/0", "false", "the schema admits no value here"},
      {"/1", "false", "the schema admits no value here"},
      {"/2", "false", "the schema admits no value here"}},
     false},
    {"items schema", R"({"items": {"type": "number"}})", "[1, \"x\", 2, \"y\"]",
     {{"/1", "type", "the value is not of the declared type"},
      {"/3", "type", "the value is not of the declared type"}},
     false},
    {"items as an array is skipped", R"({"items": [{"type": "number"}]})", "[\"x\"]", {}, false},
    {"minItems", R"({"minItems": 2})", "[1]", {{"", "minItems", "too few items"}}, false},
    {"maxItems", R"({"maxItems": 1})", "[1, 2]", {{"", "maxItems", "too many items"}}, false},
    // objects
    {"undeclared member with properties only", R"({"properties": {"a": {}}})",
     R"({"a": 1, "b": 2})",
     {{"/b", "additionalProperties", "the schema does not declare this argument"}}, false},
    {"no properties keyword leaves members unchecked", R"({"type": "object"})",
     R"({"a": 1, "b": 2})", {}, false},
    {"additionalProperties schema", R"({"properties": {}, "additionalProperties": {"type": "string"}})",
     R"({"b": 2})", {{"/b", "type", "the value is not of the declared type"}}, false},
    {"additionalProperties true", R"({"properties": {}, "additionalProperties": true})",
     R"({"b": 2})", {}, false},
    {"additionalProperties alone", R"({"additionalProperties": false})", R"({"a": 1})",
     {{"/a", "additionalProperties", "the schema does not declare this argument"}}, false},
    {"additionalProperties of another kind", R"({"additionalProperties": 1})", R"({"a": 1})",
     {{"/a", "additionalProperties", "the schema does not declare this argument"}}, false},
    {"properties that is not an object declares nothing", R"({"properties": 5})", R"({"a": 1})",
     {{"/a", "additionalProperties", "the schema does not declare this argument"}}, false},
    {"required names escaped as pointer tokens", R"({"required": ["a/b", "c~d"]})", "{}",
     {{"/a~1b", "required", "a required argument is missing"},
      {"/c~0d", "required", "a required argument is missing"}},
     false},
    {"required that is not an array is skipped", R"({"required": "a"})", "{}", {}, false},
    {"required skips non-string names", R"({"required": [1, "a"]})", "{}",
     {{"/a", "required", "a required argument is missing"}}, false},
    {"keyword order decides the first finding",
     R"({"required": ["x"], "properties": {"y": {"type": "string"}}})", R"({"y": 1})",
     {{"/x", "required", "a required argument is missing"},
      {"/y", "type", "the value is not of the declared type"}},
     false},
    {"nested pointers escape member names",
     R"({"properties": {"a/b": {"items": {"properties": {"c~": {"type": "string"}}}}}})",
     R"({"a/b": [{}, {"c~": 1}]})", {{"/a~1b/1/c~0", "type", "the value is not of the declared type"}},
     false},
    // $ref
    {"ref into $defs", R"({"$ref": "#/$defs/n", "$defs": {"n": {"type": "number"}}})", "\"x\"",
     {kWrongType}, false},
    {"ref into definitions", R"({"$ref": "#/definitions/n", "definitions": {"n": {"type": "number"}}})",
     "2", {}, false},
    {"ref does not replace its siblings",
     R"({"$ref": "#/$defs/s", "maxLength": 1, "$defs": {"s": {"type": "string"}}})", "\"ab\"",
     {{"", "maxLength", "too long"}}, false},
    {"ref to a missing member is partial", R"({"$ref": "#/$defs/m", "$defs": {}})", "1", {}, true},
    {"arrays are not indexed", R"({"$ref": "#/items/0", "items": [{"type": "string"}]})", "1", {},
     true},
    {"ref of another kind is partial", R"({"$ref": 5})", "1", {}, true},
    {"ref to another document is partial", R"({"$ref": "other.json#/a"})", "1", {}, true},
    {"ref to an anchor is partial", R"({"$ref": "#a"})", "1", {}, true},
    {"self reference ends at the depth limit", R"({"$ref": "#"})", "1", {}, true},
    {"ref segment escapes",
     R"({"$ref": "#/$defs/a~1b", "$defs": {"a/b": {"$ref": "#/$defs/c~0d"}, "c~d": {"$ref": "#/$defs/e~xf"}, "e~f": {"$ref": "#/$defs/g~"}, "g~": {"type": "string"}}})",
     "1", {kWrongType}, false},
    {"empty segment names the empty member", R"({"$ref": "#/$defs/", "$defs": {"": {"type": "string"}}})", "1",
     {kWrongType}, false},
    // unknown and annotation keywords
    {"oneOf is partial", R"({"oneOf": [{"type": "string"}]})", "1", {}, true},
    {"uniqueItems is partial", R"({"uniqueItems": true})", "[1, 1]", {}, true},
    {"annotations are not partial",
     R"({"title": "x", "$comment": "y", "description": "d", "default": 1, "examples": [], "$schema": "s", "$id": "i", "readOnly": true, "writeOnly": false, "deprecated": false})",
     "1", {}, false},
    {"keywords are case-sensitive", R"({"Type": "string"})", "1", {}, true},
};

// Each row gets a fresh finding list and flag. The return value must be true exactly when no
// findings are expected, so a partial row with no findings still passes: a keyword that cannot be
// checked raises the flag without failing.
TEST(ArgumentSchemaChecker, ChecksEachKeywordAsTabled) {
  for (const check_case& row : kChecks) {
    SCOPED_TRACE(row.name);
    findings found;
    bool partial = false;
    const bool passes = check_arguments(parsed(row.schema), parsed(row.arguments), found, partial);
    EXPECT_EQ(found, row.expected);
    EXPECT_EQ(partial, row.partial);
    EXPECT_EQ(passes, row.expected.empty());
  }
}

// check_arguments must empty a reused finding list and clear the flag before checking, so nothing
// carries over from an earlier call.
TEST(ArgumentSchemaChecker, EmptiesTheListAndClearsTheFlagFirst) {
  findings found = {{"/stale", "type", "old"}};
  bool partial = true;
  EXPECT_TRUE(check_arguments(parsed("true"), parsed("{}"), found, partial));
  EXPECT_TRUE(found.empty());
  EXPECT_FALSE(partial);
}

// {"items": ...} nested `levels` times around {"type": "string"}, and an
// instance of `levels` nested arrays around 1.
std::pair<json_value, json_value> nested_items(int levels) {
  std::string schema = R"({"type": "string"})";
  std::string instance = "1";
  // Each pass wraps both texts one more level. With levels 2 the schema is {"items": {"items":
  // {"type": "string"}}} and the instance is [[1]], which puts the type check two arrays down.
  for (int i = 0; i < levels; ++i) {
    schema = R"({"items": )" + schema + "}";
    instance = "[" + instance + "]";
  }
  return {parsed(schema), parsed(instance)};
}

// At exactly kMaxSchemaDepth levels the innermost type check still runs and fails at /0 repeated
// once per level, with no partial flag. One more level stops the walk before that check, so the
// call passes but sets partial.
TEST(ArgumentSchemaChecker, ChecksDownToTheDepthLimitAndNoFurther) {
  {
    SCOPED_TRACE("the innermost node at the limit is checked");
    const auto [schema, instance] = nested_items(kMaxSchemaDepth);
    findings found;
    bool partial = false;
    EXPECT_FALSE(check_arguments(schema, instance, found, partial));
    std::string pointer;
    // Each level adds one /0, so two levels would give /0/0.
    for (int i = 0; i < kMaxSchemaDepth; ++i) pointer += "/0";
    EXPECT_EQ(found, (findings{{pointer, "type", "the value is not of the declared type"}}));
    EXPECT_FALSE(partial);
  }
  {
    SCOPED_TRACE("one level past the limit is left unchecked");
    const auto [schema, instance] = nested_items(kMaxSchemaDepth + 1);
    findings found;
    bool partial = false;
    EXPECT_TRUE(check_arguments(schema, instance, found, partial));
    EXPECT_TRUE(partial);
  }
}

TEST(ArgumentSchemaChecker, SelfReferenceRepeatsItsSiblingFindingPerLevel) {
  // Without cycle detection each of the 33 levels checks "type" once more.
  findings found;
  bool partial = false;
  EXPECT_FALSE(check_arguments(parsed(R"({"$ref": "#", "type": "string"})"), parsed("1"), found,
                               partial));
  // The type keyword is checked once at the root and once for each reference followed up to the
  // limit, giving the limit plus one findings. The flag comes from the walk stopping at the limit.
  EXPECT_EQ(found.size(), static_cast<std::size_t>(kMaxSchemaDepth + 1));
  EXPECT_EQ(found.front(), kWrongType);
  EXPECT_TRUE(partial);
}

TEST(ArgumentSchemaChecker, ResolvesLocalReferences) {
  const json_value root = parsed(R"({"$defs": {"a/b": 1, "c~d": 2, "": {"x": 3}}, "arr": [4]})");
  struct ref_case {
    const char* reference;
    const json_value* expected;
  };
  const json_value& defs = member_of(root, "$defs");
  // Only "#" and pointers starting "#/" resolve, and only through object members. ~1 decodes to a
  // slash and ~0 to a tilde, and an empty segment names the empty member. An array index, a
  // missing member, text without "#/", an empty reference and a reference naming another document
  // all give null.
  const std::vector<ref_case> rows = {
      {"#", &root},
      {"#/$defs/a~1b", &member_of(defs, "a/b")},
      {"#/$defs/c~0d", &member_of(defs, "c~d")},
      {"#/$defs//x", &member_of(member_of(defs, ""), "x")},
      {"#/arr/0", nullptr},
      {"#/missing", nullptr},
      {"#$defs", nullptr},
      {"", nullptr},
      {"doc.json#/$defs", nullptr},
  };
  for (const ref_case& row : rows) {
    SCOPED_TRACE(row.reference);
    // The comparison is by address, so resolve_ref must point into root itself.
    EXPECT_EQ(resolve_ref(root, row.reference), row.expected);
  }
}

TEST(ArgumentSchemaChecker, CountsCodePoints) {
  EXPECT_EQ(code_point_count(""), 0u);
  // One ASCII byte, one two-byte sequence and one four-byte sequence count 3.
  EXPECT_EQ(code_point_count("a\xC3\xA9\xF0\x9F\x98\x80"), 3u);
  EXPECT_EQ(code_point_count("\x80\x80"), 0u);  // stray continuation bytes count nothing
}

}  // namespace
}  // namespace brenmoor
