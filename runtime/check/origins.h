// Where a write's argument values came from, and whether each origin is one
// the runtime can vouch for.
//
// The host names an origin word per argument in the request's "origins":
// "typed" (found in one of the user's turns), "reply", "context", "computed",
// "result:<step>.<field>" (a declared output field of an earlier call that
// took effect) pass; "model", "args:..." and any other word fail. An argument
// without an origin counts as "model". Nothing here fails with an error.
//
// Pure functions; safe on any number of threads.
#ifndef BRENMOOR_RUNTIME_CHECK_ORIGINS_H
#define BRENMOOR_RUNTIME_CHECK_ORIGINS_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unordered_map>

#include "runtime/catalogue/tool_index.h"
#include "runtime/json/json.h"
#include "runtime/json/keyed_hash.h"

namespace brenmoor {

// A readable "result:<step>.<field>" origin; the field is empty when the
// origin names no point.
struct result_origin {
  std::int32_t step = 0;
  std::string field;
};

// Reads "result:" + step (a 32-bit leading integer) + optionally "." + field.
[[nodiscard]] std::optional<result_origin> parse_result_origin(std::string_view origin);

// ASCII letters lower-cased, each run of white space made one space, white
// space at both ends dropped; other bytes (UTF-8 included) unchanged.
std::string normalise_text(std::string_view text);

// A string's own bytes, or the canonical JSON text of any other value.
std::string value_text(const json_value& value);

// The tool's "output_schema" is an object whose "properties" object has a
// member `name`.
bool output_declares(const json_value& tool, std::string_view name);

// The request's "origins" indexed by argument name, built once per call so
// that each argument costs one lookup however many origins there are.
class origin_index {
 public:
  explicit origin_index(const json_value& origins);

  // The argument's origin when it is a string, else `fallback`. The view
  // points into the origins value.
  std::string_view find(std::string_view argument, std::string_view fallback = {}) const;

 private:
  std::unordered_map<std::string_view, const json_value*, keyed_text_hash> by_argument_;
};

// The origin word of an argument: its string in `origins`, else "model".
std::string origin_of(const json_value& origins, std::string_view argument);

// The names of the arguments whose origin fails, in the arguments' order.
// Each turn is normalised once, every "typed" value is looked for in all the
// turns in one pass, and origins, tools and declared output fields are
// indexed, so the cost is linear in the request.
std::vector<std::string> failed_origins(const tool_index& tools, const json_value& history,
                                        const json_value& origins, const json_value& evidence,
                                        const json_value& arguments);

}  // namespace brenmoor

#endif  // BRENMOOR_RUNTIME_CHECK_ORIGINS_H
