/*
 * Builds the planner's Catalogue from the document's tool and agent records in a fixed order.
 * First each agent's visible tools (its roster joined with the common tools), then a check that
 * every tool has a name, then the all-tools fallback agent, then one declaration per tool. Because
 * every name is checked before any declaration is built, DeclarationOf may dereference Name
 * directly. The AxesDerivedFor set is filled in passing while declarations are built. Any error is
 * thrown before a Catalogue is returned, so no partial catalogue escapes.
 */
#include "plan/catalogue/catalogue_of.h"

#include "plan/catalogue/name_axes.h"
#include "plan/support/errors.h"
#include "plan/support/json.h"

namespace kiv {
namespace Extractor {
namespace {

// The message is the path followed by ": expected <what>, not null", for example "<tools path>:
// expected an array, not null".
[[noreturn]] void Missing(const std::string& at, std::string_view expected) {
  throw Error(ErrorKind::kArgument, at + ": expected " + std::string(expected) + ", not null");
}

// A null text and an empty text both become "", so later stages do not have to handle null.
std::string OrEmpty(const OptionalText& text) { return text.value_or(std::string()); }

// `tools_at` and `index` place the record; its pointer is made only for an
// error (made for every tool, it was 1.5% of a 1 MB catalogue's call).
ToolDeclaration DeclarationOf(const ToolRecord& record, const std::string& tools_at, std::size_t index,
                              OrdinalSet& axes_derived_for) {
  ToolDeclaration declaration;
  // Safe only because CatalogueOf checked every tool's Name before it called this function.
  declaration.Name = *record.Name;
  const std::vector<std::string> words = Segments(declaration.Name);
  // An absent and an empty action are treated the same: both derive action and object from the
  // name's words. A declared action takes the object as written, with a null object becoming "".
  if (record.Action && !record.Action->empty()) {
    declaration.Action = *record.Action;
    declaration.Object = OrEmpty(record.Object);
  } else {
    axes_derived_for.insert(declaration.Name);
    auto [action, object] = AxesOfWords(words);
    declaration.Action = std::move(action);
    declaration.Object = std::move(object);
  }
  // Chosen apart from the action, so a tool with a declared action but no segments still gets
  // segments derived from its name.
  if (record.ObjectSegments && !record.ObjectSegments->empty())
    declaration.ObjectSegments = *record.ObjectSegments;
  else
    declaration.ObjectSegments = ObjectSegmentsOfWords(words);
  declaration.Spelled = SpellingsOfWords(words);
  declaration.Title = OrEmpty(record.Title);
  declaration.Description = OrEmpty(record.Description);
  // The pointer is built only on this failure path, so the common case pays nothing for it.
  if (!record.RequiredParams)
    Missing(JsonPointerChild(JsonPointerChild(tools_at, index), "required_params"), "an array");
  declaration.RequiredParams = *record.RequiredParams;
  return declaration;
}

}  // namespace

Catalogue CatalogueOf(const OptionalList<ToolRecord>& tools,
                      const OptionalList<AgentRecord>& agents, const OptionalTexts& common_tools,
                      std::string_view pointer) {
  const std::string tools_at = JsonPointerChild(pointer, "tools");
  if (!tools) Missing(tools_at, "an array");
  Catalogue catalogue;

  // A null agent list skips this block, and so does an empty one; both leave Visible empty for the
  // fallback below.
  if (agents) {
    const std::string agents_at = JsonPointerChild(pointer, "agents");
    for (std::size_t i = 0; i < agents->size(); ++i) {
      const AgentRecord& agent = (*agents)[i];
      if (!agent.Name) Missing(JsonPointerChild(JsonPointerChild(agents_at, i), "name"), "a string");
      OrdinalSet seen;
      // A null roster or null common list adds nothing; the visible list is the union of the two.
      if (agent.AllowedTools) seen.insert(agent.AllowedTools->begin(), agent.AllowedTools->end());
      if (common_tools) seen.insert(common_tools->begin(), common_tools->end());
      // A later record of the same name replaces the earlier one's list.
      catalogue.Visible.insert_or_assign(*agent.Name,
                                         std::vector<std::string>(seen.begin(), seen.end()));
    }
  }

  // Every tool name is checked before the fallback below reads them, and before any declaration is
  // built.
  for (std::size_t i = 0; i < tools->size(); ++i)
    if (!(*tools)[i].Name)
      Missing(JsonPointerChild(JsonPointerChild(tools_at, i), "name"), "a string");

  // Also taken when agent records exist but the list is empty. Tools missing from every roster of
  // a non-empty agent list are not visible to any agent.
  if (catalogue.Visible.empty()) {
    std::vector<std::string> every;
    every.reserve(tools->size());
    for (const ToolRecord& tool : *tools) every.push_back(*tool.Name);
    SortOrdinal(every);
    catalogue.Visible.emplace(Catalogue::kEveryToolAgent, std::move(every));
  }

  // Declarations keep the document's tool order; a null required_params partway through discards
  // them all.
  catalogue.Tools.reserve(tools->size());
  for (std::size_t i = 0; i < tools->size(); ++i)
    catalogue.Tools.push_back(DeclarationOf((*tools)[i], tools_at, i, catalogue.AxesDerivedFor));
  return catalogue;
}

}  // namespace Extractor
}  // namespace kiv
