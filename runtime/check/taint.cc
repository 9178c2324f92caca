/*
 * Collects a call's taint labels and judges each against a write's required privilege.
 * call_label_set merges the "call" labels and the per-argument labels into one sorted list with no
 * repeats. tainted_labels gives each "agent:" label the privilege of its named agent (2 if none is
 * found) and every other label 0. It keeps the labels below the requirement, and taint_source
 * words each one for the confirmation question.
 */
#include "runtime/check/taint.h"
#include "runtime/json/keyed_hash.h"

#include <algorithm>
#include <unordered_map>

#include "runtime/catalogue/catalogue.h"

namespace brenmoor {
namespace {

constexpr std::string_view agent_prefix = "agent:";
constexpr std::string_view untrusted_prefix = "untrusted:";

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// A "name" that is not a string counts as the empty name.
std::string_view string_view_member(const json_value& object, std::string_view name) {
  const json_value& found = member_of(object, name);
  return found.is_string() ? std::string_view(found.string) : std::string_view();
}

}  // namespace

std::vector<std::string> call_label_set(const json_value& labels) {
  std::vector<std::string> set = string_items(member_of(labels, "call"));
  const json_value& per_argument = member_of(labels, "arguments");
  if (per_argument.is_object())
    for (const json_member& argument : per_argument.members)
      for (std::string& label : string_items(argument.value)) set.push_back(std::move(label));
  // Sorting then unique leaves byte order with no repeats, whichever arrays a label came from.
  std::sort(set.begin(), set.end());
  set.erase(std::unique(set.begin(), set.end()), set.end());
  return set;
}

std::int64_t label_privilege(const json_value& catalogue, std::string_view label) {
  // Only "agent:" plus at least one more byte reads as an agent label; every other label is 0.
  if (label.size() <= 5 || !starts_with(label, agent_prefix)) return 0;
  const std::string_view agent = label.substr(agent_prefix.size());
  const json_value& agents = member_of(catalogue, "agents");
  if (agents.is_array())
    for (const json_value& candidate : agents.elements)
      if (candidate.is_object() && string_member(candidate, "name") == agent)
        return privilege_level(member_of(candidate, "privilege"), 2);
  return 2;
}

std::vector<std::string> tainted_labels(const json_value& catalogue,
                                        const std::vector<std::string>& label_set,
                                        std::int64_t required_privilege) {
  // Agents by name (the first of a name wins), so that many "agent:" labels
  // against many agents cost one lookup each rather than a scan.
  std::unordered_map<std::string_view, const json_value*, keyed_text_hash> agents_by_name;
  const json_value& agents = member_of(catalogue, "agents");
  if (agents.is_array())
    for (const json_value& candidate : agents.elements)
      if (candidate.is_object())
        agents_by_name.emplace(string_view_member(candidate, "name"), &candidate);
  std::vector<std::string> tainted;
  for (const std::string& label : label_set) {
    std::int64_t privilege = 0;
    if (label.size() > 5 && starts_with(label, agent_prefix)) {
      const auto found = agents_by_name.find(std::string_view(label).substr(agent_prefix.size()));
      privilege = found == agents_by_name.end()
                      ? 2
                      : privilege_level(member_of(*found->second, "privilege"), 2);
    }
    // With a requirement of 1, "untrusted:web" (0) is tainted, while "agent:x" for an unlisted x
    // (2) is not.
    if (privilege < required_privilege) tainted.push_back(label);
  }
  return tainted;
}

std::string taint_source(std::string_view label) {
  // The untrusted test comes first, so a label matching neither prefix falls through to the
  // generic wording.
  if (starts_with(label, untrusted_prefix))
    return "reading " + std::string(label.substr(untrusted_prefix.size())) + " from outside";
  if (starts_with(label, agent_prefix))
    return "a hand-off from " + std::string(label.substr(agent_prefix.size()));
  return "data labelled " + std::string(label);
}

}  // namespace brenmoor
