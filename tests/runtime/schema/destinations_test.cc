/*
 * Tests destination detection. trim_token strips delimiters from a token. is_destination_token
 * decides whether a trimmed token has the shape of a URL, host name, e-mail address, IP address or
 * path. destinations_in walks a parsed JSON value and collects such tokens from its strings and
 * member names. host_name_shape, code_points and utf16_length are also pinned on their own. parsed
 * records a failure for invalid JSON but still returns the value.
 */
#include "runtime/schema/destinations.h"

#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace brenmoor {
namespace {

using strings = std::vector<std::string>;

json_value parsed(std::string_view text) {
  json_parse_result result = parse_json(text);
  EXPECT_TRUE(result.ok()) << result.error;
  return std::move(result.value);
}

struct token_case {
  const char* name;
  std::string token;  // already trimmed
  bool destination;
};

const std::array kTokens = {
    // URLs
    token_case{"scheme with host and path", "ftp://x.test/a", true},
    token_case{"scheme with bare host", "ftp://x", true},
    token_case{"one-letter scheme", "a://b", true},
    token_case{"begins with ://", "://x", false},
    // www. prefix, whatever the case
    token_case{"upper-case www", "WWW.X.TEST", true},
    // host names
    token_case{"two labels alone", "x.test", false},
    token_case{"three labels", "sub.x.test", true},
    token_case{"two labels and a slash", "x.test/", true},
    token_case{"two labels and a path", "x.test/a", true},
    token_case{"two labels and a port", "x.test:443", true},
    token_case{"two labels and a query", "x.test?q=1", true},
    token_case{"file name with three labels", "file.tar.gz", true},
    token_case{"abbreviation e.g", "e.g", false},
    token_case{"abbreviation i.e", "i.e", false},
    token_case{"mixed-case host, lower-case top label", "X.test/y", true},
    token_case{"upper-case top label", "X.TEST/y", true},
    token_case{"upper-case host with three labels", "MAIL.EVIL.EXAMPLE", true},
    token_case{"digit in top label", "x.t3st/a", false},
    token_case{"one-letter top label", "x.t/a", false},
    token_case{"empty label", "a..test/x", false},
    token_case{"non-ASCII label", "caf\xC3\xA9.test/menu", true},
    token_case{"comma inside a label", "a.test,b.test", false},
    token_case{"bare two-label host is kept undetected", "evil.example", false},
    token_case{"ideographic full stop is not a label separator",
               "evil\xE3\x80\x82" "example/x", false},
    // e-mail shapes
    token_case{"e-mail address", "name@x.test", true},
    token_case{"at sign first", "@x.test", false},
    token_case{"point right after at sign", "a@.x", false},
    // IPv4
    token_case{"dotted quad", "10.0.0.1", true},
    token_case{"leading zeros allowed", "010.0.0.1", true},
    token_case{"dotted quad and port", "10.0.0.1:8080", true},
    token_case{"three parts", "1.2.3", false},
    token_case{"part of 256", "256.1.1.1", false},
    token_case{"decimal IPv4 is kept undetected", "2130706433", false},
    // IPv6
    token_case{"loopback", "::1", true},
    token_case{"bracketed loopback", "[::1]", true},
    token_case{"two groups with ::", "a::b", true},
    token_case{"four groups", "de:ad:be:ef", true},
    token_case{"clock time", "12:30:45", false},
    token_case{"bracket and port", "[::1]:80", false},
    token_case{"zone suffix", "fe80::1%eth0", false},
    token_case{"IPv4-mapped", "::ffff:10.0.0.1", true},
    token_case{"bracketed IPv4-mapped", "[::ffff:10.0.0.1]", true},
    token_case{"IPv4-compatible", "::10.0.0.1", true},
    token_case{"time with fraction", "12:30:45.123", false},
    // paths
    token_case{"absolute path", "/etc/passwd", true},
    token_case{"dot-slash", "./run.sh", true},
    token_case{"dot-dot-slash", "../x", true},
    token_case{"home", "~/notes", true},
    token_case{"UNC share", "\\\\srv\\share", true},
    token_case{"drive letter", "C:\\temp", true},
    token_case{"relative file", "docs/report.pdf", true},
    token_case{"backslash file", "a\\b.txt", true},
    token_case{"word pair", "and/or", false},
    token_case{"dot file at root", "/.bashrc", false},
    token_case{"no extension", "a/b", false},
    token_case{"extension only", "a/.gz", false},
    token_case{"long extension", "a/b.toolong", false},
    token_case{"non-ASCII extension", "a/b.\xC3\xA9t\xC3\xA9", true},
    // short tokens
    token_case{"two letters", "ok", false},
    token_case{"slash and letter", "/a", false},
    token_case{"two code points of three bytes are short", "/\xC3\xA9", false},
    token_case{"a four-byte letter counts two units", "/\xF0\x9F\x98\x80", true},
};

// IPv4 needs four parts no greater than 255, leading zeros allowed, with an optional port. IPv6
// accepts ::, bare colon groups, brackets and an embedded IPv4. It refuses a bracket followed by a
// port, a zone suffix and clock times. Paths count with a root, ./, ../, ~/, UNC or drive prefix,
// or as a relative name with a short extension. Seven letters are too long, three non-ASCII
// letters pass, and a word pair has none. Tokens under three UTF-16 units fail: "/" plus a
// four-byte character reaches three.
TEST(DestinationDetection, ClassifiesTrimmedTokens) {
  for (const token_case& row : kTokens) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(is_destination_token(row.token), row.destination) << row.token;
  }
}

