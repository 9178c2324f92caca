/*
 * Tests Extractor::CatalogueOf, which builds a Catalogue from a model's tools, agents and common
 * tools, and Router::VisibleTo, which lists the tool names an agent may see. Inputs first go
 * through the document reader, so they are parsed the same way as real catalogues. The tests cover
 * who sees which names, how a tool's action, object and segments are derived when not given, and
 * the argument errors for missing names and lists under a caller-given path prefix.
 */
#include "plan/catalogue/catalogue_of.h"

#include <gtest/gtest.h>

#include <array>

#include "plan/catalogue/catalogue_document.h"
#include "plan/catalogue/router.h"
#include "plan/support/errors.h"

namespace kiv {
namespace {

using Names = std::vector<std::string>;

// Reads json as a model and builds the catalogue from its tools, agents and common tools only.
Catalogue CatalogueOfText(std::string_view json) {
  const ExtractedModel model = Extractor::ReadModelText(json, "m");
  return Extractor::CatalogueOf(model.Tools, model.Agents, model.CommonTools);
}

// With no agents, whether the member is absent, empty or null, there is a single visibility entry
// under kEveryToolAgent. It lists every tool name sorted, with duplicates kept and common tools
// not added. Any other name, including the empty one, sees nothing.
TEST(CatalogueOfTest, WithoutAgentsOneEntrySeesEveryTool) {
  for (const char* agents : {"", R"(, "agents": [])", R"(, "agents": null)"}) {
    SCOPED_TRACE(agents);
    const Catalogue catalogue = CatalogueOfText(
        std::string(R"({"tools": [{"name": "b"}, {"name": "a"}, {"name": "b"}],)"
                    R"( "common_tools": ["z"])") +
        agents + "}");
    ASSERT_EQ(catalogue.Visible.size(), 1u);
    EXPECT_EQ(Router::VisibleTo(&catalogue, Catalogue::kEveryToolAgent), (Names{"a", "b", "b"}));
    EXPECT_EQ(Router::VisibleTo(&catalogue, "clerk"), Names());
    EXPECT_EQ(Router::VisibleTo(&catalogue, ""), Names());
  }
}

// Each agent sees its allowed tools plus the common tools, sorted and deduplicated, even names no
// tool declares such as ghost. A null list gives only the common tools. A repeated agent keeps the
// later list, an empty name is an ordinary agent, lookup is case-sensitive, and no kEveryToolAgent
// entry exists.
TEST(CatalogueOfTest, AgentsSeeTheirToolsAndTheCommonOnes) {
  const Catalogue catalogue = CatalogueOfText(R"({
    "tools": [{"name": "a"}],
    "agents": [
      {"name": "clerk", "allowed_tools": ["b", "ghost", "a", "b"]},
      {"name": "auditor", "allowed_tools": null},
      {"name": "twice", "allowed_tools": ["x"]},
      {"name": "twice", "allowed_tools": ["y"]},
      {"name": "", "allowed_tools": ["e"]}
    ],
    "common_tools": ["help", "a"]})");
  EXPECT_EQ(Router::VisibleTo(&catalogue, "clerk"), (Names{"a", "b", "ghost", "help"}));
  EXPECT_EQ(Router::VisibleTo(&catalogue, "auditor"), (Names{"a", "help"}));
  EXPECT_EQ(Router::VisibleTo(&catalogue, "twice"), (Names{"a", "help", "y"}));
  EXPECT_EQ(Router::VisibleTo(&catalogue, ""), (Names{"a", "e", "help"}));
  EXPECT_EQ(Router::VisibleTo(&catalogue, "Clerk"), Names());
  EXPECT_FALSE(catalogue.Visible.contains(Catalogue::kEveryToolAgent));

