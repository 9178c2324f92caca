#include "plan/catalogue/indented_writer.h"

#include "plan/support/json.h"
#include "plan/support/json_writer.h"

namespace kiv {

void IndentedJsonWriter::NewLine(std::size_t depth) {
  text_ += kLineEnd;
  text_.append(2 * depth, ' ');
}

void IndentedJsonWriter::Separate() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (has_value_.empty()) return;
  if (has_value_.back()) text_.push_back(',');
  has_value_.back() = true;
  NewLine(has_value_.size());
}

void IndentedJsonWriter::Close(char bracket) {
  const bool had_value = has_value_.back();
  has_value_.pop_back();
  if (had_value) NewLine(has_value_.size());
  text_.push_back(bracket);
}

IndentedJsonWriter& IndentedJsonWriter::BeginObject() {
  Separate();
  text_.push_back('{');
  has_value_.push_back(false);
  return *this;
}

IndentedJsonWriter& IndentedJsonWriter::EndObject() {
  Close('}');
  return *this;
}

IndentedJsonWriter& IndentedJsonWriter::BeginArray() {
  Separate();
  text_.push_back('[');
  has_value_.push_back(false);
  return *this;
}

IndentedJsonWriter& IndentedJsonWriter::EndArray() {
  Close(']');
  return *this;
}

IndentedJsonWriter& IndentedJsonWriter::Key(std::string_view name) {
  Separate();
  text_.push_back('"');
  EscapeForReply(text_, name);
  text_ += "\": ";
  after_key_ = true;
  return *this;
}

IndentedJsonWriter& IndentedJsonWriter::String(std::string_view text) {
  Separate();
  text_.push_back('"');
  EscapeForReply(text_, text);
  text_.push_back('"');
  return *this;
}

IndentedJsonWriter& IndentedJsonWriter::Bool(bool value) {
  Separate();
  text_ += value ? "true" : "false";
  return *this;
}

IndentedJsonWriter& IndentedJsonWriter::Null() {
  Separate();
  text_ += "null";
  return *this;
}

IndentedJsonWriter& IndentedJsonWriter::Int(std::int64_t value) {
  Separate();
  text_ += std::to_string(value);
  return *this;
}

IndentedJsonWriter& IndentedJsonWriter::Value(const JsonValue& value) {
  switch (value.kind()) {
    case JsonKind::kNull: return Null();
    case JsonKind::kBoolean: return Bool(value.boolean());
    case JsonKind::kNumber:
      Separate();
      text_ += value.raw();
      return *this;
    case JsonKind::kString: return String(value.string());
    case JsonKind::kArray:
      BeginArray();
      for (const JsonValue& item : value.items()) Value(item);
      return EndArray();
    case JsonKind::kObject:
      BeginObject();
      for (const JsonMember& member : value.members()) Key(member.name).Value(member.value);
      return EndObject();
  }
  return *this;
}

IndentedJsonWriter& IndentedJsonWriter::Json(std::string_view json) {
  const JsonDocument document = JsonDocument::Parse(json);
  return Value(document.root());
}

}  // namespace kiv
