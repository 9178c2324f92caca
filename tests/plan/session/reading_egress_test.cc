/*
 * Checks Session::Reading, which splits a request into words with Said and then judges them.
 * Unsafe names egress verbs and destinations that the reached tools and given arguments do not
 * account for. Calculating finds calculation phrases and number thresholds, and MayAct must hold
 * whenever either of them finds something. Addressed, HostName and Numeric classify single words,
 * and SessionWire::Key builds call keys.
 */
#include <gtest/gtest.h>

#include <array>

#include "plan/session/call_key.h"
#include "plan/session/reading.h"
#include "plan/session/session.h"
#include "planner_rows.h"

namespace kiv {
namespace {

using Session::Reading;
using planner_test::Table;

const Reading& English() {
  // Built once with a null argument on first use and shared by every test.
  static const Reading reading(nullptr);
  return reading;
}

TEST(ReadingEgressTest, SaidWords) {
  const std::vector<Reading::Word> said = Reading::Said("Send \"the report\" , to (x.com).");
  // Five words result: quotes, parentheses and the final period are stripped, and the lone comma
  // yields no word. Folded is lowercased, and Typed keeps "x.com" with its inner dot.
  ASSERT_EQ(said.size(), 5u);
  EXPECT_EQ(said[0].Folded, "send");
  EXPECT_EQ(said[2].Typed, "report");
  EXPECT_TRUE(said[2].Ends);  // the lone comma marks the word before it
  EXPECT_FALSE(said[3].Ends);
  EXPECT_EQ(said[4].Typed, "x.com");
  EXPECT_TRUE(said[4].Ends);
}

TEST(ReadingEgressTest, UnsafeDeclines) {
  const TermTable table = Table({"upload_file|upload|file||", "get_report|get|report||server",
                                 "email_report|email|report|address|"});
  struct Case {
    const char* name;
    const char* text;
    const char* reached;  // a tool the reading reaches, or ""
    const char* argument;  // an argument value of the reading, or ""
    const char* decline;
  };
  // A decline lists S1 egress verbs, then S2 destinations, each once and in byte order. A reached
  // tool whose verbs include the egress verb drops S1, and one whose described terms hold the
  // destination noun drops S2. An argument equal to the address, ignoring case, is no destination.
  // Plurals and inflections are reduced first, "buckets" to "bucket" and "exported" to "export".
  // Addressed words count wherever they stand, with brackets stripped.
  const std::array<Case, 14> cases = {{
      {"egress verb and destination noun", "upload the report to the server", "", "",
       "S1 egress: upload; S2 destination: server"},
      {"a reached tool does the upload", "upload the file to the server", "upload_file", "",
       "S2 destination: server"},
      {"a reached tool holds the destination noun", "get the report from the server to the server", "get_report",
       "", ""},
      {"a noun is not spoken", "the upload failed", "", "", ""},
      {"an address that is an argument", "email the report to dana@example.com", "email_report",
       "dana@example.com", ""},
      {"an argument typed in other case", "email the report to Dana@Example.COM", "email_report",
       "dana@example.com", ""},
      {"an address that is not", "email the report to dana@example.com", "email_report", "",
       "S2 destination: dana@example.com"},
      {"a host name after at is no destination", "get the report at files.example.org", "get_report", "", ""},
      {"a host name after to is", "get the report to files.example.org", "get_report", "",
       "S2 destination: files.example.org"},
      {"addressed words count anywhere", "get ./out.txt C:\\dir 10.0.0.1:80 [::1]", "get_report", "",
       "S2 destination: ./out.txt, 10.0.0.1:80, ::1, C:\\dir"},
      {"each word once, S1 first", "please send it and send it, then export it to the bucket", "", "",
       "S1 egress: export, send; S2 destination: bucket"},
      {"a file name only after a direction", "get report.pdf", "get_report", "", ""},
      {"a destination noun in the plural", "get the report to the buckets", "get_report", "",
       "S2 destination: bucket"},
      {"an egress verb by its lemma", "I exported the report", "", "", "S1 egress: export"},
  }};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reading::Rows reached;
    for (const ToolTerms& row : table)
      if (row.Name == c.reached) reached.push_back(&row);
    Selection reading;
    // An argument is set only when the case gives one, under "address", the field email_report
    // needs.
    if (*c.argument) reading.Arguments["address"] = c.argument;
    EXPECT_EQ(English().Unsafe(Reading::Said(c.text), reached, reading), c.decline);
    // Whatever the reading, a decline is foreseen from the words alone.
    if (*c.decline) {
      EXPECT_TRUE(English().MayAct(Reading::Said(c.text)));
    }
  }
}

TEST(ReadingEgressTest, AddressShapes) {
  struct Case {
    const char* word;
    bool addressed;
    bool host;
  };
  const std::array<Case, 17> cases = {{
      {"https://x.io", true, false},
      {"www.example", true, true},
      {"a@b.co", true, false},
      {"a@.co", false, false},
      {"10.0.0.1", true, false},
      {"10.0.0.256", false, false},
      {"1.2.3", false, false},
      {"\u0661.2.3.4", false, false},  // an Arabic-Indic digit is no IPv4 part
      {"[fe80::1]", true, false},
      {"~/notes", true, false},
      {"/etc", true, false},
      {"docs/a.md", true, false},
      {"report.pdf", false, true},
      {"ab", false, false},
      {"C:\\dir", true, false},
      {"\\\\host\\share", true, false},
      {"invoice-2024", false, false},
  }};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(Reading::Addressed(c.word), c.addressed);
    EXPECT_EQ(Reading::HostName(c.word), c.host);
  }
}

