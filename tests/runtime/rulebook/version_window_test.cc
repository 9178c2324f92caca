// Dotted versions and the version window.
#include <array>

#include <gtest/gtest.h>

#include "runtime/rulebook/version_window.h"

namespace brenmoor {
namespace {

// Tests parse_dotted_version on texts that must or must not read as three numbers, and
// place_in_window on a version against a minimum and a maximum.
TEST(VersionWindowTest, DottedVersions) {
  struct version_case {
    const char* text;
    bool readable;
    dotted_version numbers;
  };
  // A readable version has two or three dot-separated decimal parts, and a missing third part
  // reads as 0. Leading zeros are accepted and six digits fit in a part, but seven do not. Empty
  // parts, a fourth part, letters and signs all fail.
  const std::array<version_case, 14> cases = {{
      {"1.0", true, {1, 0, 0}},
      {"1.1.7", true, {1, 1, 7}},
      {"01.1", true, {1, 1, 0}},
      {"999999.0.999999", true, {999999, 0, 999999}},
      {"1", false, {}},
      {"1.", false, {}},
      {"1..0", false, {}},
      {"1.0.0.0", false, {}},
      {"1.1234567", false, {}},
      {"", false, {}},
      {".1.0", false, {}},
      {"1.0.", false, {}},
      {"1.a", false, {}},
      {"1.-1", false, {}},
  }};
  for (const version_case& row : cases) {
    SCOPED_TRACE(row.text);
    // The result is seeded with 7s, and only readable rows compare it, so nothing here pins what a
    // failed parse leaves in numbers.
    dotted_version numbers{7, 7, 7};
    EXPECT_EQ(parse_dotted_version(row.text, numbers), row.readable);
    if (row.readable) {
      EXPECT_EQ(numbers, row.numbers);
    }
  }
}

TEST(VersionWindowTest, Places) {
  struct place_case {
    const char* version;
    const char* minimum;
    const char* maximum;
    window_place place;
  };
  // The minimum compares all three parts: 1.0.1 is below 1.0.2. The maximum admits any third part
  // under its major and minor: 1.1.999999 is inside 1.1, and 1.1.5 is inside 1.1.0. A bound that
  // cannot be read makes the result unreadable.
  const std::array<place_case, 9> cases = {{
      {"1.0.0", "1.0.0", "1.1", window_place::inside},
      {"1.1.999999", "1.0.0", "1.1", window_place::inside},
      {"1.2", "1.0.0", "1.1", window_place::above},
      {"2.0.0", "1.0.0", "1.1", window_place::above},
      {"0.99.99", "1.0.0", "1.1", window_place::below},
      {"1.0.1", "1.0.2", "1.1.0", window_place::below},
      {"1.1.5", "1.0.0", "1.1.0", window_place::inside},
      {"1.0", "x", "1.1", window_place::unreadable},
      {"1.0", "1.0.0", "1", window_place::unreadable},
  }};
  for (const place_case& row : cases) {
    SCOPED_TRACE(row.version);
    EXPECT_EQ(place_in_window(row.version, row.minimum, row.maximum), row.place);
  }
}

}  // namespace
}  // namespace brenmoor
