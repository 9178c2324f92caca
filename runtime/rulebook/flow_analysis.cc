#include "runtime/rulebook/flow_analysis.h"

#include <algorithm>
#include <set>

#include "runtime/rulebook/gate_text.h"

namespace brenmoor {
namespace {

// One dispatch place of one route, as the analysis regroups it.
struct dispatch_entry {
  std::int32_t line = 0;
  const std::string* action = nullptr;
  bool executable = false;
  const route_path* path = nullptr;
};

// colang and colang2 merge equal guards and carry the colang-only checks.
bool is_colang_family(source_kind kind) {
  return kind == source_kind::colang || kind == source_kind::colang2;
}

bool establishes_a_condition(const condition& enclosing) {
  return std::any_of(enclosing.begin(), enclosing.end(),
                     [](const condition_term& term) { return !term.empty(); });
}

std::string at_line(const artefact& rulebook, std::int32_t line) {
  return rulebook.policy_file + ":" + std::to_string(line) + ": ";
}

// Entries grouped per flow (flow-name byte order), each group in route order.
std::map<std::string_view, std::vector<dispatch_entry>> dispatch_entries(
    const artefact& rulebook) {
  std::map<std::string_view, bool> executable;
  for (const artefact_symbol& symbol : rulebook.symbols) {
    if (symbol.kind == symbol_kind::action) executable[symbol.name] = symbol.executable;
  }
  std::map<std::string_view, std::vector<dispatch_entry>> per_flow;
  for (const artefact_route& route : rulebook.routes) {
    const auto found = executable.find(route.action);
    const bool is_executable = found != executable.end() && found->second;
    for (std::size_t i = 0; i < route.paths.size(); ++i) {
      const route_path& path = route.paths[i];
      per_flow[path.flow].push_back({route.sites[i].line, &route.action, is_executable, &path});
    }
  }
  for (auto& [flow, entries] : per_flow) {
    std::stable_sort(entries.begin(), entries.end(),
                     [](const dispatch_entry& a, const dispatch_entry& b) {
                       return a.line < b.line;
                     });
  }
  return per_flow;
}

bool check_entries(const artefact& rulebook, std::string_view flow,
                   const std::vector<dispatch_entry>& entries, std::string& code,
                   std::string& message) {
  for (const dispatch_entry& entry : entries) {
    if (!entry.path->exact) {
      code = unsupported_construct;
      message = at_line(rulebook, entry.line) + "the condition guarding '" + *entry.action +
                "' could not be read as names, so no gate is generated for it";
      return false;
    }
  }
  if (is_colang_family(rulebook.source_kind) && !entries.empty() && entries.back().executable) {
    const dispatch_entry& last = entries.back();
    code = flow_ends_on_execute;
    message = at_line(rulebook, last.line) + "flow '" + std::string(flow) + "' ends on '" +
              *last.action +
              "', so every context matching no earlier branch reaches a tool call";
    return false;
  }
  if (rulebook.source_kind != source_kind::graph) {
    for (const dispatch_entry& entry : entries) {
      if (entry.executable && !establishes_a_condition(entry.path->enclosing)) {
        code = execute_not_positively_established;
        message = at_line(rulebook, entry.line) + "'" + *entry.action + "' in flow '" +
                  std::string(flow) +
                  "' is not inside a branch that establishes a condition, so the contexts it "
                  "dispatches under are the ones no rule names";
        return false;
      }
    }
  }
  return true;
}

std::vector<flow_branch> branches_of(const artefact& rulebook,
                                     const std::vector<dispatch_entry>& entries) {
  const bool merge_equal_guards = is_colang_family(rulebook.source_kind);
  std::vector<flow_branch> branches;
  std::string last_guard;
  for (const dispatch_entry& entry : entries) {
    branch_action action{*entry.action, entry.executable, entry.line};
    if (merge_equal_guards) {
      std::string guard = render_guard(entry.path->enclosing, entry.path->escapes);
      if (!branches.empty() && guard == last_guard) {
        branches.back().actions.push_back(std::move(action));
        continue;
      }
      last_guard = std::move(guard);
    }
    branches.push_back({entry.path->enclosing, entry.path->escapes, {std::move(action)},
                        entry.line});
  }
  return branches;
}

}  // namespace

bool check_triggers(const artefact& rulebook, std::string& message) {
  std::map<std::string, std::string> intent_of;
  for (const artefact_trigger& trigger : rulebook.triggers) {
    const auto [found, inserted] = intent_of.emplace(trigger.flow, trigger.intent);
    if (!inserted && found->second != trigger.intent) {
      message = rulebook.policy_file + ": flow '" + trigger.flow + "' fires on both '" +
                found->second + "' and '" + trigger.intent +
                "', and a gate can guard its actions with only one of them";
      return false;
    }
  }
  if (!is_colang_family(rulebook.source_kind)) return true;
  std::set<std::string> registering;
  for (const artefact_route& route : rulebook.routes) {
    registering.insert(route.flows.begin(), route.flows.end());
  }
  for (const std::string& flow : registering) {
    if (intent_of.count(flow) == 0) {
      message = rulebook.policy_file + ": flow '" + flow +
                "' registers an action and fires on no declared intent, so a gate for it "
                "would guard a tool call with nothing";
      return false;
    }
  }
  return true;
}

bool analyse_flows(const artefact& rulebook, std::vector<flow_gate>& out, std::string& code,
                   std::string& message) {
  code.clear();
  message.clear();
  out.clear();
  const auto per_flow = dispatch_entries(rulebook);
  for (const auto& [flow, entries] : per_flow) {
    if (!check_entries(rulebook, flow, entries, code, message)) return false;
  }
  if (!check_triggers(rulebook, message)) {
    code = unsupported_construct;
    return false;
  }
  for (const auto& [flow, entries] : per_flow) {
    std::vector<flow_branch> branches = branches_of(rulebook, entries);
    for (const flow_branch& branch : branches) {
      const auto executables =
          std::count_if(branch.actions.begin(), branch.actions.end(),
                        [](const branch_action& action) { return action.executable; });
      if (executables > 1) {
        code = unsupported_construct;
        message = at_line(rulebook, branch.line) + "flow '" + std::string(flow) +
                  "' dispatches more than one tool under one condition, and an allow names "
                  "one tool";
        return false;
      }
    }
    out.push_back({std::string(flow), std::move(branches)});
  }
  std::map<std::string, const std::string*> flow_of_method;
  for (const flow_gate& gate : out) {
    const auto [found, inserted] = flow_of_method.emplace(method_name_of(gate.flow), &gate.flow);
    if (!inserted) {
      code = unsupported_construct;
      message = rulebook.policy_file + ": flows '" + *found->second + "' and '" + gate.flow +
                "' both render the method '" + found->first +
                "', so the gate would carry one of them twice";
      return false;
    }
  }
  return true;
}

bool governs_map(const std::vector<flow_gate>& flows, governs& out, std::string& message) {
  out.clear();
  for (const flow_gate& gate : flows) {
    for (const flow_branch& branch : gate.branches) {
      const auto first_executable =
          std::find_if(branch.actions.begin(), branch.actions.end(),
                       [](const branch_action& action) { return action.executable; });
      if (first_executable == branch.actions.end()) continue;
      const auto [found, inserted] = out.emplace(first_executable->action, gate.flow);
      if (!inserted && found->second != gate.flow) {
        message = "tool '" + first_executable->action + "' is decided by flows '" +
                  found->second + "' and '" + gate.flow + "', and a decision names one gate";
        return false;
      }
    }
  }
  return true;
}

}  // namespace brenmoor
