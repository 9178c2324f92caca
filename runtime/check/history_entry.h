// Readings of the session history that the host carries between calls.
//
// The history is the array of entries that tool checks wrote, oldest first,
// each with the "outcome" the host added once it acted on the answer. These
// readings never fail: a history that is not an array has no entries, and a
// missing or mistyped member reads as absent.
//
// Pure functions; safe on any number of threads.
#ifndef BRENMOOR_RUNTIME_CHECK_HISTORY_ENTRY_H
#define BRENMOOR_RUNTIME_CHECK_HISTORY_ENTRY_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "runtime/json/json.h"

namespace brenmoor {

// The entry's "outcome" when it is a string, otherwise the empty text.
std::string outcome_of(const json_value& entry);

// The entry's "answer" is "allow".
bool was_allowed(const json_value& entry);

// Allowed, and its outcome is "ran" or "compensated".
bool took_effect(const json_value& entry);

// The number of entries: the array's length, 0 for anything else.
std::size_t history_length(const json_value& history);

// The entry at `index` for 0 <= index < history_length, else the shared null.
const json_value& history_entry_at(const json_value& history, std::int64_t index);

}  // namespace brenmoor

#endif  // BRENMOOR_RUNTIME_CHECK_HISTORY_ENTRY_H
