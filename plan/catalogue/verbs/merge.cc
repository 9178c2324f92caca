// Merging partial catalogues into one, in a fixed order by name.
#include <algorithm>

#include "plan/catalogue/catalogue_document.h"
#include "plan/catalogue/verbs/verbs.h"
#include "plan/support/errors.h"
#include "plan/support/text.h"

namespace kiv {
namespace Verbs {
namespace {

// The Source of every merged model, whatever the parts state.
constexpr std::string_view kMergeSource = "kiv-extract merge";

template <typename Item>
const std::vector<Item>& Required(const OptionalList<Item>& list, std::size_t part,
                                  std::string_view member) {
  // An empty list passes; only an absent one throws, naming the zero-based part index and the
  // member, so every part must carry every list.
  if (!list)
    throw Error(ErrorKind::kArgument,
                "part " + std::to_string(part) + " has no '" + std::string(member) + "' list");
  return *list;
}

template <typename Item>
void Append(std::vector<Item>& into, const std::vector<Item>& from) {
  into.insert(into.end(), from.begin(), from.end());
}

// A stable ordinal sort by a text member (a missing name sorts as "").
template <typename Item>
void SortBy(std::vector<Item>& items, OptionalText Item::*member) {
  // Stable, so records with equal names keep the order of their parts, and within a part their
  // order in that part.
  std::stable_sort(items.begin(), items.end(), [&](const Item& a, const Item& b) {
    return OrdinalLess()((a.*member).value_or(""), (b.*member).value_or(""));
  });
}

std::string Join(const std::vector<std::string>& texts) {
  std::string out;
  for (std::size_t i = 0; i < texts.size(); ++i) out += (i ? ", " : "") + texts[i];
  return out;
}

}  // namespace

// Parts are processed in order: lists are concatenated, sorted by name, then serialised and
// described, and refusals follow. No parts gives empty lists, an absent predicate and no refusals.
MergeResult Merge(std::span<const ExtractedModel> parts) {
  MergeResult result;
  ExtractedModel merged;
  merged.Source = std::string(kMergeSource);
  std::vector<ToolRecord> tools;
  std::vector<AgentRecord> agents;
  std::vector<std::string> common;
  std::vector<std::string> ungated;
  std::vector<CustomToolTemplate> templates;
  std::vector<RelayMethodRecord> relays;
  std::vector<StyleVariableRecord> styles;
  OrdinalSet predicates;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const ExtractedModel& part = parts[i];
    Append(tools, Required(part.Tools, i, "tools"));
    for (const AgentRecord& agent : Required(part.Agents, i, "agents")) {
      // Thrown here because the whitelist check below dereferences every agent's AllowedTools.
      if (!agent.AllowedTools)
        throw Error(ErrorKind::kArgument, "part " + std::to_string(i) + ": the agent '" +
                                              agent.Name.value_or("") +
                                              "' has no 'allowed_tools' list");
      agents.push_back(agent);
    }
    // The last part with a non-empty common_tools list wins; empty lists never overwrite. Example:
    // parts giving [x], [], [y] leave [y].
    if (const std::vector<std::string>& own = Required(part.CommonTools, i, "common_tools");
        !own.empty())
      common = own;
    Append(ungated, Required(part.UngatedButRegistered, i, "ungated_but_registered"));
    Append(templates, Required(part.CustomToolTemplates, i, "custom_tool_templates"));
    Append(relays, Required(part.RelayMethods, i, "relay_methods"));
    Append(styles, Required(part.StyleVariables, i, "style_variables"));
    // The first stated predicate is kept, while every distinct one is gathered so a conflict can
    // be refused below.
    if (part.ConsentPredicate) {
      predicates.insert(*part.ConsentPredicate);
      if (!merged.ConsentPredicate) merged.ConsentPredicate = part.ConsentPredicate;
    }
  }
  SortBy(tools, &ToolRecord::Name);
  SortBy(agents, &AgentRecord::Name);
  SortBy(templates, &CustomToolTemplate::Tool);
  SortBy(relays, &RelayMethodRecord::Name);
  SortBy(styles, &StyleVariableRecord::Name);
  // The set removes repeats and puts the ungated names in ordinal order.
  const OrdinalSet distinct_ungated(ungated.begin(), ungated.end());
  merged.Tools = std::move(tools);
  merged.Agents = std::move(agents);
  merged.CommonTools = std::move(common);
  merged.UngatedButRegistered =
      std::vector<std::string>(distinct_ungated.begin(), distinct_ungated.end());
  merged.CustomToolTemplates = std::move(templates);
  merged.RelayMethods = std::move(relays);
  merged.StyleVariables = std::move(styles);

  result.Model = std::move(merged);
  const ExtractedModel& model = result.Model;
  result.Document = Extractor::Serialise(model);
  Describe(result, model, nullptr);

  if (predicates.size() > 1)
    result.Refuse("the parts state different consent predicates (" +
                  Join({predicates.begin(), predicates.end()}) +
                  "), so which tools the host confirms is unknown");
  // Whitelist and common-tool names are checked only when the merge holds both agents and tools.
  if (!model.Agents->empty() && !model.Tools->empty()) {
    OrdinalSet names;
    for (const ToolRecord& tool : *model.Tools) names.insert(tool.Name.value_or(""));
    std::vector<std::string> whitelisted;
    OrdinalSet union_of_allowed;
    for (const AgentRecord& agent : *model.Agents) {
      for (const std::string& tool : *agent.AllowedTools) {
        union_of_allowed.insert(tool);
        // Entries read "agent -> tool"; an agent naming the same missing tool twice yields two
        // entries.
        if (!names.contains(tool)) whitelisted.push_back(agent.Name.value_or("") + " -> " + tool);
      }
    }
    SortOrdinal(whitelisted);
    if (!whitelisted.empty())
      result.Refuse(
          std::to_string(whitelisted.size()) +
          " whitelisted tool name(s) resolve to nothing in the catalogue: " + Join(whitelisted));
    std::vector<std::string> common_missing;
    for (const std::string& tool : *model.CommonTools)
      if (!names.contains(tool)) common_missing.push_back(tool);
    SortOrdinal(common_missing);
    if (!common_missing.empty())
      result.Refuse(
          std::to_string(common_missing.size()) +
          " common tool name(s) resolve to nothing in the catalogue: " + Join(common_missing));
    // Counts unresolved entries, not distinct names, so a tool missing for two agents counts
    // twice.
    const std::size_t unresolved = whitelisted.size() + common_missing.size();
    result.Say("  whitelist union        : " + std::to_string(union_of_allowed.size()) +
               " tool(s) across " + std::to_string(model.Agents->size()) + " agent(s), " +
               (unresolved > 0 ? std::to_string(unresolved) + " name(s) resolving to nothing"
                               : std::string("every name resolved")));
  }
  if (!model.UngatedButRegistered->empty())
    result.Refuse(
        std::to_string(model.UngatedButRegistered->size()) +
        " tool(s) registered with no access control: " + Join(*model.UngatedButRegistered));
  OrdinalMap<int> counts;
  for (const ToolRecord& tool : *model.Tools) ++counts[tool.Name.value_or("")];
  std::vector<std::string> duplicates;
  // The map yields duplicates in ordinal order, not in order of appearance.
  for (const auto& [name, count] : counts)
    if (count > 1) duplicates.push_back(name);
  if (!duplicates.empty())
    result.Refuse("duplicate tool name(s) across the merged parts: " + Join(duplicates) +
                  ". The catalogue would not be a key, so the gate's tool key would not be one "
                  "either.");
  return result;
}

}  // namespace Verbs
}  // namespace kiv
