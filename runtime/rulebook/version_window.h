// Dotted versions ("1.0", "1.1.7") and the window of artefact versions this
// reader accepts. Each component is 1 to 6 ASCII digits, so every component
// fits a 32-bit integer without a range check.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace brenmoor {

using dotted_version = std::array<std::int32_t, 3>;

// Two or three components of 1 to 6 digits each; a missing third is 0.
[[nodiscard]] bool parse_dotted_version(std::string_view text, dotted_version& out);

enum class window_place { inside, above, below, unreadable };

// Below compares all three numbers with the minimum's; above compares only the
// first two with the maximum's, so a maximum "1.1" admits every 1.1.x.
window_place place_in_window(std::string_view version, std::string_view minimum,
                             std::string_view maximum);

// The window of artefact versions this reader understands.
inline constexpr std::string_view artefact_version_minimum = "1.0.0";
inline constexpr std::string_view artefact_version_maximum = "1.1";

}  // namespace brenmoor
