// Flow analysis of a read artefact: regroups every dispatch place per flow
// into branches, and refuses artefacts whose flows a generated gate could not
// express faithfully. The governs map then records which flow decides each
// tool. Failures carry one of the codes below and a message that begins with
// the artefact's policy file; nothing partial is meaningful after a failure.
//
// Pure functions of their inputs; safe on any number of threads.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "runtime/rulebook/artefact.h"

namespace brenmoor {

inline constexpr std::string_view unsupported_construct = "unsupported_construct";
inline constexpr std::string_view flow_ends_on_execute = "flow_ends_on_execute";
inline constexpr std::string_view execute_not_positively_established =
    "execute_not_positively_established";

struct branch_action {
  std::string action;
  bool executable = false;
  std::int32_t line = 0;
};

struct flow_branch {
  condition enclosing;
  std::vector<condition> escapes;
  std::vector<branch_action> actions;  // in line order
  std::int32_t line = 0;               // the line of its first action
};

struct flow_gate {
  std::string flow;
  std::vector<flow_branch> branches;  // in line order
};

// Tool name to the name of the flow that decides it, in byte order of tools.
using governs = std::map<std::string, std::string>;

// Analyses the artefact's flows into `out`, ordered by flow name (bytes).
// On failure sets `code` and `message`; `out` is then not meaningful.
[[nodiscard]] bool analyse_flows(const artefact& rulebook, std::vector<flow_gate>& out,
                                 std::string& code, std::string& message);

// The trigger checks: one intent per flow and, for colang sources, a trigger
// for every flow that registers an action. Failures are unsupported_construct.
[[nodiscard]] bool check_triggers(const artefact& rulebook, std::string& message);

// Builds the governs map from the analysis; fails when two flows execute one
// tool.
[[nodiscard]] bool governs_map(const std::vector<flow_gate>& flows, governs& out,
                               std::string& message);

}  // namespace brenmoor
