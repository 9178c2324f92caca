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

namespace kiv {

class JsonValue;

// The line end of the platform the library runs on.
#ifdef _WIN32
inline constexpr std::string_view kLineEnd = "\r\n";
#else
inline constexpr std::string_view kLineEnd = "\n";
#endif

class IndentedJsonWriter {
 public:
  IndentedJsonWriter& BeginObject();
  IndentedJsonWriter& EndObject();
  IndentedJsonWriter& BeginArray();
  IndentedJsonWriter& EndArray();
  // The name of the next member; its value follows.
  IndentedJsonWriter& Key(std::string_view name);

  IndentedJsonWriter& String(std::string_view text);
  IndentedJsonWriter& Bool(bool value);
  IndentedJsonWriter& Null();
  IndentedJsonWriter& Int(std::int64_t value);
  // A value read by JsonDocument, laid out like everything else; numbers
  // keep their text, strings are escaped again.
  IndentedJsonWriter& Value(const JsonValue& value);
  // The text of one complete JSON value (a kept raw member), read and then
  // written as Value does. Raises kiv::Error (kJsonReading) for text that
  // is not JSON.
  IndentedJsonWriter& Json(std::string_view json);

  const std::string& text() const { return text_; }
  std::string Take() { return std::move(text_); }

 private:
  // Starts a value: after a key, nothing; inside a container, the comma
  // after the previous element and a new indented line.
  void Separate();
  void Close(char bracket);
  void NewLine(std::size_t depth);

  std::string text_;
  // One entry per open container: whether it holds a value yet.
  std::vector<bool> has_value_;
  bool after_key_ = false;
};

}  // namespace kiv
