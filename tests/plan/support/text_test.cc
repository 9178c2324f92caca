/*
 * Checks the UTF-8 text helpers: ordinal comparison by UTF-16 units, conversion to and from
 * UTF-16, per-unit classification, invariant case mapping, ASCII-only helpers and white-space
 * trimming. Two tests check a helper against a reference over many generated texts. OrdinalCompare
 * is checked against comparing ToUtf16 results. TrimWhiteSpace is checked against a forward decode
 * with DecodeUtf8.
 */
#include "plan/support/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace kiv {
namespace {

// U+E000 (private use), U+FFFD, U+1F600 (an emoji, two UTF-16 units).
const std::string kPrivateUse = "\xEE\x80\x80";
const std::string kReplacement = "\xEF\xBF\xBD";
const std::string kEmoji = "\xF0\x9F\x98\x80";

// In UTF-16 a character above U+FFFF starts with a high surrogate (D800–DBFF). That sorts after
// U+D7FF but before E000–FFFF, so U+1F600 (D83D DE00) precedes U+E000 and U+FFFD yet follows é.
TEST(OrdinalOrder, FollowsUtf16UnitsNotBytes) {
  struct Row {
    const char* name;
    std::string a, b;
    int sign;
  };
  const std::array<Row, 9> rows = {{
      {"equal", "abc", "abc", 0},
      {"prefix first", "ab", "abc", -1},
      {"upper before lower", "Zeta", "alpha", -1},
      {"ascii before latin-1", "z", "\xC3\xA9", -1},
      {"emoji before private use", kEmoji, kPrivateUse, -1},
      {"emoji before U+FFFD", kEmoji, kReplacement, -1},
      {"U+D7FF before emoji", "\xED\x9F\xBF", kEmoji, -1},
      {"emoji after latin", kEmoji, "\xC3\xA9", 1},
      {"empty first", "", "a", -1},
  }};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Checking both directions catches an asymmetric result, such as -1 each way. Only the sign is
    // compared, since the magnitude is not fixed.
    const int forward = OrdinalCompare(row.a, row.b);
    const int backward = OrdinalCompare(row.b, row.a);
    EXPECT_EQ((forward > 0) - (forward < 0), row.sign);
    EXPECT_EQ((backward > 0) - (backward < 0), -row.sign);
  }
}

TEST(OrdinalOrder, AgreesWithUtf16ComparisonOnMixedTexts) {
  std::vector<std::string> texts = {"", "a", "A", "ab", kEmoji, kPrivateUse, kReplacement,
                                    "\xC3\xA9", "\xED\x9F\xBF", "a" + kEmoji,
                                    "a" + kPrivateUse, "\xF4\x8F\xBF\xBF", "~"};
  // The same after heads of several lengths, so that texts differ at every
  // place of a long shared head and past it.
  const std::size_t plain = texts.size();
  // Four heads on the 13 plain texts make 65 texts, so 4225 ordered pairs are compared.
  for (const std::string head : {"invoice", "invoice_line_", "0123456789abcdef", "0123456789abcdefg"})
    for (std::size_t k = 0; k < plain; ++k) texts.push_back(head + texts[k]);
  for (const std::string& a : texts)
    for (const std::string& b : texts) {
      SCOPED_TRACE(a + " vs " + b);
      EXPECT_EQ(OrdinalCompare(a, b) < 0, ToUtf16(a) < ToUtf16(b));
    }
}

// The set's iteration order and SortOrdinal must agree, with the emoji before U+E000.
TEST(OrdinalOrder, SetsAndSortUseIt) {
  OrdinalSet set = {kPrivateUse, kEmoji, "b", "a"};
  const std::vector<std::string> expected = {"a", "b", kEmoji, kPrivateUse};
  EXPECT_EQ(std::vector<std::string>(set.begin(), set.end()), expected);
  std::vector<std::string> sorted = {kPrivateUse, "b", kEmoji, "a"};
  SortOrdinal(sorted);
  EXPECT_EQ(sorted, expected);
  EXPECT_TRUE(set.contains(std::string_view("a")));  // heterogeneous lookup
}

