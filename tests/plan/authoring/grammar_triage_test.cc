/*
 * Tests how GrammarTriage ranks pooled shapes shared across tenants and turns each kept shape into
 * synthetic turns, each with its reading against a two-tool catalogue. Triage produces the entries
 * that the other calls consume. ShippedSince compares fresh readings with the stored ones,
 * ReleaseNote and ShippedFile render text, and File with ReadFile round-trip the triage file.
 * ReadPooled and ReadFile check outside JSON and report failures as the error kind, a bar, then a
 * JSON path and message.
 */
#include "plan/authoring/grammar_triage.h"

#include <gtest/gtest.h>

#include <array>

#include "plan/support/errors.h"
#include "tests/plan/authoring/failure_text.h"
#include "plan/vocabulary/catalogue.h"

namespace kiv {
namespace {

using testing_authoring::Failure;

// Each tool's action is the first four letters of its name ("show", "list"), its object is
// "invoice", and both are visible to the agent "billing".
class GrammarTriageTest : public ::testing::Test {
 protected:
  GrammarTriageTest() {
    for (const char* name : {"show_invoice", "list_invoices"}) {
      ToolDeclaration tool;
      tool.Name = name;
      tool.Action = std::string(name).substr(0, 4);
      tool.ObjectSegments = {"invoice"};
      catalogue_.Tools.push_back(tool);
    }
    catalogue_.Visible["billing"] = {"list_invoices", "show_invoice"};
    inputs_.Catalogue = &catalogue_;
    inputs_.Rung = Rung::L1;
  }
  Catalogue catalogue_;
  MinerInputs inputs_;
};

TEST_F(GrammarTriageTest, KeepsSharedShapesMostWidelySharedFirst) {
  // The second number of each pooled shape sets both the order and the min_tenants cut. The shape
  // with 3 leads, and "ACTION", with 1, goes first when the minimum is 2.
  const std::vector<PooledShape> pooled = {{"ACTION OBJECT", 2, 1, 1},
                                           {"please ACTION the OBJECT", 2, 1, 1},
                                           {"ACTION", 1, 9, 9},
                                           {"OBJECT", 3, 1, 1}};
  struct Row {
    std::int32_t min_tenants;
    std::vector<std::string> shapes;
  };
  // Minimums of 0 and -4 keep every shape; no shape is dropped and the order stays the same.
  const std::array<Row, 3> rows = {{
      {2, {"OBJECT", "ACTION OBJECT", "please ACTION the OBJECT"}},
      {0, {"OBJECT", "ACTION OBJECT", "please ACTION the OBJECT", "ACTION"}},
      {-4, {"OBJECT", "ACTION OBJECT", "please ACTION the OBJECT", "ACTION"}},
  }};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.min_tenants);
    std::vector<std::string> shapes;
    for (const TriageEntry& entry : GrammarTriage::Triage(pooled, &inputs_, "billing", row.min_tenants))
      shapes.push_back(entry.Shape);
    EXPECT_EQ(shapes, row.shapes);
  }
  // The digest is 12 characters, and each synthetic turn has exactly one reading, up to
  // TurnsPerShape. The placeholders are filled from catalogue words, giving "list invoice" first.
  const TriageEntry entry = GrammarTriage::Triage({pooled[0]}, &inputs_, "billing", 2).front();
  EXPECT_EQ(entry.Digest.size(), 12u);
  EXPECT_EQ(entry.Synthetic.size(), entry.Readings.size());
  EXPECT_LE(entry.Synthetic.size(), GrammarTriage::TurnsPerShape);
  EXPECT_EQ(entry.Synthetic.front(), "list invoice");
}

TEST_F(GrammarTriageTest, AShapeWithoutPlaceholdersIsItsOnlyTurn) {
  // With no placeholder to fill, the shape text is itself the single synthetic turn.
  const auto entries = GrammarTriage::Triage({{"please", 2, 1, 1}}, &inputs_, "billing", 2);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].Synthetic, std::vector<std::string>{"please"});
}

