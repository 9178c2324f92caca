// Loading a rulebook that arrives inside a request, and the rulebook_read
// operation, which reports which flow decides each tool.
//
// A rulebook is read from scratch on every call and dropped when it ends;
// nothing is cached or shared, so calls on several threads are independent.
#pragma once

#include <string>
#include <vector>

#include "runtime/json/json.h"
#include "runtime/rulebook/artefact.h"
#include "runtime/rulebook/flow_analysis.h"

namespace brenmoor {

struct loaded_rulebook {
  artefact document;
  std::vector<flow_gate> flows;
  governs governing;
};

// Reads the value as an artefact (exactly as its indented text would read),
// analyses its flows and builds the governs map. On
// failure `message` holds the reader's message, the analysis's as
// "<code>: <message>", or the governs map's.
[[nodiscard]] bool load_rulebook(const json_value& rulebook, loaded_rulebook& out,
                                 std::string& message);

// The operation: reads the request's "rulebook" and answers
// {"governs":[{"flow":...,"tool":...},...],"source_kind":...}, or sets
// `error` and leaves the result null.
void run_rulebook_read(const json_value& request, json_value& result, std::string& error);

}  // namespace brenmoor
