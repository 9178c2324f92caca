/*
 * Tests the strict JSON reader. JsonDocument::Parse builds a tree of JsonValue that keeps member
 * order and duplicates, the exact raw text of every value, unescaped strings, an optional int64
 * integer and a double for numbers, and a nesting limit of 64. An optional member name makes the
 * root's members of that name shallow: they keep their kind and raw text but have no children.
 * Refusals throw kJsonReading errors, whose place JsonFaultPlace and NotJsonAt give as a line and
 * byte column. Further tests cover a leading byte-order mark, values that stay put when the
 * document moves, and JSON pointer escaping.
 */
#include "plan/support/json.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "plan/support/errors.h"

namespace kiv {
namespace {

// Gives depth opening brackets followed by as many closing ones; Nested(2) is "[[]]".
std::string Nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(JsonRead, KeepsMembersInOrderWithDuplicatesAndLastWins) {
  const JsonDocument document = JsonDocument::Parse(R"( {"b": 1, "a": [true, null], "b": "two"} )");
  const JsonValue& root = document.root();
  ASSERT_TRUE(root.is_object());
  ASSERT_EQ(root.members().size(), 3u);
  EXPECT_EQ(root.members()[0].name, "b");
  EXPECT_EQ(root.members()[1].name, "a");
  EXPECT_EQ(root.members()[2].name, "b");
  ASSERT_NE(root.Find("b"), nullptr);
  // Find returns the last member of a name, while members() keeps all three in document order.
  EXPECT_EQ(root.Find("b")->string(), "two");
  EXPECT_EQ(root.Find("missing"), nullptr);
  EXPECT_EQ(root.Find("a")->items().size(), 2u);
  EXPECT_TRUE(root.Find("a")->items()[0].boolean());
  EXPECT_TRUE(root.Find("a")->items()[1].is_null());
}

TEST(JsonRead, RawTextIsExactlyTheInput) {
  const std::string text =
      "{ \"schema\" : { \"type\" : \"object\" , \"x\" : [ 1.50 , -0 , 2E+3 ] } ,"
      " \"s\" : \"a\\u0041\\n\" , \"e\" : { } , \"n\":null}";
  const JsonDocument document = JsonDocument::Parse(text);
  const JsonValue& root = document.root();
  // raw() is a slice of the input, with inner whitespace and number spelling as written; number()
  // still converts 2E+3 to 2000.
  EXPECT_EQ(root.raw(), text);
  const JsonValue& schema = *root.Find("schema");
  EXPECT_EQ(schema.raw(), R"({ "type" : "object" , "x" : [ 1.50 , -0 , 2E+3 ] })");
  EXPECT_EQ(schema.Find("x")->raw(), "[ 1.50 , -0 , 2E+3 ]");
  EXPECT_EQ(schema.Find("x")->items()[0].raw(), "1.50");
  EXPECT_EQ(schema.Find("x")->items()[2].raw(), "2E+3");
  EXPECT_DOUBLE_EQ(schema.Find("x")->items()[2].number(), 2000.0);
  EXPECT_EQ(root.Find("s")->raw(), R"("a\u0041\n")");
  EXPECT_EQ(root.Find("s")->string(), "aA\n");
  EXPECT_EQ(root.Find("e")->raw(), "{ }");
  EXPECT_EQ(root.Find("n")->raw(), "null");
}

// A string ends at the first quote not escaped: one after an odd run of
// backslashes is inside it, one after an even run ends it.
TEST(JsonRead, RawTextOfStringsEndsAtTheirClosingQuote) {
  const struct {
    const char* string;  // as written, quotes included
    const char* value;
  } rows[] = {
      {R"("")", ""},
      {R"("a\"b")", "a\"b"},
      {R"("\\")", "\\"},
      {R"("\\\"")", "\\\""},
      {R"("x\\\\")", "x\\\\"},
      {R"("\"\"")", "\"\""},
      {R"("q\\\"\\")", "q\\\"\\"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.string);
    // The string appears as a key, inside an array, and before another member, so ending it at the
    // wrong quote would change the name, the array's raw text and the value of next.
    const std::string text = std::string("{") + row.string + ": [" + row.string + ", 1], \"next\": \"n\"}";
    const JsonDocument document = JsonDocument::Parse(text);
    const JsonValue& list = document.root().members()[0].value;
    EXPECT_EQ(document.root().members()[0].name, row.value);
    EXPECT_EQ(list.raw(), std::string("[") + row.string + ", 1]");
    EXPECT_EQ(list.items()[0].raw(), row.string);
    EXPECT_EQ(list.items()[0].string(), row.value);
    EXPECT_EQ(document.root().Find("next")->raw(), "\"n\"");
  }
}