// Utf16Length must equal ToUtf16's size: one unit up to U+FFFF, two above it, one per bad byte, so
// a followed by FF gives 2.
TEST(Utf16, LengthsCountUnits) {
  struct Row {
    const char* name;
    std::string text;
    std::size_t units;
  };
  const std::array<Row, 5> rows = {{
      {"empty", "", 0},
      {"ascii", "abc", 3},
      {"two-byte and three-byte", "\xC3\xA9" + kReplacement, 2},
      {"above U+FFFF is two units", "a" + kEmoji, 3},
      {"bad byte is one unit", "a\xFF", 2},
  }};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Utf16Length(row.text), row.units);
    EXPECT_EQ(ToUtf16(row.text).size(), row.units);
  }
}

// A lone high surrogate converts to the three UTF-8 bytes of U+FFFD. Every malformed row must give
// exactly one U+FFFD per input byte. So no overlong, truncated, surrogate or out-of-range sequence
// is decoded as a whole.
TEST(Utf16, RoundTripsAndReplacesMalformedInput) {
  const std::string text = "a\xC3\xA9" + kEmoji + kPrivateUse;
  EXPECT_EQ(FromUtf16(ToUtf16(text)), text);
  EXPECT_EQ(FromUtf16(std::u16string(1, u'\xD800')), kReplacement);
  struct Row {
    const char* name;
    std::string text;
  };
  const std::array<Row, 5> malformed = {{
      {"stray continuation", "\x80"},
      {"overlong slash", "\xC0\xAF"},
      {"truncated", "\xE2\x82"},
      {"encoded surrogate", "\xED\xA0\x80"},
      {"above U+10FFFF", "\xF4\x90\x80\x80"},
  }};
  for (const Row& row : malformed) {
    SCOPED_TRACE(row.name);
    const std::u16string units = ToUtf16(row.text);
    ASSERT_EQ(units.size(), row.text.size());  // one replacement per bad byte
    for (char16_t unit : units) EXPECT_EQ(unit, 0xFFFD);
  }
}

// A decimal digit such as Arabic-Indic three counts as a digit, and superscript two does not.
// U+0085 is white space, a Han character is a letter with neither case, and a lone surrogate unit
// matches nothing.
TEST(UnitTests, ClassifyByUnicodeCategory) {
  struct Row {
    const char* name;
    char16_t unit;
    bool letter, digit, white, punctuation, upper, lower;
  };
  const std::array<Row, 12> rows = {{
      {"a", u'a', true, false, false, false, false, true},
      {"A", u'A', true, false, false, false, true, false},
      {"e acute", u'\u00E9', true, false, false, false, false, true},
      {"han", u'\u4E2D', true, false, false, false, false, false},
      {"seven", u'7', false, true, false, false, false, false},
      {"arabic-indic three", u'\u0663', false, true, false, false, false, false},
      {"superscript two is no digit", u'\u00B2', false, false, false, false, false, false},
      {"no-break space", u'\u00A0', false, false, true, false, false, false},
      {"next line", u'\u0085', false, false, true, false, false, false},
      {"hyphen", u'-', false, false, false, true, false, false},
      {"high surrogate", u'\xD83D', false, false, false, false, false, false},
      {"low surrogate", u'\xDE00', false, false, false, false, false, false},
  }};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(IsLetter(row.unit), row.letter);
    EXPECT_EQ(IsDigit(row.unit), row.digit);
    EXPECT_EQ(IsWhiteSpace(row.unit), row.white);
    EXPECT_EQ(IsPunctuation(row.unit), row.punctuation);
    EXPECT_EQ(IsUpper(row.unit), row.upper);
    EXPECT_EQ(IsLower(row.unit), row.lower);
  }
  // A letter above U+FFFF (U+10400, DESERET CAPITAL LONG I) is two units,
  // neither of which is a letter.
  EXPECT_FALSE(AnyUnit("\xF0\x90\x90\x80", &IsLetter));
  EXPECT_TRUE(AllUnits("abc", &IsLetter));
  EXPECT_TRUE(AllUnits("", &IsLetter));
}

