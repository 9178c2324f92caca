/*
 * Implements the format tests as byte scans at fixed positions or split-and-count loops.
 * format_holds routes a format name to one of seven tests. Numeric fields are read by decimal_at
 * only after digits_at has confirmed their bytes. is_date_time reuses is_date on its first ten
 * bytes, and is_ipv6_address reuses is_ipv4_address for a dotted last group.
 */
#include "runtime/schema/formats.h"

#include <array>

namespace brenmoor {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_hex_digit(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// True when every byte of text[start, start + count) is an ASCII digit.
bool digits_at(std::string_view text, std::size_t start, std::size_t count) {
  // Checked first, so a field that runs past the end fails instead of being read out of range:
  // digits_at("12", 1, 2) is false.
  if (start + count > text.size()) return false;
  for (std::size_t i = start; i < start + count; ++i) {
    if (!is_digit(text[i])) return false;
  }
  return true;
}

bool is_leap_year(std::uint32_t year) {
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

std::uint32_t days_in_month(std::uint32_t year, std::uint32_t month) {
  static constexpr std::array<std::uint32_t, 12> kDays = {31, 28, 31, 30, 31, 30,
                                                          31, 31, 30, 31, 30, 31};
  if (month == 2 && is_leap_year(year)) return 29;
  // Requires a month from 1 to 12, which is_date checks before calling; February alone depends on
  // the year.
  return kDays[month - 1];
}

// "hh:mm" at `start`, hours at most 23 and minutes at most 59.
bool is_zone_offset(std::string_view text, std::size_t start) {
  // Exactly five bytes must remain, so nothing may follow the offset; the caller passes a start no
  // further than the end.
  if (text.size() - start != 5) return false;
  if (!digits_at(text, start, 2) || text[start + 2] != ':' || !digits_at(text, start + 3, 2)) {
    return false;
  }
  return decimal_at(text, start, 2) <= 23 && decimal_at(text, start + 3, 2) <= 59;
}

bool is_uri(std::string_view text) {
  const std::size_t colon = text.find(':');
  // The scheme is everything before the first colon. It must be non-empty and the colon must not
  // be the last byte, so "a:" fails and "mailto:x" passes.
  if (colon == std::string_view::npos || colon == 0 || colon + 1 >= text.size()) return false;
  if (!is_ascii_letter(text[0])) return false;
  for (std::size_t i = 1; i < colon; ++i) {
    const char c = text[i];
    if (!is_ascii_letter(c) && !is_digit(c) && c != '+' && c != '-' && c != '.') return false;
  }
  for (const char c : text) {
    if (static_cast<unsigned char>(c) <= 0x20) return false;
  }
  return true;
}

bool is_uuid(std::string_view text) {
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool hyphen_place = i == 8 || i == 13 || i == 18 || i == 23;
    if (hyphen_place ? text[i] != '-' : !is_hex_digit(text[i])) return false;
  }
  return true;
}

}  // namespace

const std::set<std::string, std::less<>>& known_formats() {
  static const std::set<std::string, std::less<>> formats = {
      "email", "uri", "date", "date-time", "uuid", "ipv4", "ipv6"};
  return formats;
}

std::uint32_t decimal_at(std::string_view text, std::size_t start, std::size_t count) {
  std::uint32_t value = 0;
  for (std::size_t i = start; i < start + count; ++i) {
    // There is no overflow check; nine digits stay below 2^32, which is why callers pass at most
    // nine. "2024" gives 2024.
    value = value * 10 + static_cast<std::uint32_t>(text[i] - '0');
  }
  return value;
}

bool is_date(std::string_view text) {
  if (text.size() != 10) return false;
  if (!digits_at(text, 0, 4) || text[4] != '-' || !digits_at(text, 5, 2) || text[7] != '-' ||
      !digits_at(text, 8, 2)) {
    return false;
  }
  const std::uint32_t year = decimal_at(text, 0, 4);
  const std::uint32_t month = decimal_at(text, 5, 2);
  const std::uint32_t day = decimal_at(text, 8, 2);
  // Month 0 is refused here, before days_in_month indexes its table. "2023-02-29" then fails on
  // the day and "2024-02-29" passes.
  if (month < 1 || month > 12) return false;
  return day >= 1 && day <= days_in_month(year, month);
}

bool is_date_time(std::string_view text) {
  // Twenty bytes is the shortest form, "2024-01-01T00:00:00Z", so every index up to 19 read below
  // exists.
  if (text.size() < 20 || !is_date(text.substr(0, 10))) return false;
  if (text[10] != 'T' && text[10] != 't') return false;
  if (!digits_at(text, 11, 2) || text[13] != ':' || !digits_at(text, 14, 2) || text[16] != ':' ||
      !digits_at(text, 17, 2)) {
    return false;
  }
  if (decimal_at(text, 11, 2) > 23 || decimal_at(text, 14, 2) > 59 ||
      decimal_at(text, 17, 2) > 60) {
    return false;
  }
  std::size_t at = 19;
  if (text[at] == '.') {
    ++at;
    const std::size_t fraction_start = at;
    while (at < text.size() && is_digit(text[at])) ++at;
    if (at == fraction_start) return false;
  }
  if (at >= text.size()) return false;
  if (text[at] == 'Z' || text[at] == 'z') return at + 1 == text.size();
  if (text[at] != '+' && text[at] != '-') return false;
  // For "2024-01-01T00:00:00+05:30" the sign is at 19, and is_zone_offset checks the five bytes
  // from 20.
  return is_zone_offset(text, at + 1);
}

bool is_email_address(std::string_view text) {
  if (text.empty()) return false;
  const std::size_t at_sign = text.find('@');
  if (at_sign == std::string_view::npos || at_sign == 0) return false;
  if (text.find('@', at_sign + 1) != std::string_view::npos) return false;
  const std::string_view domain = text.substr(at_sign + 1);
  if (domain.empty() || domain.find('.') == std::string_view::npos) return false;
  if (domain.front() == '.' || domain.back() == '.') return false;
  for (const char c : text) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') return false;
  }
  return true;
}

