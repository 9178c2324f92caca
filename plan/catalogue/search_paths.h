// Where tool extraction looks for the assemblies a host's assembly
// references, and what the catalogue description reports of the shared
// frameworks installed under DOTNET_ROOT.
//
// The planning library is native: it runs on no .NET runtime of its own, so
// SharedFrameworks is always empty, and a host whose folder lacks the
// framework assemblies it references needs their folder named as a further
// search path. DOTNET_ROOT is only read to list the frameworks under its
// "shared" folder for the report.
//
// Missing folders are skipped silently; these functions raise nothing for
// them. Folder listings are sorted ordinally so results do not depend on
// the file system's order. Re-entrant (reads the environment and the file
// system only).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "plan/catalogue/extracted_model.h"

namespace kiv {
namespace Extractor {

// The files that references may resolve to: every "*.dll" directly in the
// assembly's folder, then SharedFrameworks, then every "*.dll" directly in
// each additional folder that is named (not empty) and exists.
std::vector<std::string> SearchPathsFor(const std::string& assembly_path,
                                        const OptionalTexts& additional_search_paths);

// DOTNET_ROOT's "shared" folder when the variable is set, not empty, and
// that folder exists.
std::optional<std::string> SharedRoot();

// The framework assemblies of the runtime this code runs on: none.
std::vector<std::string> SharedFrameworks();

// Each framework folder under the shared root as "<name>/<newest version>",
// or "<name> (no version directory)"; ordinal order, no repeats; empty
// without a shared root.
std::vector<std::string> SharedFrameworkNames();

// The folder whose last path component, cut at its first "-", is the
// greatest version of two to four dot-separated numbers; the first met
// among equals. Folders that do not parse are ignored; nullopt when none
// parses.
std::optional<std::string> Newest(const std::vector<std::string>& version_folders);

}  // namespace Extractor
}  // namespace kiv