  const Catalogue no_common = CatalogueOfText(
      R"({"tools": [], "agents": [{"name": "c", "allowed_tools": ["b", "a", "b"]}]})");
  EXPECT_EQ(Router::VisibleTo(&no_common, "c"), (Names{"a", "b"}));
}

TEST(CatalogueOfTest, VisibleNamesAreInUtf16Order) {
  // U+1F600 (surrogates D83D DE00) sorts before U+FF21 in UTF-16 units but
  // after it in UTF-8 bytes.
  const Catalogue catalogue = CatalogueOfText(
      R"({"tools": [], "agents": [{"name": "c", "allowed_tools": ["\uD83D\uDE00", "\uFF21"]}]})");
  EXPECT_EQ(Router::VisibleTo(&catalogue, "c"), (Names{"\xF0\x9F\x98\x80", "\xEF\xBC\xA1"}));
}

// An empty or null action is derived from the name's first word, and the rest gives the object:
// list_open_invoices becomes list, openinvoice and the segments open and invoice, with the given
// object ignored. GetStatus becomes get and statu, with its given segments kept. Empty or absent
// segments are singularised from the name, and Spelled maps invoice to invoices.
TEST(CatalogueOfTest, DeclarationsFromRecords) {
  const Catalogue catalogue = CatalogueOfText(R"({"tools": [
    {"name": "send_invoices", "action": "Send", "title": "Send", "description": "d",
     "required_params": ["customer", "amount"]},
    {"name": "list_open_invoices", "action": "", "object": "ignored"},
    {"name": "GetStatus", "action": null, "object_segments": ["state"], "title": null},
    {"name": "create_order", "action": "make", "object": "Order", "object_segments": []}
  ]})");
  ASSERT_EQ(catalogue.Tools.size(), 4u);
  const ToolDeclaration& send = catalogue.Tools[0];
  EXPECT_EQ(send.Name, "send_invoices");
  EXPECT_EQ(send.Action, "Send");
  EXPECT_EQ(send.Object, "");
  EXPECT_EQ(send.ObjectSegments, Names{"invoice"});
  EXPECT_EQ(send.Spelled, (OrdinalMap<std::string>{{"invoice", "invoices"}}));
  EXPECT_EQ(send.Title, "Send");
  EXPECT_EQ(send.Description, "d");
  EXPECT_EQ(send.RequiredParams, (Names{"customer", "amount"}));

  const ToolDeclaration& list = catalogue.Tools[1];
  EXPECT_EQ(list.Action, "list");
  EXPECT_EQ(list.Object, "openinvoice");
  EXPECT_EQ(list.ObjectSegments, (Names{"open", "invoice"}));

  const ToolDeclaration& status = catalogue.Tools[2];
  EXPECT_EQ(status.Action, "get");
  EXPECT_EQ(status.Object, "statu");
  EXPECT_EQ(status.ObjectSegments, Names{"state"});
  EXPECT_EQ(status.Title, "");

  const ToolDeclaration& order = catalogue.Tools[3];
  EXPECT_EQ(order.Action, "make");
  EXPECT_EQ(order.Object, "Order");
  EXPECT_EQ(order.ObjectSegments, (Names{"order"}));

  // Only the two tools whose action was empty or null are recorded as having derived axes.
  EXPECT_EQ(catalogue.AxesDerivedFor, (OrdinalSet{"GetStatus", "list_open_invoices"}));
}

// Unlike the reader, CatalogueOf requires the tools list, every name and every required_params
// list to be present. A null is a kArgument error whose path starts with the prefix passed as the
// fourth argument.
TEST(CatalogueOfTest, MissingNamesAndListsAreArgumentErrorsWithTheirPath) {
  struct Row {
    const char* name;
    const char* json;
    const char* message;
  };
  const std::array<Row, 4> rows = {{
      {"null tools", R"({"tools": null})", "/catalogue/tools: expected an array, not null"},
      {"tool without a name", R"({"tools": [{"name": "a"}, {"title": "t"}]})",
       "/catalogue/tools/1/name: expected a string, not null"},
      {"agent without a name", R"({"agents": [{"name": "a"}, {"name": null}]})",
       "/catalogue/agents/1/name: expected a string, not null"},
      {"null required parameters", R"({"tools": [{"name": "a", "required_params": null}]})",
       "/catalogue/tools/0/required_params: expected an array, not null"},
  }};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const ExtractedModel model = Extractor::ReadModelText(row.json, "m");
    try {
      Extractor::CatalogueOf(model.Tools, model.Agents, model.CommonTools, "/catalogue");
      ADD_FAILURE();
    } catch (const Error& error) {
      EXPECT_EQ(error.kind(), ErrorKind::kArgument);
      EXPECT_EQ(error.message(), row.message);
    }
  }
}

// A null catalogue is rejected as an argument error whose message begins with "catalogue: ".
TEST(CatalogueOfTest, VisibleToWithoutACatalogue) {
  try {
    Router::VisibleTo(nullptr, "a");
    ADD_FAILURE();
  } catch (const Error& error) {
    EXPECT_EQ(error.kind(), ErrorKind::kArgument);
    EXPECT_EQ(error.message().substr(0, 11), "catalogue: ");
  }
}

}  // namespace
}  // namespace kiv
