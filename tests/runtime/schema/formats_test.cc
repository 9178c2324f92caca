/*
 * Checks format_holds against a table of texts for seven string formats, each row giving the
 * format name, the text and whether the text should hold. The flag passed by reference is expected
 * to be set for every tabled format and cleared for any other name, which then holds whatever text
 * it is given. Two smaller tests pin the exact set returned by known_formats and show how
 * decimal_at reads a run of digits from the middle of a string.
 */
#include "runtime/schema/formats.h"

#include <array>
#include <string>

#include <gtest/gtest.h>

namespace brenmoor {
namespace {

// One table row: name only labels the row in failure output, and holds is the result format_holds
// must give for text under format.
struct format_case {
  const char* name;
  const char* format;
  // Kept as std::string rather than a C string so a row can be built with an explicit length, as
  // the control-byte uri row is.
  std::string text;
  bool holds;
};

// The date rows pin the leap-year rule: divisible by 4, except centuries, unless divisible by 400,
// so 1900 fails while 2000 and 0000 hold. Date-time accepts t and z in either case and second 60,
// needs a zone, and limits offsets to hours 0 to 23 and minutes 0 to 59. Email needs a dotted
// domain. The last ipv6 rows show that 45 bytes is accepted and one more byte is refused.
const std::array kFormatCases = {
    // date
    format_case{"leap day of a leap year", "date", "2024-02-29", true},
    format_case{"leap day of a common year", "date", "2023-02-29", false},
    format_case{"century that is not a leap year", "date", "1900-02-29", false},
    format_case{"century divisible by 400", "date", "2000-02-29", true},
    format_case{"year zero is a leap year", "date", "0000-02-29", true},
    format_case{"month 13", "date", "2024-13-01", false},
    format_case{"month 0", "date", "2024-00-10", false},
    format_case{"day 0", "date", "2024-01-00", false},
    format_case{"31 April", "date", "2024-04-31", false},
    format_case{"31 December", "date", "2024-12-31", true},
    format_case{"one-digit month", "date", "2024-4-01", false},
    format_case{"slashes", "date", "2024/04/01", false},
    format_case{"trailing byte", "date", "2024-04-01 ", false},
    // date-time
    format_case{"upper-case T and Z", "date-time", "2024-05-06T07:08:09Z", true},
    format_case{"lower-case t and z, leap second", "date-time", "2024-05-06t07:08:60z", true},
    format_case{"fraction and offset", "date-time", "2024-05-06T07:08:09.5+02:00", true},
    format_case{"largest negative offset", "date-time", "2024-05-06T23:59:59-23:59", true},
    format_case{"long fraction", "date-time", "2024-05-06T07:08:09.123456789Z", true},
    format_case{"no zone", "date-time", "2024-05-06T07:08:09", false},
    format_case{"fraction but no zone", "date-time", "2024-05-06T07:08:09.5", false},
    format_case{"space for T", "date-time", "2024-05-06 07:08:09Z", false},
    format_case{"point without fraction digit", "date-time", "2024-05-06T07:08:09.Z", false},
    format_case{"hour 24", "date-time", "2024-05-06T24:00:00Z", false},
    format_case{"minute 60", "date-time", "2024-05-06T07:60:00Z", false},
    format_case{"second 61", "date-time", "2024-05-06T07:08:61Z", false},
    format_case{"offset without colon", "date-time", "2024-05-06T07:08:09+0200", false},
    format_case{"offset hour 24", "date-time", "2024-05-06T07:08:09+24:00", false},
    format_case{"offset minute 60", "date-time", "2024-05-06T07:08:09+01:60", false},
    format_case{"space after Z", "date-time", "2024-05-06T07:08:09Z ", false},
    format_case{"invalid date part", "date-time", "2024-02-30T07:08:09Z", false},
    // email
    format_case{"plain address", "email", "a.b@example.com", true},
    format_case{"quotes and non-ASCII accepted", "email", "\"\xC3\xA9\"@x.test", true},
    format_case{"space in local part", "email", "a b@x.test", false},
    format_case{"tab", "email", "a\t@x.test", false},
    format_case{"single-label domain", "email", "a@localhost", false},
    format_case{"domain begins with point", "email", "a@.x.test", false},
    format_case{"domain ends with point", "email", "a@x.test.", false},
    format_case{"two at signs", "email", "a@b@x.test", false},
    format_case{"begins with at sign", "email", "@x.test", false},
    format_case{"empty domain", "email", "a@", false},
    format_case{"empty", "email", "", false},
    // uri
    format_case{"urn", "uri", "urn:x", true},
    format_case{"scheme with + . -", "uri", "a+b.c-d:rest", true},
    format_case{"DEL and non-ASCII accepted", "uri", "x:\x7F\xC3\xA9", true},
    format_case{"begins with colon", "uri", ":x", false},
    format_case{"scheme begins with digit", "uri", "1a:x", false},
    format_case{"nothing after colon", "uri", "http:", false},
    format_case{"space", "uri", "http://a b", false},
    format_case{"control byte", "uri", std::string("x:a\x01", 4), false},
    format_case{"scheme with underscore", "uri", "a_b:x", false},
    format_case{"no colon", "uri", "example", false},
    // uuid
    format_case{"mixed case", "uuid", "0123abcd-EF01-4567-89aB-cdef01234567", true},
    format_case{"no hyphens", "uuid", "0123abcdef01456789abcdef01234567", false},
    format_case{"non-hex digit", "uuid", "0123abcg-ef01-4567-89ab-cdef01234567", false},
    format_case{"hyphen moved", "uuid", "0123abc-def01-4567-89ab-cdef01234567", false},
    // ipv4
    format_case{"all zero", "ipv4", "0.0.0.0", true},
    format_case{"all 255", "ipv4", "255.255.255.255", true},
    format_case{"leading zero", "ipv4", "01.2.3.4", false},
    format_case{"part of 256", "ipv4", "1.2.3.256", false},
    format_case{"three parts", "ipv4", "1.2.3", false},
    format_case{"five parts", "ipv4", "1.2.3.4.5", false},
    format_case{"empty part", "ipv4", "1..3.4", false},
    format_case{"trailing point", "ipv4", "1.2.3.4.", false},
    format_case{"four-digit part", "ipv4", "1.2.3.0004", false},
    // ipv6
    format_case{"double colon alone", "ipv6", "::", true},
    format_case{"loopback", "ipv6", "::1", true},
    format_case{"trailing double colon", "ipv6", "1::", true},
    format_case{"link-local", "ipv6", "fe80::1:2", true},
    format_case{"eight groups", "ipv6", "1:2:3:4:5:6:7:8", true},
    format_case{"IPv4-mapped", "ipv6", "::ffff:1.2.3.4", true},
    format_case{"six groups and a dotted quad", "ipv6", "1:2:3:4:5:6:1.2.3.4", true},
    format_case{"three colons", "ipv6", "1:::2", false},
    format_case{"two double colons", "ipv6", "1::2::3", false},
    format_case{"colon at start", "ipv6", ":1:2:3:4:5:6:7", false},
    format_case{"colon at end", "ipv6", "1:2:3:4:5:6:7:", false},
    format_case{"seven groups", "ipv6", "1:2:3:4:5:6:7", false},
    format_case{"nine groups", "ipv6", "1:2:3:4:5:6:7:8:9", false},
    format_case{"eight groups and a double colon", "ipv6", "1:2:3:4:5:6:7::8", false},
    format_case{"five hex digits", "ipv6", "12345::1", false},
    format_case{"dotted quad not last", "ipv6", "1.2.3.4::1", false},
    format_case{"zone suffix", "ipv6", "fe80::1%eth0", false},
    format_case{"brackets", "ipv6", "[::1]", false},
    format_case{"bad dotted quad", "ipv6", "::ffff:1.2.3.256", false},
    format_case{"45 bytes, the longest", "ipv6", "0000:0000:0000:0000:0000:ffff:255.255.255.255", true},
    format_case{"46 bytes", "ipv6", "0000:0000:0000:0000:0000:ffff:255.255.255.255 ", false},
    format_case{"empty", "ipv6", "", false},
};

// Runs every row in one test; the trace names the failing row, so the loop goes on past a
// mismatch.
TEST(StringFormats, EachFormatHoldsOrFailsAsTabled) {
  for (const format_case& row : kFormatCases) {
    // The format is prefixed because several rows share a name, such as "empty" under both email
    // and ipv6.
    SCOPED_TRACE(std::string(row.format) + ": " + row.name);
    // Starts false so the second expectation proves format_holds sets the flag, rather than
    // finding it already true.
    bool known = false;
    EXPECT_EQ(format_holds(row.format, row.text, known), row.holds);
    EXPECT_TRUE(known);
  }
}

// "Date" shows that names match case-sensitively, and the empty name is treated as unknown too.
TEST(StringFormats, UnknownNameHoldsAnyTextAndIsNotKnown) {
  for (const char* name : {"hostname", "Date", "", "regex"}) {
    SCOPED_TRACE(name);
    // Starts true so the test proves the flag is cleared for an unknown name.
    bool known = true;
    EXPECT_TRUE(format_holds(name, "not checked at all", known));
    EXPECT_FALSE(known);
  }
}

// A name added to or dropped from known_formats fails this test even if the table still passes.
TEST(StringFormats, KnownFormatsAreTheSevenNames) {
  const std::set<std::string, std::less<>> expected = {"email", "uri",  "date", "date-time",
                                                       "uuid",  "ipv4", "ipv6"};
  EXPECT_EQ(known_formats(), expected);
}

// The arguments are the text, the start offset and the digit count: from offset 1, four bytes give
// 2024 and the x and y around them are ignored; leading zeros read as plain digits, so "007" gives
// 7.
TEST(StringFormats, DecimalAtReadsDigitsInPlace) {
  EXPECT_EQ(decimal_at("x2024y", 1, 4), 2024u);
  EXPECT_EQ(decimal_at("007", 0, 3), 7u);
}

}  // namespace
}  // namespace brenmoor
