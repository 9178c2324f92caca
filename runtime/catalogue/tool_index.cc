#include "runtime/catalogue/tool_index.h"

namespace brenmoor {

tool_index::tool_index(const json_value& catalogue) {
  const json_value& tools = member_of(catalogue, "tools");
  if (!tools.is_array()) return;
  by_name_.reserve(tools.elements.size());
  for (const json_value& tool : tools.elements) {
    const json_value& name = member_of(tool, "name");
    // emplace keeps the first tool of a name, as the linear search does.
    by_name_.emplace(name.is_string() ? std::string_view(name.string) : std::string_view(), &tool);
  }
}

const json_value* tool_index::find(std::string_view name) const {
  const auto found = by_name_.find(name);
  return found == by_name_.end() ? nullptr : found->second;
}

}  // namespace brenmoor
