// Reading "now": whole numbers out of texts, civil dates to days, and
// date-time texts with their offsets, all range-checked.
#include <array>
#include <limits>

#include <gtest/gtest.h>

#include "runtime/check/date_time.h"
#include "runtime/check/leading_integer.h"

namespace brenmoor {
namespace {

TEST(LeadingIntegerTest, ReadsLikeALeadingIntegerParseButNeverClamps) {
  struct integer_case {
    const char* text;
    std::optional<std::int64_t> value;
  };
  const std::array<integer_case, 13> cases = {{
      {"42", 42},
      {"  -7x", -7},
      {"+05", 5},
      {"\t\n 9", 9},
      {"", std::nullopt},
      {"-", std::nullopt},
      {"x1", std::nullopt},
      {" + 1", std::nullopt},
      {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
      {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
      {"9223372036854775808", std::nullopt},
      {"-9223372036854775809", std::nullopt},
      {"000000000000000000000000012", 12},
  }};
  for (const integer_case& row : cases) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(leading_int64(row.text), row.value);
  }
  EXPECT_EQ(leading_int32("2147483647"), 2147483647);
  EXPECT_EQ(leading_int32("2147483648"), std::nullopt);
  EXPECT_EQ(leading_int32("-2147483648"), -2147483647 - 1);
}

TEST(LeadingIntegerTest, RoundsHalfAwayFromZeroWithinRange) {
  EXPECT_EQ(rounded_whole(2.5), 3);
  EXPECT_EQ(rounded_whole(-2.5), -3);
  EXPECT_EQ(rounded_whole(9223372036854774784.0), 9223372036854774784LL);
  EXPECT_EQ(rounded_whole(9223372036854775808.0), std::nullopt);
  EXPECT_EQ(rounded_whole(-9223372036854775808.0), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(rounded_whole(std::numeric_limits<double>::infinity()), std::nullopt);
  EXPECT_EQ(rounded_whole(std::numeric_limits<double>::quiet_NaN()), std::nullopt);
  EXPECT_EQ(rounded_saturated(1e300), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(rounded_saturated(-1e300), std::numeric_limits<std::int64_t>::min());
}

TEST(DateTimeTest, DaysFromCivilDates) {
  struct day_case {
    const char* name;
    std::int64_t year, month, day;
    std::int64_t days;
  };
  const std::array<day_case, 9> cases = {{
      {"the epoch", 1970, 1, 1, 0},
      {"the day before it", 1969, 12, 31, -1},
      {"new year 2026", 2026, 1, 1, 20454},
      {"a leap day", 2024, 2, 29, 19782},
      {"2000 is a leap year", 2000, 3, 1, 11017},
      {"1900 is not", 1900, 3, 1, -25508},
      {"month 13 is January of the next year", 2025, 13, 1, 20454},
      {"month 0 is December of the year before", 2026, 0, 1, 20423},
      {"a month far out of range carries whole years", 2026, -23, 1, 19723},
  }};
  for (const day_case& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(days_from_civil(row.year, row.month, row.day), row.days);
  }
  // Extreme 32-bit fields never overflow.
  EXPECT_TRUE(days_from_civil(2147483647, 2147483647, 2147483647).has_value());
  EXPECT_TRUE(days_from_civil(-2147483648LL, -2147483648LL, -2147483648LL).has_value());
}

TEST(DateTimeTest, DateTimeTexts) {
  struct text_case {
    const char* text;
    std::optional<std::int64_t> seconds;
  };
  const std::array<text_case, 16> cases = {{
      {"2026-01-01T00:00:00Z", 1767225600},
      {"2026-01-01T05:30:00+05:30", 1767225600},
      {"2026-01-01T05:30:00+0530", 1767225600},
      {"2025-12-31T18:30:00-05:30", 1767225600},
      {"2025-12-31T18:30:00-0530", 1767225600},
      {"2026-01-01 00:00:00.999Z", 1767225600},
      {"2026/01/01x00:00:00Z", 1767225600},
      {"2026-01-01T00:00:00+05", 1767225600},  // a sign without four more bytes is ignored
      {"2026-01-01", std::nullopt},
      {"2026-01-01T00:00:00", std::nullopt},
      {"20x6-01-01T00:00:00Z", -61536067200},  // the year field reads as 20
      {"YYYY-01-01T00:00:00Z", std::nullopt},
      {"2026-01-01T00:00:00+xx:00", std::nullopt},
      {"2026-01-01T24:00:00Z", 1767225600 + 86400},
      {"9999-99-99T99:99:99-99:99", 253637515179},
      {"-999-01-01T00:00:00Z", -93692592000},
  }};
  for (const text_case& row : cases) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(seconds_of_date_time(row.text), row.seconds);
  }
}

}  // namespace
}  // namespace brenmoor
