// The catalogue as the reader sees it, made from the catalogue document's
// records: one ToolDeclaration per tool record, and per agent the tools it
// may see (its allowed tools and the common tools). Runs on every plan call
// and wherever the toolkit builds a term table from a catalogue.
//
// A declared action and object are used exactly as written; where a record
// declares no action (absent or empty), the action and object come from the
// tool's name (name_axes.h) and the tool is listed in AxesDerivedFor.
//
// Errors: kiv::Error (kArgument) whose message begins with the JSON pointer
// of what is missing (after the caller's `pointer`): a null tool list, a
// tool or an agent without a name, a null "required_params". Records that
// the document reader accepts may still hold these nulls; they are refused
// here rather than carried into the reader. Re-entrant.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "plan/catalogue/extracted_model.h"
#include "plan/vocabulary/catalogue.h"

namespace kiv {
namespace Extractor {

// The Catalogue of the tool records, agent records and common tool names.
// A null agent list or common tool list counts as empty; with no agent
// records, the one agent Catalogue::kEveryToolAgent sees every tool.
// `pointer` is the catalogue document's own JSON pointer, put in front of
// the paths in messages ("" for a document read on its own).
Catalogue CatalogueOf(const OptionalList<ToolRecord>& tools,
                      const OptionalList<AgentRecord>& agents, const OptionalTexts& common_tools,
                      std::string_view pointer = "");

}  // namespace Extractor
}  // namespace kiv
