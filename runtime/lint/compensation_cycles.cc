#include "runtime/lint/compensation_cycles.h"

#include <map>
#include <set>
#include <string_view>

namespace brenmoor {
namespace {

constexpr std::size_t none = static_cast<std::size_t>(-1);

// Name to the index of the last tool of that name.
std::map<std::string_view, std::size_t> name_table(const std::vector<std::string>& names) {
  std::map<std::string_view, std::size_t> table;
  for (std::size_t i = 0; i < names.size(); ++i) table[names[i]] = i;
  return table;
}

std::optional<std::string> walk(const std::map<std::string_view, std::size_t>& table,
                                const std::vector<std::string>& names,
                                const std::vector<std::string>& undoers, std::size_t tool) {
  std::set<std::string_view> seen{names[tool]};
  std::string_view current = undoers[tool];
  while (!current.empty()) {
    if (!seen.insert(current).second) return std::string(current);
    const auto found = table.find(current);
    if (found == table.end()) return std::nullopt;
    current = undoers[found->second];
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> walk_compensations(const std::vector<std::string>& names,
                                              const std::vector<std::string>& undoers,
                                              std::size_t tool) {
  return walk(name_table(names), names, undoers, tool);
}

std::vector<std::optional<std::string>> compensation_cycles(
    const std::vector<std::string>& names, const std::vector<std::string>& undoers) {
  const std::size_t count = names.size();
  const auto table = name_table(names);

  // The chains among the tools that own their names form a functional graph:
  // each such tool has at most one successor.
  std::vector<std::size_t> next(count, none);
  for (std::size_t i = 0; i < count; ++i) {
    if (undoers[i].empty()) continue;
    const auto found = table.find(undoers[i]);
    if (found != table.end()) next[i] = found->second;
  }

  // For each tool: whether it lies on a cycle, and otherwise the first cycle
  // tool its chain reaches (none when the chain ends).
  enum class state { unvisited, on_path, done };
  std::vector<state> states(count, state::unvisited);
  std::vector<bool> on_cycle(count, false);
  std::vector<std::size_t> entry(count, none);
  std::vector<std::size_t> path;
  for (std::size_t start = 0; start < count; ++start) {
    if (states[start] != state::unvisited || table.at(names[start]) != start) continue;
    path.clear();
    std::size_t at = start;
    while (at != none && states[at] == state::unvisited) {
      states[at] = state::on_path;
      path.push_back(at);
      at = next[at];
    }
    std::size_t reached = none;
    std::size_t tail_end = path.size();
    if (at != none && states[at] == state::on_path) {
      // The path closed on itself: from `at` onwards it is a cycle.
      std::size_t k = path.size();
      while (path[k - 1] != at) --k;
      tail_end = k - 1;
      for (std::size_t j = tail_end; j < path.size(); ++j) {
        on_cycle[path[j]] = true;
        entry[path[j]] = path[j];
      }
      reached = at;
    } else if (at != none) {
      reached = on_cycle[at] ? at : entry[at];
    }
    for (std::size_t j = 0; j < tail_end; ++j) entry[path[j]] = reached;
    for (std::size_t node : path) states[node] = state::done;
  }

  std::vector<std::optional<std::string>> answers(count);
  for (std::size_t i = 0; i < count; ++i) {
    if (undoers[i].empty()) continue;
    if (table.at(names[i]) != i) {
      answers[i] = walk(table, names, undoers, i);
    } else if (on_cycle[i]) {
      answers[i] = names[i];  // the chain comes back round to the tool itself
    } else if (entry[i] != none) {
      answers[i] = names[entry[i]];  // the first tool of the cycle it runs into
    }
  }
  return answers;
}

}  // namespace brenmoor
