/*
 * Checks Compute::Tokens::Of, which takes source text, the number of its first line and a flag. It
 * either returns tokens carrying a kind, text and line, or throws Compute::NotAdmitted with a rule
 * and line. With the flag set, Newline, Indent and Dedent tokens follow the layout; with it clear,
 * line breaks yield no tokens and only advance the line. Streams compares whole token lists
 * rendered by Render, and Refusals compares the first refusal rendered by Refusal.
 * FormattedStringParts reads a formatted string's fields and a string's decoded Value.
 */
#include "plan/session/compute_tokens.h"

#include <gtest/gtest.h>

#include <array>

namespace kiv {
namespace {

using Compute::Kind;

// Tokens as "Kind:text@line" words joined by blanks.
std::string Render(const std::vector<Compute::Token>& tokens) {
  std::string out;
  for (const Compute::Token& token : tokens) {
    if (!out.empty()) out += ' ';
    // Layout tokens have empty text, so they render as, for example, "Newline:@1".
    out += std::string(Compute::NameOf(token.Kind)) + ":" + token.Text + "@" + std::to_string(token.Line);
  }
  return out;
}

std::string Refusal(std::string_view source) {
  try {
    Compute::Tokens::Of(source, 1, true);
  } catch (const Compute::NotAdmitted& refusal) {
    // Joins the refusal's rule and line with "@"; an empty result means the source was admitted,
    // and any other exception escapes and fails the test.
    return std::string(refusal.Rule()) + "@" + std::to_string(refusal.Line());
  }
  return "";
}

TEST(ComputeTokensTest, Streams) {
  struct Row {
    const char* name;
    std::string source;
    std::string tokens;
  };
  const std::array<Row, 12> rows = {{
      {"function with layout", "def compute(x):\n    return 1",
       "Name:def@1 Name:compute@1 Op:(@1 Name:x@1 Op:)@1 Op::@1 Newline:@1 Indent:@2 Name:return@2 "
       "Number:1@2 Newline:@2 Dedent:@2 End:@2"},
      {"comments and blank lines only", "# a\n\n   \n# b\n", "End:@5"},
      {"line break inside brackets", "x = (1,\n  2)\n",
       "Name:x@1 Op:=@1 Op:(@1 Number:1@1 Op:,@1 Number:2@2 Op:)@2 Newline:@2 End:@3"},
      {"windows line ends", "x = 1\r\ny = 2\r\n",
       "Name:x@1 Op:=@1 Number:1@1 Newline:@1 Name:y@2 Op:=@2 Number:2@2 Newline:@2 End:@3"},
      {"lone carriage return", "x = 1\ry = 2",
       "Name:x@1 Op:=@1 Number:1@1 Newline:@1 Name:y@2 Op:=@2 Number:2@2 Newline:@2 End:@2"},
      {"tab between tokens", "x\t= 1", "Name:x@1 Op:=@1 Number:1@1 Newline:@1 End:@1"},
      {"longest operator first", "a **= b // c", "Name:a@1 Op:**=@1 Name:b@1 Op://@1 Name:c@1 Newline:@1 End:@1"},
      {"string prefixes", "R'x' u'y' F'z' fr'w' ab'v'",
       "String:x@1 String:y@1 String:z@1 String:w@1 Name:ab@1 String:v@1 Newline:@1 End:@1"},
      {"backslash continuation", "x = 1 + \\\n 2", "Name:x@1 Op:=@1 Number:1@1 Op:+@1 Number:2@2 Newline:@2 End:@2"},
      {"non-ASCII in strings and comments", "s = '\xC3\xA9'  # \xC3\xA9",
       "Name:s@1 Op:=@1 String:\xC3\xA9@1 Newline:@1 End:@1"},
      {"numbers as CPython reads them", "0x_1f 1_000 .5 1.e5 1e-3 0o17 0b1 00 1 .real",
       "Number:0x_1f@1 Number:1_000@1 Number:.5@1 Number:1.e5@1 Number:1e-3@1 Number:0o17@1 "
       "Number:0b1@1 Number:00@1 Number:1@1 Op:.@1 Name:real@1 Newline:@1 End:@1"},
      {"dedents at the end", "if a:\n  if b:\n    c",
       "Name:if@1 Name:a@1 Op::@1 Newline:@1 Indent:@2 Name:if@2 Name:b@2 Op::@2 Newline:@2 Indent:@3 "
       "Name:c@3 Newline:@3 Dedent:@3 Dedent:@3 End:@3"},
  }};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Render(Compute::Tokens::Of(row.source, 1, true)), row.tokens);
  }
  EXPECT_EQ(Render(Compute::Tokens::Of("a +\n b", 7, false)), "Name:a@7 Op:+@7 Name:b@8 End:@8");
}

