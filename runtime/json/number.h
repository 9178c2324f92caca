// Locale-free conversion of JSON number text to a double (internal to the
// JSON reader; other code reads numbers through parse_json). Writing is
// format_json_number in json.h.
#ifndef BRENMOOR_RUNTIME_JSON_NUMBER_H
#define BRENMOOR_RUNTIME_JSON_NUMBER_H

#include <optional>
#include <string_view>

namespace brenmoor {

// `text` already matches the JSON number grammar. Returns the nearest double
// (a value below the smallest subnormal reads as a signed zero, as strtod
// gives), or nothing when the magnitude is beyond the largest double.
std::optional<double> json_number_from_text(std::string_view text);

}  // namespace brenmoor

#endif  // BRENMOOR_RUNTIME_JSON_NUMBER_H