TEST(JsonRead, ShallowMembersKeepTheirKindAndRawTextOnly) {
  const std::string text =
      R"({"c": {"x": [1, {"y": "]}\"{"}], "z": "}"} , "d": 2, "c": [ ], "e": {"c": {"k": 1}}, "s": "c"})";
  // Members named c of the root are kept shallow. The first c's raw text contains brackets and
  // quotes inside strings, which must be skipped to find its end. Find("c") returns the last c,
  // which is an array.
  const JsonDocument document = JsonDocument::Parse(text, "c");
  const JsonValue& root = document.root();
  ASSERT_EQ(root.members().size(), 5u);
  const JsonValue& first = root.members()[0].value;
  EXPECT_TRUE(first.is_object());
  EXPECT_TRUE(first.members().empty());
  EXPECT_EQ(first.raw(), R"({"x": [1, {"y": "]}\"{"}], "z": "}"})");
  EXPECT_EQ(root.Find("d")->raw(), "2");
  EXPECT_TRUE(root.Find("c")->is_array());
  EXPECT_EQ(root.Find("c")->raw(), "[ ]");
  // Only the root's members are shallow; a string member reads as ever.
  EXPECT_EQ(root.Find("e")->Find("c")->Find("k")->raw(), "1");
  EXPECT_EQ(root.Find("s")->string(), "c");
  // The raw text parses to what a whole reading gives.
  EXPECT_EQ(JsonDocument::Parse(first.raw()).root().Find("x")->items()[1].Find("y")->string(), "]}\"{");
  EXPECT_EQ(JsonDocument::Parse(text).root().members()[0].value.raw(), first.raw());
}

TEST(JsonRead, EscapedKeysAndStringsAreUnescaped) {
  const JsonDocument document =
      JsonDocument::Parse(R"({"a\"b": "\ud83d\ude00\u00e9", "k\/": "x\u0000y"})");
  EXPECT_EQ(document.root().members()[0].name, "a\"b");
  EXPECT_EQ(document.root().members()[0].value.string(), "\xF0\x9F\x98\x80\xC3\xA9");
  EXPECT_EQ(document.root().members()[1].name, "k/");
  EXPECT_EQ(document.root().members()[1].value.string(), std::string("x\0y", 3));
}

TEST(JsonRead, IntegersAndScalarRoots) {
  struct Row {
    const char* text;
    JsonKind kind;
    std::optional<std::int64_t> integer;
  };
  // integer() has a value only for number text with no fraction or exponent that fits in int64:
  // INT64_MIN fits, 2^64-1 does not, and strings and booleans give none.
  const std::array<Row, 7> rows = {{
      {"42", JsonKind::kNumber, 42},
      {"-9223372036854775808", JsonKind::kNumber, INT64_MIN},
      {"18446744073709551615", JsonKind::kNumber, std::nullopt},
      {"1.0", JsonKind::kNumber, std::nullopt},
      {"1e2", JsonKind::kNumber, std::nullopt},
      {" \"s\" ", JsonKind::kString, std::nullopt},
      {"false", JsonKind::kBoolean, std::nullopt},
  }};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    const JsonDocument document = JsonDocument::Parse(row.text);
    EXPECT_EQ(document.root().kind(), row.kind);
    EXPECT_EQ(document.root().integer(), row.integer);
  }
}

