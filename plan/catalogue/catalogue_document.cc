/*
 * Converts extracted models and intent libraries to and from JSON. Both directions rest on
 * Describe, which hands each field of a record, by name, to a visitor. Reader looks each name up
 * in a parsed object and converts the member by the field's C++ type, throwing a kJsonReading
 * error that names the member's JSON pointer. Writer emits each field in the order Describe visits
 * them. Nested records and lists recurse through the same visitors, so one field list drives both
 * reading and writing.
 */
#include "plan/catalogue/catalogue_document.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "plan/catalogue/indented_writer.h"
#include "plan/catalogue/model_members.h"
#include "plan/support/errors.h"
#include "plan/support/files.h"
#include "plan/support/json.h"

namespace kiv {
namespace Extractor {
namespace {

using model_members::Describe;

// Where a value stands: its parent's pointer and its member name or index.
// The pointer text is built only for a message or to descend into a
// container, so reading a scalar member allocates nothing for it.
struct Place {
  // Held by reference, so a Place must not outlive the string it points into; Reader only builds
  // Places as temporaries inside a call.
  const std::string& parent;
  std::string_view name;
  std::size_t index = 0;
  bool is_index = false;

  std::string Pointer() const {
    return is_index ? JsonPointerChild(parent, index) : JsonPointerChild(parent, name);
  }
};

// For example, pointer "/steps/2" with expected "a string" gives "/steps/2: expected a string, not
// " followed by the value kind's name. An empty pointer, meaning the root, drops the prefix.
[[noreturn]] void Refuse(const std::string& pointer, std::string_view expected,
                         const JsonValue& value) {
  std::string message = pointer.empty() ? std::string() : pointer + ": ";
  message += "expected ";
  message += expected;
  message += ", not ";
  message += NameOf(value.kind());
  throw Error(ErrorKind::kJsonReading, message);
}

[[noreturn]] void Refuse(const Place& at, std::string_view expected, const JsonValue& value) {
  Refuse(at.Pointer(), expected, value);
}

// Reads the members of one object into a record.
class Reader {
 public:
  Reader(const JsonValue& object, const std::string& pointer)
      : object_(object), pointer_(pointer) {}

  // A member the object lacks leaves the field as the record already held it, so defaults set
  // before reading survive.
  template <typename Field>
  void operator()(std::string_view name, Field& field) {
    // Find gives the last of repeated members.
    if (const JsonValue* value = object_.Find(name)) Read(*value, Place{pointer_, name}, field);
  }

  // The object check comes before Describe, so a record is never partly filled from a non-object
  // value.
  template <typename Record>
  static void ReadRecord(const JsonValue& value, const std::string& at, Record& record) {
    if (!value.is_object()) Refuse(at, "an object", value);
    Reader reader(value, at);
    Describe(record, reader);
  }

 private:
  // Null clears the optional text, while a member that is absent does not touch it.
  static void Read(const JsonValue& value, const Place& at, OptionalText& field) {
    if (value.is_null())
      field.reset();
    else if (value.is_string())
      field = value.string();
    else
      Refuse(at, "a string or null", value);
  }

  static void Read(const JsonValue& value, const Place& at, bool& field) {
    if (!value.is_boolean()) Refuse(at, "true or false", value);
    field = value.boolean();
  }

  static void Read(const JsonValue& value, const Place& at, OptionalBool& field) {
    if (value.is_null())
      field.reset();
    else if (value.is_boolean())
      field = value.boolean();
    else
      Refuse(at, "true, false or null", value);
  }

  // Any kind of JSON value is accepted as raw JSON, so this overload never refuses.
  static void Read(const JsonValue& value, const Place&, RawJson& field) {
    field = RawJson(value);
  }

  // An element of a list of strings.
  static void Read(const JsonValue& value, const Place& at, std::string& field) {
    if (!value.is_string()) Refuse(at, "a string", value);
    field = value.string();
  }

  // An element of a list of lists of strings.
  static void Read(const JsonValue& value, const Place& at, std::vector<std::string>& field) {
    if (!value.is_array()) Refuse(at, "an array of strings", value);
    ReadItems(value, at.Pointer(), field);
  }

