/*
 * Runs Verbs::Tools over fixture assemblies and checks what comes back: the model, its serialised
 * document, the marker sightings, the report lines and the findings. ToolsOptions carries the
 * assembly, search paths, marker attribute names, declared-absent markers, consent predicate and
 * template file. The fixture runs KIV_NEED_EXTRACT_FIXTURES, then clears DOTNET_ROOT as the
 * Describe tests do. The file also checks that the agents and surfaces verbs refuse host code and
 * how Extractor::ReadCustomToolTemplates rejects bad files.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "plan/catalogue/catalogue_document.h"
#include "plan/catalogue/custom_tool_templates.h"
#include "plan/catalogue/verbs/verbs.h"
#include "plan/support/errors.h"
#include "tests/plan/catalogue/extract_fixtures.h"

namespace kiv {
namespace {

using testing::Fixture;
using Lines = std::vector<std::string>;

// NoSuchAttribute is named for resource_uri_set so that the not-found refusal and suffix appear.
// HelperMarkAttribute exists but marks no tool, which gives "found" with a count of 0.
ToolsOptions HostOptions(const std::string& assembly) {
  ToolsOptions options;
  options.AssemblyPath = Fixture(assembly);
  options.SearchPaths = *testing::HostSearchPaths();
  options.Markers.Sandboxed = "SandboxedAttribute";
  options.Markers.Custom = "HelperMarkAttribute";
  options.Markers.ResourceUri = "NoSuchAttribute";
  return options;
}

// Flattens findings through Finding::ToString, so refusals carry their "REFUSED: " prefix here.
Lines Messages(const VerbResult& result) {
  Lines out;
  for (const Finding& finding : result.Findings) out.push_back(finding.ToString());
  return out;
}

class ToolsVerb : public ::testing::Test {
 protected:
  void SetUp() override {
    KIV_NEED_EXTRACT_FIXTURES();
    if (const char* root = std::getenv("DOTNET_ROOT")) saved_ = root;
    unsetenv("DOTNET_ROOT");
  }
  void TearDown() override {
    if (saved_) setenv("DOTNET_ROOT", saved_->c_str(), 1);
  }
  std::optional<std::string> saved_;
};

// Checks the Host.dll fixture end to end: report, serialised document and the three refusals.
TEST_F(ToolsVerb, HostCatalogueReportAndRefusals) {
  const ToolsResult result = Verbs::Tools(HostOptions("host/Host.dll"));
  EXPECT_EQ(result.Model.Source, "metadata reflection over Host.dll");
  EXPECT_EQ(result.Model.ConsentPredicate, std::nullopt);
  // The expected ungated names are in byte order, so uppercase R comes before the lowercase names.
  EXPECT_EQ(*result.Model.UngatedButRegistered,
            (Lines{"ResolveWidget", "alpha_hidden", "getURLs", "zeta_tool"}));
  // The document is exactly the model run through Extractor::Serialise, so the two cannot drift
  // apart.
  EXPECT_EQ(result.Document, Extractor::Serialise(result.Model));
  // One sighting is expected for each configured marker: sandboxed, custom and resource_uri_set.
  EXPECT_EQ(result.Markers.size(), 3u);
  // Traced from the lines: the default rule asks confirmation for 3 tools where the naive rule
  // would ask for 6. Four sandboxed tools account for most of the gap.
  const Lines report = {
      "  tools                  : 7",
      "  with a description     : 1",
      "  signatures resolved    : 6/7",
      "  reference frameworks   : none, because this build carries its own runtime and sits "
      "under no shared root; set DOTNET_ROOT or pass --search-path if a signature above did not "
      "resolve",
      "  read_only t/f/absent   : 1/2/4",
      "  destructive true       : 1",
      "  consent predicate      : not stated, read as destructive_or_not_read_only",
      "  requires confirmation  : 3   ((destructive OR (NOT read_only AND NOT sandboxed)) AND NOT "
      "carrier)",
      "  naive, for comparison  : 6   (destructive OR NOT read_only)",
      "  sandboxed              : 4   (attribute SandboxedAttribute: found)",
      "  custom                 : 0   (attribute HelperMarkAttribute: found)",
      "  resource_uri_set       : 0   (attribute NoSuchAttribute: NOT FOUND in assembly)",
      "  confirmation carriers  : 1",
      "  no tool-type marker    : 2",
      "  ungated_but_registered : 4",
      "  custom tool templates  : 0   (none supplied, which is not the same as none existing)",
  };
  EXPECT_EQ(result.Report, report);
  // Findings come in this order: the missing marker attribute, then ungated tools, then tools on
  // unmarked types.
  const Lines findings = {
      "REFUSED: no type or method in this assembly carries [NoSuchAttribute], so "
      "'resource_uri_set' is 0 for want of the attribute rather than for want of a tool marked "
      "with it. Check the spelling, or declare the marker absent if this host has no such "
      "concept.",
      "REFUSED: 4 tool(s) registered with no access control: ResolveWidget, alpha_hidden, "
      "getURLs, zeta_tool",
      "REFUSED: 2 tool(s) declared on a type with no tool-type marker: alpha_hidden, zeta_tool. "
      "A host's discovery scan would never see them, so the catalogue describes tools the host "
      "does not serve.",
  };
  EXPECT_EQ(Messages(result), findings);
}

TEST_F(ToolsVerb, DeclaredAbsentMarkersRaiseNoRefusal) {
  ToolsOptions options = HostOptions("host/Host.dll");
  options.Markers.DeclaredAbsent = {"resource_uri_set"};
  options.ConsentPredicate = "anything at all";
  const ToolsResult result = Verbs::Tools(options);
  EXPECT_EQ(result.Findings.size(), 2u);
  EXPECT_EQ(result.Model.ConsentPredicate, "anything at all");
  EXPECT_EQ(result.Report[6], "  consent predicate      : anything at all");
}

// No marker names are set, so no marker refusal appears. Duplicate names are listed once in the
// duplicate refusal but each time in the ungated list ("search, search").
TEST_F(ToolsVerb, DuplicateNamesOnceAndUnmarkedTypes) {
  ToolsOptions options;
  options.AssemblyPath = Fixture("clash/Clash.dll");
  options.SearchPaths = {testing::MonoLib()};
  const ToolsResult result = Verbs::Tools(options);
  const Lines findings = {
      "REFUSED: 2 tool(s) registered with no access control: search, search",
      "REFUSED: duplicate tool name(s): search. The catalogue would not be a key, so the gate's "
      "tool key would not be one either.",
      "REFUSED: 2 tool(s) declared on a type with no tool-type marker: archive, search. A host's "
      "discovery scan would never see them, so the catalogue describes tools the host does not "
      "serve.",
  };
  EXPECT_EQ(Messages(result), findings);
  // The size is asserted first so the indexing below cannot run past a short list.
  ASSERT_EQ(result.Model.Tools->size(), 4u);
  // The three tools named search keep the assembly's order (a stable sort).
  EXPECT_EQ((*result.Model.Tools)[1].Access, "staff");
  // The core library found on the search path is read, and said to be:
  // a caller must not write over it.
  EXPECT_EQ(result.AssembliesRead,
            (Lines{(std::filesystem::path(testing::MonoLib()) / "mscorlib.dll").string(), Fixture("clash/Clash.dll")}));
}

// An assembly with no tools is refused and adds no report lines. The document is still produced,
// with an empty tools array and a null consent predicate.
TEST_F(ToolsVerb, NoToolsStillWritesTheDocument) {
  ToolsOptions options;
  options.AssemblyPath = Fixture("lib/HostTypes.dll");
  options.SearchPaths = {testing::MonoLib()};
  const ToolsResult result = Verbs::Tools(options);
  EXPECT_TRUE(result.Refused());
  EXPECT_EQ(Messages(result),
            Lines{"REFUSED: no tools found. An empty catalogue reads as 'this host registers "
                  "nothing', which agrees with a rulebook that names nothing."});
  EXPECT_TRUE(result.Report.empty());
  EXPECT_NE(result.Document.find("\"tools\": []"), std::string::npos);
  EXPECT_NE(result.Document.find("\"consent_predicate\": null"), std::string::npos);
}

// Shows lenient template reading. A non-string declared_type reads as unset, a null tool name as
// unset, and a non-array "parameters" as an empty list. The malformed-file test below shows which
// shapes throw instead.
TEST_F(ToolsVerb, CustomToolTemplatesFromTheirFile) {
  const std::filesystem::path file = testing::TempPath("kiv_templates.json");
  std::ofstream(file) << R"({"tools": [{"name": "mail", "template": "send {to}",
      "parameters": [{"name": "to", "declared_type": "string"}, {"name": "cc", "declared_type": 7}]},
      {"name": null, "template": "t", "parameters": "none"}]})";
  ToolsOptions options = HostOptions("host/Host.dll");
  options.ToolsFilePath = file.string();
  const ToolsResult result = Verbs::Tools(options);
  const std::vector<CustomToolTemplate>& templates = *result.Model.CustomToolTemplates;
  ASSERT_EQ(templates.size(), 2u);
  EXPECT_EQ(templates[0].Tool, "mail");
  ASSERT_EQ(templates[0].Parameters->size(), 2u);
  EXPECT_EQ((*templates[0].Parameters)[0].DeclaredType, "string");
  EXPECT_EQ((*templates[0].Parameters)[1].DeclaredType, std::nullopt);
  EXPECT_EQ(templates[1].Tool, std::nullopt);
  EXPECT_TRUE(templates[1].Parameters->empty());
  // Two templates are supplied, so the last report line shows the bare count 2.
  EXPECT_EQ(result.Report.back(), "  custom tool templates  : 2");
  std::filesystem::remove(file);
}

// Both a missing assembly and a missing template file come out of Verbs::Tools as kiv Error
// exceptions.
TEST_F(ToolsVerb, ReaderErrorsPassThrough) {
  ToolsOptions options = HostOptions("host/Absent.dll");
  EXPECT_THROW(Verbs::Tools(options), Error);
  options = HostOptions("host/Host.dll");
  options.ToolsFilePath = "/nonexistent/templates.json";
  EXPECT_THROW(Verbs::Tools(options), Error);
}

// Both verbs must throw kNotSupported even for default options; returning at all is recorded as a
// failure.
TEST(HostCodeVerbs, AgentsAndSurfacesAreNotSupported) {
  for (int verb = 0; verb < 2; ++verb) {
    SCOPED_TRACE(verb);
    try {
      if (verb == 0)
        Verbs::Agents(AgentsOptions());
      else
        Verbs::Surfaces(SurfacesOptions());
      ADD_FAILURE() << "no error";
    } catch (const Error& error) {
      EXPECT_EQ(error.kind(), ErrorKind::kNotSupported);
    }
  }
}

// Root and tools-field problems are kArgument, with a message naming the 'tools' field. A wrongly
// typed value is kJsonReading, whose message holds its JSON pointer, e.g. "/tools/0/name" for a
// numeric name. A missing name or template, and an unnamed parameter, are kArgument.
TEST(CustomToolTemplates, MalformedFiles) {
  const std::filesystem::path file =
      testing::TempPath("kiv_bad_templates.json");
  struct Row {
    const char* name;
    const char* text;
    ErrorKind kind;
    const char* fragment;
  };
  const Row rows[] = {
      {"root is an array", "[]", ErrorKind::kArgument, "carries no 'tools' field"},
      {"no tools", "{}", ErrorKind::kArgument, "carries no 'tools' field"},
      {"tools not an array", R"({"tools": {}})", ErrorKind::kJsonReading, "/tools"},
      {"no template", R"({"tools": [{"name": "a"}]})", ErrorKind::kArgument,
       "no 'name' or no 'template'"},
      {"name a number", R"({"tools": [{"name": 1, "template": "t"}]})", ErrorKind::kJsonReading,
       "/tools/0/name"},
      {"parameter without name",
       R"({"tools": [{"name": "a", "template": "t", "parameters": [{}]}]})", ErrorKind::kArgument,
       "a parameter of 'a' in '"},
      {"not JSON", "{", ErrorKind::kJsonReading, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row truncates and rewrites the same file before reading it.
    std::ofstream(file) << row.text;
    try {
      Extractor::ReadCustomToolTemplates(file.string());
      ADD_FAILURE() << "read";
    } catch (const Error& error) {
      EXPECT_EQ(error.kind(), row.kind);
      EXPECT_NE(std::string(error.what()).find(row.fragment), std::string::npos) << error.what();
    }
  }
  std::filesystem::remove(file);
}

}  // namespace
}  // namespace kiv
