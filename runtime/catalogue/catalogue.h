// Reading the host's catalogue document straight from a request: finding a
// tool, choosing the agent, whether an agent may use a tool, a tool's flags
// and the privilege it requires. Shared by the tool check, the receipt, the
// ordering rules and the taint test.
//
// None of these fails: a missing or mistyped member counts as absent (a
// boolean is true only when it is the JSON value true). Names are compared
// byte for byte. Pure functions; safe on any number of threads.
#pragma once

#include <string>
#include <string_view>

#include "runtime/json/json.h"

namespace brenmoor {

struct tool_flag_set {
  bool write = true;
  bool egress = false;
  bool irreversible = false;
  bool reads_outside = false;
  int required_privilege = 2;
};

// The first element of the catalogue's "tools" whose "name" equals `name`, or
// null when there is none (or "tools" is not an array).
const json_value* find_tool(const json_value& catalogue, std::string_view name);

// The requested name when not empty; else the name of the catalogue's only
// agent when "agents" holds exactly one; else the empty name.
std::string resolve_agent(const json_value& catalogue, std::string_view requested);

// True when the catalogue lists no agents, when the tool is a common tool, or
// when the first agent of that name allows it.
bool agent_may_use(const json_value& catalogue, std::string_view agent, std::string_view tool);

// The tool's flags. A tool is a write unless "read_only" is true and
// "destructive" is not, and never when it is a confirmation carrier.
tool_flag_set tool_flags(const json_value& catalogue, const json_value& tool);

// A number rounded half away from zero, "low" 1, "standard" 2, "high" 3,
// anything else the fallback. A number beyond the int range is held at the
// nearer bound, so comparisons between levels keep their order.
int privilege_level(const json_value& value, int fallback);

}  // namespace brenmoor
