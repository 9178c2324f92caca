// Reading JSON text into a small document model.
//
// simdjson checks the text strictly (RFC 8259: no comments, no trailing
// commas, valid UTF-8, escaped control characters, paired surrogate escapes)
// and limits nesting to kMaxJsonDepth. Every number the grammar allows is
// read, however many digits it has or however far beyond a double's range
// it lies: its text is kept as written, and a reader that needs its value
// judges the range with its own message. The model
// built from it keeps what the library's readers need and simdjson's own DOM
// does not give:
//  - every member of an object in document order, duplicates included;
//  - each value's raw text, exactly as it stands in the input, so a reader
//    can carry a value it does not interpret and write it back unchanged;
//  - Find(name), where the last occurrence of a duplicated name wins.
// JSON pointers for messages (RFC 6901) are built with JsonPointerChild as a
// reader descends.
//
// Values refer to the text held by their JsonDocument: raw() views and
// JsonValue references are valid while the document lives (moving the
// document keeps them valid). A document is read-only after Parse, so
// concurrent readers are safe. Bad text raises kiv::Error of kind
// kJsonReading.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kiv {

// Deepest nesting of arrays and objects accepted: a document at this depth
// reads, one level more is refused. Bounds the recursion of every reader.
inline constexpr std::size_t kMaxJsonDepth = 64;

enum class JsonKind { kNull, kBoolean, kNumber, kString, kArray, kObject };

// "null", "boolean", "number", "string", "array", "object".
std::string_view NameOf(JsonKind kind);

struct JsonMember;

class JsonValue {
 public:
  JsonKind kind() const { return kind_; }
  bool is_null() const { return kind_ == JsonKind::kNull; }
  bool is_boolean() const { return kind_ == JsonKind::kBoolean; }
  bool is_number() const { return kind_ == JsonKind::kNumber; }
  bool is_string() const { return kind_ == JsonKind::kString; }
  bool is_array() const { return kind_ == JsonKind::kArray; }
  bool is_object() const { return kind_ == JsonKind::kObject; }

  // The value's text exactly as in the input, without surrounding blanks.
  std::string_view raw() const { return raw_; }

  // The unescaped text of a string; empty for other kinds.
  const std::string& string() const { return string_; }
  // True for the literal true; false for every other value.
  bool boolean() const { return kind_ == JsonKind::kBoolean && raw_ == "true"; }
  // The nearest double to a number (infinity, with the number's sign, when
  // beyond a double's range; zero when too small); 0 for other kinds.
  double number() const;
  // A number written as an integer (no fraction or exponent) that fits in
  // 64 bits; nullopt otherwise.
  std::optional<std::int64_t> integer() const;

  // The elements of an array (empty for other kinds).
  const std::vector<JsonValue>& items() const { return items_; }
  // The members of an object in document order, duplicates included (empty
  // for other kinds).
  const std::vector<JsonMember>& members() const { return members_; }
  // The value of the last member of that name, or null when there is none
  // or this is not an object.
  const JsonValue* Find(std::string_view name) const;

 private:
  friend class JsonDocumentBuilder;

  JsonKind kind_ = JsonKind::kNull;
  std::string_view raw_;
  std::string string_;
  std::vector<JsonValue> items_;
  std::vector<JsonMember> members_;
};

struct JsonMember {
  std::string name;
  JsonValue value;
};

class JsonDocument {
 public:
  // Reads the whole text as one JSON value; blanks may surround it, and a
  // leading UTF-8 byte-order mark is passed over (RFC 8259 lets a reader
  // ignore one; editors save files with it), so every JSON input, a file or
  // a request, reads the same with or without it. text() is the text
  // without the mark. Raises kiv::Error (kJsonReading) when the text is not
  // JSON or nests too deeply.
  static JsonDocument Parse(std::string_view text);
  // As above, except that an array or object under a member of the root
  // object named `shallow` keeps its kind and raw text but no items or
  // members: a caller that may need only its text parses that text again
  // when it needs more. Its nesting still counts against the limit.
  static JsonDocument Parse(std::string_view text, std::string_view shallow);

  const JsonValue& root() const { return root_; }
  std::string_view text() const { return *text_; }

 private:
  JsonDocument() = default;

  std::unique_ptr<const std::string> text_;
  JsonValue root_;
};

// Where a strict reader stops on text that is not one JSON value: the
// offset of the first byte that cannot go on a JSON text (the end of the
// text for one cut short, the bracket that opens a level past
// kMaxJsonDepth, the first byte of malformed UTF-8), with its line and
// column counted from 1; the column counts bytes from the line's start. A
// leading byte-order mark is passed over as Parse passes over it, and
// counted: offset and column are those of the text as given.
struct JsonPlace {
  std::size_t Offset = 0;
  std::size_t Line = 1;
  std::size_t Column = 1;
};
// Nullopt when the text is one JSON value nested at most kMaxJsonDepth deep.
std::optional<JsonPlace> JsonFaultPlace(std::string_view text);

class Error;
// When `error` is JsonDocument::Parse's refusal of `text` as not JSON, the
// refusal said with its place: "not valid JSON at line L, column C: " and
// the parser's reason ("it is empty", simdjson's message). Nullopt for any
// other error, and for a refusal of some other text (a document a reader
// parsed out of `text`).
std::optional<std::string> NotJsonAt(const Error& error, std::string_view text);

// The pointer of a member named `name` under the value at `parent`: "/" and
// the name with "~" written "~0" and "/" written "~1". The root is "".
std::string JsonPointerChild(std::string_view parent, std::string_view name);
// The pointer of element `index` under the array at `parent`.
std::string JsonPointerChild(std::string_view parent, std::size_t index);

}  // namespace kiv
