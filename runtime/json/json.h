// The policy runtime's JSON: a value model, a strict reader and two writers.
//
// All runtime code lives in namespace `brenmoor`.
//
// - `json_value` owns its contents; copying copies deeply. Object members keep
//   insertion order (document order for a parsed object) and names are unique.
// - Strings and containers draw on a `std::pmr` memory resource: the default
//   heap unless the value was built with an allocator. The entry reads each
//   request into a per-call arena (call_arena.h), so a large request is not
//   made of one heap allocation per value. A copy always goes to the default
//   heap; a value moved out of an arena still lives in it and must not
//   outlive it.
// - The accessors (`member_of`, `string_member`, `bool_member`, `string_or`,
//   `string_items`, `find_member`) never fail: an absent or mistyped member
//   yields the default, so operations treat a wrong type as an absent member.
// - `parse_json` is strict (RFC 8259 grammar, no comments, depth limit below)
//   and reports the first error only, as "line L, column C: <text>" where L
//   counts line feeds and C counts bytes.
// - The canonical writer (compact, members sorted by byte order of names)
//   produces every reply and every text that is digested or MACed, so its
//   escaping and number forms are part of the runtime's external behaviour.
// - Numbers are read and written with locale-free conversions: a host that has
//   called setlocale does not change any text or digest.
//
// Thread-safety: values are plain data; distinct values may be used from
// distinct threads. The shared null value returned by lookups is immutable.
#ifndef BRENMOOR_RUNTIME_JSON_JSON_H
#define BRENMOOR_RUNTIME_JSON_JSON_H

#include <cstddef>
#include <cstdint>
#include <memory_resource>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brenmoor {

enum class json_kind : std::uint8_t {
  null = 0,
  boolean = 1,
  number = 2,
  string = 3,
  array = 4,
  object = 5,
};

struct json_member;

// Every field exists in every value; only the fields of its kind have meaning.
// A default-constructed value is null. The allocator-extended constructors
// let pmr containers of values build each element in their own resource.
struct json_value {
  using allocator_type = std::pmr::polymorphic_allocator<std::byte>;

  json_kind kind = json_kind::null;
  bool boolean = false;
  double number = 0;                       // always finite when read by parse_json
  std::pmr::string string;                 // UTF-8 after escapes; may hold NUL bytes
  std::pmr::vector<json_value> elements;   // array elements, in order
  std::pmr::vector<json_member> members;   // object members, in insertion order

  json_value() = default;
  // Defined below json_member: clang instantiates the members vector here.
  explicit json_value(const allocator_type& allocator);
  json_value(const json_value& other) = default;
  json_value(const json_value& other, const allocator_type& allocator);
  json_value(json_value&& other) noexcept = default;
  json_value(json_value&& other, const allocator_type& allocator);
  json_value& operator=(const json_value& other) = default;
  json_value& operator=(json_value&& other) = default;
  ~json_value() = default;

  allocator_type get_allocator() const { return string.get_allocator(); }

  bool is_null() const { return kind == json_kind::null; }
  bool is_bool() const { return kind == json_kind::boolean; }
  bool is_number() const { return kind == json_kind::number; }
  bool is_string() const { return kind == json_kind::string; }
  bool is_array() const { return kind == json_kind::array; }
  bool is_object() const { return kind == json_kind::object; }
};

struct json_member {
  using allocator_type = json_value::allocator_type;

  std::pmr::string name;
  json_value value;

  json_member() = default;
  explicit json_member(const allocator_type& allocator) : name(allocator), value(allocator) {}
  json_member(std::string_view member_name, json_value member_value)
      : name(member_name), value(std::move(member_value)) {}
  json_member(const json_member& other) = default;
  json_member(const json_member& other, const allocator_type& allocator)
      : name(other.name, allocator), value(other.value, allocator) {}
  json_member(json_member&& other) noexcept = default;
  json_member(json_member&& other, const allocator_type& allocator)
      : name(std::move(other.name), allocator), value(std::move(other.value), allocator) {}
  json_member& operator=(const json_member& other) = default;
  json_member& operator=(json_member&& other) = default;
};

inline json_value::json_value(const allocator_type& allocator)
    : string(allocator), elements(allocator), members(allocator) {}

inline json_value::json_value(const json_value& other, const allocator_type& allocator)
    : kind(other.kind),
      boolean(other.boolean),
      number(other.number),
      string(other.string, allocator),
      elements(other.elements, allocator),
      members(other.members, allocator) {}

