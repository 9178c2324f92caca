// Which tools an agent may see.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "plan/vocabulary/catalogue.h"

namespace kiv {
namespace Router {

// The names of the tools the agent may see, in ordinal order (a stable
// sort, so repeated names stay); empty for an agent that the catalogue does
// not list. A null catalogue raises kiv::Error (kArgument) naming
// "catalogue". Re-entrant.
std::vector<std::string> VisibleTo(const Catalogue* catalogue, std::string_view agent);

}  // namespace Router
}  // namespace kiv
