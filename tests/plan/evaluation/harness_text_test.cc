// The harness's shares: one decimal, rounded on the double's exact binary
// value with halves away from zero, checked by rows at the edges and against
// the exact decimal digits of every share of up to 2,000 cases.
#include "plan/evaluation/harness_text.h"

#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <cstdint>
#include <limits>
#include <string>

namespace kiv {
namespace {

TEST(HarnessPercent, RoundsTheExactValueHalvesAwayFromZero) {
  struct Row {
    const char* name;
    double percentage;
    const char* text;
  };
  const std::array<Row, 17> rows = {{
      {"zero", 0.0, "0.0%"},
      {"a whole share", 50.0, "50.0%"},
      {"all", 100.0, "100.0%"},
      {"6.25 is a half exactly, rounded up", 6.25, "6.3%"},
      {"-6.25 rounded away from zero", -6.25, "-6.3%"},
      {"0.25 is a half exactly", 0.25, "0.3%"},
      // Ten times these doubles rounds to a half: the exact values decide.
      {"3 of 2000: 0.15 is 0.1499999999999999944...", 3.0 / 2000 * 100, "0.1%"},
      {"0.35 is 0.3499999999999999778...", 0.35, "0.3%"},
      {"12.35 is 12.3499999999999996447...", 12.35, "12.3%"},
      {"0.45 is 0.4500000000000000111...", 0.45, "0.5%"},
      {"99.95 is 99.9500000000000028421...", 99.95, "100.0%"},
      {"two thirds", 200.0 / 3, "66.7%"},
      {"far below a twentieth", 1e-300, "0.0%"},
      {"the least subnormal", std::numeric_limits<double>::denorm_min(), "0.0%"},
      {"a quarter above 2^50, a half exactly", 1125899906842624.25, "1125899906842624.3%"},
      {"2^52 has no fraction", 4503599627370496.0, "4503599627370496.0%"},
      {"beyond 64 bits", 1e20, "100000000000000000000.0%"},
  }};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Harness::Percent(row.percentage), row.text);
  }
}

// The exact decimal expansion of a double with at most 64 binary places is
// at most 64 digits long, so fixed notation with 64 digits writes it whole:
// its first decimal rounds up when the next digit is 5 or more.
std::string FromExactDigits(double percentage) {
  std::array<char, 128> buffer{};
  const auto written =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), percentage, std::chars_format::fixed, 64);
  const std::string exact(buffer.data(), written.ptr);
  const std::size_t point = exact.find('.');
  std::uint64_t tenths = std::stoull(exact.substr(0, point)) * 10 + static_cast<std::uint64_t>(exact[point + 1] - '0');
  if (exact[point + 2] >= '5') ++tenths;
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + "%";
}

TEST(HarnessPercent, AgreesWithTheExactDigitsOfEveryShareUpTo2000Cases) {
  // The two ways the harness forms a share: a ratio times 100 (ratchet,
  // dialogues) and a count times 100 over the total (typo arm).
  int checked = 0;
  for (int total = 1; total <= 2000; ++total) {
    for (int count = 0; count <= total; ++count) {
      const double ratio = static_cast<double>(count) / total * 100;
      const double share = static_cast<double>(count) * 100.0 / total;
      ASSERT_EQ(Harness::Percent(ratio), FromExactDigits(ratio)) << count << "/" << total;
      ASSERT_EQ(Harness::Percent(share), FromExactDigits(share)) << count << "/" << total;
      ++checked;
    }
  }
  EXPECT_EQ(checked, 2000 * 2003 / 2);
}

}  // namespace
}  // namespace kiv
