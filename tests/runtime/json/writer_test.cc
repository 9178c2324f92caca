// The canonical and indenting writers, escaping and number forms.
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/json/json.h"

namespace brenmoor {
namespace {

json_value parsed(std::string_view text) {
  json_parse_result result = parse_json(text);
  EXPECT_TRUE(result.ok()) << result.error;
  return result.value;
}

TEST(WriterTest, FormatsNumbers) {
  struct row {
    const char* name;
    double value;
    const char* text;
  };
  const std::array<row, 16> cases = {{
      {"hundred", 100, "100"},
      {"ten to the fifteen", 1e15, "1000000000000000"},
      {"ten to the sixteen", 1e16, "1e+16"},
      {"two to the 53", 9007199254740992.0, "9007199254740992"},
      {"minus two to the 53", -9007199254740992.0, "-9007199254740992"},
      {"two to the 53 plus two", 9007199254740994.0, "9007199254740994"},
      {"one tenth", 0.1, "0.1"},
      {"one third", 1.0 / 3.0, "0.3333333333333333"},
      {"ten to the minus seven", 1e-7, "1e-07"},
      {"negative zero", -0.0, "0"},
      {"negative integer", -42, "-42"},
      {"negative fraction", -2.5, "-2.5"},
      {"needs seventeen digits", 0.30000000000000004, "0.30000000000000004"},
      {"smallest subnormal", 4.9406564584124654e-324, "4.94065645841247e-324"},
      {"ten to the 300", 1e300, "1e+300"},
      {"not finite", std::numeric_limits<double>::infinity(), "null"},
  }};
  for (const row& r : cases) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(format_json_number(r.value), r.text);
  }
}

TEST(WriterTest, NumbersRoundTrip) {
  const std::array<double, 8> values = {0.1, 1.0 / 3.0, 2.0 / 3.0, 1e-300, 123456.789e10,
                                        5e-324, 1.7976931348623157e308, -9007199254740993.0};
  for (double value : values) {
    SCOPED_TRACE(value);
    json_parse_result back = parse_json(format_json_number(value));
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back.value.number, value);
  }
}

// The "%.*g" rule of the number form, written out the long way: the first
// of precision 15, 16 that reads back to the same double, else 17.
std::string number_by_precision(double value) {
  std::array<char, 40> text;
  for (int precision = 15; precision <= 17; ++precision) {
    const auto written = std::to_chars(text.data(), text.data() + text.size(), value,
                                       std::chars_format::general, precision);
    double back = 0;
    std::from_chars(text.data(), written.ptr, back);
    if (back == value || precision == 17) return std::string(text.data(), written.ptr);
  }
  return {};
}

// Non-integral numbers are written from their shortest digits when those
// are few; that must agree with the precision rule everywhere: random bit
// patterns, short decimals and values near the fixed/exponent boundaries.
TEST(WriterTest, ShortNumbersAgreeWithThePrecisionRule) {
  std::mt19937_64 random(20261214);
  std::vector<double> values = {1e-5, 1.5e-5, 0.0001, 0.00012345, 123456789012345.6,
                                999999999999999.9, 1e15 + 0.5, 2.2250738585072014e-308,
                                -0.1, 1e21, 1.25e-300, 0.30000000000000004};
  for (int i = 0; i < 20000; ++i) {
    double value;
    const std::uint64_t bits = random();
    std::memcpy(&value, &bits, sizeof value);
    if (std::isfinite(value)) values.push_back(value);
    values.push_back(static_cast<double>(static_cast<std::int64_t>(random() % 2000000) - 1000000) /
                     std::pow(10.0, static_cast<double>(random() % 12)));
    values.push_back(static_cast<double>(random() % 100000) * 0.25 + 0.125);
  }
  for (double value : values) {
    if (std::trunc(value) == value && std::fabs(value) <= 9007199254740992.0) continue;
    SCOPED_TRACE(number_by_precision(value));
    ASSERT_EQ(format_json_number(value), number_by_precision(value));
  }
}

TEST(WriterTest, EscapesOnlyControlBytesQuotesAndBackslashes) {
  struct row {
    const char* name;
    std::string bytes;
    std::string escaped;
  };
  const std::array<row, 8> cases = {{
      {"short escapes", "\b\t\n\f\r", "\\b\\t\\n\\f\\r"},
      {"quote and backslash", "\"\\", "\\\"\\\\"},
      {"byte 0x01", "\x01", "\\u0001"},
      {"byte 0x1f", "\x1f", "\\u001f"},
      {"nul byte", std::string(1, '\0'), "\\u0000"},
      {"delete kept", "\x7f", "\x7f"},
      {"utf-8 kept", "\xC3\xA9", "\xC3\xA9"},
      {"solidus kept", "a/b", "a/b"},
  }};
  for (const row& r : cases) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(escape_json_string(r.bytes), r.escaped);
  }
}

