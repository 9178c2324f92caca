/*
 * Exercises Extractor. It reads a .NET assembly, resolves references through a list of search
 * paths, and returns a ToolRecord for each tool method. Each record carries fields taken from
 * attributes, user-facing parameters and marker flags. ReadTools can also fill MarkerSightings,
 * which say whether each configured marker attribute was seen and on how many tools. HostTools
 * reads the Host.dll fixture with HostMarkers before each of its tests; the other tests vary the
 * markers, carrier names, search paths or input. The helpers Sighted, Newest, SharedRoot,
 * SharedFrameworkNames and SearchPathsFor are tested directly with temporary folders and
 * DOTNET_ROOT.
 */
#include "plan/catalogue/tool_extraction.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "plan/catalogue/search_paths.h"
#include "plan/support/errors.h"
#include "tests/plan/catalogue/extract_fixtures.h"

namespace kiv {
namespace {

using testing::Fixture;
using testing::HostSearchPaths;
using testing::MonoLib;
using Texts = std::vector<std::string>;

// ResourceUri names an attribute the fixture never uses, which is why MarkerSightings expects its
// sighting not to be found.
ToolMarkers HostMarkers() {
  ToolMarkers markers;
  markers.Sandboxed = "SandboxedAttribute";
  markers.Custom = "HelperMarkAttribute";
  markers.ResourceUri = "NoSuchAttribute";
  return markers;
}

// Throwing turns a missing tool into a failed test instead of a dangling reference.
const ToolRecord& Named(const std::vector<ToolRecord>& tools, std::string_view name) {
  for (const ToolRecord& tool : tools)
    if (tool.Name == name) return tool;
  throw std::runtime_error("no tool " + std::string(name));
}

class HostTools : public ::testing::Test {
 protected:
  // The nullopt means no carrier tools are named; sightings_ is filled as an out parameter.
  void SetUp() override {
    KIV_NEED_EXTRACT_FIXTURES();
    tools_ = Extractor::ReadTools(Fixture("host/Host.dll"), std::nullopt, HostMarkers(),
                                  HostSearchPaths(), sightings_);
  }
  std::vector<ToolRecord> tools_;
  std::vector<MarkerSighting> sightings_;
};

// The order is ordinal, byte order, so upper-case names sort before lower-case ones and
// declaration order is lost.
TEST_F(HostTools, ToolsComeInOrdinalOrderOfTheirNames) {
  Texts names;
  for (const ToolRecord& tool : tools_) names.push_back(*tool.Name);
  // Declared as search_orders, CancelOrder, getURLs, ResolveWidget,
  // zeta_tool, alpha_hidden, nested_tool.
  EXPECT_EQ(names, (Texts{"CancelOrder", "ResolveWidget", "alpha_hidden", "getURLs", "nested_tool",
                          "search_orders", "zeta_tool"}));
}

TEST_F(HostTools, RecordMembersFromTheAttributes) {
  struct Row {
    const char* name;
    const char* title;
    const char* description;
    OptionalText access;
    OptionalBool read_only, destructive, idempotent, open_world;
    const char* declaring_type;
    bool tool_type_marker, carrier, sandboxed, custom, resource_uri, resolved;
    const char* action;
    const char* object;
  };
  // Each row lists the expected fields in the same order as Row. Action and Object come from the
  // tool name: "search_orders" gives search and order, and "getURLs" gives get and url. They are
  // filled even when the signature fails to resolve, as with ResolveWidget. The four OrderTools
  // tools are sandboxed, which matches the sandboxed sighting count of 4.
  const Row rows[] = {
      // Named explicitly; axes from that name.
      {"search_orders", "Search orders", "Find orders by customer", "staff", true, std::nullopt,
       true, std::nullopt, "Fixture.OrderTools", true, false, true, false, false, true, "search",
       "order"},
      // "Access" named argument overrides the constructor's; a carrier attribute.
      {"CancelOrder", "", "", "owner", std::nullopt, true, std::nullopt, false,
       "Fixture.OrderTools", true, true, true, false, false, true, "cancel", "order"},
      // Empty Name keeps the method's; ReadOnly given as a string reads false;
      // a non-string Access gives no access.
      {"getURLs", "", "", std::nullopt, false, std::nullopt, std::nullopt, std::nullopt,
       "Fixture.OrderTools", true, false, true, false, false, true, "get", "url"},
      // A parameter type whose assembly is not among the search paths.
      {"ResolveWidget", "", "", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
       std::nullopt, "Fixture.OrderTools", true, false, true, false, false, false, "resolve",
       "widget"},
      // On a type without the tool-type marker; a null description reads "".
      {"zeta_tool", "", "", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
       "Fixture.LooseTools", false, false, false, false, false, true, "zeta", "tool"},
      // Private methods are tools too.
      {"alpha_hidden", "", "", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
       "Fixture.LooseTools", false, false, false, false, false, true, "alpha", "hidden"},
      // Nested type: full name with "+".
      {"nested_tool", "", "", "staff", false, std::nullopt, std::nullopt, std::nullopt,
       "Fixture.Outer+Inner", true, false, false, false, false, true, "nested", "tool"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const ToolRecord& tool = Named(tools_, row.name);
    EXPECT_EQ(tool.Title, row.title);
    EXPECT_EQ(tool.Description, row.description);
    EXPECT_EQ(tool.Access, row.access);
    EXPECT_EQ(tool.ReadOnly, row.read_only);
    EXPECT_EQ(tool.Destructive, row.destructive);
    EXPECT_EQ(tool.Idempotent, row.idempotent);
    EXPECT_EQ(tool.OpenWorld, row.open_world);
    EXPECT_EQ(tool.DeclaringType, row.declaring_type);
    EXPECT_EQ(tool.HasToolTypeMarker, row.tool_type_marker);
    EXPECT_EQ(tool.IsConfirmationCarrier, row.carrier);
    EXPECT_EQ(tool.IsSandboxed, row.sandboxed);
    EXPECT_EQ(tool.IsCustom, row.custom);
    EXPECT_EQ(tool.ResourceUriSet, row.resource_uri);
    EXPECT_EQ(tool.SignatureResolved, row.resolved);
    EXPECT_EQ(tool.Action, row.action);
    EXPECT_EQ(tool.Object, row.object);
  }
}

TEST_F(HostTools, UserFacingParameters) {
  struct Row {
    const char* tool;
    Texts required;
    Texts optional;
    // name:type[:array][:values...]
    Texts params;
  };
  // Each entry reads name:type, then [] for an array, then =values for an enumeration. The types
  // seen here are string, integer, decimal, boolean, guid, datetime and enum, and a nullable
  // integer reads as integer.
  const Row rows[] = {
      // Integer array with a default, nullable integer, enumeration from a
      // referenced assembly; the cancellation token is in no list.
      {"search_orders",
       {"customer"},
       {"ids", "limit", "status", "includeClosed"},
       {"customer:string", "ids:integer[]", "limit:integer",
        "status:enum=Archived,Blocked,Closed,Open", "includeClosed:boolean"}},
      // A decimal default written as an attribute; interfaces and service
      // classes are left out.
      {"CancelOrder",
       {"orderId"},
       {"refund", "when"},
       {"orderId:guid", "refund:decimal", "when:datetime"}},
      {"getURLs",
       {"count", "ratio", "share", "at", "tags"},
       {"level", "cap"},
       {"count:integer", "ratio:decimal", "share:decimal", "at:datetime", "tags:string[]",
        "level:enum=High,Low", "cap:decimal"}},
      // Emptied, including the parameter read before the failure.
      {"ResolveWidget", {}, {}, {}},
      {"zeta_tool", {"level", "rest"}, {}, {"level:enum=High,Low", "rest:integer[]"}},
      // A char is not user-facing.
      {"nested_tool", {}, {"flag", "big", "note"}, {"flag:boolean", "big:integer", "note:string"}},
  };
  // A parameter's Required flag must agree with whether its name is in the row's required list.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.tool);
    const ToolRecord& tool = Named(tools_, row.tool);
    EXPECT_EQ(*tool.RequiredParams, row.required);
    EXPECT_EQ(*tool.OptionalParams, row.optional);
    Texts params;
    for (const ParamRecord& param : *tool.Params) {
      std::string text = *param.Name + ":" + *param.Type + (param.IsArray ? "[]" : "");
      if (param.EnumValues) {
        text += "=";
        for (std::size_t i = 0; i < param.EnumValues->size(); ++i)
          text += (i ? "," : "") + (*param.EnumValues)[i];
      }
      EXPECT_EQ(param.Required, std::find(row.required.begin(), row.required.end(), *param.Name) !=
                                    row.required.end());
      params.push_back(text);
    }
    EXPECT_EQ(params, row.params);
  }
}

TEST_F(HostTools, MarkerSightings) {
  // Sightings come in a fixed marker order. Tools counts the tools that carry each marker.
  ASSERT_EQ(sightings_.size(), 3u);
  // Used by the four tools of the type it marks.
  EXPECT_EQ(sightings_[0].Marker, "sandboxed");
  EXPECT_TRUE(sightings_[0].Found);
  EXPECT_EQ(sightings_[0].Tools, 4);
  // Present only on a method that is no tool: found, no tool.
  EXPECT_EQ(sightings_[1].Marker, "custom");
  EXPECT_TRUE(sightings_[1].Found);
  EXPECT_EQ(sightings_[1].Tools, 0);
  // Configured but used nowhere.
  EXPECT_EQ(sightings_[2].Marker, "resource_uri_set");
  EXPECT_EQ(sightings_[2].Attribute, "NoSuchAttribute");
  EXPECT_FALSE(sightings_[2].Found);
  EXPECT_FALSE(sightings_[2].DeclaredAbsent);
  EXPECT_EQ(sightings_[2].Tools, 0);
}

// Sandboxed is left unset here, so zeta_tool is not sandboxed. A name in the carrier list makes
// that tool a confirmation carrier, and a listed name that matches nothing ("nope") raises no
// error.
TEST(ToolExtraction, MarkersOnMethodsAndCarriersByName) {
  KIV_NEED_EXTRACT_FIXTURES();
  ToolMarkers markers;
  markers.Custom = "CustomToolAttribute";
  markers.ResourceUri = "ResourceUriAttribute";
  const std::vector<ToolRecord> tools = Extractor::ReadTools(
      Fixture("host/Host.dll"), Texts{"search_orders", "nope"}, markers, HostSearchPaths());
  EXPECT_TRUE(Named(tools, "ResolveWidget").IsCustom);
  EXPECT_TRUE(Named(tools, "zeta_tool").ResourceUriSet);
  EXPECT_FALSE(Named(tools, "zeta_tool").IsSandboxed);
  EXPECT_TRUE(Named(tools, "search_orders").IsConfirmationCarrier);
  EXPECT_FALSE(Named(tools, "getURLs").IsConfirmationCarrier);
}

// The attribute sits only on a constructor, and constructors are not scanned, so the sighting is
// not found.
TEST(ToolExtraction, AttributesOnConstructorsAreNotSeen) {
  KIV_NEED_EXTRACT_FIXTURES();
  ToolMarkers markers;
  markers.Sandboxed = "OnConstructorAttribute";
  std::vector<MarkerSighting> sightings;
  Extractor::ReadTools(Fixture("host/Host.dll"), std::nullopt, markers, HostSearchPaths(),
                       sightings);
  EXPECT_FALSE(sightings[0].Found);
}

// An unresolved signature empties Params, yet attribute values such as Description are still read.
// getURLs resolves with only the Mono library on the path.
TEST(ToolExtraction, AReferenceOutsideTheSearchPathsLeavesTheSignatureUnresolved) {
  KIV_NEED_EXTRACT_FIXTURES();
  // Without the folder of HostTypes.dll, the enumeration of search_orders
  // and the interface of CancelOrder cannot be resolved.
  const std::vector<ToolRecord> tools =
      Extractor::ReadTools(Fixture("host/Host.dll"), std::nullopt, std::nullopt, Texts{MonoLib()});
  EXPECT_FALSE(Named(tools, "search_orders").SignatureResolved);
  EXPECT_TRUE(Named(tools, "search_orders").Params->empty());
  EXPECT_FALSE(Named(tools, "CancelOrder").SignatureResolved);
  EXPECT_TRUE(Named(tools, "getURLs").SignatureResolved);
  EXPECT_EQ(Named(tools, "search_orders").Description, "Find orders by customer");
}

TEST(ToolExtraction, ReaderErrorsFailTheWholeRead) {
  KIV_NEED_EXTRACT_FIXTURES();
  const std::filesystem::path dir = testing::TempPath("kiv_extract_errors");
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "Text.dll") << "not an assembly";
  struct Row {
    const char* name;
    std::string path;
    OptionalTexts search;
    ErrorKind kind;
  };
  // A missing file and a missing core library (no search paths at all) both give kInputOutput. A
  // text file gives kFormat. In each case ReadTools throws instead of returning a partial list.
  const Row rows[] = {
      {"missing assembly", (dir / "Absent.dll").string(), Texts{MonoLib()},
       ErrorKind::kInputOutput},
      {"no core library", Fixture("host/Host.dll"), std::nullopt, ErrorKind::kInputOutput},
      {"not a PE file", (dir / "Text.dll").string(), Texts{MonoLib()}, ErrorKind::kFormat},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    try {
      Extractor::ReadTools(row.path, std::nullopt, std::nullopt, row.search);
      ADD_FAILURE() << "no error";
    } catch (const Error& error) {
      EXPECT_EQ(error.kind(), row.kind) << error.what();
    }
  }
  std::filesystem::remove_all(dir);
}

// With no tools and no markers, the three sightings are still produced, each with an empty
// attribute and not found.
TEST(ToolExtraction, AnAssemblyWithoutToolsGivesNone) {
  KIV_NEED_EXTRACT_FIXTURES();
  std::vector<MarkerSighting> sightings;
  EXPECT_TRUE(Extractor::ReadTools(Fixture("lib/HostTypes.dll"), std::nullopt, std::nullopt,
                                   Texts{MonoLib()}, sightings)
                  .empty());
  ASSERT_EQ(sightings.size(), 3u);
  EXPECT_EQ(sightings[0].Attribute, "");
  EXPECT_FALSE(sightings[0].Found);
}

TEST(Sighted, DeclaredAbsentAndFound) {
  ToolMarkers markers;
  markers.DeclaredAbsent = {"custom", "FooAttribute"};
  const OrdinalSet seen = {"SeenAttribute"};
  struct Row {
    const char* name;
    const char* marker;
    OptionalText attribute;
    bool with_markers;
    bool declared_absent, found;
    const char* shown;
  };
  // DeclaredAbsent is set when either the marker key or the attribute name is listed in
  // markers.DeclaredAbsent. Found means the attribute is in the seen set, and a null or empty
  // attribute is shown as "". The tool count passes through unchanged.
  const Row rows[] = {
      {"marker key declared", "custom", "Other", true, true, false, "Other"},
      {"attribute declared", "sandboxed", "FooAttribute", true, true, false, "FooAttribute"},
      {"neither declared", "sandboxed", "SeenAttribute", true, false, true, "SeenAttribute"},
      {"no markers", "custom", "SeenAttribute", false, false, true, "SeenAttribute"},
      {"absent attribute", "sandboxed", std::nullopt, true, false, false, ""},
      {"empty attribute", "sandboxed", "", true, false, false, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const MarkerSighting sighting = Extractor::Sighted(
        row.marker, row.attribute, seen,
        row.with_markers ? std::optional<ToolMarkers>(markers) : std::nullopt, 4);
    EXPECT_EQ(sighting.Marker, row.marker);
    EXPECT_EQ(sighting.Attribute, row.shown);
    EXPECT_EQ(sighting.DeclaredAbsent, row.declared_absent);
    EXPECT_EQ(sighting.Found, row.found);
    EXPECT_EQ(sighting.Tools, 4);
  }
}

TEST(Newest, GreatestVersionFirstAmongEquals) {
  struct Row {
    const char* name;
    Texts folders;
    std::optional<std::string> newest;
  };
  // The last path part must parse as two to four numeric parts, optionally with a suffix after
  // "-". Parts compare as numbers and the suffix is ignored, so 9.0.0-preview.3 beats 8.0.10. On a
  // tie the first folder wins, and 8.0.0 outranks 8.0. A trailing slash still parses, and nothing
  // parsable gives nullopt.
  const Row rows[] = {
      {"pre-release cut off",
       {"/r/8.0.1", "/r/8.0.10", "/r/9.0.0-preview.3"},
       "/r/9.0.0-preview.3"},
      {"equal versions keep the first", {"/r/8.0.0", "/r/8.0.0-rc.1"}, "/r/8.0.0"},
      {"equal versions keep the first, reversed", {"/r/8.0.0-rc.1", "/r/8.0.0"}, "/r/8.0.0-rc.1"},
      {"numbers, not text", {"/r/10.0", "/r/9.9.9.9"}, "/r/10.0"},
      {"two parts sort before three", {"/r/8.0.0", "/r/8.0"}, "/r/8.0.0"},
      {"unparseable ignored",
       {"/r/latest", "/r/8", "/r/1.2.3.4.5", "/r/1.x", "/r/2.0/"},
       "/r/2.0/"},
      {"nothing parses", {"/r/a", "/r/b"}, std::nullopt},
      {"empty", {}, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Extractor::Newest(row.folders), row.newest);
  }
}

TEST(SharedFrameworks, NamesUnderDotnetRoot) {
  namespace fs = std::filesystem;
  const fs::path root = testing::TempPath("kiv_dotnet_root");
  fs::remove_all(root);
  fs::create_directories(root / "shared" / "Microsoft.NETCore.App" / "8.0.1");
  fs::create_directories(root / "shared" / "Microsoft.NETCore.App" / "8.0.10");
  fs::create_directories(root / "shared" / "Microsoft.AspNetCore.App" / "preview");
  // The value is copied because setenv may overwrite the string that getenv returned.
  const char* saved = std::getenv("DOTNET_ROOT");
  const std::string saved_text = saved ? saved : "";
  setenv("DOTNET_ROOT", root.c_str(), 1);
  // SharedRoot is DOTNET_ROOT/shared. Framework names are listed in ordinal order, each with its
  // newest version folder or a note that it has none. An empty DOTNET_ROOT, or one that does not
  // exist, gives no root.
  EXPECT_EQ(Extractor::SharedRoot(), (root / "shared").string());
  EXPECT_EQ(
      Extractor::SharedFrameworkNames(),
      (Texts{"Microsoft.AspNetCore.App (no version directory)", "Microsoft.NETCore.App/8.0.10"}));
  EXPECT_TRUE(Extractor::SharedFrameworks().empty());
  setenv("DOTNET_ROOT", "", 1);
  EXPECT_EQ(Extractor::SharedRoot(), std::nullopt);
  EXPECT_TRUE(Extractor::SharedFrameworkNames().empty());
  setenv("DOTNET_ROOT", (root / "absent").c_str(), 1);
  EXPECT_EQ(Extractor::SharedRoot(), std::nullopt);
  // The caller's DOTNET_ROOT is restored, or unset again, so later tests see the original
  // environment.
  if (saved)
    setenv("DOTNET_ROOT", saved_text.c_str(), 1);
  else
    unsetenv("DOTNET_ROOT");
  fs::remove_all(root);
}

TEST(SearchPathsFor, AssemblyFolderThenNamedFoldersThatExist) {
  namespace fs = std::filesystem;
  const fs::path base = testing::TempPath("kiv_search_paths");
  fs::remove_all(base);
  fs::create_directories(base / "host" / "sub");
  fs::create_directories(base / "extra");
  for (const char* file : {"host/B.dll", "host/a.dll", "host/notes.txt", "host/sub/Deep.dll",
                           "host/Upper.DLL", "extra/X.dll"})
    std::ofstream(base / file) << "x";
  // Only .dll files directly in the assembly's folder are listed, in ordinal order; subfolders,
  // .txt files and an upper-case .DLL are skipped. The named folders follow, with empty and
  // missing ones skipped. Main.dll itself need not exist.
  const Texts paths =
      Extractor::SearchPathsFor((base / "host" / "Main.dll").string(),
                                Texts{"", (base / "missing").string(), (base / "extra").string()});
  EXPECT_EQ(paths, (Texts{(base / "host/B.dll").string(), (base / "host/a.dll").string(),
                          (base / "extra/X.dll").string()}));
  // A folder that does not exist, with no extra folders, gives an empty list.
  EXPECT_TRUE(
      Extractor::SearchPathsFor((base / "nowhere" / "M.dll").string(), std::nullopt).empty());
  fs::remove_all(base);
}

}  // namespace
}  // namespace kiv
