// The one exception type of the planning library. A bad input raises
// kiv::Error with a kind and a message that begins in lower case (often
// prefixed by the request member or JSON pointer concerned and a colon). The
// exported entry maps each kind to its error envelope; no exception leaves the
// library through its C interface.
#pragma once

#include <array>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kiv {

// Keep in step with kErrorKindNames below; a test checks the two agree.
enum class ErrorKind {
  kArgument,          // a value out of range or missing where one is required
  kFormat,            // text in the wrong shape (a vocabulary file fault, a bad number)
  kInvalidOperation,  // a call that the object's state does not allow
  kNotSupported,      // a request for something the library does not do
  kInputOutput,       // a file that cannot be read
  kJsonReading,       // text that is not JSON, or JSON nested too deeply
};

struct ErrorKindName {
  ErrorKind kind;
  std::string_view name;
};

inline constexpr std::array<ErrorKindName, 6> kErrorKindNames = {{
    {ErrorKind::kArgument, "argument"},
    {ErrorKind::kFormat, "format"},
    {ErrorKind::kInvalidOperation, "invalid_operation"},
    {ErrorKind::kNotSupported, "not_supported"},
    {ErrorKind::kInputOutput, "input_output"},
    {ErrorKind::kJsonReading, "json_reading"},
}};

// The name of a kind, as listed in kErrorKindNames.
constexpr std::string_view NameOf(ErrorKind kind) {
  for (const ErrorKindName& row : kErrorKindNames)
    if (row.kind == kind) return row.name;
  return "unknown";
}

// message() is the whole message; what() is the same text as a C string, so
// it stops at a zero byte that a message echoing input may hold. Copies share
// the message and cannot throw.
class Error : public std::runtime_error {
 public:
  Error(ErrorKind kind, const std::string& message)
      : std::runtime_error(message), kind_(kind), message_(std::make_shared<const std::string>(message)) {}

  ErrorKind kind() const noexcept { return kind_; }
  std::string_view message() const noexcept { return *message_; }

 private:
  ErrorKind kind_;
  std::shared_ptr<const std::string> message_;
};

}  // namespace kiv