TEST_F(GrammarTriageTest, NeedsInputsWithACatalogue) {
  MinerInputs empty;
  // Only the first 16 characters, "argument|inputs:", are compared, so a null inputs pointer and
  // inputs without a catalogue are both refused without fixing the rest of the message.
  EXPECT_EQ(Failure([&] { GrammarTriage::Triage({}, nullptr, std::nullopt, 2); }).substr(0, 16),
            "argument|inputs:");
  EXPECT_EQ(Failure([&] { GrammarTriage::ShippedSince({}, &empty, std::nullopt); }).substr(0, 16),
            "argument|inputs:");
}

TEST_F(GrammarTriageTest, ShippedOnlyWhenEveryTurnChanged) {
  TriageEntry entry = GrammarTriage::Triage({{"ACTION OBJECT", 2, 1, 1}}, &inputs_, "billing", 2).front();
  // Readings taken just now match the stored ones, so nothing counts as shipped.
  EXPECT_TRUE(GrammarTriage::ShippedSince({entry}, &inputs_, "billing").empty());
  TriageEntry moved = entry;
  for (std::string& reading : moved.Readings) reading = "unread - -";
  // Once every stored reading differs from today's, the shape counts as shipped.
  EXPECT_EQ(GrammarTriage::ShippedSince({moved}, &inputs_, "billing").size(), 1u);
  TriageEntry uneven = moved;
  uneven.Readings.pop_back();
  // One reading fewer than synthetic turns, or none at all, never counts as shipped.
  EXPECT_TRUE(GrammarTriage::ShippedSince({uneven}, &inputs_, "billing").empty());
  TriageEntry bare = moved;
  bare.Synthetic.clear();
  bare.Readings.clear();
  EXPECT_TRUE(GrammarTriage::ShippedSince({bare}, &inputs_, "billing").empty());
}

TEST(GrammarTriageText, ReleaseNotesAndShippedFile) {
  TriageEntry entry;
  entry.Shape = "ACTION OBJECT";
  entry.Digest = "0123456789ab";
  // Only a count of exactly 1 takes the singular "customer"; 0 and 2 take the plural.
  for (const auto& [tenants, word] : std::vector<std::pair<int, std::string>>{
           {0, "customers"}, {1, "customer"}, {2, "customers"}}) {
    entry.Tenants = tenants;
    EXPECT_EQ(GrammarTriage::ReleaseNote(entry, "2.1"),
              "Reader 2.1: turns of the shape `ACTION OBJECT` are now read (reported by " + std::to_string(tenants) +
                  " " + word + "; triage 0123456789ab).");
  }
  // With no entries and no release, "release" is null and "shipped" is an empty array, followed by
  // a newline.
  EXPECT_EQ(GrammarTriage::ShippedFile({}, std::nullopt), "{\"release\":null,\"shipped\":[]}\n");
}

TEST(GrammarTriageText, PooledShapesFromOutsideAreChecked) {
  struct Row {
    const char* name;
    const char* json;
    const char* failure;
  };
  // Counts must be whole numbers from 0 to 2147483647, so -1, 2147483648 (one past the 32-bit
  // maximum) and 1.5 all fail. Each shape token must be in the alphabet, so "acme" and a
  // backquoted token fail. The second entry lacks counts but fails on its shape, so the shape is
  // checked before its counts. Each failure names its JSON path, such as "/1/shape".
  const std::array<Row, 7> rows = {{
      {"negative", R"([{"shape":"ACTION","tenants":-1,"reports":1,"turns":1}])",
       "format|/0/tenants: is not a whole number from 0 to 2147483647"},
      {"beyond 32 bits", R"([{"shape":"ACTION","tenants":1,"reports":2147483648,"turns":1}])",
       "format|/0/reports: is not a whole number from 0 to 2147483647"},
      {"a fraction", R"([{"shape":"ACTION","tenants":1,"reports":1,"turns":1.5}])",
       "format|/0/turns: is not a whole number from 0 to 2147483647"},
      {"a customer word", R"([{"shape":"ACTION","tenants":1,"reports":1,"turns":1},{"shape":"show acme"}])",
       "format|/1/shape: holds a token outside the grammar alphabet"},
      {"a backquote", R"([{"shape":"ACTION `x`","tenants":1,"reports":1,"turns":1}])",
       "format|/0/shape: holds a token outside the grammar alphabet"},
      {"not an array", R"({"shape":"ACTION"})", "format|: the pooled shapes are not a JSON array"},
      {"missing count", R"([{"shape":"ACTION","tenants":1,"reports":1}])", "format|/0/turns: missing"},
  }};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Failure([&] { GrammarTriage::ReadPooled(row.json); }), row.failure);
  }
  // A report count of 0 is accepted, and the turns value is read back unchanged.
  const auto pooled = GrammarTriage::ReadPooled(R"([{"shape":"please ACTION","tenants":2,"reports":0,"turns":7}])");
  ASSERT_EQ(pooled.size(), 1u);
  EXPECT_EQ(pooled[0].Turns, 7);
}

