/*
 * Each of the three host readers ignores its arguments and immediately calls CannotRunHostCode,
 * which always throws kNotSupported. Because that helper is [[noreturn]], none of the readers
 * needs a return statement.
 */
#include "plan/catalogue/host_readers.h"

#include "plan/support/errors.h"

namespace kiv {
namespace Extractor {
namespace {

// This is the one shared failure point, so all three readers raise the same kind and message.
[[noreturn]] void CannotRunHostCode() {
  throw Error(ErrorKind::kNotSupported,
              "loading and running a host's code is not supported by the native planning "
              "library; the agents and surfaces of a host cannot be read here");
}

}  // namespace

std::pair<std::vector<AgentRecord>, std::vector<std::string>> ReadAgents(const std::string&,
                                                                         const std::string&,
                                                                         const std::string&,
                                                                         const std::string&) {
  CannotRunHostCode();
}

std::pair<std::vector<RelayMethodRecord>, std::vector<StyleVariableRecord>> ReadSurfaces(
    const std::string&, const std::string&, const std::string&, const std::string&,
    const std::string&, const std::string&) {
  CannotRunHostCode();
}

std::vector<std::string> ReadNames(const std::string&, const std::string&, const std::string&) {
  CannotRunHostCode();
}

}  // namespace Extractor
}  // namespace kiv
