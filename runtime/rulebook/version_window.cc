#include "runtime/rulebook/version_window.h"

#include <algorithm>

namespace brenmoor {
namespace {

// Six digits keep every component below 10^6, far inside 32 bits.
constexpr std::size_t max_component_digits = 6;

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool parse_dotted_version(std::string_view text, dotted_version& out) {
  dotted_version parsed{0, 0, 0};
  std::size_t count = 0;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = text.find('.', start);
    const std::string_view part =
        text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (count == 3 || part.empty() || part.size() > max_component_digits ||
        !std::all_of(part.begin(), part.end(), is_ascii_digit)) {
      return false;
    }
    std::int32_t value = 0;
    for (char c : part) value = value * 10 + (c - '0');
    parsed[count++] = value;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  if (count < 2) return false;
  out = parsed;
  return true;
}

window_place place_in_window(std::string_view version, std::string_view minimum,
                             std::string_view maximum) {
  dotted_version v, low, high;
  if (!parse_dotted_version(version, v) || !parse_dotted_version(minimum, low) ||
      !parse_dotted_version(maximum, high)) {
    return window_place::unreadable;
  }
  if (v < low) return window_place::below;
  if (std::array{v[0], v[1]} > std::array{high[0], high[1]}) return window_place::above;
  return window_place::inside;
}

}  // namespace brenmoor