TEST(CaseMapping, InvariantSimpleMapping) {
  struct Row {
    const char* name;
    std::string text, lower, upper;
  };
  const std::array<Row, 6> rows = {{
      {"ascii", "MiXeD 42", "mixed 42", "MIXED 42"},
      {"latin-1", "\xC3\x89t\xC3\xA9", "\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89"},
      {"greek sigma", "\xCE\xA3", "\xCF\x83", "\xCE\xA3"},
      {"dotted capital I keeps its case", "\xC4\xB0", "\xC4\xB0", "\xC4\xB0"},
      {"dotless small i keeps its case", "\xC4\xB1", "\xC4\xB1", "\xC4\xB1"},
      {"deseret above U+FFFF", "\xF0\x90\x90\x80", "\xF0\x90\x90\xA8", "\xF0\x90\x90\x80"},
  }};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(ToLowerInvariant(row.text), row.lower);
    EXPECT_EQ(ToUpperInvariant(row.text), row.upper);
  }
  EXPECT_EQ(ToLowerInvariant(u'\u00C9'), u'\u00E9');
  EXPECT_EQ(ToLowerInvariant(u'\xD801'), u'\xD801');
}

// Only A–Z and a–z change, and É passes through; IsLowerAsciiWord needs at least one character,
// every byte a–z.
TEST(Ascii, HelpersTouchOnlyAsciiLetters) {
  EXPECT_EQ(AsciiLower("ABC \xC3\x89 xyz"), "abc \xC3\x89 xyz");
  EXPECT_EQ(AsciiUpper("abc \xC3\xA9"), "ABC \xC3\xA9");
  EXPECT_TRUE(IsLowerAsciiWord("word"));
  EXPECT_FALSE(IsLowerAsciiWord("Word"));
  EXPECT_FALSE(IsLowerAsciiWord(""));
  EXPECT_FALSE(IsLowerAsciiWord("w\xC3\xA9"));
}

// No-break space, em space, tab and newline at either end go and inner spaces stay; all-blank text
// gives empty.
TEST(Trim, RemovesUnicodeWhiteSpaceAtBothEnds) {
  EXPECT_EQ(TrimWhiteSpace(" \t\xC2\xA0 a b \xE2\x80\x83\n"), "a b");
  EXPECT_EQ(TrimWhiteSpace(" \t "), "");
  EXPECT_EQ(TrimWhiteSpace("x"), "x");
  // U+200B (zero width space) is a format character, not white space.
  EXPECT_EQ(TrimWhiteSpace("\xE2\x80\x8B" "a"), "\xE2\x80\x8B" "a");
}

// The reference trims only whole blank characters. Bytes of a broken sequence count as content, so
// a trailing lone C2 or the tail of a cut character is never trimmed.
TEST(Trim, TrimsEndsAsReadingTheWholeTextForwardsWould) {
  // The text decoded character by character from its start, as the end is
  // found when it is not whole.
  const auto forwards = [](std::string_view text) {
    std::size_t begin = text.size(), end = 0;
    for (std::size_t i = 0; i < text.size();) {
      const std::size_t start = i;
      const char32_t cp = DecodeUtf8(text, i);
      // Characters above U+FFFF are never blank here, since IsWhiteSpace takes one unit.
      if (cp < 0x10000 && IsWhiteSpace(static_cast<char16_t>(cp))) continue;
      if (begin == text.size()) begin = start;
      end = i;
    }
    // begin starts at the size, so an all-blank text leaves begin >= end and yields an empty view.
    return begin >= end ? text.substr(0, 0) : text.substr(begin, end - begin);
  };
  const std::vector<std::string> texts = {
      "a \xE2\x80\x83",         "a\xE2\x80",  "a\x80\x80\x80\x80 ", "\x80", " \xC3\xA9\xA9",
      "\xE2\x82\xAC \xC2",      "\xF0\x9F\x98\x80\xC2\xA0", "x\xED\xA0\x80", "\xC3 \xA9 \xC2\xA0\xC2",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    EXPECT_EQ(TrimWhiteSpace(text), forwards(text));
  }
  // Short texts of bytes that make blanks, letters, whole characters and
  // their broken pieces, every way round.
  const std::vector<std::string> pieces = {" ", "a", "\xC2\xA0", "\xE2\x80\x83", "\xC3", "\xA9", "\xE2\x82"};
  // n runs from 0 to 2400 in base 7. Its four digits each pick a piece, so all 2401 four-piece
  // texts are tried.
  for (std::size_t n = 0; n < 7 * 7 * 7 * 7; ++n) {
    std::string text;
    for (std::size_t k = n, count = 0; count < 4; k /= 7, ++count) text += pieces[k % 7];
    SCOPED_TRACE(text);
    EXPECT_EQ(TrimWhiteSpace(text), forwards(text));
  }
}

}  // namespace
}  // namespace kiv
