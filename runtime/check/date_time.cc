#include "runtime/check/date_time.h"

#include "runtime/check/leading_integer.h"

namespace brenmoor {
namespace {

// Division and remainder rounded towards minus infinity.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

std::int64_t floor_mod(std::int64_t a, std::int64_t b) { return a - floor_div(a, b) * b; }

// A field at a fixed position, read as a leading integer of 32 bits; the
// field may be cut short by the end of the text.
std::optional<std::int64_t> field_at(std::string_view text, std::size_t at, std::size_t length) {
  if (at >= text.size()) return std::nullopt;
  const auto value = leading_int32(text.substr(at, length));
  if (!value) return std::nullopt;
  return *value;
}

bool is_digit(char byte) { return byte >= '0' && byte <= '9'; }

// a * b + c, checked.
std::optional<std::int64_t> multiply_add(std::int64_t a, std::int64_t b, std::int64_t c) {
  std::int64_t product = 0;
  std::int64_t sum = 0;
  if (__builtin_mul_overflow(a, b, &product) || __builtin_add_overflow(product, c, &sum))
    return std::nullopt;
  return sum;
}

}  // namespace

std::optional<std::int64_t> days_from_civil(std::int64_t year, std::int64_t month,
                                            std::int64_t day) {
  // Callers pass 32-bit fields, so these bounds only guard direct misuse.
  constexpr std::int64_t bound = std::int64_t{1} << 40;
  if (year < -bound || year > bound || month < -bound || month > bound || day < -bound ||
      day > bound)
    return std::nullopt;
  year += floor_div(month - 1, 12);
  month = floor_mod(month - 1, 12) + 1;
  // Count from 1 March so that the leap day ends the year; no month table,
  // the month lengths come from the 153/5 progression.
  if (month <= 2) year -= 1;
  const std::int64_t era = floor_div(year, 400);
  const std::int64_t year_of_era = year - era * 400;
  const std::int64_t day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const std::int64_t day_of_era =
      year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

std::optional<std::int64_t> seconds_of_date_time(std::string_view text) {
  if (text.size() < 20) return std::nullopt;
  const auto year = field_at(text, 0, 4);
  const auto month = field_at(text, 5, 2);
  const auto day = field_at(text, 8, 2);
  const auto hour = field_at(text, 11, 2);
  const auto minute = field_at(text, 14, 2);
  const auto second = field_at(text, 17, 2);
  if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
  const auto days = days_from_civil(*year, *month, *day);
  if (!days) return std::nullopt;

  std::optional<std::int64_t> seconds = multiply_add(*days, 86400, 0);
  if (seconds) seconds = multiply_add(*hour, 3600, *seconds);
  if (seconds) seconds = multiply_add(*minute, 60, *seconds);
  if (seconds) seconds = multiply_add(*second, 1, *seconds);
  if (!seconds) return std::nullopt;

  const std::size_t sign = text.find_first_of("+-", 19);
  if (sign == std::string_view::npos || text.size() < sign + 5) return seconds;
  const auto offset_hours = field_at(text, sign + 1, 2);
  // "+05:30" keeps its minutes after the colon, "+0530" right after the
  // hours; reading "+0530" at the colon's place would see "0" and take the
  // offset for five hours.
  const std::size_t minutes_at = is_digit(text[sign + 3]) ? sign + 3 : sign + 4;
  const auto offset_minutes = field_at(text, minutes_at, 2);
  if (!offset_hours || !offset_minutes) return std::nullopt;
  const auto offset = multiply_add(*offset_hours, 60, *offset_minutes);
  const auto offset_seconds = offset ? multiply_add(*offset, 60, 0) : std::nullopt;
  if (!offset_seconds) return std::nullopt;
  std::int64_t utc = 0;
  if (text[sign] == '+' ? __builtin_sub_overflow(*seconds, *offset_seconds, &utc)
                        : __builtin_add_overflow(*seconds, *offset_seconds, &utc))
    return std::nullopt;
  return utc;
}

std::optional<std::int64_t> parse_time(const json_value& now) {
  if (now.kind == json_kind::number) return rounded_whole(now.number);
  if (now.kind == json_kind::string) return seconds_of_date_time(now.string);
  return std::nullopt;
}

}  // namespace brenmoor
