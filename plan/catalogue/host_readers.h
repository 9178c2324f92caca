// The agent and surface readers: the agent roster and common tools, and
// the relay methods and style variables, which live in a host's runtime
// objects rather than in its metadata. Reading them means loading and
// running the host's code, which this native library cannot do: every
// reader raises kiv::Error (kNotSupported) before it reads anything.
// Re-entrant.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "plan/catalogue/extracted_model.h"

namespace kiv {
namespace Extractor {

// The agent records and the common tools of the host published in
// `publish_folder`.
std::pair<std::vector<AgentRecord>, std::vector<std::string>> ReadAgents(
    const std::string& publish_folder, const std::string& factory_type,
    const std::string& constants_type, const std::string& engine_assembly);

// The relay method records and the style variable records.
std::pair<std::vector<RelayMethodRecord>, std::vector<StyleVariableRecord>> ReadSurfaces(
    const std::string& publish_folder, const std::string& assembly_name,
    const std::string& relay_type, const std::string& relay_member, const std::string& style_type,
    const std::string& style_member);

// The names held by a static collection member of a type of the assembly
// at `assembly_path`.
std::vector<std::string> ReadNames(const std::string& assembly_path, const std::string& type_name,
                                   const std::string& member_name);

}  // namespace Extractor
}  // namespace kiv