TEST(JsonRead, RefusesTextThatIsNotStrictJson) {
  // Each text is refused with kind kJsonReading and a message beginning "the text is not valid
  // JSON", including a bad number beside a huge valid one, which shows that size alone does not
  // decide a refusal.
  const std::vector<std::string> bad = {
      "",         "  ",           "{",        "[1,]",          "{\"a\":1,}", "01",
      "1.",       "tru",          "1 2",      "// c\n1",       "'a'",        "\"a\x01\"",
      "\"\xFF\"", "\"\\ud800\"",  "NaN",      "{\"a\" 1}",
      // Numbers the grammar refuses, also beside numbers it allows however large.
      "-01", "00", "-", "+1", ".5", "5.", "1.e5", "1e", "1e+", "1E-", "Infinity", "-Infinity", "0x1F", "1_000",
      "--1", "1e5.5", "[1e400, 01]", "{\"a\": 99999999999999999999, \"b\": .5}", "012345678901234567890123",
      "[" + std::string(30, '9') + "x]",
  };
  for (const std::string& text : bad) {
    SCOPED_TRACE(text);
    try {
      (void)JsonDocument::Parse(text);
      ADD_FAILURE() << "accepted";
    } catch (const Error& error) {
      EXPECT_EQ(error.kind(), ErrorKind::kJsonReading);
      EXPECT_TRUE(std::string_view(error.what()).starts_with("the text is not valid JSON")) << error.what();
    }
  }
}

// A leading UTF-8 byte-order mark is read past: the document is the one
// the text after it gives, raw text and text() without the mark. Anywhere
// else the mark is no JSON.
TEST(JsonRead, ReadsPastALeadingByteOrderMark) {
  const std::string json = "{\"a\": [1, \"\xEF\xBB\xBF\"]}\n";
  const JsonDocument marked = JsonDocument::Parse("\xEF\xBB\xBF" + json);
  EXPECT_EQ(marked.text(), json);
  EXPECT_EQ(marked.root().raw(), "{\"a\": [1, \"\xEF\xBB\xBF\"]}");
  EXPECT_EQ(marked.root().Find("a")->items()[1].string(), "\xEF\xBB\xBF");
  EXPECT_FALSE(JsonFaultPlace("\xEF\xBB\xBF" + json).has_value());
  const JsonDocument shallow = JsonDocument::Parse("\xEF\xBB\xBF{\"c\": {\"x\": 1}}", "c");
  EXPECT_EQ(shallow.root().Find("c")->raw(), "{\"x\": 1}");
  // A mark after a blank, a second mark, a mark after the value and a cut-short mark are all
  // refused, and each has a fault place.
  for (const std::string text : {" \xEF\xBB\xBF{}", "\xEF\xBB\xBF\xEF\xBB\xBF{}", "{}\xEF\xBB\xBF", "\xEF\xBB{}"}) {
    SCOPED_TRACE(text);
    EXPECT_THROW((void)JsonDocument::Parse(text), Error);
    EXPECT_TRUE(JsonFaultPlace(text).has_value());
  }
}

