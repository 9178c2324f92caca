// The plan reply's envelope: {"ok":true,"result":<plan document>} or
// {"ok":false,"error":"<message>"}, compact, "ok" first, strings escaped as
// the plan reply is (EscapeForReply). And the request text as the C entry
// reads it: up to the first zero byte, each byte that does not belong to a
// well-formed UTF-8 sequence as U+FFFD, a null pointer as "".
//
// Pure functions; re-entrant. They fail only when memory runs out.
#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace kiv {
namespace Envelope {

std::string RequestText(const char* request);

// `document` is the plan document's JSON text, written in as it stands.
std::string Success(std::string_view document);
std::string Failure(std::string_view message);

// "internal error: <kind>: <message>" for an error that is none of the
// library's own kinds (kind: the standard exception's type, demangled).
std::string InternalMessage(const std::exception& error);

}  // namespace Envelope
}  // namespace kiv