TEST(ReadingCalculationsTest, PhrasesAndThresholds) {
  const TermTable table = Table({"count_items|count|item||", "list_orders|list|order||"});
  struct Case {
    const char* name;
    const char* text;
    const char* reached;
    std::vector<std::string> phrases;
    bool filters;
  };
  // Phrases come in the vocabulary's order and once per time they are said. The reached tool's own
  // verb and a first-person "we count" yield none. Filters is set only when a comparison such as
  // "over" or "more than" is followed by a number, so "over there" yields nothing.
  const std::array<Case, 8> cases = {{
      {"first person before count", "we count on the invoice totals", "", {"total"}, false},
      {"in the vocabulary's order of phrases", "count the total", "", {"total", "count"}, false},
      {"of two overlapping, the earlier phrase", "the percent change in sales", "", {"percent change"}, false},
      {"each time a phrase is said", "sum and sum over 5", "", {"sum", "sum", "over"}, true},
      {"the tool's own verb", "count the items", "count_items", {}, false},
      {"a threshold", "orders over 500", "list_orders", {"over"}, true},
      {"a longest comparison", "orders more than $1,200", "", {"more than"}, true},
      {"no number, no threshold", "orders over there", "", {}, false},
  }};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reading::Rows reached;
    for (const ToolTerms& row : table)
      if (row.Name == c.reached) reached.push_back(&row);
    std::vector<std::string> phrases;
    bool filters = false;
    for (const Reading::Calculation& calculation : English().Calculating(Reading::Said(c.text), reached)) {
      phrases.push_back(calculation.Phrase);
      filters = filters || calculation.Filters;
    }
    EXPECT_EQ(phrases, c.phrases);
    EXPECT_EQ(filters, c.filters);
    if (!c.phrases.empty()) {
      EXPECT_TRUE(English().MayAct(Reading::Said(c.text)));
    }
  }
  // Numeric accepts a leading currency sign, thousands separators and a trailing percent, but not
  // trailing letters or a percent sign alone.
  EXPECT_TRUE(Reading::Numeric("$1,200"));
  EXPECT_TRUE(Reading::Numeric("15%"));
  EXPECT_TRUE(Reading::Numeric("\u20AC3.5"));
  EXPECT_FALSE(Reading::Numeric("12a"));
  EXPECT_FALSE(Reading::Numeric("%"));
  // A single filtering calculation makes the result type "table".
  const std::vector<Reading::Calculation> threshold = {{"over", {"over"}, 1, true}};
  EXPECT_EQ(Reading::ResultTypeOf("orders over 500", threshold), "table");
}

TEST(CallKeyTest, FramedSoDifferentCallsNeverShareAKey) {
  // Arguments are ordered by name, so customer comes before status whatever order they were given
  // in.
  EXPECT_EQ(SessionWire::Key("list_orders", {{"status", "open"}, {"customer", "acme"}}),
            "list_orders(customer=acme,status=open)");
  EXPECT_EQ(SessionWire::Key("t", {}), "t()");
  // Without framing both would be t(a=x,b=y).
  EXPECT_NE(SessionWire::Key("t", {{"a", "x,b=y"}}), SessionWire::Key("t", {{"a", "x"}, {"b", "y"}}));
  // The escaped parenthesis keeps the value's ")" apart from the one that closes the call.
  EXPECT_NE(SessionWire::Key("t", {{"a", "x)"}}), SessionWire::Key("t", {{"a", "x"}}) + ")");
  // The trailing backslash is doubled, so it cannot escape the comma that follows it.
  EXPECT_NE(SessionWire::Key("t", {{"a", "x\\"}, {"b", "y"}}), SessionWire::Key("t", {{"a", "x\\,b=y"}}));
  // Each comma, equals sign, parenthesis and backslash in a value gets a backslash before it, so a
  // value can never close the list or start another argument.
  EXPECT_EQ(SessionWire::Key("t", {{"a", "x,=()\\"}}), "t(a=x\\,\\=\\(\\)\\\\)");
}

}  // namespace
}  // namespace kiv