  template <typename Record>
  static void Read(const JsonValue& value, const Place& at, Record& record) {
    ReadRecord(value, at.Pointer(), record);
  }

  // Null clears the list. Otherwise a fresh empty list is emplaced, so items from an earlier value
  // never remain.
  template <typename Item>
  static void Read(const JsonValue& value, const Place& at, OptionalList<Item>& field) {
    if (value.is_null()) {
      field.reset();
      return;
    }
    if (!value.is_array()) Refuse(at, "an array or null", value);
    field.emplace();
    ReadItems(value, at.Pointer(), *field);
  }

  // The vector is sized to the array first. Each element is then read with an index place, so an
  // error names it, for example ".../3".
  template <typename Item>
  static void ReadItems(const JsonValue& value, const std::string& at, std::vector<Item>& items) {
    items.resize(value.items().size());
    for (std::size_t i = 0; i < items.size(); ++i)
      Read(value.items()[i], Place{at, {}, i, true}, items[i]);
  }

  const JsonValue& object_;
  const std::string& pointer_;
};

class Writer {
 public:
  explicit Writer(IndentedJsonWriter& out) : out_(out) {}

  // Every field Describe visits is written, including empty optionals, which come out as null
  // rather than being left out.
  template <typename Field>
  void operator()(std::string_view name, const Field& field) {
    out_.Key(name);
    Write(field);
  }

  template <typename Record>
  void WriteRecord(const Record& record) {
    out_.BeginObject();
    Describe(record, *this);
    out_.EndObject();
  }

 private:
  void Write(const OptionalText& field) {
    if (field)
      out_.String(*field);
    else
      out_.Null();
  }
  void Write(bool field) { out_.Bool(field); }
  void Write(const OptionalBool& field) {
    if (field)
      out_.Bool(*field);
    else
      out_.Null();
  }
  // Raw JSON that was never given is written as null. Given text is passed through to the writer
  // as it stands.
  void Write(const RawJson& field) {
    if (field.given())
      out_.Json(field.text());
    else
      out_.Null();
  }
  void Write(const std::string& field) { out_.String(field); }
  void Write(const std::vector<std::string>& field) {
    out_.BeginArray();
    for (const std::string& item : field) out_.String(item);
    out_.EndArray();
  }
  template <typename Record>
  void Write(const Record& record) {
    WriteRecord(record);
  }
  template <typename Item>
  void Write(const OptionalList<Item>& field) {
    if (!field) {
      out_.Null();
      return;
    }
    out_.BeginArray();
    for (const Item& item : *field) Write(item);
    out_.EndArray();
  }

  IndentedJsonWriter& out_;
};

// The object keys come out in Describe's order, not in the order of any text the record was read
// from.
template <typename Document>
std::string SerialiseDocument(const Document& document) {
  IndentedJsonWriter out;
  Writer(out).WriteRecord(document);
  return out.Take();
}

}  // namespace

std::string Serialise(const ExtractedModel& model) { return SerialiseDocument(model); }

std::string Serialise(const IntentLibrary& library) { return SerialiseDocument(library); }

ExtractedModel ReadModel(const std::string& path) {
  return ReadModelText(ReadRegularFile(path, ""), path);
}

// A document whose root is JSON null raises kArgument naming the path. The path is used only in
// that message.
ExtractedModel ReadModelText(std::string_view json, std::string_view path) {
  const JsonDocument document = JsonDocument::Parse(json);
  if (document.root().is_null())
    throw Error(ErrorKind::kArgument, "the model at '" + std::string(path) + "' could not be read");
  return ReadModelFrom(document.root(), "");
}

// The pointer becomes the prefix of every error message, so a model nested in a larger document
// reports its full location.
ExtractedModel ReadModelFrom(const JsonValue& value, std::string_view pointer) {
  ExtractedModel model;
  Reader::ReadRecord(value, std::string(pointer), model);
  return model;
}

}  // namespace Extractor
}  // namespace kiv
