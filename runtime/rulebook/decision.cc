#include "runtime/rulebook/decision.h"

#include <algorithm>

namespace brenmoor {
namespace {

bool literal_holds(const condition_literal& literal, const truth_map& truths) {
  const auto found = truths.find(literal.name);
  const bool value = found != truths.end() && found->second;
  return literal.positive ? value : !value;
}

bool term_holds(const condition_term& term, const truth_map& truths) {
  return std::all_of(term.begin(), term.end(), [&](const condition_literal& literal) {
    return literal_holds(literal, truths);
  });
}

bool branch_applies(const flow_branch& branch, const truth_map& truths) {
  return condition_holds(branch.enclosing, truths) &&
         std::none_of(branch.escapes.begin(), branch.escapes.end(),
                      [&](const condition& escape) { return condition_holds(escape, truths); });
}

bool is_clarification(std::string_view action) {
  return action.starts_with("ask ") || action.starts_with("clarify");
}

rulebook_decision decide_branch(const flow_branch& branch, std::string_view tool,
                                rulebook_decision decision) {
  const auto executable =
      std::find_if(branch.actions.begin(), branch.actions.end(),
                   [](const branch_action& action) { return action.executable; });
  if (executable != branch.actions.end()) {
    if (executable->action == tool) {
      decision.answer = "allow";
    } else {
      decision.answer = "refuse";
      decision.reason = "routes_to:" + executable->action;
    }
    return decision;
  }
  const std::string first = branch.actions.empty() ? std::string() : branch.actions.front().action;
  if (first.empty()) {
    decision.answer = "refuse";
    decision.reason = "no_match";
  } else {
    decision.answer = is_clarification(first) ? "clarify" : "refuse";
    decision.reason = first;
  }
  return decision;
}

}  // namespace

bool condition_holds(const condition& condition_value, const truth_map& truths) {
  return std::any_of(condition_value.begin(), condition_value.end(),
                     [&](const condition_term& term) { return term_holds(term, truths); });
}

rulebook_decision decide_tool(const std::vector<flow_gate>& flows, const governs& governing,
                              std::string_view tool, const truth_map& truths) {
  rulebook_decision decision{"silent", "", ""};
  const auto governed = governing.find(std::string(tool));
  if (governed == governing.end()) return decision;
  const auto gate = std::find_if(flows.begin(), flows.end(), [&](const flow_gate& candidate) {
    return candidate.flow == governed->second;
  });
  if (gate == flows.end()) return decision;
  decision.flow = gate->flow;
  for (const flow_branch& branch : gate->branches) {
    if (branch_applies(branch, truths)) return decide_branch(branch, tool, decision);
  }
  decision.answer = "refuse";
  decision.reason = "no_match";
  return decision;
}

}  // namespace brenmoor
