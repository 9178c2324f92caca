// The catalogue description in a verb's report, and its small helpers.
#include <algorithm>

#include "plan/catalogue/search_paths.h"
#include "plan/catalogue/verbs/verbs.h"
#include "plan/support/text.h"

namespace kiv {
namespace Verbs {
namespace {

// The value of the "reference frameworks" line when SharedFrameworkNames returns an empty list;
// the line then tells the user how to supply a root or search path instead.
constexpr std::string_view kNoFrameworks =
    "none, because this build carries its own runtime and sits under no shared root; set "
    "DOTNET_ROOT or pass --search-path if a signature above did not resolve";
// Appended to the "requires confirmation" count when the predicate is anything but kDestructive;
// it spells out the same test as the lambda that produces the count.
constexpr std::string_view kRuleConfirmingWrites =
    "   ((destructive OR (NOT read_only AND NOT sandboxed)) AND NOT carrier)";
// Appended to the "requires confirmation" count when the predicate is exactly kDestructive, where
// only destructive tools that are not carriers are counted.
constexpr std::string_view kRuleDestructiveOnly = "   (destructive AND NOT carrier)";
// Printed beside a count that ignores sandboxing and carriers, so the reader can see how many
// tools the real rule spares.
constexpr std::string_view kNaiveRule = "   (destructive OR NOT read_only)";
// Appended whenever the template count is zero, whether the list was absent or empty, since SizeOf
// gives zero for both.
constexpr std::string_view kNoTemplates =
    "   (none supplied, which is not the same as none existing)";

// An absent list counts as zero, so callers need not tell absent from empty.
template <typename Item>
std::size_t SizeOf(const OptionalList<Item>& list) {
  return list ? list->size() : 0;
}

// The separator goes only between items: an empty vector gives "" and a single item comes back
// unchanged.
std::string Join(const std::vector<std::string>& texts, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i) out += separator;
    out += texts[i];
  }
  return out;
}

// Writes one labelled line per fact, each a count over model.Tools; Tools is dereferenced
// unchecked, so callers go through Describe, which calls this only when the list exists and is
// non-empty.
void DescribeTools(VerbResult& result, const ExtractedModel& model,
                   const std::vector<MarkerSighting>* markers) {
  const std::vector<ToolRecord>& tools = *model.Tools;
  // Returns the count already as text, because every count goes straight into a labelled line.
  auto count = [&](auto test) {
    return std::to_string(std::count_if(tools.begin(), tools.end(), test));
  };
  // An absent predicate also differs from kDestructive, so it confirms writes, matching the "not
  // stated" wording printed below.
  const bool confirm_writes = model.ConsentPredicate != ExtractedModel::kDestructive;
  const std::string total = std::to_string(tools.size());
  result.Say(Labelled("tools", total));
  result.Say(Labelled("with a description", count([](const ToolRecord& t) {
                        return t.Description && !t.Description->empty();
                      })));
  result.Say(
      Labelled("signatures resolved",
               count([](const ToolRecord& t) { return t.SignatureResolved; }) + "/" + total));
  const std::vector<std::string> frameworks = Extractor::SharedFrameworkNames();
  result.Say(Labelled("reference frameworks",
                      frameworks.empty() ? std::string(kNoFrameworks) : Join(frameworks, ", ")));
  // ReadOnly is an optional flag, so the three counts of true, false and absent always add up to
  // the total.
  result.Say(Labelled("read_only t/f/absent",
                      count([](const ToolRecord& t) { return t.ReadOnly == true; }) + "/" +
                          count([](const ToolRecord& t) { return t.ReadOnly == false; }) + "/" +
                          count([](const ToolRecord& t) { return !t.ReadOnly.has_value(); })));
  result.Say(Labelled("destructive true",
                      count([](const ToolRecord& t) { return t.Destructive == true; })));
  result.Say(Labelled("consent predicate",
                      model.ConsentPredicate ? *model.ConsentPredicate
                                             : "not stated, read as destructive_or_not_read_only"));
  // Carriers are never counted. Example: a tool that is not destructive, not sandboxed and has no
  // read_only flag counts when writes are confirmed, but not under the kDestructive predicate.
  const std::string confirmed = count([&](const ToolRecord& t) {
    if (t.IsConfirmationCarrier) return false;
    return t.Destructive == true || (confirm_writes && t.ReadOnly != true && !t.IsSandboxed);
  });
  result.Say(Labelled(
      "requires confirmation",
      confirmed + std::string(confirm_writes ? kRuleConfirmingWrites : kRuleDestructiveOnly)));
  // Counts every tool not explicitly read_only, whatever its sandboxing or carrier flag.
  result.Say(Labelled("naive, for comparison", count([](const ToolRecord& t) {
                                                 return t.Destructive == true || t.ReadOnly != true;
                                               }) + std::string(kNaiveRule)));
  // The sighting suffix shows whether the marker attribute itself was found, so a zero count can
  // be told apart from a missing attribute.
  result.Say(Labelled("sandboxed", count([](const ToolRecord& t) { return t.IsSandboxed; }) +
                                       Sighting(markers, "sandboxed")));
  result.Say(Labelled("custom", count([](const ToolRecord& t) { return t.IsCustom; }) +
                                    Sighting(markers, "custom")));
  result.Say(Labelled("resource_uri_set", count([](const ToolRecord& t) {
                                            return t.ResourceUriSet;
                                          }) + Sighting(markers, "resource_uri_set")));
  result.Say(Labelled("confirmation carriers",
                      count([](const ToolRecord& t) { return t.IsConfirmationCarrier; })));
  result.Say(Labelled("no tool-type marker",
                      count([](const ToolRecord& t) { return !t.HasToolTypeMarker; })));
  result.Say(
      Labelled("ungated_but_registered", std::to_string(SizeOf(model.UngatedButRegistered))));
  const std::size_t templates = SizeOf(model.CustomToolTemplates);
  result.Say(
      Labelled("custom tool templates",
               std::to_string(templates) + (templates == 0 ? std::string(kNoTemplates) : "")));
}

}  // namespace

