// A call's place in the session: the ordering rules a tool declares under
// "order", the tests for a call proposed as the compensation of an earlier
// step, and the irreversible-pivot test against the plan's saga.
//
// Every rule reads the session history, which the caller has already found
// to replay to its token. Missing or mistyped members count as absent;
// nothing here fails with an error.
//
// Pure functions; safe on any number of threads.
#ifndef BRENMOOR_RUNTIME_CHECK_ORDERING_H
#define BRENMOOR_RUNTIME_CHECK_ORDERING_H

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/catalogue/tool_index.h"
#include "runtime/json/json.h"

namespace brenmoor {

// The text of the first broken rule of the tool's "order" ("after a",
// "after one of a, b", "after a bind x", "not after x", "at most 2"), or
// nothing when the order is kept or the tool declares none. The history's
// facts are gathered once, in one pass, with tools looked up in `tools`, so
// the cost is linear in history, catalogue and rule lists together.
std::optional<std::string> broken_order_rule(const tool_index& tools, const json_value& tool,
                                             const json_value& history, const json_value& origins,
                                             const std::vector<std::string>& call_labels);

// Whether the "not_after" entry forbids following `label`: the same text, or
// "untrusted" / "reads_outside" against any "untrusted:<tool>" label.
bool label_matches(std::string_view not_after_entry, std::string_view label);

enum class compensation_verdict { passes, spent, mismatch };

struct compensation_result {
  compensation_verdict verdict = compensation_verdict::mismatch;
  json_value compensated_at;  // the spending entry's "step", when spent
};

// The tests for a call whose request carries "compensation_of" as a number.
// Besides the sources of the compensated tool's "compensation" "arguments",
// every argument of the call must be one that map names: an argument it
// does not name would reach the undoing tool unchecked, so it is a mismatch.
compensation_result test_compensation(const tool_index& tools, const json_value& request,
                                      const json_value& history, const json_value& origins,
                                      std::string_view tool_name, const json_value& arguments);

// Some pivot of the request's "plan" "saga" names the tool and lists later
// compensable steps.
bool is_irreversible_pivot(const json_value& request, std::string_view tool_name);

}  // namespace brenmoor

#endif  // BRENMOOR_RUNTIME_CHECK_ORDERING_H
