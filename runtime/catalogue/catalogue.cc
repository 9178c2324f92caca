/*
 * Answers questions about the host's catalogue document: which tool a name refers to, which agent
 * a request acts as, whether that agent may call a tool, and which flags and privilege level a
 * tool carries. Each function reads the JSON afresh on every call and keeps no state of its own.
 * find_tool and agent_may_use both rely on the byte-exact name match in names, and tool_flags
 * builds on privilege_level and the array helpers.
 */
#include "runtime/catalogue/catalogue.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace brenmoor {
namespace {

// The privilege assumed for an agent or a tool that names none.
constexpr int standard_privilege = 2;
// The level an agent must reach to count as high-privilege in tool_flags; it equals the level of
// the string "high".
constexpr int high_privilege = 3;

bool is_true(const json_value& object, std::string_view name) {
  return bool_member(object, name, false);
}

const json_array* array_of(const json_value& object, std::string_view name) {
  const json_value& found = member_of(object, name);
  // A member that is absent or of another kind yields null, so callers treat it as no list at all.
  return found.kind == json_kind::array ? &found.elements : nullptr;
}

// Whether the array member lists `name` among its strings.
bool lists(const json_value& object, std::string_view member, std::string_view name) {
  const json_value& items = member_of(object, member);
  if (!items.is_array()) return false;
  for (const json_value& item : items.elements)
    if (item.is_string() && item.string == name) return true;
  return false;
}

// A "name" that is not a string counts as the empty name.
bool names(const json_value& object, std::string_view name) {
  const json_value& found = member_of(object, "name");
  // Example: a tool with no "name" matches only the empty name, so find_tool(catalogue, "")
  // returns the first unnamed tool.
  return found.kind == json_kind::string ? found.string == name : name.empty();
}

}  // namespace

const json_value* find_tool(const json_value& catalogue, std::string_view name) {
  const auto* tools = array_of(catalogue, "tools");
  if (tools == nullptr) return nullptr;
  for (const json_value& tool : *tools) {
    // The first match wins; a later tool with the same name is never reached.
    if (names(tool, name)) return &tool;
  }
  return nullptr;
}

std::string resolve_agent(const json_value& catalogue, std::string_view requested) {
  if (!requested.empty()) return std::string(requested);
  const auto* agents = array_of(catalogue, "agents");
  // With no agents or with two or more, no default is guessed and the empty name is returned.
  if (agents != nullptr && agents->size() == 1) return string_member(agents->front(), "name", "");
  return std::string();
}

bool agent_may_use(const json_value& catalogue, std::string_view agent, std::string_view tool) {
  const auto* agents = array_of(catalogue, "agents");
  // An absent or empty agent list means no per-agent limits, so every tool is allowed.
  if (agents == nullptr || agents->empty()) return true;
  // Common tools are checked before the agent lookup, so one is allowed even for an agent the
  // catalogue does not name.
  if (lists(catalogue, "common_tools", tool)) return true;
  for (const json_value& candidate : *agents) {
    // Only the first agent of that name decides; a later duplicate that allows the tool is
    // ignored, and an agent found nowhere gets false.
    if (names(candidate, agent)) return lists(candidate, "allowed_tools", tool);
  }
  return false;
}

int privilege_level(const json_value& value, int fallback) {
  if (value.kind == json_kind::number) {
    // NaN has no order to clamp by, so it takes the fallback.
    if (std::isnan(value.number)) return fallback;
    const double rounded = std::round(value.number);
    // The bounds are compared as doubles before the cast, because converting an out-of-range
    // double to int is undefined; infinities land in these branches too.
    if (rounded <= static_cast<double>(std::numeric_limits<int>::min())) {
      return std::numeric_limits<int>::min();
    }
    if (rounded >= static_cast<double>(std::numeric_limits<int>::max())) {
      return std::numeric_limits<int>::max();
    }
    return static_cast<int>(rounded);
  }
  if (value.kind == json_kind::string) {
    if (value.string == "low") return 1;
    if (value.string == "standard") return 2;
    if (value.string == "high") return 3;
  }
  return fallback;
}

tool_flag_set tool_flags(const json_value& catalogue, const json_value& tool) {
  tool_flag_set flags;
  // Example: read_only true with destructive absent gives no write; read_only with destructive
  // true stays a write; a confirmation carrier is never a write.
  flags.write = !(is_true(tool, "read_only") && !is_true(tool, "destructive")) &&
                !is_true(tool, "is_confirmation_carrier");
  flags.egress = is_true(tool, "egress");
  flags.irreversible = is_true(tool, "irreversible");
  flags.reads_outside = is_true(tool, "reads_outside");

  const json_value& declared = member_of(tool, "requires_privilege");
  // A JSON null counts as undeclared; any other value decides the level, and privilege_level maps
  // an unrecognised string to standard.
  if (declared.kind != json_kind::null) {
    flags.required_privilege = privilege_level(declared, standard_privilege);
    return flags;
  }
  // Undeclared: a write that only high-privilege agents are given is taken to
  // need that privilege.
  flags.required_privilege = standard_privilege;
  const auto* agents = array_of(catalogue, "agents");
  // Non-writes and catalogues without an agents array stay at the standard level.
  if (!flags.write || agents == nullptr) return flags;
  const std::string name = string_member(tool, "name", "");
  bool listed = false;
  for (const json_value& agent : *agents) {
    if (!lists(agent, "allowed_tools", name)) continue;
    listed = true;
    // One agent below high that is given the tool keeps it at standard; an agent with no privilege
    // counts as standard.
    if (privilege_level(member_of(agent, "privilege"), standard_privilege) < high_privilege) {
      return flags;
    }
  }
  // Example: the tool is listed by agents with privilege 3 and "high", so both pass and it needs
  // 3; a write that no agent lists stays at 2.
  if (listed) flags.required_privilege = high_privilege;
  return flags;
}

}  // namespace brenmoor
