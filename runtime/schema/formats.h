// String formats that the argument schema checker understands.
//
// Each test is an exact byte-level shape check: it looks at ASCII bytes only,
// never consults a locale or a resolver, and knows no calendar beyond the
// Gregorian leap-year rule. The tests are re-entrant; the set of known format
// names is the only shared datum, built once and only read afterwards. No
// test fails in any way other than by returning false.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

namespace brenmoor {

// The seven format names the checker tests: "email", "uri", "date",
// "date-time", "uuid", "ipv4", "ipv6" (compared byte-wise, case-sensitive).
const std::set<std::string, std::less<>>& known_formats();

// Sets `known` to whether `format` is a known format name and returns whether
// `text` holds it. An unknown name holds any text; the caller decides what an
// unknown name means by `known` alone.
bool format_holds(std::string_view format, std::string_view text, bool& known);

// "date": YYYY-MM-DD with a real day of a real month.
bool is_date(std::string_view text);
// "date-time": a date, "T" or "t", hh:mm:ss, an optional fraction and a zone.
bool is_date_time(std::string_view text);
// "email": one at sign after a non-empty local part, a dotted domain, no blanks.
bool is_email_address(std::string_view text);
// "ipv4": four decimal parts of 0 to 255 without leading zeros.
bool is_ipv4_address(std::string_view text);
// "ipv6": hex groups with at most one "::", optionally ending in an IPv4 address.
bool is_ipv6_address(std::string_view text);

// The decimal value of `count` bytes of `text` from `start`. Callers pass only
// bytes they have already found to be ASCII digits, and at most nine of them.
std::uint32_t decimal_at(std::string_view text, std::size_t start, std::size_t count);

}  // namespace brenmoor
