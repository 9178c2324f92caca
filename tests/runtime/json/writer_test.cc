// The canonical and indenting writers, escaping and number forms.
#include <array>
#include <cmath>
#include <limits>
#include <string>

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
