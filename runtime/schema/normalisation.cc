/*
 * Produces the JSON Schema of a tool's arguments. A tool's own "input_schema" object is copied as
 * it stands. Otherwise a schema is built from the "params" list: each parameter type is mapped
 * through parameter_schema, with an "enum" and an array wrapper added where the parameter asks for
 * them. A built schema is an object schema with properties in order of first appearance, a
 * "required" list only when one is needed, and additionalProperties false.
 */
#include "runtime/json/keyed_hash.h"
#include "runtime/schema/normalisation.h"

#include <string>
#include <unordered_map>

namespace brenmoor {
namespace {

json_value string_schema_with_format(std::string_view format) {
  json_value schema = make_object();
  set_member(schema, "type", make_string("string"));
  set_member(schema, "format", make_string(format));
  return schema;
}

json_value typed_schema(std::string_view type) {
  json_value schema = make_object();
  set_member(schema, "type", make_string(type));
  return schema;
}

// The schema of one "params" element, or nothing when it has no name.
json_value schema_of_parameter(const json_value& parameter) {
  // The "enum" goes on the inner schema before any array wrapping, so for an array parameter it
  // limits each item. A string parameter with is_array and choices a and b gives
  // {"type":"array","items":{"type":"string","enum":["a","b"]}}.
  json_value schema = parameter_schema(string_member(parameter, "type"));
  const std::vector<std::string> choices = string_items(member_of(parameter, "enum_values"));
  if (!choices.empty()) {
    json_value enumeration = make_array();
    for (const std::string& choice : choices) enumeration.elements.push_back(make_string(choice));
    set_member(schema, "enum", std::move(enumeration));
  }
  if (bool_member(parameter, "is_array", false)) {
    json_value array = typed_schema("array");
    set_member(array, "items", std::move(schema));
    return array;
  }
  return schema;
}

}  // namespace

// Any other type name, the empty one included, maps to a plain string schema.
json_value parameter_schema(std::string_view type) {
  if (type == "boolean") return typed_schema("boolean");
  if (type == "integer") return typed_schema("integer");
  if (type == "decimal") return typed_schema("number");
  if (type == "datetime") return string_schema_with_format("date-time");
  if (type == "guid") return string_schema_with_format("uuid");
  return typed_schema("string");
}

json_value input_schema_of(const json_value& tool) {
  const json_value& declared = member_of(tool, "input_schema");
  // A declared schema that is missing or is not an object falls through to the "params" list.
  if (declared.is_object()) return copy_value(declared);

  json_value properties = make_object();
  json_value required = make_array();
  // Where each parameter name stands among the properties: a later parameter
  // of the same name replaces the earlier schema in place, and a long list
  // must not cost a linear search per parameter.
  std::unordered_map<std::string, std::size_t, keyed_text_hash, std::equal_to<>> position_of;
  const json_value& params = member_of(tool, "params");
  const json_array no_params;
  // When "params" is not an array there are no parameters, so the result has empty properties and
  // still forbids every member.
  for (const json_value& parameter : params.is_array() ? params.elements : no_params) {
    const std::string name = string_member(parameter, "name");
    // A parameter without a name is skipped entirely, its required flag included.
    if (name.empty()) continue;
    json_value schema = schema_of_parameter(parameter);
    // For parameters a, b, a the map holds a→0 and b→1, and the third replaces members[0], so the
    // order stays a, b.
    const auto [slot, is_new] = position_of.try_emplace(name, properties.members.size());
    if (is_new) {
      properties.members.push_back({name, std::move(schema)});
    } else {
      properties.members[slot->second].value = std::move(schema);
    }
    if (bool_member(parameter, "required", false)) required.elements.push_back(make_string(name));
  }

  json_value schema = typed_schema("object");
  set_member(schema, "properties", std::move(properties));
  if (!required.elements.empty()) set_member(schema, "required", std::move(required));
  set_member(schema, "additionalProperties", make_bool(false));
  return schema;
}

}  // namespace brenmoor