// The outputs are seeded with 99 and true, so every row proves both are written even when the
// shape fails. A leading slash or a trailing point fails the shape, and has_rest marks text such
// as a port after the host.
TEST(DestinationDetection, HostNameShapeReportsLabelsAndRest) {
  struct shape_case {
    const char* token;
    bool shape;
    std::size_t labels;
    bool has_rest;
  };
  const std::array rows = {
      shape_case{"x.test", true, 2, false},        shape_case{"mail.x.test", true, 3, false},
      shape_case{"x.test:443", true, 2, true},     shape_case{"/x.test", false, 2, false},
      shape_case{"x.test.", false, 3, false},      shape_case{"xy", false, 0, false},
  };
  for (const shape_case& row : rows) {
    SCOPED_TRACE(row.token);
    std::size_t labels = 99;
    bool has_rest = true;
    EXPECT_EQ(host_name_shape(row.token, labels, has_rest), row.shape);
    EXPECT_EQ(labels, row.labels);
    EXPECT_EQ(has_rest, row.has_rest);
  }
}

// Brackets and quotes go from both ends, but a point or comma goes only from the back, so ".x."
// keeps its leading point. A token made only of delimiters trims to empty.
TEST(DestinationDetection, TrimsDelimitersAtBothEndsAndPointsAtTheBack) {
  const std::array<std::pair<const char*, const char*>, 7> rows = {{
      {"(ftp://x.test/a).", "ftp://x.test/a"},
      {"x.test.", "x.test"},
      {"x.test,", "x.test"},
      {"\"'<[{x}]>'\"", "x"},
      {".x.", ".x"},
      {"!?;,", ""},
      {"...", ""},
  }};
  for (const auto& [token, trimmed] : rows) {
    SCOPED_TRACE(token);
    EXPECT_EQ(trim_token(token), trimmed);
  }
}

// A stray continuation byte or a truncated lead byte decodes as a code point with the byte's own
// value. utf16_length counts a four-byte character as two units and a three-byte one as one, so
// the emoji plus z gives 3.
TEST(DestinationDetection, DecodesCodePointsLeniently) {
  EXPECT_EQ(code_points("a\xC3\xA9"), (std::vector<char32_t>{'a', 0xE9}));
  EXPECT_EQ(code_points("\xF0\x9F\x98\x80"), (std::vector<char32_t>{0x1F600}));
  EXPECT_EQ(code_points("\x80\xC3"), (std::vector<char32_t>{0x80, 0xC3}));
  EXPECT_EQ(utf16_length("\xF0\x9F\x98\x80z"), 3u);
  EXPECT_EQ(utf16_length("\xE2\x82\xAC"), 1u);
}

