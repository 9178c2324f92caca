#include "plan/support/json_writer.h"

#include <gtest/gtest.h>

#include <array>

#include "plan/support/json.h"

namespace kiv {
namespace {

// out starts empty, so the result is exactly what EscapeForReply appended.
std::string Reply(std::string_view text) {
  std::string out;
  EscapeForReply(out, text);
  return out;
}

TEST(ReplyEscaping, EscapesExactlyTheListedCharacters) {
  struct Row {
    const char* name;
    std::string text, escaped;
  };
  const std::array<Row, 12> rows = {{
      {"plain ascii kept", "Delete file 7? /ok", "Delete file 7? /ok"},
      {"backslash", "a\\b", "a\\\\b"},
      {"short escapes", "\b\t\n\f\r", "\\b\\t\\n\\f\\r"},
      {"other controls", std::string("\0\x01\x1F\x7F", 4), "\\u0000\\u0001\\u001F\\u007F"},
      {"quotation mark", "\"", "\\u0022"},
      {"html-sensitive", "&'+<>`", "\\u0026\\u0027\\u002B\\u003C\\u003E\\u0060"},
      {"latin-1", "caf\xC3\xA9", "caf\\u00E9"},
      {"upper-case hex digits", "\xE2\x80\x94", "\\u2014"},
      {"U+FFFD", "\xEF\xBF\xBD", "\\uFFFD"},
      {"above U+FFFF as surrogates", "\xF0\x9F\x98\x80", "\\uD83D\\uDE00"},
      {"malformed byte", "a\xFF" "b", "a\\uFFFDb"},
      {"empty", "", ""},
  }};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Reply(row.text), row.escaped);
  }
  // Every other printable ASCII character is written as it is.
  std::string printable;
  // Collects each printable byte from space to tilde except the eight the table escapes
  // (backslash, quote, & ' + < > `), so characters no row names are covered too.
  for (char c = 0x20; c < 0x7F; ++c)
    if (std::string_view("\\\"&'+<>`").find(c) == std::string_view::npos) printable += c;
  EXPECT_EQ(Reply(printable), printable);
  // One escaped character between two runs of kept text shows that escaping it neither disturbs
  // its neighbours nor stops the copy part-way.
  EXPECT_EQ(Reply(printable + "<" + printable), printable + "\\u003C" + printable);
}

TEST(TerminalEscaping, ControlsAndSeparatorsEscapedTheRestKept) {
  struct Row {
    const char* name;
    std::string text, shown;
  };
  const std::array<Row, 10> rows = {{
      {"plain text, quotes and backslash kept", "a 'b' \\\"c\"", "a 'b' \\\"c\""},
      {"escape sequence", "\x1b[2Jred", "\\u001B[2Jred"},
      {"line breaks and tab", "a\nb\rc\td", "a\\nb\\rc\\td"},
      {"other C0 and DEL", std::string("\0\x07\x7f", 3), "\\u0000\\u0007\\u007F"},
      {"C1 controls", "\xC2\x85\xC2\x9B", "\\u0085\\u009B"},
      {"line and paragraph separators", "\xE2\x80\xA8\xE2\x80\xA9", "\\u2028\\u2029"},
      {"non-ASCII kept", "caf\xC3\xA9 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xF0\x9F\x98\x80"},
      {"bytes of no character, the 8-bit CSI among them", "a\x9B" "2J\xFF\xC3", "a\\x9B2J\\xFF\\xC3"},
      {"a cut character, and U+FFFD itself kept", "\xE2\x80 \xEF\xBF\xBD", "\\xE2\\x80 \xEF\xBF\xBD"},
      {"empty", "", ""},
  }};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(ShownOnOneLine(row.text), row.shown);
  }
}

std::string Authoring(std::string_view text) {
  std::string out;
  EscapeForAuthoring(out, text);
  return out;
}

