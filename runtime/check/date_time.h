// The time a tool check decides expiries by.
//
// A request's "now" is either a count of seconds since 1970-01-01 00:00:00
// UTC or a date-time text "YYYY-MM-DDTHH:MM:SS" followed by a zone, fraction
// or offset. Every conversion is range-checked and the arithmetic is checked,
// so a huge year, field or count is unreadable rather than wrapped round.
//
// Pure functions; safe on any number of threads.
#ifndef BRENMOOR_RUNTIME_CHECK_DATE_TIME_H
#define BRENMOOR_RUNTIME_CHECK_DATE_TIME_H

#include <cstdint>
#include <optional>
#include <string_view>

#include "runtime/json/json.h"

namespace brenmoor {

// Days from 1970-01-01 to the given date of the proleptic Gregorian calendar.
// A month outside 1..12 carries into the year (month 13 is January of the
// next year, month 0 December of the year before); the day is added as it
// comes, so 2026-02-31 is 2026-03-03. Nothing when the result overflows.
[[nodiscard]] std::optional<std::int64_t> days_from_civil(std::int64_t year, std::int64_t month,
                                                          std::int64_t day);

// Seconds since the epoch of a date-time text of at least 20 bytes, with its
// offset applied; nothing when the text is shorter, a field is unreadable or
// the seconds do not fit a signed 64-bit count. The offset is read after the
// first "+" or "-" at byte 19 or later, as "+HH:MM" or "+HHMM".
[[nodiscard]] std::optional<std::int64_t> seconds_of_date_time(std::string_view text);

// The request's "now": a number rounded half away from zero, or a date-time
// text; nothing for anything else or a value out of the 64-bit range.
[[nodiscard]] std::optional<std::int64_t> parse_time(const json_value& now);

}  // namespace brenmoor

#endif  // BRENMOOR_RUNTIME_CHECK_DATE_TIME_H