// Pads the label with spaces up to kLabelWidth so the colons line up; a longer label is kept whole
// and simply pushes its colon further right.
std::string Labelled(std::string_view label, std::string_view value) {
  std::string line = "  ";
  line += label;
  if (label.size() < kLabelWidth) line.append(kLabelWidth - label.size(), ' ');
  line += ": ";
  line += value;
  return line;
}

void Describe(VerbResult& result, const ExtractedModel& model,
              const std::vector<MarkerSighting>* markers) {
  // Each section prints only when its lists hold something; relay methods and style variables
  // print together when either one does.
  if (SizeOf(model.Tools) > 0) DescribeTools(result, model, markers);
  if (SizeOf(model.RelayMethods) > 0 || SizeOf(model.StyleVariables) > 0) {
    result.Say(Labelled("relay methods", std::to_string(SizeOf(model.RelayMethods))));
    result.Say(Labelled("style variables", std::to_string(SizeOf(model.StyleVariables))));
  }
  if (SizeOf(model.Agents) > 0) {
    // The set counts a tool allowed by several agents once; agents with no AllowedTools add
    // nothing.
    OrdinalSet allowed;
    for (const AgentRecord& agent : *model.Agents)
      if (agent.AllowedTools)
        allowed.insert(agent.AllowedTools->begin(), agent.AllowedTools->end());
    result.Say(Labelled("agents", std::to_string(model.Agents->size())));
    result.Say(Labelled("union of allowed_tools", std::to_string(allowed.size())));
    result.Say(Labelled("common tools", std::to_string(SizeOf(model.CommonTools))));
  }
}

// Uses the first sighting whose Marker matches; gives "" when there are no sightings, no match, or
// neither an attribute nor a declared absence.
std::string Sighting(const std::vector<MarkerSighting>* markers, std::string_view marker) {
  if (markers == nullptr) return "";
  for (const MarkerSighting& sighting : *markers) {
    if (sighting.Marker != marker) continue;
    // A named attribute takes precedence over DeclaredAbsent.
    if (!sighting.Attribute.empty())
      return "   (attribute " + sighting.Attribute +
             (sighting.Found ? ": found)" : ": NOT FOUND in assembly)");
    if (sighting.DeclaredAbsent) return "   (declared absent: this host has no such marker)";
    return "";
  }
  return "";
}

// An absent document counts as zero bytes. Digits are grouped in threes from the right: 1234567
// has seven digits, so commas go before index 1 (6 left) and index 4 (3 left), giving "1,234,567
// bytes".
std::string Bytes(std::optional<std::string_view> document) {
  const std::string digits = std::to_string(document ? document->size() : 0);
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return grouped + " bytes";
}

}  // namespace Verbs
}  // namespace kiv