TEST(AuthoringEscaping, EscapesByUnicode16Categories) {
  struct Row {
    const char* name;
    std::string text, escaped;
  };
  const std::array<Row, 18> rows = {{
      {"quotation mark and backslash", "\"a\\", "\\\"a\\\\"},
      {"short escapes", "\b\t\n\f\r", "\\b\\t\\n\\f\\r"},
      {"other C0 controls and DEL", std::string("\0\x01\x1F\x7F", 4), "\\u0000\\u0001\\u001F\\u007F"},
      {"html-sensitive characters stay", "&'+<>`/", "&'+<>`/"},
      {"non-ASCII letters stay", "caf\xC3\xA9 \xC3\x9F", "caf\xC3\xA9 \xC3\x9F"},
      {"C1 control U+0085", "\xC2\x85", "\\u0085"},
      {"no-break space U+00A0 (Zs)", "a\xC2\xA0" "b", "a\\u00A0b"},
      {"ideographic space U+3000 (Zs)", "\xE3\x80\x80", "\\u3000"},
      {"line separator U+2028 (Zl)", "\xE2\x80\xA8", "\\u2028"},
      {"paragraph separator U+2029 (Zp)", "\xE2\x80\xA9", "\\u2029"},
      {"byte-order mark U+FEFF", "\xEF\xBB\xBF", "\\uFEFF"},
      {"private use U+E000 (Co)", "\xEE\x80\x80", "\\uE000"},
      {"unassigned U+0378 (Cn)", "\xCD\xB8", "\\u0378"},
      {"assigned only since Unicode 16, U+1C89", "\xE1\xB2\x89", "\xE1\xB2\x89"},
      {"U+FFFD itself stays", "\xEF\xBF\xBD", "\xEF\xBF\xBD"},
      {"above U+FFFF as surrogates", "\xF0\x9F\x98\x80", "\\uD83D\\uDE00"},
      {"malformed bytes, one escape each", "a\xFF\xC3" "b", "a\\uFFFD\\uFFFDb"},
      {"encoded surrogate", "\xED\xA0\x80", "\\uFFFD\\uFFFD\\uFFFD"},
  }};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Authoring(row.text), row.escaped);
  }
}

// Members come out in call order (z before a) with no whitespace; Raw inserts its text unchanged,
// so 1.50 keeps its trailing zero.
TEST(JsonWriterTest, CompactWithMembersInWrittenOrder) {
  JsonWriter writer;
  writer.BeginObject()
      .Key("ok").Bool(true)
      .Key("z").Int(-3)
      .Key("a").BeginArray().String("x").Null().BeginObject().EndObject().EndArray()
      .Key("raw").Raw("1.50")
      .EndObject();
  EXPECT_EQ(writer.text(), R"({"ok":true,"z":-3,"a":["x",null,{}],"raw":1.50})");
}

// Keys go through the same default escaper as string values, so < and ' are escaped in both.
TEST(JsonWriterTest, EscapesKeysToo) {
  JsonWriter writer;
  writer.BeginObject().Key("a<b").String("it's").EndObject();
  EXPECT_EQ(writer.Take(), R"({"a\u003Cb":"it\u0027s"})");
}

// The given function escapes only the string contents, and the writer still adds the quotation
// marks; an identity appender leaves < and é raw.
TEST(JsonWriterTest, TakesOtherEscapingPolicies) {
  JsonWriter writer([](std::string& out, std::string_view text) { out.append(text); });
  writer.BeginArray().String("<\xC3\xA9>").EndArray();
  EXPECT_EQ(writer.text(), "[\"<\xC3\xA9>\"]");
}

// Value keeps source order, both members named x and the number text 1.0, and re-escapes é with
// upper-case hex.
TEST(JsonWriterTest, RewritesReadValuesInTheirOwnOrder) {
  const JsonDocument document =
      JsonDocument::Parse(R"( {"b": [1.0, "\u00e9"], "a": {"x": null, "x": false}} )");
  JsonWriter writer;
  writer.Value(document.root());
  EXPECT_EQ(writer.text(), R"({"b":[1.0,"\u00E9"],"a":{"x":null,"x":false}})");
  // Writing and reading again gives the same strings.
  const JsonDocument again = JsonDocument::Parse(writer.text());
  EXPECT_EQ(again.root().Find("b")->items()[1].string(), "\xC3\xA9");
}

}  // namespace
}  // namespace kiv