// Strings and names are copied whole when nothing in them needs an escape,
// by loads that depend on the length; at every length up to 20, with one
// special byte at each place or none, they must read as escape_json_string
// writes them.
TEST(WriterTest, CanonicalStringsAtEveryShortLength) {
  for (std::size_t size = 0; size <= 20; ++size) {
    for (std::size_t special = 0; special <= size; ++special) {
      for (const char mark : {'"', '\\', '\x01', '\x1f'}) {
        std::string bytes(size, 'a');
        for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + i % 26);
        if (special < size) bytes[special] = mark;
        SCOPED_TRACE(testing::Message() << size << " bytes, special at " << special);
        const std::string quoted = "\"" + escape_json_string(bytes) + "\"";
        json_value object = make_object();
        set_member(object, bytes, make_string(bytes));
        EXPECT_EQ(canonical_text(object), "{" + quoted + ":" + quoted + "}");
      }
    }
  }
}

TEST(WriterTest, CanonicalSortsByUnsignedBytesWithoutChangingTheValue) {
  json_value value = make_object();
  set_member(value, "b", make_number(1));
  set_member(value, "\xC3\xA9", make_number(2));
  set_member(value, "ab", make_number(3));
  set_member(value, "a", make_number(4));
  set_member(value, "B", make_number(5));
  EXPECT_EQ(canonical_text(value), "{\"B\":5,\"a\":4,\"ab\":3,\"b\":1,\"\xC3\xA9\":2}");
  EXPECT_EQ(value.members[0].name, "b");
}

// Escapes make a text longer than its unescaped size; the canonical writer
// sizes its output before it knows of them and must grow without losing or
// overrunning a byte.
TEST(WriterTest, CanonicalTextLongerThanItsUnescapedSize) {
  json_value value = make_object();
  set_member(value, std::string(300, '\n'), make_array());
  json_value& list = *find_member(value, std::string(300, '\n'));
  list.elements.push_back(make_string(std::string(5000, '\x01')));
  list.elements.push_back(make_number(0.1));
  list.elements.push_back(make_string("\"\\"));
  std::string expected = "{\"";
  for (int i = 0; i < 300; ++i) expected += "\\n";
  expected += "\":[\"";
  for (int i = 0; i < 5000; ++i) expected += "\\u0001";
  expected += "\",0.1,\"\\\"\\\\\"]}";
  std::string out = "x";
  write_canonical(value, out);
  EXPECT_EQ(out, "x" + expected);
}

TEST(WriterTest, IndentedLayout) {
  struct row {
    const char* name;
    const char* text;
    int indent;
    int level;
    const char* written;
  };
  const std::array<row, 8> cases = {{
      {"array at indent 0", "[1,2]", 0, 0, "[1, 2 ]"},
      {"object at indent 0", "{\"a\":1}", 0, 0, "{\"a\": 1 }"},
      {"array at indent 2", "[1,2]", 2, 0, "[\n  1,\n  2\n]"},
      {"nested at indent 2", "{\"b\":[1],\"a\":{}}", 2, 0, "{\n  \"b\": [\n    1\n  ],\n  \"a\": {}\n}"},
      {"level 1 at indent 2", "[1]", 2, 1, "[\n    1\n  ]"},
      {"nested at indent 0", "{\"a\":[1,2],\"b\":null}", 0, 0, "{\"a\": [1, 2 ], \"b\": null }"},
      {"negative indent", "[1]", -3, 0, "[1 ]"},
      {"empty containers", "[[],{}]", 2, 0, "[\n  [],\n  {}\n]"},
  }};
  for (const row& r : cases) {
    SCOPED_TRACE(r.name);
    std::string out;
    write_indented(parsed(r.text), out, r.indent, r.level);
    EXPECT_EQ(out, r.written);
    // The reader accepts what the indenting writer writes.
    EXPECT_EQ(canonical_text(parsed(out)), canonical_text(parsed(r.text)));
  }
}

TEST(WriterTest, WritersAppend) {
  std::string out = "x";
  write_canonical(make_bool(true), out);
  write_indented(make_string("s"), out, 2, 0);
  EXPECT_EQ(out, "xtrue\"s\"");
}

}  // namespace
}  // namespace brenmoor
