// The catalogue's tools indexed by name, built once per call.
//
// `find_tool` searches "tools" linearly; a loop that looks a tool up for each
// history entry, argument or origin would then cost history times catalogue
// (100,000 entries against 10,000 tools took seconds). The index answers
// exactly as `find_tool` does: the first tool of a name wins, and a tool
// whose "name" is not a string (or that is not an object) has the empty name.
//
// The index holds views into the catalogue, which must outlive it. Building
// it cannot fail except by exhaustion of memory; a built index is read-only.
#pragma once

#include <string_view>
#include <unordered_map>

#include "runtime/json/json.h"
#include "runtime/json/keyed_hash.h"

namespace brenmoor {

class tool_index {
 public:
  explicit tool_index(const json_value& catalogue);

  // The same tool as `find_tool(catalogue, name)`, or null.
  const json_value* find(std::string_view name) const;

 private:
  // Up to this many tools are searched in order; a longer list is hashed.
  static constexpr std::size_t kLinearSearchLimit = 16;

  const json_array* tools_ = nullptr;
  std::unordered_map<std::string_view, const json_value*, keyed_text_hash> by_name_;  // long lists only
};

}  // namespace brenmoor
