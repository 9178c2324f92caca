/*
 * Tests Verbs::Merge, which joins partial catalogues into one model, its document, report lines
 * and findings. HostParts builds the tools, agents and surfaces parts of one host. The tests check
 * that their order never changes the result and how the lists are sorted. They also cover
 * conflicts across parts that are refused, and null lists that make Merge throw kArgument. The
 * Merge fixture clears DOTNET_ROOT so the frameworks line is fixed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "plan/catalogue/catalogue_document.h"
#include "plan/catalogue/verbs/verbs.h"
#include "plan/support/errors.h"

namespace kiv {
namespace {

using Lines = std::vector<std::string>;

// Each tool is read-only with the tool-type marker set; access defaults to "staff", and passing
// nullopt leaves a tool without access.
ToolRecord Tool(const char* name, OptionalText access = "staff") {
  ToolRecord tool;
  tool.Name = name;
  tool.Access = access;
  tool.HasToolTypeMarker = true;
  tool.ReadOnly = true;
  return tool;
}

// Takes the whitelist by value and moves it into the record.
AgentRecord Agent(const char* name, Lines allowed) {
  AgentRecord agent;
  agent.Name = name;
  agent.AllowedTools = std::move(allowed);
  return agent;
}

// The three partial catalogues of one host, as the tools, agents and
// surfaces verbs make them.
std::vector<ExtractedModel> HostParts() {
  // Only this part states a consent predicate, so the merged model takes "destructive" without
  // conflict.
  ExtractedModel tools;
  tools.Source = "metadata reflection over Host.dll";
  tools.Tools =
      std::vector<ToolRecord>{Tool("search"), Tool("cancel"), Tool("archive", std::nullopt)};
  tools.UngatedButRegistered = Lines{"archive"};
  tools.ConsentPredicate = "destructive";
  CustomToolTemplate mail;
  mail.Tool = "mail";
  CustomToolTemplate fax;
  fax.Tool = "fax";
  tools.CustomToolTemplates = std::vector<CustomToolTemplate>{mail, fax};
  ExtractedModel agents;
  agents.Source = "factory construction of F from publish";
  agents.Agents =
      std::vector<AgentRecord>{Agent("support", {"search", "cancel"}), Agent("audit", {"search"})};
  agents.CommonTools = Lines{"search", "archive"};
  ExtractedModel surfaces;
  surfaces.Source = "static member reads over Host.dll";
  surfaces.RelayMethods = std::vector<RelayMethodRecord>{{"relay.b", true}, {"relay.a", true}};
  surfaces.StyleVariables = std::vector<StyleVariableRecord>{{"tone", true}};
  return {tools, agents, surfaces};
}

Lines Messages(const VerbResult& result) {
  Lines out;
  for (const Finding& finding : result.Findings) out.push_back(finding.ToString());
  return out;
}

// Describe's frameworks line reads DOTNET_ROOT; these tests want none.
class Merge : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* root = std::getenv("DOTNET_ROOT")) saved_ = root;
    unsetenv("DOTNET_ROOT");
  }
  void TearDown() override {
    if (saved_) setenv("DOTNET_ROOT", saved_->c_str(), 1);
  }
  std::optional<std::string> saved_;
};

// std::next_permutation from the sorted order {0,1,2} visits all six orders, and each must match
// the first merge in document, report and findings.
TEST_F(Merge, AnyOrderGivesTheSameDocument) {
  std::vector<ExtractedModel> parts = HostParts();
  std::vector<int> order = {0, 1, 2};
  const MergeResult first = Verbs::Merge(parts);
  do {
    std::vector<ExtractedModel> permuted;
    for (int i : order) permuted.push_back(parts[i]);
    const MergeResult result = Verbs::Merge(permuted);
    SCOPED_TRACE(std::to_string(order[0]) + std::to_string(order[1]) + std::to_string(order[2]));
    EXPECT_EQ(result.Document, first.Document);
    EXPECT_EQ(result.Report, first.Report);
    EXPECT_EQ(Messages(result), Messages(first));
  } while (std::next_permutation(order.begin(), order.end()));

  // The merged model sorts tools, agents, templates and relay methods by name, which is why
  // archive, audit, fax and relay.a come first.
  const ExtractedModel& model = first.Model;
  EXPECT_EQ(model.Source, "kiv-extract merge");
  EXPECT_EQ(model.ConsentPredicate, "destructive");
  Lines names;
  for (const ToolRecord& tool : *model.Tools) names.push_back(*tool.Name);
  EXPECT_EQ(names, (Lines{"archive", "cancel", "search"}));
  EXPECT_EQ((*model.Agents)[0].Name, "audit");
  EXPECT_EQ((*model.CustomToolTemplates)[0].Tool, "fax");
  EXPECT_EQ((*model.RelayMethods)[0].Name, "relay.a");
  // Common tools keep their part's order.
  EXPECT_EQ(*model.CommonTools, (Lines{"search", "archive"}));

  // The narrow "destructive" rule asks confirmation for 0 tools, since none is destructive. The
  // whitelist union is search and cancel, 2 tools, each found in the catalogue. Without marker
  // sightings the marker lines carry no suffix.
  const Lines report = {
      "  tools                  : 3",
      "  with a description     : 0",
      "  signatures resolved    : 3/3",
      "  reference frameworks   : none, because this build carries its own runtime and sits "
      "under no shared root; set DOTNET_ROOT or pass --search-path if a signature above did not "
      "resolve",
      "  read_only t/f/absent   : 3/0/0",
      "  destructive true       : 0",
      "  consent predicate      : destructive",
      "  requires confirmation  : 0   (destructive AND NOT carrier)",
      "  naive, for comparison  : 0   (destructive OR NOT read_only)",
      "  sandboxed              : 0",
      "  custom                 : 0",
      "  resource_uri_set       : 0",
      "  confirmation carriers  : 0",
      "  no tool-type marker    : 0",
      "  ungated_but_registered : 1",
      "  custom tool templates  : 2",
      "  relay methods          : 2",
      "  style variables        : 1",
      "  agents                 : 2",
      "  union of allowed_tools : 2",
      "  common tools           : 2",
      "  whitelist union        : 2 tool(s) across 2 agent(s), every name resolved",
  };
  EXPECT_EQ(first.Report, report);
  // Archive is the only refusal: the common tool "archive" resolves because archive is in the
  // tools list.
  EXPECT_EQ(Messages(first),
            Lines{"REFUSED: 1 tool(s) registered with no access control: archive"});
}

TEST_F(Merge, EdgeCases) {
  {
    SCOPED_TRACE("no parts");
    // With no parts the tools list is present but empty, the source is still set, and there are no
    // report lines or findings.
    const MergeResult result = Verbs::Merge({});
    EXPECT_TRUE(result.Model.Tools->empty());
    EXPECT_EQ(result.Model.Source, "kiv-extract merge");
    EXPECT_TRUE(result.Report.empty());
    EXPECT_TRUE(result.Findings.empty());
  }
  {
    // A name found in two parts is refused as a duplicate but kept twice. The earlier part's
    // "search" stays ahead of the later one after sorting, at index 1 behind alpha.
    SCOPED_TRACE("one name in two parts");
    ExtractedModel a, b;
    a.Tools = std::vector<ToolRecord>{Tool("search", "first")};
    b.Tools = std::vector<ToolRecord>{Tool("search", "second"), Tool("alpha")};
    const MergeResult result = Verbs::Merge(std::vector<ExtractedModel>{a, b});
    EXPECT_EQ(
        Messages(result),
        Lines{"REFUSED: duplicate tool name(s) across the merged parts: search. The "
              "catalogue would not be a key, so the gate's tool key would not be one either."});
    ASSERT_EQ(result.Model.Tools->size(), 3u);
    EXPECT_EQ((*result.Model.Tools)[1].Access, "first");
  }
  {
    // A part with no predicate (c) is not a disagreement. The refusal lists the two stated
    // predicates in sorted order, and the model keeps part a's predicate. Common tools come from
    // the later part b, not a union.
    SCOPED_TRACE("consent predicates differ; common tools of the later part");
    ExtractedModel a, b, c;
    a.ConsentPredicate = "destructive_or_not_read_only";
    a.CommonTools = Lines{"x"};
    b.ConsentPredicate = "destructive";
    b.CommonTools = Lines{"y"};
    const MergeResult result = Verbs::Merge(std::vector<ExtractedModel>{a, c, b});
    EXPECT_EQ(Messages(result),
              Lines{"REFUSED: the parts state different consent predicates (destructive, "
                    "destructive_or_not_read_only), so which tools the host confirms is unknown"});
    EXPECT_EQ(result.Model.ConsentPredicate, "destructive_or_not_read_only");
    EXPECT_EQ(*result.Model.CommonTools, Lines{"y"});
  }
  {
    // Each unresolved kind gets its own refusal. The summary's 2 tools are search and ghost, and
    // its 2 unresolved names are ghost and phantom.
    SCOPED_TRACE("names resolving to nothing");
    ExtractedModel a, b;
    a.Tools = std::vector<ToolRecord>{Tool("search")};
    b.Agents = std::vector<AgentRecord>{Agent("ops", {"search", "ghost"})};
    b.CommonTools = Lines{"phantom"};
    const MergeResult result = Verbs::Merge(std::vector<ExtractedModel>{a, b});
    EXPECT_EQ(
        Messages(result),
        (Lines{
            "REFUSED: 1 whitelisted tool name(s) resolve to nothing in the catalogue: ops -> ghost",
            "REFUSED: 1 common tool name(s) resolve to nothing in the catalogue: phantom"}));
    EXPECT_EQ(
        result.Report.back(),
        "  whitelist union        : 2 tool(s) across 1 agent(s), 2 name(s) resolving to nothing");
  }
  {
    // With no tools in any part nothing is checked against the catalogue, and only the three
    // agents lines are reported.
    SCOPED_TRACE("agents without tools run no resolution");
    ExtractedModel b;
    b.Agents = std::vector<AgentRecord>{Agent("ops", {"ghost"})};
    const MergeResult result = Verbs::Merge(std::vector<ExtractedModel>{b});
    EXPECT_TRUE(result.Findings.empty());
    EXPECT_EQ(result.Report.size(), 3u);
  }
  {
    // Ungated names are merged without repeats and sorted: {"z","a"} and {"a"} give a, z.
    SCOPED_TRACE("one ungated name in two parts");
    ExtractedModel a, b;
    a.UngatedButRegistered = Lines{"z", "a"};
    b.UngatedButRegistered = Lines{"a"};
    const MergeResult result = Verbs::Merge(std::vector<ExtractedModel>{a, b});
    EXPECT_EQ(*result.Model.UngatedButRegistered, (Lines{"a", "z"}));
    EXPECT_EQ(Messages(result),
              Lines{"REFUSED: 2 tool(s) registered with no access control: a, z"});
  }
}

// A list reset to null in one part, rather than left as built, makes Merge throw kArgument with
// the field's name in the message. The same happens for one agent's allowed_tools.
TEST_F(Merge, NullListsEndTheMerge) {
  struct Row {
    const char* name;
    void (*spoil)(ExtractedModel&);
  };
  const Row rows[] = {
      {"tools", [](ExtractedModel& m) { m.Tools.reset(); }},
      {"agents", [](ExtractedModel& m) { m.Agents.reset(); }},
      {"common_tools", [](ExtractedModel& m) { m.CommonTools.reset(); }},
      {"ungated_but_registered", [](ExtractedModel& m) { m.UngatedButRegistered.reset(); }},
      {"custom_tool_templates", [](ExtractedModel& m) { m.CustomToolTemplates.reset(); }},
      {"relay_methods", [](ExtractedModel& m) { m.RelayMethods.reset(); }},
      {"style_variables", [](ExtractedModel& m) { m.StyleVariables.reset(); }},
      {"allowed_tools",
       [](ExtractedModel& m) {
         m.Agents = std::vector<AgentRecord>{Agent("ops", {})};
         (*m.Agents)[0].AllowedTools.reset();
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<ExtractedModel> parts(2);
    // Only the second part is changed, so the error is raised however the first part reads.
    row.spoil(parts[1]);
    try {
      Verbs::Merge(parts);
      ADD_FAILURE() << "merged";
    } catch (const Error& error) {
      EXPECT_EQ(error.kind(), ErrorKind::kArgument);
      EXPECT_NE(std::string(error.what()).find(row.name), std::string::npos) << error.what();
    }
  }
}

}  // namespace
}  // namespace kiv
