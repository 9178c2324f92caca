// Helpers shared by the vocabulary file tests.
#pragma once

#include <functional>
#include <string>

#include "plan/support/errors.h"

namespace kiv::testing {

// The message of the kiv::Error of `kind` that `call` raises, or a text that
// says what happened instead.
inline std::string ErrorOf(const std::function<void()>& call,
                           ErrorKind kind = ErrorKind::kFormat) {
  try {
    call();
  } catch (const Error& error) {
    if (error.kind() != kind) return "(wrong kind) " + std::string(error.message());
    return std::string(error.message());
  } catch (const std::exception& error) {
    return std::string("(other exception) ") + error.what();
  }
  return "(no error)";
}

}  // namespace kiv::testing
