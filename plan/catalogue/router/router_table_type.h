// A compiled router table read from its assembly file: the type's full
// name and its public constant ToolkitVersion, for RouterWindow::Load.
// The assembly is read as metadata only; none of its code runs.
//
// Errors (kiv::Error): the assembly reader's (kInputOutput for a file that
// cannot be read, kFormat for one that is not an assembly); a type the
// assembly does not define is an argument error naming "routerTable".
// Re-entrant.
#pragma once

#include <string>
#include <string_view>

#include "plan/catalogue/router/router_source.h"

namespace kiv {

// The type named `fullName` ("Namespace.Name") in the assembly at `path`.
RouterTableType RouterTableTypeIn(const std::string& path, std::string_view fullName);

}  // namespace kiv
