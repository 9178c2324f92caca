// A catalogue tool's argument schema, in the one form the runtime checks.
//
// A tool declares its arguments either as a JSON Schema object in
// "input_schema" or as a list of parameter records in "params";
// `input_schema_of` turns either into a schema. It only reads the tool, never
// fails on content (a malformed tool yields a plain schema) and is
// re-entrant.
#pragma once

#include <string_view>

#include "runtime/json/json.h"

namespace brenmoor {

// A copy of the tool's "input_schema" when that is an object; otherwise
// {"type": "object", "properties": {...}, "required": [...],
//  "additionalProperties": false} built from "params" ("required" only when
// some parameter is required). A tool with neither accepts only {}.
json_value input_schema_of(const json_value& tool);

// The schema of one parameter type: "boolean", "integer", "decimal" (a
// number), "datetime" (a date-time string), "guid" (a uuid string); any other
// name, matched case-sensitively, is a plain string.
json_value parameter_schema(std::string_view type);

}  // namespace brenmoor
