// A JSON value the authoring side can build and edit: object members keep
// the order they were first set in, and setting a name that is already there
// replaces its value in place (so a document read with a repeated name keeps
// the last value, at the first one's place). Numbers keep their text: one
// read as 1.50 is written 1.50; one the program makes is written in its
// default form (integers in plain decimal, doubles in their shortest
// round-trip digits, see FromDouble).
//
// A node owns its children; copies are deep. Not thread-safe for writing;
// const nodes may be read from several threads.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plan/support/json.h"

namespace kiv {

class JsonWriter;

class JsonNode {
 public:
  // JSON null.
  JsonNode() = default;

  static JsonNode Boolean(bool value);
  static JsonNode String(std::string text);
  static JsonNode Integer(std::int64_t value);
  // The shortest digits that read back as `value`: plain decimal while the
  // decimal exponent is above -5 and below 15 (0.0001, 123456789012345),
  // otherwise a mantissa, "E", a sign and at least two exponent digits
  // (1E-05, 1.5E+20). A value that is not finite is an argument error
  // naming "value": JSON cannot hold it.
  static JsonNode FromDouble(double value);
  // A number whose JSON text the caller vouches for (a lexeme read before).
  static JsonNode NumberText(std::string lexeme);
  static JsonNode Array();
  static JsonNode Object();
  // A copy of a value read by JsonDocument; numbers keep their text.
  static JsonNode From(const JsonValue& value);

  JsonKind kind() const { return kind_; }
  bool is_null() const { return kind_ == JsonKind::kNull; }
  bool is_object() const { return kind_ == JsonKind::kObject; }
  bool is_array() const { return kind_ == JsonKind::kArray; }
  bool is_string() const { return kind_ == JsonKind::kString; }
  bool is_number() const { return kind_ == JsonKind::kNumber; }

  // The text of a string, the lexeme of a number, "true" or "false";
  // empty for null and containers.
  const std::string& text() const { return text_; }
  bool boolean() const { return kind_ == JsonKind::kBoolean && text_ == "true"; }

  // ---- Arrays ----
  const std::vector<JsonNode>& items() const { return items_; }
  std::vector<JsonNode>& items() { return items_; }
  JsonNode& Add(JsonNode item);

  // ---- Objects ----
  const std::vector<std::pair<std::string, JsonNode>>& members() const { return members_; }
  // The members for editing values in place (names are the caller's to keep
  // distinct).
  std::vector<std::pair<std::string, JsonNode>>& members() { return members_; }
  // The value of that name, or nullptr.
  const JsonNode* Find(std::string_view name) const;
  JsonNode* Find(std::string_view name);
  // Sets the member: replaces the value in place when the name is there,
  // else appends it. Returns the stored value.
  JsonNode& Set(std::string_view name, JsonNode value);
  // Appends a member whose name the caller knows is not there yet (a
  // sorted copy, a document being built member by member).
  JsonNode& Append(std::string name, JsonNode value);
  // Removes the member of that name; false when there was none.
  bool Remove(std::string_view name);

  // Writes the node through `writer` in its own member order.
  void Write(JsonWriter& writer) const;

 private:
  JsonKind kind_ = JsonKind::kNull;
  std::string text_;
  std::vector<JsonNode> items_;
  std::vector<std::pair<std::string, JsonNode>> members_;
};

}  // namespace kiv
