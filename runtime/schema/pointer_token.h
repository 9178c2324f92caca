// Escaping a member name as one JSON Pointer token (RFC 6901).
#pragma once

#include <string>
#include <string_view>

namespace brenmoor {

// "~" becomes "~0" and "/" becomes "~1"; every other byte is copied as is.
std::string pointer_token(std::string_view name);

// Appends "/" and the escaped `name` to `pointer`.
void append_pointer_token(std::string& pointer, std::string_view name);

}  // namespace brenmoor
