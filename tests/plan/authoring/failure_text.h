// The error a call raises, as "kind|message", so that a table of cases can
// name the kind and the exact words it expects in one string.
#pragma once

#include <functional>
#include <string>

#include "plan/support/errors.h"

namespace kiv::testing_authoring {

inline std::string Failure(const std::function<void()>& call) {
  try {
    call();
  } catch (const Error& error) {
    return std::string(NameOf(error.kind())) + "|" + std::string(error.message());
  }
  return "no error";
}

}  // namespace kiv::testing_authoring
