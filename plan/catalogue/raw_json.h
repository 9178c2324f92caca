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
// RawJson::Parse, which checks it. The text lives out of line, so that a
// value not given takes one pointer: a tool record carries 19 of them and
// nearly all are absent. An optional string in place took 40 bytes each,
// 760 of a record's 1,160 (616 now), and the 33,000 records of a 1 MB
// catalogue touched 38 MB.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace kiv {

class JsonValue;

class RawJson {
 public:
  // Not given.
  RawJson() = default;
  RawJson(const RawJson& other) : text_(other.text_ ? std::make_unique<const std::string>(*other.text_) : nullptr) {}
  RawJson& operator=(const RawJson& other) {
    if (this != &other) text_ = other.text_ ? std::make_unique<const std::string>(*other.text_) : nullptr;
    return *this;
  }
  RawJson(RawJson&&) noexcept = default;
  RawJson& operator=(RawJson&&) noexcept = default;
  ~RawJson() = default;
  // The value's text as read (JsonValue::raw()); not given for null.
  explicit RawJson(const JsonValue& value);
  // The text of one JSON value; raises kiv::Error (kJsonReading) when it is
  // not JSON.
  static RawJson Parse(std::string_view json);

  // Whether it holds a value other than null.
  bool given() const { return text_ != nullptr; }
  // The value's text; "null" when not given.
  std::string_view text() const { return text_ ? std::string_view(*text_) : "null"; }

  friend bool operator==(const RawJson& a, const RawJson& b) {
    return a.given() == b.given() && (!a.given() || *a.text_ == *b.text_);
  }

 private:
  std::unique_ptr<const std::string> text_;
};

}  // namespace kiv
