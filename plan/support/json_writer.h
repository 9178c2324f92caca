// JSON writing. The writer puts members in the order they are written (it
// sorts nothing). By default it is compact, with no blanks between tokens; a
// JsonLayout with an indent puts each element on a line of its own. How strings are
// escaped is a policy passed to the writer as a JsonEscaper, because the
// library's documents differ in it; EscapeForReply is the plan reply's:
//  - backslash as \\, and backspace, tab, line feed, form feed and carriage
//    return as \b \t \n \f \r;
//  - every other control character, every character outside ASCII, and
//    " & ' + < > ` as \u and four upper-case hexadecimal digits, a character
//    above U+FFFF as its two surrogates;
//  - malformed UTF-8 as \uFFFD, one per bad byte.
// EscapeForAuthoring is the feedback log's and the authoring documents'
// canonical escaping, on Unicode 16.0 categories (a generated table, not the
// platform's, so a line never changes with the library that reads it):
//  - " and \ as \" and \\, and backspace, tab, line feed, form feed and
//    carriage return as \b \t \n \f \r;
//  - as \u and four upper-case hexadecimal digits: every other control
//    character, every character of category Cc, Co, Cn, Zl or Zp, every
//    space separator but U+0020, and U+FEFF; a character above U+FFFF as its
//    two surrogates;
//  - malformed UTF-8 (a lone surrogate included) as \uFFFD, one per bad
//    byte, so every line written is valid UTF-8;
//  - everything else as itself (' & + < > ` and non-ASCII letters too).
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

// The authoring documents' canonical escaping (see above).
void EscapeForAuthoring(std::string& out, std::string_view text);

// Appends \u and four upper-case hexadecimal digits of one UTF-16 unit.
void AppendUnicodeEscape(std::string& out, char16_t unit);

// Outside text in a message or a report line: line feed, carriage return
// and tab as \n \r \t, every other control character (C0, DEL and C1) and
// the line and paragraph separators as \u and four upper-case hexadecimal
// digits (ESC as \u001B), and each byte that is not part of valid UTF-8 as
// \x and two upper-case hexadecimal digits (0x9B as \x9B), so that a name
// read from a file can neither split its line nor reach the terminal as an
// escape sequence. Everything else is kept as given.
std::string ShownOnOneLine(std::string_view text);

// How a writer lays out its text. With indent 0, compact. Otherwise every
// element and member starts a new line (line_end), indented by `indent`
// spaces a level; a member reads "name": value; a container that holds
// something closes on a line of its own, an empty one reads [] or {}.
struct JsonLayout {
  std::size_t indent = 0;
  std::string_view line_end = "\n";
};

class JsonWriter {
 public:
  explicit JsonWriter(JsonEscaper escaper = &EscapeForReply, JsonLayout layout = {})
      : escaper_(escaper), layout_(layout) {}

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
  // Writes the comma that separates this value from the one before it, and
  // with an indent the new line it starts on.
  void Separate();
  void Close(char bracket);
  void NewLine(std::size_t depth);
  void Quoted(std::string_view text);

  JsonEscaper escaper_;
  JsonLayout layout_;
  std::string text_;
  // One entry per open container: whether a value has been written in it.
  std::vector<bool> has_value_;
  bool after_key_ = false;
};

}  // namespace kiv