TEST_F(GrammarTriageTest, TheTriageFileReadsBack) {
  const auto entries = GrammarTriage::Triage({{"ACTION OBJECT", 2, 1, 1}}, &inputs_, "billing", 2);
  const std::string file = GrammarTriage::File(entries, nullptr, "billing");
  // Writing the entries back after reading gives the same text, and the agent survives the trip.
  const TriageFile read = GrammarTriage::ReadFile(file);
  EXPECT_EQ(read.Agent, std::optional<std::string>("billing"));
  EXPECT_EQ(GrammarTriage::File(read.Entries, nullptr, "billing"), file);
  // Any schema other than "kiv-grammar-triage/1" is refused at "/schema".
  EXPECT_EQ(Failure([] { GrammarTriage::ReadFile(R"({"schema":"kiv-grammar-triage/2"})"); }),
            "format|/schema: is not \"kiv-grammar-triage/1\"");
}

// The digest goes into release notes as it is read, so only the shape the
// triage writes passes: 12 lower-case hexadecimal digits.
TEST_F(GrammarTriageTest, TheTriageFileRefusesADigestOfAnotherShape) {
  const auto entries = GrammarTriage::Triage({{"ACTION OBJECT", 2, 1, 1}}, &inputs_, "billing", 2);
  const std::string file = GrammarTriage::File(entries, nullptr, "billing");
  // Finds the digest member exactly as it was written, so each row can swap in its own value.
  const std::string written = "\"digest\":\"" + entries.front().Digest + "\"";
  ASSERT_NE(file.find(written), std::string::npos);

  const std::string refused = "format|/entries/0/digest: is not 12 lower-case hexadecimal digits";
  struct Row {
    const char* name;
    std::string digest;  // the member's JSON value
    std::string failure;
  };
  const std::array<Row, 9> rows = {{
      {"as written", "\"" + entries.front().Digest + "\"", ""},
      {"twelve other lower-case digits", "\"0123456789ab\"", ""},
      {"backquoted", "\"`acme`\"", refused},
      {"one digit short", "\"" + entries.front().Digest.substr(0, 11) + "\"", refused},
      {"one digit long", "\"" + entries.front().Digest + "0\"", refused},
      {"upper case", "\"0123456789AB\"", refused},
      {"a letter past f", "\"0123456789ag\"", refused},
      {"a number", "123456789012", "format|/entries/0/digest: is not a string"},
      {"null", "null", "format|/entries/0/digest: is not a string"},
  }};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::string text = file;
    // Only the first occurrence is replaced, which is the single entry's digest.
    text.replace(text.find(written), written.size(), "\"digest\":" + row.digest);
    // An empty expected failure means the file must read back with its one entry.
    if (row.failure.empty())
      EXPECT_EQ(GrammarTriage::ReadFile(text).Entries.size(), 1u);
    else
      EXPECT_EQ(Failure([&] { GrammarTriage::ReadFile(text); }), row.failure);
  }
}

}  // namespace
}  // namespace kiv
