/*
 * Reads single facts from entries and from the history array; took_effect builds on was_allowed
 * and outcome_of, and history_entry_at bounds its index by history_length.
 */
#include "runtime/check/history_entry.h"

namespace brenmoor {

std::string outcome_of(const json_value& entry) { return string_member(entry, "outcome"); }

bool was_allowed(const json_value& entry) {
  const json_value& answer = member_of(entry, "answer");
  return answer.is_string() && answer.string == "allow";
}

bool took_effect(const json_value& entry) {
  if (!was_allowed(entry)) return false;
  const std::string outcome = outcome_of(entry);
  return outcome == "ran" || outcome == "compensated";
}

std::size_t history_length(const json_value& history) {
  return history.is_array() ? history.elements.size() : 0;
}

const json_value& history_entry_at(const json_value& history, std::int64_t index) {
  // A negative index is refused before the cast, so -1 cannot wrap to a huge size_t.
  if (index < 0 || static_cast<std::size_t>(index) >= history_length(history))
    return shared_null();
  return history.elements[static_cast<std::size_t>(index)];
}

}  // namespace brenmoor
