/*
 * Escapes a member name as one JSON Pointer token, either appended to a pointer or standing alone.
 */
#include "runtime/schema/pointer_token.h"

namespace brenmoor {

void append_pointer_token(std::string& pointer, std::string_view name) {
  pointer.push_back('/');
  for (const char c : name) {
    if (c == '~') {
      pointer += "~0";
    } else if (c == '/') {
      pointer += "~1";
    } else {
      pointer.push_back(c);
    }
  }
}

std::string pointer_token(std::string_view name) {
  std::string token;
  append_pointer_token(token, name);
  // The token is built by the appending form, so its leading slash is dropped here.
  return token.substr(1);
}

}  // namespace brenmoor
