// The tool check's rulebook gate: what the tenant's compiled rulebook says
// about a tool under the truth values the host reports for its context names.
//
// The rulebook travels in every request and is read from scratch each time;
// nothing is cached. Pure functions; safe on any number of threads.
#ifndef BRENMOOR_RUNTIME_CHECK_RULEBOOK_GATE_H
#define BRENMOOR_RUNTIME_CHECK_RULEBOOK_GATE_H

#include <string>
#include <string_view>

#include "runtime/json/json.h"
#include "runtime/rulebook/decision.h"

namespace brenmoor {

// Each member of "context": a boolean as it is, a number true unless zero,
// anything else false.
truth_map truths_of(const json_value& context);

// "silent" for an absent or null rulebook; otherwise the decision for the
// tool, asked again for "execute_<tool>" when the first answer is "silent".
// False with `message` set when the rulebook cannot be read or analysed.
[[nodiscard]] bool rulebook_gate(const json_value& rulebook, std::string_view tool,
                                 const json_value& context, rulebook_decision& decision,
                                 std::string& message);

}  // namespace brenmoor

#endif  // BRENMOOR_RUNTIME_CHECK_RULEBOOK_GATE_H
