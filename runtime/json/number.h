// Locale-free conversion of JSON number text to a double and back (internal
// to the JSON reader and writers; other code reads numbers through parse_json
// and writes them with format_json_number in json.h).
#ifndef BRENMOOR_RUNTIME_JSON_NUMBER_H
#define BRENMOOR_RUNTIME_JSON_NUMBER_H

#include <cstddef>
#include <optional>
#include <string_view>

namespace brenmoor {

// `text` already matches the JSON number grammar. Returns the nearest double
// (a value below the smallest subnormal reads as a signed zero, as strtod
// gives), or nothing when the magnitude is beyond the largest double.
std::optional<double> json_number_from_text(std::string_view text);

// The longest text put_json_number writes ("%.17g" of a double: sign, 17
// digits, point, "e-308").
inline constexpr std::size_t kLongestJsonNumber = 24;

// Writes format_json_number(value) at `at`, which has room for
// kLongestJsonNumber bytes, and returns the end of what it wrote.
char* put_json_number(double value, char* at);

}  // namespace brenmoor

#endif  // BRENMOOR_RUNTIME_JSON_NUMBER_H
