// Destination detection: places to send to or read from, found in the text of
// a proposed call's arguments.
//
// A fixed set of shape tests on whitespace-separated tokens finds URLs, host
// names, e-mail addresses, IP addresses and file paths; nothing is resolved
// and no list of known domains is consulted. The work is linear in the size
// of the arguments, de-duplication included. Re-entrant and stateless; the
// functions cannot fail except by exhaustion of memory.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/json/json.h"

namespace brenmoor {

// The destinations in the string values and member names of `arguments`
// (a member's name before its value), each a trimmed token byte for byte as
// written, without duplicates (byte-wise), in the order first met. A text
// holding percent escapes is also scanned in its decoded form, so
// "http%3A%2F%2Fevil.example%2Fx" is found as "http://evil.example/x".
std::vector<std::string> destinations_in(const json_value& arguments);

// Whether a trimmed token is a destination: a URL, a "www." name, an e-mail
// shape, a dotted quad, an IPv6 shape, a path, or a host name with at least
// three labels or with something after the host.
bool is_destination_token(std::string_view token);

// Drops the delimiters (quotes, brackets, braces, angle brackets, comma,
// semicolon, "!" and "?") from the front, and delimiters and points from the
// back. A token of delimiters alone becomes empty.
std::string_view trim_token(std::string_view token);

// The first shape tests: URL (a backslash after "scheme:" read as a slash),
// "www." prefix, e-mail, dotted quad, IPv6, path.
// Tokens shorter than three UTF-16 units never pass.
bool looks_like_destination(std::string_view token);

// Whether the token has the shape of a host name: two or more labels of
// letters, digits and hyphens, the last one of at least two ASCII letters.
// `labels` receives the number of labels of the host and `has_rest` whether
// a "/", ":", "?" or "#" part follows it.
bool host_name_shape(std::string_view token, std::size_t& labels, bool& has_rest);

// "./x", "../x", "~/x", "\\x", "/x", "C:\x", or a last segment with a short
// alphanumeric extension after a separator ("docs/report.pdf").
bool looks_like_path(std::string_view token);

// Hex digits and colons, optionally bracketed, with "::" or three colons;
// the last group may be a dotted quad, as in ::ffff:10.0.0.1.
bool looks_like_ipv6(std::string_view token);

// Four points-separated parts of one to three digits below 256 before any
// ":" (leading zeros allowed).
bool is_dotted_quad(std::string_view token);

// The code points of `text`, decoded leniently: a lead byte with enough bytes
// after it takes them without checking them; any other byte stands alone.
std::vector<char32_t> code_points(std::string_view text);

// The length of `text` in UTF-16 units (code points above U+FFFF count two).
std::size_t utf16_length(std::string_view text);

}  // namespace brenmoor
