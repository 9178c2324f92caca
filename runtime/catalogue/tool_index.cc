#include "runtime/catalogue/tool_index.h"

namespace brenmoor {
namespace {

// A "name" that is not a string counts as the empty name.
std::string_view name_of(const json_value& tool) {
  const json_value& name = member_of(tool, "name");
  return name.is_string() ? std::string_view(name.string) : std::string_view();
}

}  // namespace

tool_index::tool_index(const json_value& catalogue) {
  const json_value& tools = member_of(catalogue, "tools");
  if (!tools.is_array()) return;
  tools_ = &tools.elements;
  if (tools_->size() <= kLinearSearchLimit) return;
  by_name_.reserve(tools.elements.size());
  for (const json_value& tool : tools.elements) {
    // emplace keeps the first tool of a name, as the linear search does.
    by_name_.emplace(name_of(tool), &tool);
  }
}

const json_value* tool_index::find(std::string_view name) const {
  if (tools_ == nullptr) return nullptr;
  if (tools_->size() <= kLinearSearchLimit) {
    for (const json_value& tool : *tools_)
      if (name_of(tool) == name) return &tool;
    return nullptr;
  }
  const auto found = by_name_.find(name);
  return found == by_name_.end() ? nullptr : found->second;
}

}  // namespace brenmoor