bool is_ipv4_address(std::string_view text) {
  std::size_t parts = 0;
  std::size_t start = 0;
  while (true) {
    const std::size_t point = text.find('.', start);
    const std::size_t end = point == std::string_view::npos ? text.size() : point;
    const std::size_t length = end - start;
    if (++parts > 4) return false;
    if (length < 1 || length > 3 || !digits_at(text, start, length)) return false;
    if (length > 1 && text[start] == '0') return false;
    if (decimal_at(text, start, length) > 255) return false;
    if (point == std::string_view::npos) break;
    start = point + 1;
  }
  return parts == 4;
}

bool is_ipv6_address(std::string_view text) {
  if (text.empty() || text.size() > 45) return false;
  const std::size_t double_colon = text.find("::");
  const bool compressed = double_colon != std::string_view::npos;
  // Searching again one byte on also refuses ":::", whose second "::" overlaps the first.
  if (compressed && text.find("::", double_colon + 1) != std::string_view::npos) return false;

  std::size_t groups = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    if (text.compare(at, 2, "::") == 0) {
      at += 2;
      continue;
    }
    if (text[at] == ':') {
      // A lone colon may separate groups but may not open or close the address: ":1::2" and "1:2:"
      // both fail.
      if (at == 0 || at + 1 == text.size()) return false;
      ++at;
      continue;
    }
    const std::size_t colon = text.find(':', at);
    const std::size_t end = colon == std::string_view::npos ? text.size() : colon;
    const std::string_view group = text.substr(at, end - at);
    if (group.find('.') != std::string_view::npos) {
      if (end != text.size() || !is_ipv4_address(group)) return false;
      groups += 2;
    } else {
      if (group.size() > 4) return false;
      for (const char c : group) {
        if (!is_hex_digit(c)) return false;
      }
      groups += 1;
    }
    at = end;
  }
  // With "::" there must be fewer than eight groups, because it stands for at least one. Without
  // it there must be exactly eight, as in "1:2:3:4:5:6:7:8".
  return compressed ? groups < 8 : groups == 8;
}

bool format_holds(std::string_view format, std::string_view text, bool& known) {
  // Set before dispatch, so only the fall-through at the end clears it.
  known = true;
  if (format == "date") return is_date(text);
  if (format == "date-time") return is_date_time(text);
  if (format == "email") return is_email_address(text);
  if (format == "uri") return is_uri(text);
  if (format == "uuid") return is_uuid(text);
  if (format == "ipv4") return is_ipv4_address(text);
  if (format == "ipv6") return is_ipv6_address(text);
  known = false;
  return true;
}

}  // namespace brenmoor
