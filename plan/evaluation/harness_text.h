// What the ratchet and the typo arm share in their texts and baselines: the
// 27-character label field of report lines, shares written with one
// decimal and a full stop whatever the locale, and the reading of a
// baseline's limits.
//
// Errors: ReadLimit and ReadBaselineRoot raise kiv::Error (kJsonReading)
// whose message begins with the JSON pointer of the offending value. Pure
// functions; thread-safe.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kiv {

class JsonDocument;
class JsonValue;

namespace Harness {

// Two spaces, the label left-aligned in 23 characters, and ": ".
std::string Label(std::string_view label);

// The percentage rounded to one decimal on its exact binary value, halves
// away from zero, then "%": 50 gives "50.0%", 6.25 gives "6.3%", and 0.15
// (as a double 0.1499999999999999944...) gives "0.1%". Not Bench::RoundAway,
// whose step through ten times the value rounds first and so takes that
// 0.15 up to 0.2.
std::string Percent(double percentage);

// The shortest text that reads back as the same double, as reports write
// their ratios; never a locale's.
std::string Shortest(double value);

// The entries joined with `separator`.
std::string Joined(const std::vector<std::string>& entries, std::string_view separator);

// A limit as a baseline stores it: an integer from 0 to 2,147,483,647
// written without fraction or exponent. A missing member reads as 0.
std::int32_t ReadLimit(const JsonValue& object, std::string_view name);
// An optional limit: absent when the member is missing or null.
std::optional<std::int32_t> ReadOptionalLimit(const JsonValue& object, std::string_view name);

// The root of a baseline document, refused unless it is an object. The
// document is parsed strictly.
const JsonValue& BaselineRoot(const JsonDocument& document);

}  // namespace Harness
}  // namespace kiv
