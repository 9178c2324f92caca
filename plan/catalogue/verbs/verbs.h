// The extraction verbs that the `kiv` tool runs: reading a host's tools
// (and, where the platform allows, its agents and surfaces) into partial
// catalogues, merging partial catalogues, describing a catalogue in a
// report, and the probe and catalogue file readers.
//
// Verbs raise refusals for catalogues that would mislead a gate built from
// them, and still return the catalogue, its document and its report.
// Readers' errors (kiv::Error) pass through unchanged and no result is
// returned. Stateless; calls may run at once.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "plan/catalogue/extracted_model.h"
#include "plan/catalogue/verbs/verb_result.h"
#include "plan/vocabulary/catalogue.h"

namespace kiv {
namespace Verbs {

// Width that labels of report lines are padded to.
inline constexpr std::size_t kLabelWidth = 23;

// "  ", the label padded with spaces to kLabelWidth (never cut), ": " and
// the value.
std::string Labelled(std::string_view label, std::string_view value);

ToolsResult Tools(const ToolsOptions& options);
// Both raise kNotSupported: this library cannot run a host's code.
AgentsResult Agents(const AgentsOptions& options);
SurfacesResult Surfaces(const SurfacesOptions& options);

// Joins partial catalogues, in any order to the same document when they do
// not overlap. A part with a null list, or an agent with null allowed
// tools, raises kArgument naming it.
MergeResult Merge(std::span<const ExtractedModel> parts);

// Appends the description lines of `model` to the result's report;
// `markers` are the tool reader's sightings, or null.
void Describe(VerbResult& result, const ExtractedModel& model,
              const std::vector<MarkerSighting>* markers);
// The suffix Describe puts behind a marker's count.
std::string Sighting(const std::vector<MarkerSighting>* markers, std::string_view marker);
// The document's size in UTF-8 bytes, thousands grouped with commas:
// "1,234 bytes".
std::string Bytes(std::optional<std::string_view> document);

// A probe as the probe file gives it; a field the file gives as null is
// empty and flagged, an absent one is just empty.
struct ProbeEntry : Probe {
  bool IdNull = false;
  bool AgentNull = false;
  bool QueryNull = false;
  bool ExpectedToolNull = false;
};

// The probes of the file at `path`; none when the path is empty or names
// no file. Malformed JSON and members of the wrong type raise kJsonReading.
std::vector<ProbeEntry> ReadProbes(const std::string& path);

// The catalogue file at `path`; tool names that repeat raise
// kInvalidOperation listing them.
ExtractedModel ReadModelAt(const std::string& path);
// The same for the file's text already read; `path` only names it.
ExtractedModel ReadModelText(std::string_view text, const std::string& path);
// The probes of a probe file's text already read.
std::vector<ProbeEntry> ReadProbesText(std::string_view text);

}  // namespace Verbs
}  // namespace kiv
