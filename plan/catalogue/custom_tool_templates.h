// The custom tool templates file that the tools verb copies into the
// catalogue's "custom_tool_templates": {"tools": [{"name", "template",
// "parameters": [{"name", "declared_type"}]}]}, as an outside sweep writes
// it after normalising a host's list of custom tools.
//
// Errors: the file system's (kInputOutput) and the JSON reader's
// (kJsonReading, also for a member of the wrong type) pass unchanged; a
// file without "tools", a tool without "name" or "template", and a
// parameter without "name" raise kArgument naming the path. Nothing partial
// is returned. Re-entrant.
#pragma once

#include <string>
#include <vector>

#include "plan/catalogue/extracted_model.h"

namespace kiv {
namespace Extractor {

// The templates in file order; of a repeated member the later one counts.
std::vector<CustomToolTemplate> ReadCustomToolTemplates(const std::string& path);

}  // namespace Extractor
}  // namespace kiv