inline json_value::json_value(json_value&& other, const allocator_type& allocator)
    : kind(other.kind),
      boolean(other.boolean),
      number(other.number),
      string(std::move(other.string), allocator),
      elements(std::move(other.elements), allocator),
      members(std::move(other.members), allocator) {}

// Nesting depth the reader accepts: 200 containers may surround a scalar, and
// 201 empty arrays may nest. Bounds the reader's recursion (about 200 frames).
inline constexpr int kMaxJsonDepth = 200;

// ---- construction ---------------------------------------------------------

json_value make_null();
json_value make_string(std::string_view bytes);
json_value make_bool(bool value);
json_value make_number(double value);
json_value make_object();
json_value make_array();  // append with `value.elements.push_back(...)`
json_value copy_value(const json_value& value);

// ---- lookups (never fail) -------------------------------------------------

// The shared immutable null value; built once, thread-safely.
const json_value& shared_null();

// The member's value, or the shared null value when `value` is not an object
// or has no member `name` (linear search in member order, names as bytes).
const json_value& member_of(const json_value& value, std::string_view name);

// The member's value, or nullptr when `value` is not an object or has no
// member `name`.
const json_value* find_member(const json_value& value, std::string_view name);
json_value* find_member(json_value& value, std::string_view name);

// A copy of the member's string when it exists and is a string, else
// `fallback`.
std::string string_member(const json_value& value, std::string_view name,
                          std::string_view fallback = {});

// The member's boolean when it exists and is a boolean, else `fallback`.
bool bool_member(const json_value& value, std::string_view name, bool fallback = false);

// The value's string when it is a string, else `fallback`.
std::string string_or(const json_value& value, std::string_view fallback = {});

// The string elements of an array in order, other elements skipped; empty
// when `value` is not an array.
std::vector<std::string> string_items(const json_value& value);

// Turns `object` into an empty object first when it is not one; then replaces
// the value of an existing member `name` in place, or appends a new member.
void set_member(json_value& object, std::string_view name, json_value member_value);

// ---- reading --------------------------------------------------------------

// Either a value (error empty) or the reader's positioned message.
struct [[nodiscard]] json_parse_result {
  json_value value;
  std::string error;  // "line L, column C: ..." when reading failed

  bool ok() const { return error.empty(); }
};

// Reads one JSON document. Refuses duplicate member names, raw control bytes
// in strings, nesting beyond kMaxJsonDepth and numbers whose magnitude is
// beyond the double range (which would otherwise become infinities).
// Raw UTF-8 is copied, not validated. The value's strings and containers are
// drawn from `resource`, which must outlive the value.
[[nodiscard]] json_parse_result parse_json(
    std::string_view text, std::pmr::memory_resource* resource = std::pmr::get_default_resource());

// ---- writing --------------------------------------------------------------

// Appends the canonical text: compact, object members sorted by unsigned byte
// order of their names (a prefix first). A non-finite number, which no parsed
// value holds, is written as null so the output is always JSON.
void write_canonical(const json_value& value, std::string& out);
std::string canonical_text(const json_value& value);

// Appends the indented text. With indent >= 1 the line break is a line feed
// and nesting is indented by `indent` spaces per level; with indent < 1 each
// element or member is followed by one space instead. Members keep insertion
// order; the separator after a name is ": ".
void write_indented(const json_value& value, std::string& out, int indent, int level);

// The string's bytes escaped for JSON, without the surrounding quotation
// marks: \b \t \n \f \r \" \\ and \u00xx for other bytes below 0x20; every
// other byte (0x7F and non-ASCII included) unchanged.
std::string escape_json_string(std::string_view bytes);
void append_escaped(std::string_view bytes, std::string& out);

// The number's text: integral values within +-2^53 as plain digits (negative
// zero as "0"); otherwise the shortest of %.15g, %.16g that reads back to the
// same double, else %.17g. Always a decimal point, whatever the locale.
std::string format_json_number(double value);
void append_json_number(double value, std::string& out);

// The double truncated towards zero as a 64-bit integer, or nothing when it
// is not finite or lies outside the int64 range. Use this for every double to
// integer conversion: a plain cast of 1e300 is undefined behaviour.
std::optional<std::int64_t> int64_of(double value);

}  // namespace brenmoor

#endif  // BRENMOOR_RUNTIME_JSON_JSON_H
