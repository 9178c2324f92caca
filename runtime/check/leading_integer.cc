/*
 * Reads whole numbers out of texts and rounds JSON numbers to 64-bit integers. Both text readers
 * call leading_integer and differ only in the range they pass. rounded_saturated builds on
 * rounded_whole and clamps where that gives nothing.
 */
#include "runtime/check/leading_integer.h"

#include <cmath>
#include <limits>

namespace brenmoor {
namespace {

bool is_space(char byte) {
  return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\v' || byte == '\f' ||
         byte == '\r';
}

bool is_digit(char byte) { return byte >= '0' && byte <= '9'; }

}  // namespace

std::optional<std::int64_t> leading_integer(std::string_view text, std::int64_t low,
                                            std::int64_t high) {
  std::size_t at = 0;
  while (at < text.size() && is_space(text[at])) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    negative = text[at] == '-';
    ++at;
  }
  // At least one digit must follow the white space and sign, so "", "+" and "-x" give nothing.
  if (at >= text.size() || !is_digit(text[at])) return std::nullopt;
  // Accumulate towards the sign so that the most negative value is reachable;
  // every step is checked, so any number of digits is safe.
  std::int64_t value = 0;
  for (; at < text.size() && is_digit(text[at]); ++at) {
    const int digit = text[at] - '0';
    if (__builtin_mul_overflow(value, 10, &value)) return std::nullopt;
    if (negative ? __builtin_sub_overflow(value, digit, &value)
                 : __builtin_add_overflow(value, digit, &value))
      return std::nullopt;
  }
  // The range is tested only after every digit is read, so leading_int32 of "3000000000" gives
  // nothing rather than a clamped value.
  if (value < low || value > high) return std::nullopt;
  return value;
}

std::optional<std::int32_t> leading_int32(std::string_view text) {
  const auto value = leading_integer(text, std::numeric_limits<std::int32_t>::min(),
                                     std::numeric_limits<std::int32_t>::max());
  if (!value) return std::nullopt;
  return static_cast<std::int32_t>(*value);
}

std::optional<std::int64_t> leading_int64(std::string_view text) {
  return leading_integer(text, std::numeric_limits<std::int64_t>::min(),
                         std::numeric_limits<std::int64_t>::max());
}

std::optional<std::int64_t> rounded_whole(double number) {
  if (!std::isfinite(number)) return std::nullopt;
  const double rounded = std::round(number);
  // 2^63 is exact as a double; the range is [-2^63, 2^63).
  constexpr double limit = 9223372036854775808.0;
  // 2.5 rounds to 3 and -2.5 to -3; exactly -2^63 passes while 2^63 is refused, so the cast below
  // always has an int64 to land on.
  if (rounded < -limit || rounded >= limit) return std::nullopt;
  return static_cast<std::int64_t>(rounded);
}

std::int64_t rounded_saturated(double number) {
  // NaN is caught here because rounded_whole also refuses it, and `number < 0` is false for NaN,
  // which would otherwise give the maximum.
  if (std::isnan(number)) return 0;
  if (const auto whole = rounded_whole(number)) return *whole;
  return number < 0 ? std::numeric_limits<std::int64_t>::min()
                    : std::numeric_limits<std::int64_t>::max();
}

}  // namespace brenmoor
