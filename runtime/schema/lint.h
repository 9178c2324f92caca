// Schema lint: the keywords and patterns of an argument schema that the
// argument checker cannot honour, reported before any call is checked.
//
// `schema_findings` walks the schema's keywords in member order, descending
// into each member of "properties", "$defs" and "definitions" and into
// "items" and "additionalProperties". It never fails on content, compiles each
// distinct pattern once per call within the call's compile allowance, keeps
// nothing afterwards and is re-entrant.
#pragma once

#include <string>
#include <vector>

#include "runtime/json/json.h"
#include "runtime/schema/patterns.h"

namespace brenmoor {

// One lint finding, three texts in this order.
struct schema_lint_finding {
  std::string rule;     // "schema_keyword_unsupported" or "schema_pattern_rejected"
  std::string pointer;  // JSON Pointer of the offending keyword, always "/..."
  std::string keyword;  // the keyword's name

  bool operator==(const schema_lint_finding&) const = default;
};

// The findings of `schema`, in the order found; none for a non-object schema.
// Patterns are compiled through `patterns`, so a caller that lints many
// schemas in one call shares one allowance among them (see patterns.h); a
// pattern refused for its cost is reported like one RE2 does not accept.
std::vector<schema_lint_finding> schema_findings(const json_value& schema,
                                                 pattern_cache& patterns);
std::vector<schema_lint_finding> schema_findings(const json_value& schema);

// Lints one node found at `pointer`, appending to `findings`.
void lint_schema_node(const json_value& node, std::string& pointer,
                      std::vector<schema_lint_finding>& findings, pattern_cache& patterns);

}  // namespace brenmoor