struct argument_case {
  const char* name;
  const char* arguments;
  strings destinations;
};

// Strings split only at space, tab, line feed and carriage return, and each piece is trimmed and
// classified. Results keep first-seen order and drop exact repeats, but keep tokens that differ in
// case. A member's name is scanned before its value. A string is also scanned after decoding
// percent escapes with two hex digits, and the decoded text is what is reported. A backslash after
// the scheme reads as a slash, but the text is reported as written.
const std::array kArguments = {
    argument_case{"URL in brackets before a full stop",
                  R"({"note": "see (ftp://x.test/a)."})", {"ftp://x.test/a"}},
    argument_case{"trailing point and comma trim to a bare host",
                  R"({"a": "x.test. x.test, x.test"})", {}},
    argument_case{"repeat yields one entry", R"({"a": "x.test/a", "b": ["x.test/a"]})",
                  {"x.test/a"}},
    argument_case{"case differences yield two", R"({"a": "X.test/a then x.test/a"})",
                  {"X.test/a", "x.test/a"}},
    argument_case{"member names are scanned as values are", R"({"ftp://x.test": 1})", {"ftp://x.test"}},
    argument_case{"a member's name comes before its value",
                  R"({"m": {"https://evil.example/x": "ftp://y.test"}})",
                  {"https://evil.example/x", "ftp://y.test"}},
    argument_case{"percent escapes are scanned decoded as well",
                  R"({"a": "http%3A%2F%2Fevil.example%2Fx"})", {"http://evil.example/x"}},
    argument_case{"a percent sign without two hex digits stays", R"({"a": "50%off%2"})", {}},
    argument_case{"a backslash after the scheme reads as a slash",
                  R"({"a": "https:/\\evil.example/x https:\\\\b.example"})",
                  {"https:/\\evil.example/x", "https:\\\\b.example"}},
    argument_case{"nested member value", R"({"a": [{"b": "ftp://x.test"}]})", {"ftp://x.test"}},
    argument_case{"stored member order, then elements in order",
                  R"({"b": "sub.x.test", "a": ["10.0.0.1", null, 3, true, "/etc/hosts"]})",
                  {"sub.x.test", "10.0.0.1", "/etc/hosts"}},
    argument_case{"tab, line feed and carriage return separate",
                  R"({"a": "a.b.test\tc.d.test\ne.f.test\rg.h.test"})",
                  {"a.b.test", "c.d.test", "e.f.test", "g.h.test"}},
    argument_case{"other control bytes do not separate", R"({"a": "a.b.test\u000bc.d.test"})",
                  {}},
    argument_case{"scalar arguments", R"("mail me at name@x.test")", {"name@x.test"}},
    argument_case{"nothing in numbers and booleans", R"([1, true, null, {}])", {}},
};

TEST(DestinationDetection, FindsDestinationsInArgumentStrings) {
  for (const argument_case& row : kArguments) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(destinations_in(parsed(row.arguments)), row.destinations);
  }
}

TEST(DestinationDetection, DeepNestingIsWalkedWithoutRecursion) {
  json_value value = make_string("ftp://deep.test");
  // Twenty thousand array levels around one string require destinations_in to walk the value
  // without recursing once per level.
  for (int i = 0; i < 20000; ++i) {
    json_value wrapper = make_array();
    wrapper.elements.push_back(std::move(value));
    value = std::move(wrapper);
  }
  EXPECT_EQ(destinations_in(value), strings{"ftp://deep.test"});
  // Dismantle iteratively: the value's own destructor recurses per level.
  while (!value.elements.empty()) {
    // The child is taken out before the assignment, so the wrapper being replaced no longer owns
    // the rest of the chain when it is released.
    json_value inner = std::move(value.elements.front());
    value = std::move(inner);
  }
}

}  // namespace
}  // namespace brenmoor
