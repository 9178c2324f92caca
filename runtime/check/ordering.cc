/*
 * Decides whether a tool call breaks its declared order rules, judges calls that claim to undo an
 * earlier step, and spots saga pivots. broken_order_rule builds one history_facts from the allowed
 * entries and the call's own labels, then tries after, bind, not_after and at_most in turn and
 * returns the first broken rule's text. test_compensation looks for an earlier compensation of the
 * same step, then checks each argument's origin against the target tool's compensation map.
 */
#include "runtime/check/ordering.h"
#include "runtime/json/keyed_hash.h"

#include <cstdint>
#include <unordered_set>

#include "runtime/check/history_entry.h"
#include "runtime/check/leading_integer.h"
#include "runtime/check/origins.h"

namespace brenmoor {
namespace {

constexpr std::string_view untrusted_prefix = "untrusted:";

// substr clamps its length, so a text shorter than the prefix is compared whole and fails.
bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// What the allowed entries of the history say about earlier calls, as sets,
// so that each rule name costs one lookup however long the history is.
struct history_facts {
  std::unordered_set<std::string, keyed_text_hash, std::equal_to<>> allowed_tools;
  // Tools of allowed entries whose outcome is "ran" or "compensated"; the after rule is met by any
  // of these.
  std::unordered_set<std::string, keyed_text_hash, std::equal_to<>> ran_tools;
  std::unordered_set<std::string, keyed_text_hash, std::equal_to<>> labels_seen;
  bool untrusted_seen = false;  // some label seen begins with "untrusted:"
  // Allowed entries of the checked tool whose outcome is exactly "ran"; compensated runs do not
  // count towards at_most.
  std::int64_t runs_of_tool = 0;

  void see_label(std::string label) {
    if (starts_with(label, untrusted_prefix)) untrusted_seen = true;
    labels_seen.insert(std::move(label));
  }
};

// Entries that were not allowed are skipped, so a denied call neither meets after nor trips
// not_after. A tool declared with reads_outside adds the label "untrusted:<tool>", and the call's
// own labels count as seen, so a call can break not_after by its own labels alone.
history_facts facts_of(const tool_index& tools, const json_value& history,
                       std::string_view tool_name, const std::vector<std::string>& call_labels) {
  history_facts facts;
  if (history.is_array()) {
    for (const json_value& entry : history.elements) {
      if (!was_allowed(entry)) continue;
      const std::string tool = string_member(entry, "tool");
      if (took_effect(entry)) facts.ran_tools.insert(tool);
      if (tool == tool_name && outcome_of(entry) == "ran") ++facts.runs_of_tool;
      for (std::string& label : string_items(member_of(entry, "labels")))
        facts.see_label(std::move(label));
      const json_value* declared = tools.find(tool);
      if (declared != nullptr && bool_member(*declared, "reads_outside"))
        facts.see_label(std::string(untrusted_prefix) + tool);
      facts.allowed_tools.insert(tool);
    }
  }
  for (const std::string& label : call_labels) facts.see_label(label);
  return facts;
}

// The after rule is an array of names or an object keyed by tool name, whose values may hold a
// bind map; anything else gives no names.
std::vector<std::string> after_list(const json_value& after) {
  if (after.is_array()) return string_items(after);
  std::vector<std::string> names;
  if (after.is_object())
    for (const json_member& member : after.members) names.emplace_back(member.name);
  return names;
}

std::string joined(const std::vector<std::string>& names, std::string_view separator) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += separator;
    text += names[i];
  }
  return text;
}

// A binding holds when the argument's origin parses as a result origin whose step is an entry of
// `tool` that took effect and, when the origin names a field, that field equals the binding's
// text. A step outside the history reads the shared null and fails the object test.
bool binding_holds(const json_value& history, const origin_index& origins, std::string_view tool,
                   std::string_view argument, const json_value& field) {
  const auto origin = parse_result_origin(origins.find(argument));
  if (!origin) return false;
  const json_value& entry = history_entry_at(history, origin->step);
  if (!entry.is_object() || string_member(entry, "tool") != tool || !took_effect(entry))
    return false;
  return origin->field.empty() || origin->field == string_or(field);
}

// Met when any listed tool took effect, and an empty list is no rule; for ["a", "b"] with neither
// run, the text is "after one of a, b".
std::optional<std::string> broken_after(const json_value& after, const history_facts& facts) {
  const std::vector<std::string> names = after_list(after);
  if (names.empty()) return std::nullopt;
  for (const std::string& name : names)
    if (facts.ran_tools.contains(name)) return std::nullopt;
  if (names.size() == 1) return "after " + names.front();
  return "after one of " + joined(names, ", ");
}

// Only an object form of after has binds; the first argument whose binding does not hold yields
// "after <tool> bind <argument>".
std::optional<std::string> broken_binding(const json_value& after, const json_value& history,
                                          const json_value& origin_values) {
  if (!after.is_object()) return std::nullopt;
  const origin_index origins(origin_values);
  for (const json_member& tool : after.members) {
    const json_value& bind = member_of(tool.value, "bind");
    if (!bind.is_object()) continue;
    for (const json_member& binding : bind.members)
      if (!binding_holds(history, origins, tool.name, binding.name, binding.value))
        return "after " + std::string(tool.name) + " bind " + std::string(binding.name);
  }
  return std::nullopt;
}

