// The records through which the word model sees a host's tools: one declared
// tool reduced to the words the vocabulary ladder works on, the catalogue of
// such tools with the tools each agent may see, and a labelled probe turn.
// The catalogue reader fills them; the ladder only reads them. Plain values:
// every member defaults to empty, and comparisons on their contents are
// ordinal (UTF-16 code units, case-sensitive).
#pragma once

#include <string>
#include <vector>

#include "plan/support/text.h"

namespace kiv {

struct ToolDeclaration {
  // The tool's name as the catalogue gives it; the key by which every report
  // and the reader name the tool.
  std::string Name;
  // The action word; empty when the tool has none.
  std::string Action;
  // The object as one word; used only when ObjectSegments is empty.
  std::string Object;
  // The object split into words, in the order of the name.
  std::vector<std::string> ObjectSegments;
  // For a word of the name whose folded form differs from how the name
  // writes it (ignoring case): the folded form mapped to the name's spelling.
  OrdinalMap<std::string> Spelled;
  std::string Title;
  std::string Description;
  // The names of the required parameters, in declared order.
  std::vector<std::string> RequiredParams;
};

struct Catalogue {
  // The agent under which a catalogue without a roster lists every tool.
  static constexpr std::string_view kEveryToolAgent = "(every tool, because no roster was read)";

  // The declared tools in catalogue order.
  std::vector<ToolDeclaration> Tools;
  // Per agent, the names of the tools that agent may see (an agent missing
  // here sees none). Callers that need an order of agents rely on the key
  // order of this map, which is ordinal.
  OrdinalMap<std::vector<std::string>> Visible;
  // The tools whose action and object were derived from the tool's name.
  OrdinalSet AxesDerivedFor;
};

// One labelled turn used to score a rung of the ladder.
struct Probe {
  std::string Id;
  std::string Agent;  // the agent the turn comes from
  std::string Query;  // the user's turn
  std::string ExpectedTool;
};

}  // namespace kiv
