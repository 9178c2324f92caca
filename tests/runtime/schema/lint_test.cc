/*
 * Checks that schema_findings walks a parsed schema and reports what the checker cannot honour.
 * Unknown keywords and unknown format names are reported under one code, and patterns the regex
 * engine refuses under another. Each finding carries a JSON Pointer path and the keyword. Expected
 * findings are compared as whole vectors, so their order, which follows the schema's member order,
 * matters as much as their content.
 */
#include "runtime/schema/lint.h"

#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/schema/normalisation.h"

namespace brenmoor {
namespace {

using lint_findings = std::vector<schema_lint_finding>;

// A text that does not parse fails the test, which then goes on with whatever value the parser
// returned.
json_value parsed(std::string_view text) {
  json_parse_result result = parse_json(text);
  EXPECT_TRUE(result.ok()) << result.error << " in " << text;
  return std::move(result.value);
}

constexpr const char* kUnsupported = "schema_keyword_unsupported";
constexpr const char* kRejected = "schema_pattern_rejected";

struct lint_case {
  const char* name;
  const char* schema;
  lint_findings expected;
};

// Paths escape slash as ~1 and tilde as ~0. Keywords whose values are data or references are not
// entered, and a known format such as email passes while hostname is reported. Values of the wrong
// JSON type draw no finding, and a non-object schema draws none at all.
const std::vector<lint_case> kLints = {
    {"unknown top-level keyword", R"({"type": "object", "x-extra": 1})",
     {{kUnsupported, "/x-extra", "x-extra"}}},
    {"refused pattern under an escaped property name",
     R"({"properties": {"a/b": {"pattern": "("}}})",
     {{kRejected, "/properties/a~1b/pattern", "pattern"}}},
    {"unknown format in items, then unknown keyword in $defs",
     R"({"items": {"format": "hostname"}, "$defs": {"d": {"oneOf": []}}})",
     {{kUnsupported, "/items/format", "format"}, {kUnsupported, "/$defs/d/oneOf", "oneOf"}}},
    {"an unsupported keyword's value is not entered", R"({"oneOf": [{"pattern": "("}]})",
     {{kUnsupported, "/oneOf", "oneOf"}}},
    {"definitions and additionalProperties are entered",
     R"({"definitions": {"x~y": {"not": {}}}, "additionalProperties": {"pattern": "[", "format": "email"}})",
     {{kUnsupported, "/definitions/x~0y/not", "not"},
      {kRejected, "/additionalProperties/pattern", "pattern"}}},
    {"deep walk through properties, items and additionalProperties",
     R"({"properties": {"a": {"items": {"additionalProperties": {"foo": 1}}}}})",
     {{kUnsupported, "/properties/a/items/additionalProperties/foo", "foo"}}},
    {"enum, const, default, examples and $ref targets are not linted",
     R"({"enum": [{"x": 1}], "const": {"oneOf": 1}, "default": {"y": 2}, "examples": [{"z": 3}], "$ref": "#/$defs/q", "$defs": {}})",
     {}},
    {"malformed keyword values are not reported",
     R"({"pattern": 5, "format": 6, "properties": 7, "items": 8, "required": "x"})", {}},
    {"a pattern RE2 accepts", R"({"pattern": "^[a-z]+$", "format": "uuid"})", {}},
    {"each refusal of a repeated pattern is reported",
     R"({"properties": {"a": {"pattern": "("}, "b": {"pattern": "("}}})",
     {{kRejected, "/properties/a/pattern", "pattern"}, {kRejected, "/properties/b/pattern", "pattern"}}},
    {"a schema that is not an object", "true", {}},
};

TEST(SchemaLint, ReportsWhatTheCheckerCannotHonour) {
  for (const lint_case& row : kLints) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(schema_findings(parsed(row.schema)), row.expected);
  }
}

// datetime, guid and decimal params become date-time and uuid formats and a number type, so the
// schema input_schema_of builds must use only keywords and formats that draw no finding.
TEST(SchemaLint, SchemaBuiltFromParamsIsClean) {
  const json_value tool = parsed(
      R"({"params": [{"name": "when", "type": "datetime", "required": true}, {"name": "ids", "type": "guid", "is_array": true, "enum_values": ["x"]}, {"name": "n", "type": "decimal"}]})");
  EXPECT_TRUE(schema_findings(input_schema_of(tool)).empty());
}

}  // namespace
}  // namespace brenmoor
