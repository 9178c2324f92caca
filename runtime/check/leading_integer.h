// Whole numbers read out of texts and out of JSON numbers.
//
// Texts inside requests (the fields of a date-time, the step of an origin,
// the expiry of a confirmation token) carry numbers that are read the way a
// leading-integer parse reads them: optional white space, an optional sign,
// then decimal digits up to the first byte that is not one. Unlike strtol,
// a value outside the asked range is unreadable rather than clamped, so a
// token or date can never be read as a different number than it spells.
//
// Pure functions; safe on any number of threads.
#ifndef BRENMOOR_RUNTIME_CHECK_LEADING_INTEGER_H
#define BRENMOOR_RUNTIME_CHECK_LEADING_INTEGER_H

#include <cstdint>
#include <optional>
#include <string_view>

namespace brenmoor {

// The leading integer of `text` when it has at least one digit and lies in
// [low, high]; nothing otherwise.
[[nodiscard]] std::optional<std::int64_t> leading_integer(std::string_view text, std::int64_t low,
                                                          std::int64_t high);

// The leading integer of `text` within the signed 32-bit range.
[[nodiscard]] std::optional<std::int32_t> leading_int32(std::string_view text);

// The leading integer of `text` within the signed 64-bit range.
[[nodiscard]] std::optional<std::int64_t> leading_int64(std::string_view text);

// `number` rounded half away from zero, when the result is a signed 64-bit
// integer; nothing for NaN, infinities and values beyond that range.
[[nodiscard]] std::optional<std::int64_t> rounded_whole(double number);

// `number` rounded half away from zero, saturated at the ends of the signed
// 64-bit range (NaN gives 0): for steps and counts that are only compared
// with the sizes of histories, where a value beyond the range compares as
// the range's end does.
[[nodiscard]] std::int64_t rounded_saturated(double number);

}  // namespace brenmoor

#endif  // BRENMOOR_RUNTIME_CHECK_LEADING_INTEGER_H
