// A JSON value that the planning library carries without interpreting it:
// a catalogue member that only the policy runtime, or nobody, reads. It
// holds the value's text exactly as it stood in the document it was read
// from, so numbers keep their digits; writers parse it again and write it in
// their own layout and escaping. "Not given" (no text) is written as null,
// and a null read is held as not given, so the two cannot drift apart
// between a read and a write.
//
// Plain value; copies are independent. The text held is always one complete
// JSON value: it comes from a document that has been read, or from
// RawJson::Parse, which checks it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kiv {

class JsonValue;

class RawJson {
 public:
  // Not given.
  RawJson() = default;
  // The value's text as read (JsonValue::raw()); not given for null.
  explicit RawJson(const JsonValue& value);
  // The text of one JSON value; raises kiv::Error (kJsonReading) when it is
  // not JSON.
  static RawJson Parse(std::string_view json);

  // Whether it holds a value other than null.
  bool given() const { return text_.has_value(); }
  // The value's text; "null" when not given.
  std::string_view text() const { return text_ ? std::string_view(*text_) : "null"; }

  friend bool operator==(const RawJson&, const RawJson&) = default;

 private:
  std::optional<std::string> text_;
};

}  // namespace kiv
