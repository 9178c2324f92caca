// The table of verbs; add a row for each new verb file.
#include <array>

#include "cli/verbs.h"

namespace kiv_cli {

std::span<const verb> all_verbs() {
  static constexpr std::array kVerbs = {
      verb{"call", "<operation> [request-file|-]",
           "send a request to the policy runtime and print its reply", run_call},
  };
  return kVerbs;
}

}  // namespace kiv_cli
