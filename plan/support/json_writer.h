// Compact JSON writing. The writer puts members in the order they are
// written (it sorts nothing) and no blanks between tokens. How strings are
// escaped is a policy passed to the writer as a JsonEscaper, because the
// library's documents differ in it; EscapeForReply is the plan reply's:
//  - backslash as \\, and backspace, tab, line feed, form feed and carriage
//    return as \b \t \n \f \r;
//  - every other control character, every character outside ASCII, and
//    " & ' + < > ` as \u and four upper-case hexadecimal digits, a character
//    above U+FFFF as its two surrogates;
//  - malformed UTF-8 as \uFFFD, one per bad byte.
// A writer is used by one thread at a time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kiv {

class JsonValue;

// Appends the escaped form of `text` to `out`, without the quotation marks.
using JsonEscaper = void (*)(std::string& out, std::string_view text);

// The plan reply's escaping (see above).
void EscapeForReply(std::string& out, std::string_view text);

// Appends \u and four upper-case hexadecimal digits of one UTF-16 unit.
void AppendUnicodeEscape(std::string& out, char16_t unit);

class JsonWriter {
 public:
  explicit JsonWriter(JsonEscaper escaper = &EscapeForReply) : escaper_(escaper) {}

  JsonWriter& BeginObject();
  JsonWriter& EndObject();
  JsonWriter& BeginArray();
  JsonWriter& EndArray();
  // The name of the next member; the value follows with one of the calls
  // below.
  JsonWriter& Key(std::string_view name);

  JsonWriter& String(std::string_view text);
  JsonWriter& Bool(bool value);
  JsonWriter& Null();
  JsonWriter& Int(std::int64_t value);
  // Text that is already JSON (a number's own digits, a kept raw value),
  // written as given.
  JsonWriter& Raw(std::string_view json);
  // A value read by JsonDocument: containers rewritten through this writer's
  // escaping, in their own member order; numbers as their raw text.
  JsonWriter& Value(const JsonValue& value);

  const std::string& text() const { return text_; }
  std::string Take() { return std::move(text_); }

 private:
  // Writes the comma that separates this value from the one before it.
  void Separate();
  void Quoted(std::string_view text);

  JsonEscaper escaper_;
  std::string text_;
  // One entry per open container: whether a value has been written in it.
  std::vector<bool> has_value_;
  bool after_key_ = false;
};

}  // namespace kiv