TEST(JsonRead, EveryNumberTheGrammarAllowsIsReadAsWritten) {
  const double inf = std::numeric_limits<double>::infinity();
  const std::string nines(400, '9');
  struct Row {
    std::string text;
    std::optional<std::int64_t> integer;
    double number;
  };
  // Numbers beyond int64 still read, and number() gives the nearest double. Values too large
  // become ±infinity and values too small become zero, keeping their sign. -0 has integer 0 but
  // number -0.0, and 400 nines after "0." round to 1.0.
  const std::vector<Row> rows = {
      {"18446744073709551616", std::nullopt, 18446744073709551616.0},
      {"99999999999999999999", std::nullopt, 1e20},
      {"-99999999999999999999", std::nullopt, -1e20},
      {"1234567890123456789012345678901234567890", std::nullopt, 1.2345678901234568e39},
      {"-1234567890123456789012345678901234567890", std::nullopt, -1.2345678901234568e39},
      {nines, std::nullopt, inf},
      {"-" + nines, std::nullopt, -inf},
      {"0." + nines, std::nullopt, 1.0},
      {"1E+400", std::nullopt, inf},
      {"-1e400", std::nullopt, -inf},
      {"123.456e307", std::nullopt, inf},
      {"0.00001e310", std::nullopt, 1e305},
      {"1e-400", std::nullopt, 0.0},
      {"1e" + nines, std::nullopt, inf},
      {"-1E+" + nines, std::nullopt, -inf},
      {"1e-" + nines, std::nullopt, 0.0},
      {"0e" + nines, std::nullopt, 0.0},
      {"-0", 0, -0.0},
      {"-0.0e-0", std::nullopt, -0.0},
      {"9223372036854775807", INT64_MAX, 9223372036854775807.0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text.substr(0, 40));
    // Each number is also read inside an array and as an object member. The string member "1e400"
    // beside it shows that string text is never converted as a number.
    for (const std::string& text : {row.text, "[" + row.text + "]", "{\"n\": " + row.text + ", \"s\": \"1e400\"}"}) {
      const JsonDocument document = JsonDocument::Parse(text);
      const JsonValue& number = document.root().is_array()    ? document.root().items().at(0)
                                : document.root().is_object() ? *document.root().Find("n")
                                                              : document.root();
      ASSERT_TRUE(number.is_number());
      EXPECT_EQ(number.raw(), row.text);
      EXPECT_EQ(number.integer(), row.integer);
      EXPECT_EQ(number.number(), row.number);
      EXPECT_EQ(std::signbit(number.number()), std::signbit(row.number));
      if (document.root().is_object()) {
        EXPECT_EQ(document.root().Find("s")->string(), "1e400");
      }
    }
  }
}

TEST(JsonRead, DepthLimitHoldsAtTheLimitAndRefusesOneMore) {
  // Arrays `depth` deep around `inner`, or objects {"a": ...} when `objects`.
  struct Row {
    const char* name;
    std::size_t depth;
    bool objects;
    std::string inner;
    bool reads;
  };
  // Sixty-four levels of arrays or objects read and 65 are refused. An empty object or array as
  // the innermost value counts as a level, so 63 arrays around {} reads and 64 does not.
  const std::array<Row, 10> rows = {{
      {"64 empty arrays", 64, false, "", true},
      {"64 arrays holding a number", 64, false, "1", true},
      {"64 arrays holding a string", 64, false, "\"s\"", true},
      {"63 arrays holding an empty object", 63, false, "{}", true},
      {"64 objects holding a number", 64, true, "1", true},
      {"65 empty arrays", 65, false, "", false},
      {"65 arrays holding a number", 65, false, "1", false},
      {"64 arrays holding an empty object", 64, false, "{}", false},
      {"64 arrays holding an empty array", 64, false, "[]", false},
      {"65 objects holding a number", 65, true, "1", false},
  }};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::string text;
    for (std::size_t i = 0; i < row.depth; ++i) text += row.objects ? "{\"a\":" : "[";
    text += row.inner;
    text += std::string(row.depth, row.objects ? '}' : ']');
    // A member kept shallow ("a" of the root object) counts all the same.
    for (std::string_view shallow : {std::string_view(), std::string_view("a")}) {
      SCOPED_TRACE(shallow);
      if (row.reads) {
        EXPECT_NO_THROW((void)JsonDocument::Parse(text, shallow));
        continue;
      }
      try {
        (void)JsonDocument::Parse(text, shallow);
        ADD_FAILURE() << "accepted";
      } catch (const Error& error) {
        EXPECT_EQ(error.message(),
                  "the text is not valid JSON: it nests arrays and objects more than 64 deep");
      }
    }
  }
  // Far too deep text is refused without deep recursion.
  EXPECT_THROW((void)JsonDocument::Parse(Nested(100000)), Error);
}

