/*
 * Tests the lines the Describe verb adds to a report for a model, compared as whole text. The
 * fixture clears DOTNET_ROOT for each test so the reference-frameworks line stays fixed. Of runs
 * Verbs::Describe into a fresh ToolsResult and returns only its Report. Sample builds a six-tool
 * model whose counts the expected lines trace: for example, read_only 1/4/1 is read true, four
 * false and absent unset.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "plan/catalogue/verbs/verbs.h"

namespace kiv {
namespace {

using Lines = std::vector<std::string>;

// Describe's frameworks line reads DOTNET_ROOT; the tests want none.
class Describe : public ::testing::Test {
 protected:
  // Saves any DOTNET_ROOT before unsetting it, so the frameworks line reads "none" whatever the
  // environment holds.
  void SetUp() override {
    if (const char* root = std::getenv("DOTNET_ROOT")) saved_ = root;
    unsetenv("DOTNET_ROOT");
  }
  // Puts DOTNET_ROOT back only if SetUp found it set; otherwise it stays unset after the test.
  void TearDown() override {
    if (saved_) setenv("DOTNET_ROOT", saved_->c_str(), 1);
  }
  // With markers left null, Describe prints counts such as sandboxed with no attribute suffix, as
  // the consent test's sandboxed line shows.
  static Lines Of(const ExtractedModel& model,
                  const std::vector<MarkerSighting>* markers = nullptr) {
    ToolsResult result;
    Verbs::Describe(result, model, markers);
    return result.Report;
  }
  std::optional<std::string> saved_;
};

// Every tool made here carries the tool-type marker; Sample clears it on one tool to give "no
// tool-type marker: 1".
ToolRecord Tool(const char* name, OptionalBool read_only, OptionalBool destructive,
                bool sandboxed = false, bool carrier = false) {
  ToolRecord tool;
  tool.Name = name;
  tool.ReadOnly = read_only;
  tool.Destructive = destructive;
  tool.IsSandboxed = sandboxed;
  tool.IsConfirmationCarrier = carrier;
  tool.HasToolTypeMarker = true;
  return tool;
}

// Counted under the default rule, confirmation falls on write, absent and wipe, so 3. An unset
// read_only counts as not read-only, carried is excluded as a carrier and boxed as sandboxed. The
// naive rule also takes carried and boxed, giving 5.
ExtractedModel Sample() {
  ExtractedModel model;
  // Moved in one by one: copying them out of an initializer list makes GCC 12
  // at -O3 warn that a copied name may be uninitialised.
  std::vector<ToolRecord>& tools = model.Tools.emplace();
  tools.push_back(Tool("read", true, std::nullopt));
  tools.push_back(Tool("write", false, std::nullopt));
  tools.push_back(Tool("absent", std::nullopt, std::nullopt));
  tools.push_back(Tool("wipe", false, true));
  tools.push_back(Tool("carried", false, true, false, true));
  tools.push_back(Tool("boxed", false, std::nullopt, true));
  (*model.Tools)[0].Description = "reads";
  (*model.Tools)[1].Description = "";
  (*model.Tools)[2].SignatureResolved = false;
  (*model.Tools)[5].HasToolTypeMarker = false;
  model.UngatedButRegistered = std::vector<std::string>{"absent"};
  return model;
}

// The third field marks the attribute as found and the fourth as declared absent; each picks one
// of the three suffixes below.
TEST_F(Describe, GoldenToolLines) {
  const std::vector<MarkerSighting> markers = {
      {"sandboxed", "SandboxAttribute", true, false, 1},
      {"custom", "", false, true, 0},
      {"resource_uri_set", "UriAttribute", false, false, 0},
  };
  const Lines expected = {
      "  tools                  : 6",
      "  with a description     : 1",
      "  signatures resolved    : 5/6",
      "  reference frameworks   : none, because this build carries its own runtime and sits "
      "under no shared root; set DOTNET_ROOT or pass --search-path if a signature above did not "
      "resolve",
      "  read_only t/f/absent   : 1/4/1",
      "  destructive true       : 2",
      "  consent predicate      : not stated, read as destructive_or_not_read_only",
      "  requires confirmation  : 3   ((destructive OR (NOT read_only AND NOT sandboxed)) AND NOT "
      "carrier)",
      "  naive, for comparison  : 5   (destructive OR NOT read_only)",
      "  sandboxed              : 1   (attribute SandboxAttribute: found)",
      "  custom                 : 0   (declared absent: this host has no such marker)",
      "  resource_uri_set       : 0   (attribute UriAttribute: NOT FOUND in assembly)",
      "  confirmation carriers  : 1",
      "  no tool-type marker    : 1",
      "  ungated_but_registered : 1",
      "  custom tool templates  : 0   (none supplied, which is not the same as none existing)",
  };
  // The report is checked as a whole, so a changed label, spacing or line order fails here.
  EXPECT_EQ(Of(Sample(), &markers), expected);
}

// Only the exact word "destructive" narrows the rule to destructive AND NOT carrier, which leaves
// wipe alone (1). "Destructive" with a capital gets the wider rule and the count of 3.
TEST_F(Describe, ConsentPredicateDecidesTheRule) {
  struct Row {
    const char* name;
    OptionalText predicate;
    const char* consent_line;
    const char* confirm_line;
  };
  const Row rows[] = {
      {"destructive", "destructive", "  consent predicate      : destructive",
       "  requires confirmation  : 1   (destructive AND NOT carrier)"},
      {"capital D confirms writes", "Destructive", "  consent predicate      : Destructive",
       "  requires confirmation  : 3   ((destructive OR (NOT read_only AND NOT sandboxed)) AND NOT "
       "carrier)"},
      {"the default word", "destructive_or_not_read_only",
       "  consent predicate      : destructive_or_not_read_only",
       "  requires confirmation  : 3   ((destructive OR (NOT read_only AND NOT sandboxed)) AND NOT "
       "carrier)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ExtractedModel model = Sample();
    model.ConsentPredicate = row.predicate;
    const Lines lines = Of(model);
    // Report positions: 6 is the consent line, 7 the confirmation line and 9 the sandboxed line,
    // with no suffix because no markers are passed.
    EXPECT_EQ(lines[6], row.consent_line);
    EXPECT_EQ(lines[7], row.confirm_line);
    EXPECT_EQ(lines[9], "  sandboxed              : 1");
  }
}

// An empty model yields no lines at all, and each group's lines appear only with the records they
// count.
TEST_F(Describe, GroupsAppearWithTheirRecords) {
  EXPECT_TRUE(Of(ExtractedModel()).empty());

  ExtractedModel agents;
  AgentRecord a, b;
  a.Name = "a";
  a.AllowedTools = std::vector<std::string>{"x", "y"};
  b.Name = "b";
  b.AllowedTools = std::vector<std::string>{"y", "z"};
  agents.Agents = std::vector<AgentRecord>{a, b};
  agents.CommonTools = std::vector<std::string>{"help"};
  // The union of allowed_tools is x, y, z, so 3 even though y sits in both agents.
  EXPECT_EQ(Of(agents), (Lines{"  agents                 : 2", "  union of allowed_tools : 3",
                               "  common tools           : 1"}));

  ExtractedModel surfaces;
  surfaces.StyleVariables = std::vector<StyleVariableRecord>{{"tone", true}};
  // Setting only style variables also brings in the relay-methods line, counted 0.
  EXPECT_EQ(Of(surfaces), (Lines{"  relay methods          : 0", "  style variables        : 1"}));

  ExtractedModel with_templates = Sample();
  // Once templates are supplied, the line drops the "none supplied" suffix and shows the bare
  // count.
  with_templates.CustomToolTemplates = std::vector<CustomToolTemplate>(2);
  EXPECT_EQ(Of(with_templates).back(), "  custom tool templates  : 2");
}

}  // namespace
}  // namespace kiv