TEST(ComputeTokensTest, Refusals) {
  struct Row {
    const char* name;
    std::string source;
    std::string refusal;
  };
  // The dunder rows show that the check runs on a string's decoded characters, so hex, unicode and
  // octal escapes that spell underscores are caught too. "1if" is refused here, while "1 if"
  // further down is admitted.
  const std::array<Row, 38> rows = {{
      {"tab in indentation", "if a:\n\tb", "syntax: a tab in the indentation@2"},
      {"tab on a comment-only line", "x\n\t# c\n", "syntax: a tab in the indentation@2"},
      {"indentation matching no block", "if a:\n    b\n  c", "syntax: an indentation that matches no block@3"},
      {"backslash outside a string", "x = \\ 1", "syntax: a backslash outside a string@1"},
      {"non-ASCII outside a string", "\xC3\xA9 = 1", "syntax: a character outside a string or a comment@1"},
      {"byte-order mark", "\xEF\xBB\xBFx = 1", "syntax: a character outside a string or a comment@1"},
      {"dollar", "x = $", "syntax: '$'@1"},
      {"form feed", "x = 1\n\x0cy = 2", "syntax: '\x0c'@2"},
      {"complex", "x = 1j", "number: a complex literal@1"},
      {"complex upper", "x = 2J", "number: a complex literal@1"},
      {"number run into a keyword", "1if x else 2", "syntax: a number run into a name@1"},
      {"octal run into for", "[0o0for x in y]", "syntax: a number run into a name@1"},
      {"hex digits swallow no keyword", "0x1for", "syntax: a number run into a name@1"},
      {"exponent without digits", "1e", "syntax: a number run into a name@1"},
      {"doubled underscore", "1__0", "number: a malformed literal@1"},
      {"trailing underscore", "1_ + 2", "number: a malformed literal@1"},
      {"prefix without digits", "0xZZ", "number: a malformed literal@1"},
      {"leading zero", "x = 012", "number: a malformed literal@1"},
      {"binary digit out of base", "0b2", "number: a malformed literal@1"},
      {"bytes", "rb'x'", "string: a bytes literal@1"},
      {"bytes upper", "B\"x\"", "string: a bytes literal@1"},
      {"never closes", "x = 1\ns = '''abc\n\n", "syntax: a string that never closes@2"},
      {"broken across lines", "a = 'abc\n", "syntax: a string broken across lines@1"},
      {"dunder string", "'__init__'", "string: a string holding __@1"},
      {"dunder in a field", "f\"{x.__class__}\"", "string: a string holding __@1"},
      {"dunder by hex escapes", "'\\x5f_class\\x5f_'", "string: a string holding __@1"},
      {"dunder by unicode escapes", "'\\u005f\\U0000005fimport'", "string: a string holding __@1"},
      {"dunder by octal escapes", "'\\137\\137'", "string: a string holding __@1"},
      {"named escape", "'\\N{LOW LINE}_'", "string: a named escape@1"},
      {"lone brace", "f'a}b'", "syntax: a lone } in a formatted string@1"},
      {"field never closes", "f'{x'", "syntax: a formatted string's field never closes@1"},
      {"empty field", "f'{ }'", "syntax: an empty field in a formatted string@1"},
      {"conversion", "f'{a != b}'", "syntax: a conversion in a formatted string@1"},
      {"nested format", "f'{x:{w}}'", "string: a nested format@1"},
      {"comment in a field", "f'''{x # }\n}'''", "string: a formatted string's field holding a comment@1"},
      {"own quote in a field", "f\"\"\"{d[\"k\"]}\"\"\"",
       "string: a formatted string's field holding its own quote@1"},
      {"backslash in a field", "f'{\"\\x41\"}'", "string: a formatted string's field holding a backslash@1"},
      {"encoding declaration", "# -*- coding: utf-7 -*-\ndef compute(data):\n    return 1",
       "syntax: an encoding declaration@1"},
  }};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Refusal(row.source), row.refusal);
  }
  EXPECT_EQ(Refusal("x = 1\n# vim: set fileencoding=utf-8 :\n"), "syntax: an encoding declaration@2");
  // The explicit length keeps the embedded null byte, where the const char* constructor would
  // stop; the 14 characters end just before the final line end. A null byte is refused inside a
  // string here and inside a comment on the next line.
  EXPECT_EQ(Refusal(std::string("x = 1\ny = 'a\0'\n", 14)), "syntax: a null character@2");
  EXPECT_EQ(Refusal(std::string("x = 1 # \0\n", 10)), "syntax: a null character@1");
  EXPECT_EQ(Refusal("x = 1\ny = 2\n# coding: utf-7\n"), "");
  EXPECT_EQ(Refusal("1 if x else 2"), "");
  EXPECT_EQ(Refusal("s = 'caf\xC3\xA9'"), "");
  EXPECT_EQ(Refusal("s = '\xEF\xBF\xBD'"), "");  // a real replacement character
  // A lead byte with no continuation byte is refused with its own line. The next line shows that
  // an encoded surrogate is refused even inside a comment.
  EXPECT_EQ(Refusal("x = 1\ns = '\xC3'\n"), "syntax: text that is not UTF-8@2");
  EXPECT_EQ(Refusal("# \xED\xA0\x80 an encoded surrogate\n"), "syntax: text that is not UTF-8@1");
}

TEST(ComputeTokensTest, FormattedStringParts) {
  struct Row {
    const char* source;
    std::vector<std::string> parts;
  };
  // A field's text leaves out its conversion and format spec, so "x!r:>10" yields "x". Doubled
  // braces give no field, and blanks inside a field are kept. Every part carries the first-line
  // argument 3 as its line.
  const std::array<Row, 4> rows = {{
      {"f\"{x!r:>10}\"", {"x"}},
      {"f\"{d['k']}\"", {"d['k']"}},
      {"f\"{{x}}\"", {}},
      {"f'{a} and { b }'", {"a", " b "}},
  }};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.source);
    const std::vector<Compute::Token> tokens = Compute::Tokens::Of(row.source, 3, true);
    std::vector<std::string> parts;
    for (const auto& [text, line] : tokens[0].Parts) {
      parts.push_back(text);
      EXPECT_EQ(line, 3);
    }
    EXPECT_EQ(parts, row.parts);
  }
  // Value holds the decoded characters: the plain literal's backslash-t becomes a tab, while the
  // raw literal keeps the backslash and the t.
  const std::vector<Compute::Token> tokens = Compute::Tokens::Of("'a\\tb' r'a\\tb'", 1, false);
  EXPECT_EQ(tokens[0].Value, "a\tb");
  EXPECT_EQ(tokens[1].Value, "a\\tb");
}

}  // namespace
}  // namespace kiv
