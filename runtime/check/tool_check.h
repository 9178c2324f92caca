// The tool check: at the moment an agent proposes a tool call, answer
// "allow", "refuse" or "confirm" (ask the user first), and chain the decision
// into the session's history.
//
// The tests run in a fixed order and the first refusal ends the check:
// catalogue (unknown or hidden tool, agent required), history, argument
// schema, destinations, ordering rules, compensation, rulebook gate, taint.
// A valid confirmation token then allows the call; otherwise the reasons for
// asking are collected, and a write always has at least one. Only unreadable
// keys, time, catalogue or rulebook are errors; everything else is an answer.
//
// A function of its request alone; safe on any number of threads.
#ifndef BRENMOOR_RUNTIME_CHECK_TOOL_CHECK_H
#define BRENMOOR_RUNTIME_CHECK_TOOL_CHECK_H

#include <string>

#include "runtime/json/json.h"

namespace brenmoor {

// Appends the canonical text of the "kiv-tool-check/1" document for the
// request to `out`, or sets `error` (and leaves `out` as it was).
void tool_check(const json_value& request, std::string& out, std::string& error);

// The operation "tool_check", which writes its result's text itself.
void run_tool_check(const json_value& request, std::string& out, std::string& error);

}  // namespace brenmoor

#endif  // BRENMOOR_RUNTIME_CHECK_TOOL_CHECK_H
