// The rulebook's decision for one tool: under the truth values the host
// reports for the rulebook's context names, what does the flow that governs
// the tool do? Every outcome is an answer; nothing here fails.
//
// Pure functions of their inputs; safe on any number of threads.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/rulebook/artefact.h"
#include "runtime/rulebook/flow_analysis.h"

namespace brenmoor {

// Context name to truth value, looked up by exact bytes; an absent name is
// false.
using truth_map = std::map<std::string, bool, std::less<>>;

struct rulebook_decision {
  std::string answer;  // "silent", "allow", "refuse" or "clarify"
  std::string reason;  // empty unless the answer carries one
  std::string flow;    // the governing flow; empty for "silent"
};

// True when any term holds; a term holds when all its literals hold. A
// negative literal holds for a name that is false or absent.
bool condition_holds(const condition& condition_value, const truth_map& truths);

// "silent" when no flow governs the tool; otherwise the first applicable
// branch of the governing flow decides: "allow" when it executes this tool,
// "refuse" with "routes_to:<tool>" when it executes another, "clarify" for an
// action beginning "ask " or "clarify", "refuse" with the action otherwise,
// and "refuse" with "no_match" when no branch applies.
rulebook_decision decide_tool(const std::vector<flow_gate>& flows, const governs& governing,
                              std::string_view tool, const truth_map& truths);

}  // namespace brenmoor