// Where a refusal says the reader stopped: the line and byte column of the
// first byte no JSON text can go on with, and the reader's own reason after
// it. Every row is also refused by the parser, and its reason agrees.
TEST(JsonFaultPlace, NamesTheLineAndColumnWhereTheReaderStops) {
  struct Row {
    const char* name;
    std::string text;
    std::size_t line, column;
  };
  const std::array<Row, 19> rows = {{
      {"empty", "", 1, 1},
      {"blanks only", " \n  ", 2, 3},
      {"a bare word", "nonsense", 1, 2},
      {"a value cut short", "{\"a\": [1, 2", 1, 12},
      {"a trailing comma on the third line", "{\n \"a\": 1,\n}", 3, 1},
      {"a missing colon", "{\"a\" 1}", 1, 6},
      {"a name that is no string", "{a: 1}", 1, 2},
      {"a closing bracket of the other kind", "[1}", 1, 3},
      {"text after the value", "{} x", 1, 4},
      {"a number the grammar refuses", "[01]", 1, 3},
      {"a raw control character in a string", "[\"a\tb\"]", 1, 4},
      {"a lone low surrogate escape", "[\"x\\uDC00\"]", 1, 4},
      {"a high surrogate without its low one", "[\"\\uD800\\u0041\"]", 1, 9},
      {"a byte of no character", "[\"ab\x9B\"]", 1, 5},
      {"a column counts bytes: after two-byte letters", "{\"caf\xC3\xA9\": tru}", 1, 14},
      {"one level past the deepest", std::string(64, '[') + "[" + std::string(65, ']'), 1, 65},
      {"a byte-order mark counts in the first line's columns", "\xEF\xBB\xBF{\"a\" 1}", 1, 9},
      {"a byte-order mark and nothing after it", "\xEF\xBB\xBF", 1, 4},
      {"a second byte-order mark", "\xEF\xBB\xBF\xEF\xBB\xBF{}", 1, 4},
  }};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::optional<JsonPlace> place = JsonFaultPlace(row.text);
    ASSERT_TRUE(place.has_value());
    EXPECT_EQ(place->Line, row.line);
    EXPECT_EQ(place->Column, row.column);
    try {
      (void)JsonDocument::Parse(row.text);
      ADD_FAILURE() << "accepted";
    } catch (const Error& error) {
      const std::optional<std::string> said = NotJsonAt(error, row.text);
      ASSERT_TRUE(said.has_value()) << error.what();
      // The reason is the message with the parser's fixed prefix removed; NotJsonAt must restate
      // it with the line and column attached.
      const std::string reason(error.message().substr(std::string_view("the text is not valid JSON. ").size()));
      EXPECT_EQ(*said, "not valid JSON at line " + std::to_string(row.line) + ", column " +
                           std::to_string(row.column) + ": " + reason);
    }
  }
  // JSON texts have no fault place, and an error about other text is not
  // said to be this text's.
  for (const std::string& text : {std::string("{\"a\": [1, -0.5e+3, \"\\uD83D\\uDE00\", null]}"), Nested(64),
                                 std::string(" 1 "), "[" + std::string(400, '9') + "]"})
    EXPECT_FALSE(JsonFaultPlace(text).has_value()) << text;
  // Neither message has the "not valid JSON." form followed by a reason, so NotJsonAt gives no
  // place even though the kind is kJsonReading.
  EXPECT_FALSE(NotJsonAt(Error(ErrorKind::kJsonReading, "the text is not valid JSON: it is empty"), "{}"));
  EXPECT_FALSE(NotJsonAt(Error(ErrorKind::kJsonReading, "/a: expected a string"), "x"));
}

TEST(JsonRead, ValuesStayValidWhenTheDocumentMoves) {
  JsonDocument first = JsonDocument::Parse(R"({"keep": {"a": 1}})");
  const JsonValue* kept = first.root().Find("keep");
  const JsonDocument moved = std::move(first);
  EXPECT_EQ(kept->raw(), R"({"a": 1})");
  // The values do not live inside the JsonDocument object itself, so pointers taken before a move
  // still point at the moved document's values.
  EXPECT_EQ(moved.root().Find("keep"), kept);
}

TEST(JsonPointer, EscapesTildeAndSlash) {
  EXPECT_EQ(JsonPointerChild("", "terms"), "/terms");
  EXPECT_EQ(JsonPointerChild("/terms", std::size_t{3}), "/terms/3");
  // Each step appends "/" and the name with ~ written as ~0 and / as ~1, so x/y~z becomes x~1y~0z;
  // an empty name still adds "/".
  EXPECT_EQ(JsonPointerChild("/a", "x/y~z"), "/a/x~1y~0z");
  EXPECT_EQ(JsonPointerChild("", ""), "/");
}

}  // namespace
}  // namespace kiv
