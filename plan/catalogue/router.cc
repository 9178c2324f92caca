/*
 * Looks the agent up in the catalogue's visibility map and returns its tool names sorted.
 */
#include "plan/catalogue/router.h"

#include "plan/support/errors.h"

namespace kiv {
namespace Router {

std::vector<std::string> VisibleTo(const Catalogue* catalogue, std::string_view agent) {
  if (catalogue == nullptr) throw Error(ErrorKind::kArgument, "catalogue: the catalogue is missing");
  const auto found = catalogue->Visible.find(agent);
  if (found == catalogue->Visible.end()) return {};
  // Sorts a copy, which leaves the catalogue's own list in its order.
  std::vector<std::string> names = found->second;
  SortOrdinal(names);
  return names;
}

}  // namespace Router
}  // namespace kiv
