#include "runtime/json/keyed_hash.h"
#include "runtime/schema/destinations.h"

#include <array>
#include <cstddef>
#include <deque>
#include <memory_resource>
#include <optional>
#include <unordered_set>

namespace brenmoor {
namespace {

// Fewer UTF-16 units than this and a token is never a destination: "ok", "/a".
constexpr std::size_t kShortestDestination = 3;
// Longest file extension, in UTF-16 units, that makes "dir/name.ext" a path.
constexpr std::size_t kLongestExtension = 5;

struct decoded_point {
  char32_t value;
  std::size_t bytes;
};

// Lenient UTF-8: a lead byte takes as many following bytes as it asks for
// when they are there, without checking them; any other byte, a stray
// continuation or a truncated lead included, is a code point of its own value.
decoded_point decode_at(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  const std::size_t after = text.size() - at - 1;
  if (lead >= 0xF0 && after >= 3) {
    return {static_cast<char32_t>((lead & 0x07u) << 18 | (byte(at + 1) & 0x3Fu) << 12 |
                                  (byte(at + 2) & 0x3Fu) << 6 | (byte(at + 3) & 0x3Fu)),
            4};
  }
  if (lead >= 0xE0 && after >= 2) {
    return {static_cast<char32_t>((lead & 0x0Fu) << 12 | (byte(at + 1) & 0x3Fu) << 6 |
                                  (byte(at + 2) & 0x3Fu)),
            3};
  }
  if (lead >= 0xC0 && after >= 1) {
    return {static_cast<char32_t>((lead & 0x1Fu) << 6 | (byte(at + 1) & 0x3Fu)), 2};
  }
  return {lead, 1};
}

bool is_ascii_letter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char32_t c) { return c >= '0' && c <= '9'; }
bool is_hex_digit(char c) {
  return is_ascii_digit(static_cast<unsigned char>(c)) || (c >= 'a' && c <= 'f') ||
         (c >= 'A' && c <= 'F');
}

// Letters are the ASCII ones and every code point from U+00C0 on except the
// multiplication and division signs.
bool is_letter(char32_t c) {
  return is_ascii_letter(c) || (c >= 0xC0 && c != 0xD7 && c != 0xF7);
}
bool is_letter_or_digit(char32_t c) { return is_letter(c) || is_ascii_digit(c); }

const std::array<bool, 256>& delimiter_table() {
  static const std::array<bool, 256> table = [] {
    std::array<bool, 256> bytes{};
    for (const unsigned char c : std::string_view("\"'()[]{}<>,;!?")) bytes[c] = true;
    return bytes;
  }();
  return table;
}

bool is_delimiter(char c) { return delimiter_table()[static_cast<unsigned char>(c)]; }

bool starts_with_lowercased(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

bool looks_like_email(std::string_view token) {
  const std::size_t at_sign = token.find('@');
  if (at_sign == std::string_view::npos || at_sign == 0) return false;
  const std::size_t point = token.find('.', at_sign + 1);
  if (point == std::string_view::npos || point < at_sign + 2) return false;
  return token.back() != '.';
}

// Every code point of a label is a letter, an ASCII digit or a hyphen.
bool is_host_label(std::string_view label) {
  if (label.empty()) return false;
  for (std::size_t at = 0; at < label.size();) {
    const decoded_point point = decode_at(label, at);
    if (!is_letter(point.value) && !is_ascii_digit(point.value) && point.value != '-') {
      return false;
    }
    at += point.bytes;
  }
  return true;
}

// A top-level label is two or more ASCII letters. Either case is taken:
// host names are case-insensitive, so "EVIL.EXAMPLE/x" names the same place
// as "evil.example/x".
bool is_top_level_label(std::string_view label) {
  if (label.size() < 2) return false;
  for (const char c : label) {
    if (!is_ascii_letter(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

bool is_colon_hex_run(std::string_view text) {
  std::size_t colons = 0;
  for (const char c : text) {
    if (c == ':') {
      ++colons;
    } else if (!is_hex_digit(c)) {
      return false;
    }
  }
  return colons >= 2 && (colons >= 3 || text.find("::") != std::string_view::npos);
}

// Four parts of one to three digits, each below 256, leading zeros allowed.
bool is_quad(std::string_view text) {
  std::size_t parts = 0;
  std::size_t start = 0;
  while (true) {
    const std::size_t point = text.find('.', start);
    const std::size_t end = point == std::string_view::npos ? text.size() : point;
    if (++parts > 4 || end - start < 1 || end - start > 3) return false;
    unsigned value = 0;
    for (std::size_t i = start; i < end; ++i) {
      if (!is_ascii_digit(static_cast<unsigned char>(text[i]))) return false;
      value = value * 10 + static_cast<unsigned>(text[i] - '0');
    }
    if (value >= 256) return false;
    if (point == std::string_view::npos) break;
    start = point + 1;
  }
  return parts == 4;
}

// Whether `token` has "scheme:" followed by two slashes where a backslash
// stands for one or both ("https:/\\evil.example"): browsers read it as a
// slash, so the text names the same place as "https://evil.example".
bool has_backslashed_authority(std::string_view token) {
  const auto is_slash = [](char c) { return c == '/' || c == '\\'; };
  for (std::size_t colon = token.find(':', 1); colon != std::string_view::npos && colon + 2 < token.size();
       colon = token.find(':', colon + 1)) {
    const char first = token[colon + 1];
    const char second = token[colon + 2];
    if (is_slash(first) && is_slash(second) && (first == '\\' || second == '\\')) return true;
  }
  return false;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The text with every "%" and two hex digits replaced by that byte (other
// "%" signs kept), or nothing when it holds no such escape.
std::optional<std::string> percent_decoded(std::string_view text) {
  std::string decoded;
  bool any = false;
  std::size_t from = 0;
  for (std::size_t at = text.find('%'); at != std::string_view::npos && at + 2 < text.size();
       at = text.find('%', at + 1)) {
    const int high = hex_value(text[at + 1]);
    const int low = hex_value(text[at + 2]);
    if (high < 0 || low < 0) continue;
    any = true;
    decoded.append(text.substr(from, at - from));
    decoded.push_back(static_cast<char>(high * 16 + low));
    from = at + 3;
    at += 2;
  }
  if (!any) return std::nullopt;
  decoded.append(text.substr(from));
  return decoded;
}

void scan_tokens(std::string_view text, std::vector<std::string>& found,
                 std::unordered_set<std::string_view, keyed_text_hash>& seen) {
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = text.find_first_of(std::string_view(" \t\n\r", 4), start);
    const std::size_t stop = end == std::string_view::npos ? text.size() : end;
    const std::string_view token = trim_token(text.substr(start, stop - start));
    if (!token.empty() && is_destination_token(token) && seen.insert(token).second) {
      found.emplace_back(token);
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
}

// One text of the arguments, a string value or a member name: its tokens,
// then those of its percent-decoded form, whose bytes `decoded` keeps alive
// for the de-duplicating views.
void scan_text(std::string_view text, std::vector<std::string>& found,
               std::unordered_set<std::string_view, keyed_text_hash>& seen, std::pmr::deque<std::string>& decoded) {
  scan_tokens(text, found, seen);
  if (std::optional<std::string> plain = percent_decoded(text)) {
    decoded.push_back(std::move(*plain));
    scan_tokens(decoded.back(), found, seen);
  }
}

}  // namespace

std::vector<char32_t> code_points(std::string_view text) {
  std::vector<char32_t> points;
  for (std::size_t at = 0; at < text.size();) {
    const decoded_point point = decode_at(text, at);
    points.push_back(point.value);
    at += point.bytes;
  }
  return points;
}

std::size_t utf16_length(std::string_view text) {
  std::size_t units = 0;
  for (std::size_t at = 0; at < text.size();) {
    const decoded_point point = decode_at(text, at);
    units += point.value > 0xFFFF ? 2 : 1;
    at += point.bytes;
  }
  return units;
}

std::string_view trim_token(std::string_view token) {
  while (!token.empty() && is_delimiter(token.front())) token.remove_prefix(1);
  while (!token.empty() && (is_delimiter(token.back()) || token.back() == '.')) {
    token.remove_suffix(1);
  }
  return token;
}

bool is_dotted_quad(std::string_view token) {
  const std::size_t colon = token.find(':');
  const std::string_view address =
      colon == std::string_view::npos || colon == 0 ? token : token.substr(0, colon);
  return is_quad(address);
}

bool looks_like_ipv6(std::string_view token) {
  const auto is_bracket = [](char c) { return c == '[' || c == ']'; };
  while (!token.empty() && is_bracket(token.front())) token.remove_prefix(1);
  while (!token.empty() && is_bracket(token.back())) token.remove_suffix(1);
  if (token.find('.') == std::string_view::npos) return is_colon_hex_run(token);
  // An IPv4-mapped or -compatible address such as ::ffff:10.0.0.1 ends in a
  // dotted quad; it names the same IPv4 destination and is caught as one.
  const std::size_t last_colon = token.rfind(':');
  if (last_colon == std::string_view::npos) return false;
  return is_colon_hex_run(token.substr(0, last_colon + 1)) &&
         is_quad(token.substr(last_colon + 1));
}

bool looks_like_path(std::string_view token) {
  if (token.starts_with("./") || token.starts_with("../") || token.starts_with("~/") ||
      token.starts_with("\\\\")) {
    return true;
  }
  if (!token.empty()) {
    const decoded_point first = decode_at(token, 0);
    if (first.bytes < token.size()) {
      const decoded_point second = decode_at(token, first.bytes);
      if (first.value == '/' && is_letter_or_digit(second.value)) return true;
      const std::size_t third_at = first.bytes + second.bytes;
      if (third_at < token.size() && is_letter(first.value) && second.value == ':') {
        const char32_t third = decode_at(token, third_at).value;
        if (third == '\\' || third == '/') return true;
      }
    }
  }
  const std::size_t separator = token.find_last_of(std::string_view("/\\", 2));
  if (separator == std::string_view::npos || separator == 0 || separator + 1 == token.size()) {
    return false;
  }
  const std::string_view segment = token.substr(separator + 1);
  const std::size_t point = segment.rfind('.');
  if (point == std::string_view::npos || point == 0 || point + 1 == segment.size()) return false;
  const std::string_view extension = segment.substr(point + 1);
  if (utf16_length(extension) > kLongestExtension) return false;
  for (std::size_t at = 0; at < extension.size();) {
    const decoded_point code = decode_at(extension, at);
    if (!is_letter_or_digit(code.value)) return false;
    at += code.bytes;
  }
  return true;
}

bool looks_like_destination(std::string_view token) {
  if (utf16_length(token) < kShortestDestination) return false;
  if (token.find("://", 1) != std::string_view::npos) return true;
  if (has_backslashed_authority(token)) return true;
  if (starts_with_lowercased(token, "www.")) return true;
  if (looks_like_email(token)) return true;
  if (is_dotted_quad(token)) return true;
  if (looks_like_ipv6(token)) return true;
  return looks_like_path(token);
}

bool host_name_shape(std::string_view token, std::size_t& labels, bool& has_rest) {
  labels = 0;
  has_rest = false;
  if (utf16_length(token) < kShortestDestination) return false;
  std::string_view host = token;
  const std::size_t end = token.find_first_of(std::string_view("/:?#", 4));
  if (end != std::string_view::npos && end >= 1) {
    host = token.substr(0, end);
    has_rest = true;
  }
  bool every_label_valid = true;
  std::string_view last_label;
  std::size_t start = 0;
  while (true) {
    const std::size_t point = host.find('.', start);
    const std::size_t stop = point == std::string_view::npos ? host.size() : point;
    last_label = host.substr(start, stop - start);
    ++labels;
    if (every_label_valid && !is_host_label(last_label)) every_label_valid = false;
    if (point == std::string_view::npos) break;
    start = point + 1;
  }
  return labels >= 2 && every_label_valid && is_top_level_label(last_label);
}

// Left unreported on purpose, as each would flag ordinary text: a bare
// two-label host ("x.test" has the shape of "report.pdf" and "e.g"), a host
// whose points are ideographic or full-width full stops (Japanese prose), and
// an IPv4 address written as one decimal number (any long number).
bool is_destination_token(std::string_view token) {
  if (looks_like_destination(token)) return true;
  std::size_t labels = 0;
  bool has_rest = false;
  return host_name_shape(token, labels, has_rest) && (labels >= 3 || has_rest);
}

std::vector<std::string> destinations_in(const json_value& arguments) {
  std::vector<std::string> found;
  // Views into the argument texts and the decoded copies, which outlive this
  // call's de-duplication: it stays linear however many tokens there are.
  std::unordered_set<std::string_view, keyed_text_hash> seen;
  // The walk's own bookkeeping of a small argument fits on the stack.
  std::array<std::byte, 2048> stack_bytes;
  std::pmr::monotonic_buffer_resource stack_memory(stack_bytes.data(), stack_bytes.size());
  std::pmr::deque<std::string> decoded(&stack_memory);
  // Depth-first with an explicit stack, so that nesting cannot exhaust the
  // call stack; children are pushed in reverse to be visited in order, and
  // a member's name before its value.
  struct pending_text {
    const json_value* value;  // null for a member name
    std::string_view name;
  };
  std::pmr::vector<pending_text> pending({{&arguments, {}}}, &stack_memory);
  while (!pending.empty()) {
    const pending_text next = pending.back();
    pending.pop_back();
    if (next.value == nullptr) {
      scan_text(next.name, found, seen, decoded);
      continue;
    }
    const json_value& value = *next.value;
    switch (value.kind) {
      case json_kind::string:
        scan_text(value.string, found, seen, decoded);
        break;
      case json_kind::array:
        for (auto it = value.elements.rbegin(); it != value.elements.rend(); ++it) {
          pending.push_back({&*it, {}});
        }
        break;
      case json_kind::object:
        for (auto it = value.members.rbegin(); it != value.members.rend(); ++it) {
          pending.push_back({&it->value, {}});
          pending.push_back({nullptr, it->name});
        }
        break;
      default:
        break;
    }
  }
  return found;
}

}  // namespace brenmoor
