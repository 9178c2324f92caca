// The argument schema checker: a fixed subset of JSON Schema over
// `json_value`, with "$ref" resolved inside the schema document only.
//
// `check_arguments` collects every violation as an `argument_finding` (the
// JSON Pointer of the offending value, the keyword that failed and a fixed
// message), in the order of the schema's keywords, and raises `partial`
// whenever the schema asks for something it does not check: an unknown
// keyword or format, an unresolvable "$ref", a pattern RE2 refuses (or that
// would cost more to compile than the call's allowance, see patterns.h), or
// nesting beyond kMaxSchemaDepth. A partly checked schema therefore never
// reads as a clean pass.
//
// A check that runs out of its work budget could not finish at all; it fails
// closed: it ends with the finding kBudgetRule at the empty pointer (after
// any findings made before), so the arguments are refused whatever the tool.
//
// The checker never rejects a schema and never throws except on exhaustion
// of memory. It is re-entrant: each call compiles its own patterns (each
// distinct pattern once per call) and keeps nothing afterwards.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "runtime/json/json.h"
#include "runtime/json/keyed_hash.h"
#include "runtime/schema/patterns.h"

namespace brenmoor {

// Descents (into a "$ref" target, a property, an "additionalProperties"
// schema or an array element) past this depth leave the node unchecked and
// set partial; this also ends a cycle of references.
inline constexpr int kMaxSchemaDepth = 32;

// Work budget of one check, in steps (a node, a keyword, a member, an element,
// a finding, sixteen bytes scanned or compared, or a unit of pattern compile
// cost); a step is some 20 ns at -O2. Legitimate schemas cost a few steps
// per argument value (about 6 for rows of two checked members); a schema
// whose references fan out can cost exponentially many, and the budget cuts
// it off; findings made before then are kept. The budget grows with the size
// of the arguments and of the schema (a long "enum" costs a step per element
// to index), so that a large but plainly checkable call is checked in full,
// while a fanning schema against a 100 KB argument stops within some 50 ms.
inline constexpr std::size_t kCheckBaseSteps = std::size_t{1} << 18;
inline constexpr std::size_t kCheckStepsPerArgumentUnit = 32;
inline constexpr std::size_t kCheckStepsPerSchemaUnit = 4;

// The finding that ends a check which ran out of its work budget.
inline constexpr std::string_view kBudgetRule = "budget";
inline constexpr std::string_view kBudgetMessage =
    "the arguments could not be checked within the work limit";

// One violation, three texts in this order.
struct argument_finding {
  std::string pointer;  // JSON Pointer of the offending value in the arguments
  std::string rule;     // the failed keyword, or "false" for the schema false
  std::string message;  // the rule's fixed text

  bool operator==(const argument_finding&) const = default;
};

// Empties `findings`, clears `partial`, checks `arguments` against `schema`
// and returns whether no finding was added. `partial` may be true while the
// result is true; callers read both. A check that ran out of budget is
// partial and ends with the kBudgetRule finding, so it never passes.
bool check_arguments(const json_value& schema, const json_value& arguments,
                     std::vector<argument_finding>& findings, bool& partial);

// The state of one check, passed through the recursion.
struct schema_check {
  schema_check(const json_value& root_schema, std::vector<argument_finding>& findings_out,
               bool& partial_out, std::size_t step_budget)
      : root(root_schema), findings(findings_out), partial(partial_out), steps_left(step_budget) {}

  const json_value& root;                   // every "$ref" resolves against it
  std::vector<argument_finding>& findings;  // appended in the order checks run
  bool& partial;                            // set, never cleared, during a check
  bool exhausted = false;                   // the work budget ran out
  int depth = 0;
  std::size_t steps_left;
  pattern_cache patterns;
  // Canonical texts of each "enum" array met, built once per call.
  std::unordered_map<const json_value*, std::unordered_set<std::string, keyed_text_hash, std::equal_to<>>> enum_texts;
};

// Checks `value`, found at `pointer` in the arguments, against one schema
// node; reports only through `check`. `pointer` is restored before return.
void check_schema_node(const json_value& node, const json_value& value, std::string& pointer,
                       schema_check& check);

// The node that a local reference ("#" or "#/a/b~1c") names in `root`, or
// nullptr. Arrays are not indexed; other documents and anchors find nothing.
const json_value* resolve_ref(const json_value& root, std::string_view reference);

// "string", "number", "boolean", "object", "array", "null" by kind; "integer"
// for a finite number equal to its floor; any other name matches nothing.
bool type_matches(const json_value& value, std::string_view type);

// The number of UTF-8 code points: bytes that are not continuation bytes.
std::size_t code_point_count(std::string_view text);

}  // namespace brenmoor
