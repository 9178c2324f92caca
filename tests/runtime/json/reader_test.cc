// The strict reader: accepted documents and every positioned message.
#include <algorithm>
#include <array>
#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "runtime/json/json.h"
#include "thread_cpu_time.h"

namespace brenmoor {
namespace {

struct refused_case {
  const char* name;
  std::string text;
  std::string message;
};

// Produces count opening brackets then count closing ones, so nested_arrays(2) is "[[]]". A count
// of 202 is one level past the deepest the reader accepts.
std::string nested_arrays(int count) { return std::string(count, '[') + std::string(count, ']'); }

// Columns are 1-based and count bytes. In "column counts bytes", the two bytes of é put x at
// column 7. A number error points where the number starts, minus sign included. A surrogate error
// points just past the offending escape. A duplicate name is reported at the ':' that follows it.
TEST(ReaderTest, RefusesWithPositionedMessage) {
  const std::array<refused_case, 36> cases = {{
      {"empty text", "", "line 1, column 1: expected a value, found the end of the document"},
      {"white space only", "  ", "line 1, column 3: expected a value, found the end of the document"},
      {"trailing content", "{\"a\":1}x", "line 1, column 8: trailing content after the top-level value"},
      {"leading zero", "01", "line 1, column 2: trailing content after the top-level value"},
      {"literal then letters", "truex", "line 1, column 5: trailing content after the top-level value"},
      {"duplicate member", "{\"a\":1,\"a\":2}", "line 1, column 11: duplicate member name 'a'"},
      {"trailing comma in array", "[1,]", "line 1, column 4: expected a number"},
      {"trailing comma in object", "{\"a\":1,}", "line 1, column 8: expected a quoted member name"},
      {"comma only object", "{,}", "line 1, column 2: expected a quoted member name"},
      {"unclosed object", "{", "line 1, column 2: expected a quoted member name"},
      {"lone minus", "-", "line 1, column 2: expected a number"},
      {"minus letter", "-x", "line 1, column 2: expected a number"},
      {"point without digit", "1.", "line 1, column 3: expected a digit after the decimal point"},
      {"exponent without digit", "1e+", "line 1, column 4: expected a digit in the exponent"},
      {"exponent letter", "1Ex", "line 1, column 3: expected a digit in the exponent"},
      {"second line", "\n  x", "line 2, column 3: expected a number"},
      {"column counts bytes", "[\"\xC3\xA9\",x]", "line 1, column 7: expected a number"},
      {"bad literal", "nul", "line 1, column 1: unrecognised literal"},
      {"bad literal in array", "[tru]", "line 1, column 2: unrecognised literal"},
      {"unterminated string", "\"abc", "line 1, column 5: unterminated string"},
      {"raw tab in string", "\"a\tb\"", "line 1, column 3: a raw control character is not allowed in a string"},
      {"unterminated escape", "\"a\\", "line 1, column 4: unterminated escape"},
      {"unrecognised escape", "\"\\x\"", "line 1, column 4: unrecognised escape"},
      {"truncated unicode escape", "\"\\u12", "line 1, column 4: truncated \\u escape"},
      {"bad unicode digits", "\"\\u12g4\"", "line 1, column 4: a \\u escape is not four hex digits"},
      {"lone high surrogate", "\"\\ud83d\"", "line 1, column 8: a high surrogate is not followed by a low surrogate"},
      {"high surrogate then letter", "\"\\ud83dx\"", "line 1, column 8: a high surrogate is not followed by a low surrogate"},
      {"high surrogate then non-low", "\"\\ud83d\\u0041\"", "line 1, column 14: a high surrogate is not followed by a low surrogate"},
      {"lone low surrogate", "\"\\ude00\"", "line 1, column 8: a low surrogate appears without a high surrogate"},
      {"unclosed array", "[1", "line 1, column 3: expected ',' or ']' in an array"},
      {"array missing comma", "[1 2]", "line 1, column 4: expected ',' or ']' in an array"},
      {"missing colon", "{\"a\" 1}", "line 1, column 6: expected ':' after the member name"},
      {"object missing comma", "{\"a\":1 \"b\":2}", "line 1, column 8: expected ',' or '}' in an object"},
      {"too deep", nested_arrays(202), "line 1, column 202: nesting is deeper than this reader accepts"},
      {"number too large", "[1, 1e400]", "line 1, column 5: the number is too large for a double"},
      {"negative number too large", "-1.5e99999999999999999999", "line 1, column 1: the number is too large for a double"},
  }};
  for (const refused_case& row : cases) {
    SCOPED_TRACE(row.name);
    // Besides the message, every refusal must leave value as null.
    json_parse_result parsed = parse_json(row.text);
    EXPECT_FALSE(parsed.ok());
    EXPECT_EQ(parsed.error, row.message);
    EXPECT_TRUE(parsed.value.is_null());
  }
}

struct accepted_case {
  const char* name;
  std::string text;
  std::string canonical;
};

// Writing sorts members by byte value, so "B" (0x42) precedes "a". Numbers take their shortest
// form: -0 becomes 0, and underflow reads as 0. \/ is unescaped while \t stays escaped. Bytes that
// are not valid UTF-8 are copied unchanged.
TEST(ReaderTest, AcceptsAndRewritesCanonically) {
  const std::array<accepted_case, 17> cases = {{
      {"deepest nesting", nested_arrays(201), nested_arrays(201)},
      {"surrogate pair", "\"\\ud83d\\ude00\"", "\"\xF0\x9F\x98\x80\""},
      {"escaped tab", "\"a\\tb\"", "\"a\\tb\""},
      {"escaped solidus", "\"\\/\"", "\"/\""},
      {"nul escape", "\"\\u0000\"", "\"\\u0000\""},
      {"two-byte escape", "\"\\u00e9\"", "\"\xC3\xA9\""},
      {"three-byte escape", "\"\\u20AC\"", "\"\xE2\x82\xAC\""},
      {"raw utf-8 copied", "\"\xC3\xA9\"", "\"\xC3\xA9\""},
      {"invalid utf-8 copied", "\"\xFF\"", "\"\xFF\""},
      {"one point zero", "1.0", "1"},
      {"negative zero", "-0", "0"},
      {"exponent one", "1e0", "1"},
      {"underflow reads zero", "[1e-400,-1e-400]", "[0,0]"},
      {"surrounding white space", " \t\r\n{ \"b\" : [ ] , \"a\" : { } }\n", "{\"a\":{},\"b\":[]}"},
      {"sorted on writing", "{\"b\":1,\"a\":[true,null],\"B\":\"x\"}", "{\"B\":\"x\",\"a\":[true,null],\"b\":1}"},
      {"literals", "[true,false,null]", "[true,false,null]"},
      {"largest double", "1.7976931348623157e308", "1.7976931348623157e+308"},
  }};
  for (const accepted_case& row : cases) {
    SCOPED_TRACE(row.name);
    json_parse_result parsed = parse_json(row.text);
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    EXPECT_EQ(canonical_text(parsed.value), row.canonical);
  }
}

// The reader keeps members in document order; sorting happens only when writing canonical text.
TEST(ReaderTest, KeepsDocumentOrderOfMembers) {
  json_parse_result parsed = parse_json("{\"z\":1,\"a\":2,\"m\":3}");
  ASSERT_TRUE(parsed.ok());
  ASSERT_EQ(parsed.value.members.size(), 3u);
  EXPECT_EQ(parsed.value.members[0].name, "z");
  EXPECT_EQ(parsed.value.members[1].name, "a");
  EXPECT_EQ(parsed.value.members[2].name, "m");
}

TEST(ReaderTest, StringMayHoldNul) {
  json_parse_result parsed = parse_json("\"a\\u0000b\"");
  ASSERT_TRUE(parsed.ok());
  // Comparing with a three-byte string_view keeps the embedded NUL from ending the comparison
  // early.
  EXPECT_EQ(std::string_view(parsed.value.string), std::string_view("a\0b", 3));
}

// Writes members m0 to m(members-1), then a final member, so the object has members + 1 in total.
// For example, wide_object(2, false) is {"m0":0,"m1":1,"last":0}. With repeat_first_at_end, the
// final member repeats m0.
std::string wide_object(int members, bool repeat_first_at_end) {
  std::string text = "{";
  for (int i = 0; i < members; ++i) text += "\"m" + std::to_string(i) + "\":" + std::to_string(i) + ",";
  text += repeat_first_at_end ? "\"m0\":0}" : "\"last\":0}";
  return text;
}

// The fastest of a few reads, on the thread's processor time, so a busy
// machine disturbs the comparison less.
std::chrono::duration<double> fastest_read(const std::string& text) {
  // One hour guarantees the first measured run replaces the starting value.
  std::chrono::duration<double> fastest = std::chrono::hours(1);
  for (int run = 0; run < 3; ++run) {
    json_parse_result parsed;
    const auto elapsed =
        test_support::CpuTimeOf<std::chrono::duration<double>>([&] { parsed = parse_json(text); });
    EXPECT_TRUE(parsed.ok()) << parsed.error;
    fastest = std::min(fastest, elapsed);
  }
  return fastest;
}

// Regression: the duplicate-name check scanned every earlier member, so an
// object of 100,000 members took thousands of times longer than an array of
// the same names and values. Comparing with the array, rather than with a
// fixed time, keeps the test steady under sanitizers and on a busy machine;
// bench/runtime_json_bench.cc measures the absolute time.
TEST(ReaderTest, WideObjectReadsInLinearTime) {
  const std::string object = wide_object(100000, false);
  // Braces become brackets and every ':' becomes ','. The names hold no colon, so this yields an
  // array of 200,002 elements: the same names and values, just with no member-name check.
  std::string array = object;
  array.front() = '[';
  array.back() = ']';
  for (char& c : array)
    if (c == ':') c = ',';
  // The object may take under five times as long as the array.
  const double ratio = fastest_read(object) / fastest_read(array);
  EXPECT_LT(ratio, 5.0);

  json_parse_result parsed = parse_json(object);
  ASSERT_TRUE(parsed.ok()) << parsed.error;
  // 100,000 numbered members plus "last".
  EXPECT_EQ(parsed.value.members.size(), 100001u);
  EXPECT_EQ(parsed.value.members[75000].name, "m75000");
}

TEST(ReaderTest, WideObjectStillRefusesDuplicates) {
  json_parse_result parsed = parse_json(wide_object(100, true));
  EXPECT_EQ(parsed.error.substr(parsed.error.find(':', 10)), ": duplicate member name 'm0'");
}

TEST(ReaderTest, DuplicateFoundByHashSetIsPositioned) {
  // 20 members crosses the size where the check switches to a hash set.
  std::string text = wide_object(20, true);
  json_parse_result parsed = parse_json(text);
  // Column size - 2 is the ':' after the repeated "m0", because the text ends with "m0":0}.
  EXPECT_EQ(parsed.error, "line 1, column " + std::to_string(text.size() - 2) +
                              ": duplicate member name 'm0'");
}

}  // namespace
}  // namespace brenmoor
