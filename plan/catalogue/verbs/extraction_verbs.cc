// The tools, agents and surfaces verbs: one aspect of a host read into a
// partial catalogue, its document, its description and its refusals.
#include <algorithm>

#include "plan/catalogue/catalogue_document.h"
#include "plan/catalogue/custom_tool_templates.h"
#include "plan/catalogue/host_readers.h"
#include "plan/catalogue/tool_extraction.h"
#include "plan/catalogue/verbs/verbs.h"
#include "plan/support/text.h"

namespace kiv {
namespace Verbs {
namespace {

// Splits on '/' only; a path without one is returned whole, and one ending in '/' gives "".
std::string FileNamePart(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Comma-separated, with nothing before the first item.
std::string Join(const std::vector<std::string>& texts) {
  std::string out;
  for (std::size_t i = 0; i < texts.size(); ++i) out += (i ? ", " : "") + texts[i];
  return out;
}

// The model is moved into the target first because both the document and the description read the
// stored copy.
void Finish(VerbResult& result, ExtractedModel& target, ExtractedModel model,
            const std::vector<MarkerSighting>* markers) {
  target = std::move(model);
  result.Document = Extractor::Serialise(target);
  Describe(result, target, markers);
}

}  // namespace

// Errors from ReadTools propagate with no result. Refusals are added only after Finish, so a
// refused result still carries its document and description.
ToolsResult Tools(const ToolsOptions& options) {
  ToolsResult result;
  std::vector<ToolRecord> tools =
      Extractor::ReadTools(options.AssemblyPath, options.ConfirmationCarriers, options.Markers,
                           options.SearchPaths, result.Markers, &result.AssembliesRead);
  std::vector<CustomToolTemplate> templates;
  // Templates are read only when a tools file is named; otherwise the list is empty, and the
  // description marks it as none supplied.
  if (!options.ToolsFilePath.empty())
    templates = Extractor::ReadCustomToolTemplates(options.ToolsFilePath);

  ExtractedModel model;
  model.Source = "metadata reflection over " + FileNamePart(options.AssemblyPath);
  std::vector<std::string> ungated;
  // A tool with no Access value counts as ungated; a nameless tool is listed as "".
  for (const ToolRecord& tool : tools)
    if (!tool.Access) ungated.push_back(tool.Name.value_or(""));
  model.Tools = std::move(tools);
  model.UngatedButRegistered = ungated;
  model.CustomToolTemplates = std::move(templates);
  // An empty option leaves the predicate absent, which the description reads as
  // destructive_or_not_read_only.
  if (!options.ConsentPredicate.empty()) model.ConsentPredicate = options.ConsentPredicate;
  Finish(result, result.Model, std::move(model), &result.Markers);

  for (const MarkerSighting& sighting : result.Markers) {
    // Only a marker whose attribute was named but never found, and not declared absent, is
    // refused; its count then reflects the missing attribute rather than the tools.
    if (sighting.Found || sighting.DeclaredAbsent || sighting.Attribute.empty()) continue;
    result.Refuse("no type or method in this assembly carries [" + sighting.Attribute + "], so '" +
                  sighting.Marker + "' is " + std::to_string(sighting.Tools) +
                  " for want of the attribute rather than for want of a tool marked with it. "
                  "Check the spelling, or declare the marker absent if this host has no such "
                  "concept.");
  }
  if (!ungated.empty())
    result.Refuse(std::to_string(ungated.size()) +
                  " tool(s) registered with no access control: " + Join(ungated));
  // Reads through result.Model, because the local vector was moved into the model.
  const std::vector<ToolRecord>& read = *result.Model.Tools;
  if (read.empty())
    result.Refuse(
        "no tools found. An empty catalogue reads as 'this host registers nothing', which "
        "agrees with a rulebook that names nothing.");
  // Each repeated name once, in the order of its first appearance.
  OrdinalMap<int> counts;
  for (const ToolRecord& tool : read) ++counts[tool.Name.value_or("")];
  std::vector<std::string> duplicates;
  OrdinalSet listed;
  for (const ToolRecord& tool : read) {
    const std::string& name = *tool.Name;
    // The insert succeeds only the first time a name is seen, so each repeat is listed once.
    // Example: a, b, a, c, b gives a, b.
    if (counts[name] > 1 && listed.insert(name).second) duplicates.push_back(name);
  }
  if (!duplicates.empty())
    result.Refuse("duplicate tool name(s): " + Join(duplicates) +
                  ". The catalogue would not be a key, so the gate's tool key would not be one "
                  "either.");
  std::vector<std::string> unmarked;
  // Tools whose declaring type lacks the tool-type marker are collected by name for a single
  // refusal.
  for (const ToolRecord& tool : read)
    if (!tool.HasToolTypeMarker) unmarked.push_back(*tool.Name);
  if (!unmarked.empty())
    result.Refuse(std::to_string(unmarked.size()) +
                  " tool(s) declared on a type with no tool-type marker: " + Join(unmarked) +
                  ". A host's discovery scan would never see them, so the catalogue describes "
                  "tools the host does not serve.");
  return result;
}

AgentsResult Agents(const AgentsOptions& options) {
  AgentsResult result;
  auto [agents, common] = Extractor::ReadAgents(options.PublishDirectory, options.FactoryType,
                                                options.ConstantsType, options.EngineAssembly);
  ExtractedModel model;
  model.Source = "factory construction of " + options.FactoryType + " from " +
                 FileNamePart(options.PublishDirectory);
  // Taken before the move, which leaves the local vector unspecified.
  const bool none = agents.empty();
  model.Agents = std::move(agents);
  model.CommonTools = std::move(common);
  Finish(result, result.Model, std::move(model), nullptr);
  if (none) result.Refuse("no agents found; see the note on '_agents' in Extractor.");
  return result;
}

SurfacesResult Surfaces(const SurfacesOptions& options) {
  SurfacesResult result;
  auto [relays, styles] = Extractor::ReadSurfaces(
      options.PublishDirectory, options.AssemblyName, options.RelayAllowlistType,
      options.RelayAllowlistMember, options.StyleWhitelistType, options.StyleWhitelistMember);
  ExtractedModel model;
  model.Source = "static member reads over " + options.AssemblyName;
  // Both emptiness flags are taken before the moves; each empty list is refused on its own, naming
  // the type and member it was read from.
  const bool no_relays = relays.empty();
  const bool no_styles = styles.empty();
  model.RelayMethods = std::move(relays);
  model.StyleVariables = std::move(styles);
  Finish(result, result.Model, std::move(model), nullptr);
  if (no_relays)
    result.Refuse("no relay method read from " + options.RelayAllowlistType + "." +
                  options.RelayAllowlistMember);
  if (no_styles)
    result.Refuse("no style variable read from " + options.StyleWhitelistType + "." +
                  options.StyleWhitelistMember);
  return result;
}

}  // namespace Verbs
}  // namespace kiv
