/*
 * Turns the host's context values into truths and asks the loaded rulebook about the tool, falling
 * back to its "execute_" name when the rulebook is silent.
 */
#include "runtime/check/rulebook_gate.h"

#include "runtime/rulebook/rulebook_read.h"

namespace brenmoor {

truth_map truths_of(const json_value& context) {
  truth_map truths;
  if (!context.is_object()) return truths;
  for (const json_member& member : context.members) {
    bool truth = false;
    if (member.value.is_bool()) truth = member.value.boolean;
    if (member.value.is_number()) truth = member.value.number != 0;
    // A repeated name overwrites the earlier one, so the last member wins: {"a": 2, "a": false}
    // gives a false.
    truths.insert_or_assign(std::string(member.name), truth);
  }
  return truths;
}

bool rulebook_gate(const json_value& rulebook, std::string_view tool, const json_value& context,
                   rulebook_decision& decision, std::string& message) {
  // Reset first, so a rulebook that fails to load still leaves "silent" in `decision`.
  decision = rulebook_decision{"silent", "", ""};
  if (rulebook.is_null()) return true;
  loaded_rulebook loaded;
  if (!load_rulebook(rulebook, loaded, message)) return false;
  const truth_map truths = truths_of(context);
  decision = decide_tool(loaded.flows, loaded.governing, tool, truths);
  if (decision.answer == "silent")
    decision = decide_tool(loaded.flows, loaded.governing, "execute_" + std::string(tool), truths);
  return true;
}

}  // namespace brenmoor
