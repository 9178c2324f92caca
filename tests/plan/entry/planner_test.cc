// The planner's sets and switches, read from the request as the plan call
// builds them.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "plan/catalogue/catalogue_document.h"
#include "plan/entry/planner.h"
#include "plan/support/errors.h"

namespace kiv {
namespace {

// Parses catalogue JSON into a model, passing "test" as the second argument. A tool with no name
// is not refused here, so tests can hand the Planner a catalogue it refuses later.
ExtractedModel Model(const std::string& json) { return Extractor::ReadModelText(json, "test"); }

OrdinalSet Set(std::vector<std::string> names) { return {names.begin(), names.end()}; }

// Under "destructive_or_not_read_only" a tool is a write unless read_only is true and it is not
// destructive. So "read" is left out, while "plain" (no read_only), "unsaid" (read_only null) and
// "wipe" (destructive though read-only) count. Any other predicate text leaves only the
// destructive tool: absent, or the right words in another case.
TEST(Planner, WritesFollowTheConsentPredicate) {
  const std::string tools =
      R"("tools":[{"name":"read","read_only":true},{"name":"plain"},{"name":"unsaid","read_only":null},)"
      R"({"name":"wipe","destructive":true,"read_only":true},{"name":"edit","read_only":false}])";
  struct Row {
    const char* name;
    std::string predicate;
    OrdinalSet writes;
  };
  const std::array rows = {
      Row{"destructive or not read-only", R"(,"consent_predicate":"destructive_or_not_read_only")",
          Set({"edit", "plain", "unsaid", "wipe"})},
      Row{"destructive", R"(,"consent_predicate":"destructive")", Set({"wipe"})},
      Row{"absent", "", Set({"wipe"})},
      Row{"an unknown word", R"(,"consent_predicate":"Destructive_Or_Not_Read_Only")", Set({"wipe"})},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Planner::WritesOf(Model("{" + tools + row.predicate + "}")), row.writes);
  }
}

TEST(Planner, FillsItsSetsAndSwitches) {
  const ExtractedModel model = Model(
      R"({"tools":[{"name":"drop","destructive":true},{"name":"copy","irreversible":true}]})");
  const auto host = HostVocabulary::Default();
  // The arguments are rung, unread mode, compute mode and compensable names. The duplicate "x"
  // collapses, so Compensable holds two names.
  const Planner planner(model, *host, Lexicon::Empty(), "L1", "ask", "off", {"x", "y", "x"});
  EXPECT_EQ(planner.Irreversible, Set({"drop"}));  // the destructive tools, not "irreversible"
  EXPECT_EQ(planner.Compensable, Set({"x", "y"}));
  // Mode "ask" sends unread items to the model and "refuse" does not. Compute is on only for
  // "run".
  EXPECT_TRUE(planner.UnreadToModel);
  EXPECT_FALSE(planner.Compute);
  EXPECT_EQ(planner.Table.Count(), 2u);

  const Planner refusing(model, *host, Lexicon::Empty(), "L0", "refuse", "run", {});
  EXPECT_FALSE(refusing.UnreadToModel);
  EXPECT_TRUE(refusing.Compute);
}

TEST(Planner, ChecksItsTextsBeforeBuildingAnything) {
  // A nameless tool would be refused by the catalogue; the texts come first.
  const ExtractedModel model = Model(R"({"tools":[{"title":"no name"}]})");
  const auto host = HostVocabulary::Default();
  // The model is built from a nameless tool, yet the error expected is the one about compute. The
  // compute text is judged before anything is built from the catalogue.
  try {
    Planner(model, *host, Lexicon::Empty(), "L1", "model", "Run", {});
    FAIL() << "accepted compute Run";
  } catch (const Error& error) {
    EXPECT_EQ(error.kind(), ErrorKind::kArgument);
    EXPECT_EQ(error.message(), "compute is run or off, not 'Run'");
  }
  // With compute "run" the texts pass, and the Planner throws while building from the nameless
  // tool.
  EXPECT_THROW(Planner(model, *host, Lexicon::Empty(), "L1", "model", "run", {}), Error);
}

}  // namespace
}  // namespace kiv
