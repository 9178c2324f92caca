// Catalogue lint: reports what in a host's catalogue the runtime's decisions
// rely on and that is missing or inconsistent (undeclared stores, unbound
// confidential subjects, argument kinds, schemas the checker cannot honour,
// writes without compensation or retry safety, and compensations that name
// unknown tools, are not retry-safe, leave arguments unbound or lead round
// in a cycle). It refuses nothing and changes nothing.
//
// The fixed word sets are constants; calls on several threads are
// independent.
#pragma once

#include <string>

#include "runtime/json/json.h"

namespace brenmoor {

// The lint document {"format":"kiv-catalogue-lint/1","lints":[...]}, each
// finding with "lint", "tool", "detail" and "level". Sets `error` and returns
// null only when the catalogue's "tools" is not an array.
json_value catalogue_lint(const json_value& catalogue, std::string& error);

// The operation: lints the request's "catalogue".
void run_catalogue_lint(const json_value& request, json_value& result, std::string& error);

}  // namespace brenmoor
