// Indented JSON for the documents the toolkit writes as files (the catalogue
// document, the intent library): each member and each array element on a
// line of its own, two spaces per level, a blank after each colon, an empty
// array or object as [] or {} on its member's line, lines ended by the
// platform's line end and no line end after the last bracket. Strings are
// escaped as in the plan reply (EscapeForReply). Members are written in the
// order given; nothing is sorted.
//
// A writer is used by one thread at a time. It does not check that calls
// nest properly; the callers are the library's own document writers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "plan/support/json_writer.h"

namespace kiv {

class JsonValue;

// The line end of the platform the library runs on.
#ifdef _WIN32
inline constexpr std::string_view kLineEnd = "\r\n";
#else
inline constexpr std::string_view kLineEnd = "\n";
#endif

class IndentedJsonWriter : public JsonWriter {
 public:
  IndentedJsonWriter() : JsonWriter(&EscapeForReply, JsonLayout{2, kLineEnd}) {}

  // The text of one complete JSON value (a kept raw member), read and then
  // written as Value does: numbers keep their text, strings are escaped
  // again. Raises kiv::Error (kJsonReading) for text that is not JSON.
  IndentedJsonWriter& Json(std::string_view json);
};

}  // namespace kiv
