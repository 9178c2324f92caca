/*
 * Tests small pieces shared by the verbs. These are how VerbResult collects findings and report
 * lines, how Labelled pads a label, how Bytes counts a document, and which suffix Sighting gives a
 * marker.
 */
#include "plan/catalogue/verbs/verb_result.h"

#include <gtest/gtest.h>

#include "plan/catalogue/verbs/verbs.h"

namespace kiv {
namespace {

// Note and Refuse both default to an empty message. Refused turns true on the first refusal.
// Refusals keeps only refusals, while Findings keeps all four in call order.
TEST(VerbResult, FindingsAndRefusals) {
  ToolsResult result;
  Finding empty{FindingKind::kRefusal, ""};
  EXPECT_EQ(empty.ToString(), "REFUSED: ");
  EXPECT_EQ((Finding{FindingKind::kNote, "fyi"}).ToString(), "fyi");

  result.Note("first");
  result.Note();
  EXPECT_FALSE(result.Refused());
  EXPECT_TRUE(result.Refusals().empty());
  EXPECT_EQ(result.Findings[1].Message, "");

  result.Refuse();
  EXPECT_TRUE(result.Refused());
  ASSERT_EQ(result.Refusals().size(), 1u);
  EXPECT_EQ(result.Refusals()[0].ToString(), "REFUSED: ");
  result.Refuse("second");
  ASSERT_EQ(result.Refusals().size(), 2u);
  EXPECT_EQ(result.Refusals()[1].Message, "second");
  EXPECT_EQ(result.Findings.size(), 4u);

  result.Say("line");
  EXPECT_EQ(result.Report, std::vector<std::string>{"line"});
  // A fresh ToolsResult already carries model version "1" and no marker sightings.
  EXPECT_EQ(result.Model.Version, "1");
  EXPECT_TRUE(result.Markers.empty());
}

// Each line is two spaces, the label padded to 23 characters, then ": " and the value. A longer
// label is kept whole and the colon simply follows it. An empty label gives 25 spaces before the
// colon.
TEST(Labelled, PadsTo23AndNeverCuts) {
  struct Row {
    const char* label;
    const char* line;
  };
  const Row rows[] = {
      {"tools", "  tools                  : 7"},
      {"ungated_but_registered", "  ungated_but_registered : 7"},
      {"exactly_twenty_three_ch", "  exactly_twenty_three_ch: 7"},
      {"a label longer than twenty-three", "  a label longer than twenty-three: 7"},
      {"", "                         : 7"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    EXPECT_EQ(Verbs::Labelled(row.label, "7"), row.line);
  }
}

// A missing document and an empty one both read "0 bytes". Commas go every three digits from the
// right: 1234567 gives "1,234,567".
TEST(Bytes, GroupsThousandsWithCommas) {
  struct Row {
    std::optional<std::string> document;
    const char* text;
  };
  const Row rows[] = {
      {std::nullopt, "0 bytes"},
      {"", "0 bytes"},
      {std::string(999, 'x'), "999 bytes"},
      {std::string(1000, 'x'), "1,000 bytes"},
      {std::string(1234, 'x'), "1,234 bytes"},
      {std::string(1234567, 'x'), "1,234,567 bytes"},
      // Counted in UTF-8 bytes, not characters.
      {"\xC3\xA9", "2 bytes"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(
        Verbs::Bytes(row.document ? std::optional<std::string_view>(*row.document) : std::nullopt),
        row.text);
  }
}

// The first entry with the exact name decides, so the second "sandboxed" is never used and
// "Sandboxed" matches nothing. An entry with no attribute that is not declared absent gives no
// suffix, and so does a null list.
TEST(Sighting, SuffixOfAMarker) {
  const std::vector<MarkerSighting> markers = {
      {"sandboxed", "SandboxAttribute", true, false, 2},
      {"custom", "CustomAttribute", false, false, 0},
      {"resource_uri_set", "", false, true, 0},
      {"other", "", false, false, 0},
      {"sandboxed", "Second", false, false, 0},
  };
  struct Row {
    const char* marker;
    const std::vector<MarkerSighting>* markers;
    const char* suffix;
  };
  const Row rows[] = {
      {"sandboxed", &markers, "   (attribute SandboxAttribute: found)"},
      {"custom", &markers, "   (attribute CustomAttribute: NOT FOUND in assembly)"},
      {"resource_uri_set", &markers, "   (declared absent: this host has no such marker)"},
      {"other", &markers, ""},
      {"Sandboxed", &markers, ""},
      {"sandboxed", nullptr, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.marker);
    EXPECT_EQ(Verbs::Sighting(row.markers, row.marker), row.suffix);
  }
}

}  // namespace
}  // namespace kiv
