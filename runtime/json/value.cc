// Construction of values and the lookups that never fail.
#include "runtime/json/json.h"

#include <cstring>
#include <utility>

namespace brenmoor {

// An empty input drops any held bytes and points at kNoBytes with size zero, so no buffer is
// allocated. Otherwise the copy is made before release(), so assigning a view of this string's own
// bytes still reads valid memory, and a failed allocation leaves the old content in place. The
// kOwned flag is stored alongside the length in size_.
void json_string::assign(std::string_view bytes) {
  if (bytes.empty()) {
    release();
    data_ = kNoBytes;
    size_ = 0;
    return;
  }
  char* copy = new char[bytes.size()];
  std::memcpy(copy, bytes.data(), bytes.size());
  release();
  data_ = copy;
  size_ = bytes.size() | kOwned;
}

// An empty tail returns at once, so a string that owns no buffer stays that way. Otherwise a fresh
// buffer of both lengths is filled before the old one is released: "ab" += "cd" copies 2 bytes and
// then 2 more into a new 4-byte buffer, and a tail that views this string's own bytes is still
// readable.
json_string& json_string::operator+=(std::string_view tail) {
  const std::size_t size = this->size();
  if (tail.empty()) return *this;
  char* joined = new char[size + tail.size()];
  if (size > 0) std::memcpy(joined, data_, size);
  std::memcpy(joined + size, tail.data(), tail.size());
  release();
  data_ = joined;
  size_ = (size + tail.size()) | kOwned;
  return *this;
}

json_value make_null() { return json_value{}; }

json_value make_string(std::string_view bytes) {
  json_value value;
  value.kind = json_kind::string;
  value.string.assign(bytes);
  return value;
}

json_value make_bool(bool flag) {
  json_value value;
  value.kind = json_kind::boolean;
  value.boolean = flag;
  return value;
}

json_value make_number(double number) {
  json_value value;
  value.kind = json_kind::number;
  value.number = number;
  return value;
}

json_value make_object() {
  json_value value;
  value.kind = json_kind::object;
  return value;
}

json_value make_array() {
  json_value value;
  value.kind = json_kind::array;
  return value;
}

json_value copy_value(const json_value& value) { return value; }

// member_of hands out this reference for every missing member, so it must stay valid and unchanged
// for as long as any caller holds it.
const json_value& shared_null() {
  // A function-local static is initialised once, thread-safely, on first use.
  static const json_value null_value;
  return null_value;
}

// A linear scan that returns the first member with the name, so a later duplicate is never found.
// A value that is not an object yields null.
const json_value* find_member(const json_value& value, std::string_view name) {
  if (value.kind != json_kind::object) return nullptr;
  for (const json_member& member : value.members)
    if (member.name == name) return &member.value;
  return nullptr;
}

json_value* find_member(json_value& value, std::string_view name) {
  if (value.kind != json_kind::object) return nullptr;
  for (json_member& member : value.members)
    if (member.name == name) return &member.value;
  return nullptr;
}

// Never returns null: a missing member or a non-object gives the shared null value, so lookups can
// be chained without checks.
const json_value& member_of(const json_value& value, std::string_view name) {
  const json_value* found = find_member(value, name);
  return found != nullptr ? *found : shared_null();
}

// A member that is present but not a string also gives the fallback.
std::string string_member(const json_value& value, std::string_view name,
                          std::string_view fallback) {
  const json_value* found = find_member(value, name);
  if (found != nullptr && found->kind == json_kind::string) return std::string(found->string);
  return std::string(fallback);
}

bool bool_member(const json_value& value, std::string_view name, bool fallback) {
  const json_value* found = find_member(value, name);
  if (found != nullptr && found->kind == json_kind::boolean) return found->boolean;
  return fallback;
}

std::string string_or(const json_value& value, std::string_view fallback) {
  if (value.kind == json_kind::string) return std::string(value.string);
  return std::string(fallback);
}

// Non-string elements are skipped, and a non-array gives an empty list.
std::vector<std::string> string_items(const json_value& value) {
  std::vector<std::string> items;
  if (value.kind != json_kind::array) return items;
  for (const json_value& element : value.elements)
    if (element.kind == json_kind::string) items.emplace_back(element.string);
  return items;
}

// A non-object target is replaced by an empty object, which discards its old content. An existing
// name keeps its position and only its first occurrence is replaced. A new name is appended at the
// end.
void set_member(json_value& object, std::string_view name, json_value member_value) {
  if (object.kind != json_kind::object) object = make_object();
  if (json_value* existing = find_member(object, name)) {
    *existing = std::move(member_value);
    return;
  }
  object.members.push_back(json_member(name, std::move(member_value)));
}

}  // namespace brenmoor