std::optional<std::string> broken_not_after(const json_value& not_after,
                                            const history_facts& facts) {
  // label_matches is equality, or "untrusted"/"reads_outside" against any
  // label with the untrusted prefix: two lookups instead of a scan.
  for (const std::string& forbidden : string_items(not_after)) {
    // For not_after ["untrusted"], any seen label starting with "untrusted:", including one added
    // for a reads_outside tool, breaks the rule.
    const bool broken =
        facts.allowed_tools.contains(forbidden) || facts.labels_seen.contains(forbidden) ||
        ((forbidden == "untrusted" || forbidden == "reads_outside") && facts.untrusted_seen);
    if (broken) return "not after " + forbidden;
  }
  return std::nullopt;
}

// A limit that is missing, not a number or below 1 is no rule; with at_most 2 and two earlier
// runs, the call is refused.
std::optional<std::string> broken_at_most(const json_value& at_most,
                                          const history_facts& facts) {
  const std::int64_t limit = at_most.is_number() ? rounded_saturated(at_most.number) : 0;
  if (limit >= 1 && facts.runs_of_tool >= limit) return "at most " + std::to_string(limit);
  return std::nullopt;
}

// Whether the origin is the prefix itself or the prefix and a point.
bool origin_names(std::string_view origin, std::string_view prefix) {
  return origin == prefix ||
         (origin.size() > prefix.size() && starts_with(origin, prefix) &&
          origin[prefix.size()] == '.');
}

}  // namespace

std::optional<std::string> broken_order_rule(const tool_index& tools, const json_value& tool,
                                             const json_value& history, const json_value& origins,
                                             const std::vector<std::string>& call_labels) {
  const json_value& order = member_of(tool, "order");
  if (!order.is_object()) return std::nullopt;
  const history_facts facts =
      facts_of(tools, history, string_member(tool, "name"), call_labels);
  const json_value& after = member_of(order, "after");
  if (auto rule = broken_after(after, facts)) return rule;
  if (auto rule = broken_binding(after, history, origins)) return rule;
  if (auto rule = broken_not_after(member_of(order, "not_after"), facts)) return rule;
  return broken_at_most(member_of(order, "at_most"), facts);
}

bool label_matches(std::string_view not_after_entry, std::string_view label) {
  if (not_after_entry == label) return true;
  // Every label with the prefix is longer than the prefix's nine bytes before
  // the colon, so the prefix test is the whole condition.
  return (not_after_entry == "untrusted" || not_after_entry == "reads_outside") &&
         starts_with(label, untrusted_prefix);
}

compensation_result test_compensation(const tool_index& tools, const json_value& request,
                                      const json_value& history, const json_value& origins,
                                      std::string_view tool_name, const json_value& arguments) {
  compensation_result result;
  // The step is rounded and saturated, so 1.5 names step 2 and a huge value names no entry.
  const std::int64_t step = rounded_saturated(member_of(request, "compensation_of").number);
  const json_value& target = history_entry_at(history, step);
  // Only a target whose outcome is "ran" can be undone; one already compensated, or out of range,
  // leaves the result as constructed.
  const bool target_ran = took_effect(target) && outcome_of(target) == "ran";

  // Any allowed compensation of the same step that did not fail spends the step and reports its
  // own step; a failed one leaves the step open.
  if (target_ran && history.is_array()) {
    for (const json_value& entry : history.elements) {
      const json_value& compensates = member_of(entry, "compensation_of");
      if (was_allowed(entry) && compensates.is_number() &&
          rounded_saturated(compensates.number) == step && outcome_of(entry) != "failed") {
        result.verdict = compensation_verdict::spent;
        result.compensated_at = copy_value(member_of(entry, "step"));
        return result;
      }
    }
  }

  const json_value* target_tool =
      target_ran ? tools.find(string_member(target, "tool")) : nullptr;
  const json_value& compensation =
      target_tool != nullptr ? member_of(*target_tool, "compensation") : shared_null();
  if (!compensation.is_object() || string_member(compensation, "tool") != tool_name)
    return result;
  const std::string step_text = std::to_string(step);
  const json_value& sources = member_of(compensation, "arguments");
  // Names of the map, and origins by name: one lookup per argument, however
  // many arguments the call and the map hold.
  std::unordered_set<std::string_view, keyed_text_hash> named;
  if (sources.is_object()) {
    const origin_index origin_of_argument(origins);
    named.reserve(sources.members.size());
    for (const json_member& source : sources.members) {
      // For step 4, a source "$result.id" must come from "result:4" or "result:4.<field>", any
      // other source from "args:4"; "result:40" matches neither.
      const std::string prefix =
          (starts_with(string_or(source.value), "$result.") ? "result:" : "args:") + step_text;
      if (!origin_names(origin_of_argument.find(source.name), prefix)) return result;
      named.insert(source.name);
    }
  }
  // Every argument of the call must be named in the map; with no map object, any argument fails.
  if (arguments.is_object())
    for (const json_member& argument : arguments.members)
      if (!named.contains(argument.name)) return result;
  result.verdict = compensation_verdict::passes;
  return result;
}

// Any saga entry naming the tool with a non-empty compensable array makes it a pivot.
bool is_irreversible_pivot(const json_value& request, std::string_view tool_name) {
  const json_value& saga = member_of(member_of(request, "plan"), "saga");
  if (!saga.is_array()) return false;
  for (const json_value& pivot : saga.elements) {
    const json_value& compensable = member_of(pivot, "compensable");
    if (string_member(pivot, "tool") == tool_name && compensable.is_array() &&
        !compensable.elements.empty())
      return true;
  }
  return false;
}

}  // namespace brenmoor
