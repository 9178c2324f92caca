/*
 * Checks input_schema_of, which copies a tool's object input_schema unchanged or otherwise builds
 * an object schema from its params. The built schema has one property per named parameter, a
 * required list and additionalProperties false. Results are compared as indented text so that
 * member order, which the checker depends on, is checked too.
 */
#include "runtime/schema/normalisation.h"

#include <array>
#include <string>

#include <gtest/gtest.h>

namespace brenmoor {
namespace {

// A text that does not parse fails the test, which then goes on with whatever value the parser
// returned.
json_value parsed(std::string_view text) {
  json_parse_result result = parse_json(text);
  EXPECT_TRUE(result.ok()) << result.error << " in " << text;
  return std::move(result.value);
}

// Member order matters to the checker, so compare texts that keep it.
std::string ordered_text(const json_value& value) {
  std::string text;
  write_indented(value, text, 0, 0);
  return text;
}

// tool is the tool description as JSON text, and schema is the input schema expected from it.
struct normalisation_case {
  const char* name;
  const char* tool;
  const char* schema;
};

// Params map boolean and integer directly, decimal to number, datetime to a date-time string and
// guid to a uuid string. Any other type, including other casings and non-strings, becomes string.
// enum_values keeps only string choices, and an empty list adds no enum. is_array wraps the
// element schema in an array's items. A repeated name keeps its first position but takes the later
// schema, and required repeats the name. Without usable params, properties is empty and
// additionalProperties is false, so only an empty object passes.
const std::array kTools = {
    normalisation_case{
        "an object input_schema is copied unchanged and params are ignored",
        R"({"input_schema": {"type": "object", "x-extra": 1}, "params": [{"name": "p"}]})",
        R"({"type": "object", "x-extra": 1})"},
    normalisation_case{
        "a boolean input_schema falls through to params",
        R"({"input_schema": true, "params": [{"name": "n", "type": "integer", "required": true}]})",
        R"({"type": "object", "properties": {"n": {"type": "integer"}}, "required": ["n"], "additionalProperties": false})"},
    normalisation_case{
        "null and array input schemas fall through",
        R"({"input_schema": [{"type": "string"}], "params": [{"name": "q"}]})",
        R"({"type": "object", "properties": {"q": {"type": "string"}}, "additionalProperties": false})"},
    normalisation_case{
        "array of uuids with string choices only",
        R"({"params": [{"name": "tags", "type": "guid", "is_array": true, "enum_values": ["a", 1, "b"]}]})",
        R"({"type": "object", "properties": {"tags": {"type": "array", "items": {"type": "string", "format": "uuid", "enum": ["a", "b"]}}}, "additionalProperties": false})"},
    normalisation_case{
        "type table",
        R"({"params": [{"name": "b", "type": "boolean"}, {"name": "i", "type": "integer"}, {"name": "d", "type": "decimal"}, {"name": "t", "type": "datetime"}, {"name": "g", "type": "guid"}, {"name": "s", "type": "string"}]})",
        R"({"type": "object", "properties": {"b": {"type": "boolean"}, "i": {"type": "integer"}, "d": {"type": "number"}, "t": {"type": "string", "format": "date-time"}, "g": {"type": "string", "format": "uuid"}, "s": {"type": "string"}}, "additionalProperties": false})"},
    normalisation_case{
        "unknown, differently cased and non-string types are strings",
        R"({"params": [{"name": "a", "type": "Integer"}, {"name": "b", "type": "float"}, {"name": "c", "type": 5}]})",
        R"({"type": "object", "properties": {"a": {"type": "string"}, "b": {"type": "string"}, "c": {"type": "string"}}, "additionalProperties": false})"},
    normalisation_case{
        "parameters without a string name are left out",
        R"({"params": [{"type": "integer"}, {"name": 7}, {"name": ""}, 3, {"name": "k"}]})",
        R"({"type": "object", "properties": {"k": {"type": "string"}}, "additionalProperties": false})"},
    normalisation_case{
        "a repeated name replaces the schema in place and is required twice",
        R"({"params": [{"name": "a", "required": true}, {"name": "z"}, {"name": "a", "type": "integer", "required": true}]})",
        R"({"type": "object", "properties": {"a": {"type": "integer"}, "z": {"type": "string"}}, "required": ["a", "a"], "additionalProperties": false})"},
    normalisation_case{
        "only the boolean true makes a parameter an array or required",
        R"({"params": [{"name": "a", "is_array": "true", "required": 1, "enum_values": []}]})",
        R"({"type": "object", "properties": {"a": {"type": "string"}}, "additionalProperties": false})"},
    normalisation_case{
        "neither member accepts only an empty object", R"({"name": "t"})",
        R"({"type": "object", "properties": {}, "additionalProperties": false})"},
    normalisation_case{
        "params that is not an array counts as empty", R"({"params": {"name": "a"}})",
        R"({"type": "object", "properties": {}, "additionalProperties": false})"},
    normalisation_case{
        "a tool that is not an object", R"("tool")",
        R"({"type": "object", "properties": {}, "additionalProperties": false})"},
};

// Both sides go through parse and ordered_text, so layout differences in the literals do not
// matter, only values and member order.
TEST(SchemaNormalisation, BuildsTheInputSchemaOfATool) {
  for (const normalisation_case& row : kTools) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(ordered_text(input_schema_of(parsed(row.tool))), ordered_text(parsed(row.schema)));
  }
}

// Changing the returned schema leaves the tool's input_schema reading object, so the result does
// not share the tool's value.
TEST(SchemaNormalisation, LeavesTheToolUntouched) {
  const json_value tool = parsed(R"({"input_schema": {"type": "object"}})");
  json_value schema = input_schema_of(tool);
  set_member(schema, "type", make_string("array"));
  EXPECT_EQ(string_member(member_of(tool, "input_schema"), "type"), "object");
}

}  // namespace
}  // namespace brenmoor
