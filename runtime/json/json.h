// The policy runtime's JSON: a value model, a strict reader and two writers.
//
// All runtime code lives in namespace `brenmoor`.
//
// - A value's string and containers either own their contents on the heap
//   or borrow them. A value built by code (make_*, set_member, push_back) or
//   read by `parse_json` owns everything; copying copies deeply, always to
//   the heap. A request read into a per-call arena (call_arena.h) borrows:
//   a string that needs no unescaping points into the request text, a string
//   with escapes is decoded once into the arena, and arrays and objects are
//   spans in the arena. Such a value must not outlive the text or the arena,
//   is never destroyed one by one and is released with the arena; a value
//   moved out of it still borrows.
// - Object members keep insertion order (document order for a parsed object)
//   and names are unique.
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
// The canonical writer keeps per thread the memory its writes reuse (up to
// 4 MiB of text and 1 MiB of sort keys; larger buffers are freed).
#ifndef BRENMOOR_RUNTIME_JSON_JSON_H
#define BRENMOOR_RUNTIME_JSON_JSON_H

#include <compare>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory_resource>
#include <new>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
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

// The bytes of a string value (UTF-8 after escapes; may hold NUL bytes),
// owned on the heap or borrowed (see above). Reads like a std::string_view.
class json_string {
 public:
  json_string() noexcept = default;
  // An owning copy of the bytes.
  explicit json_string(std::string_view bytes) { assign(bytes); }
  json_string(const json_string& other) { assign(other.view()); }
  json_string(json_string&& other) noexcept : data_(other.data_), size_(other.size_) {
    other.data_ = kNoBytes;
    other.size_ = 0;
  }
  json_string& operator=(const json_string& other) {
    if (this != &other) assign(other.view());
    return *this;
  }
  json_string& operator=(json_string&& other) noexcept {
    if (this != &other) {
      release();
      data_ = other.data_;
      size_ = other.size_;
      other.data_ = kNoBytes;
      other.size_ = 0;
    }
    return *this;
  }
  json_string& operator=(std::string_view bytes) {
    assign(bytes);
    return *this;
  }
  ~json_string() { release(); }

  // Bytes that outlive the value, not copied.
  static json_string borrowed(std::string_view bytes) noexcept {
    json_string text;
    text.data_ = bytes.empty() ? kNoBytes : bytes.data();
    text.size_ = bytes.size();
    return text;
  }

  // Replaces the bytes with an owning copy of `bytes` (which may be its own).
  void assign(std::string_view bytes);

  std::string_view view() const noexcept { return {data_, size()}; }
  operator std::string_view() const noexcept { return view(); }  // NOLINT
  const char* data() const noexcept { return data_; }
  std::size_t size() const noexcept { return size_ & ~kOwned; }
  std::size_t length() const noexcept { return size(); }
  bool empty() const noexcept { return size() == 0; }
  const char* begin() const noexcept { return data_; }
  const char* end() const noexcept { return data_ + size(); }
  char operator[](std::size_t i) const noexcept { return data_[i]; }
  char front() const noexcept { return data_[0]; }
  char back() const noexcept { return data_[size() - 1]; }
  bool starts_with(std::string_view prefix) const noexcept { return view().starts_with(prefix); }
  bool ends_with(std::string_view suffix) const noexcept { return view().ends_with(suffix); }
  std::size_t find(char c, std::size_t from = 0) const noexcept { return view().find(c, from); }
  std::size_t find(std::string_view part, std::size_t from = 0) const noexcept {
    return view().find(part, from);
  }
  std::size_t rfind(char c) const noexcept { return view().rfind(c); }
  std::string_view substr(std::size_t from, std::size_t count = std::string_view::npos) const {
    return view().substr(from, count);
  }
  json_string& operator+=(std::string_view tail);
  json_string& operator+=(char c) { return *this += std::string_view(&c, 1); }

  friend bool operator==(const json_string& a, const json_string& b) noexcept {
    return a.view() == b.view();
  }
  friend bool operator==(const json_string& a, std::string_view b) noexcept {
    return a.view() == b;
  }
  friend std::strong_ordering operator<=>(const json_string& a, const json_string& b) noexcept {
    return a.view() <=> b.view();
  }
  friend std::strong_ordering operator<=>(const json_string& a, std::string_view b) noexcept {
    return a.view() <=> b;
  }

 private:
  // The top bit of size_ marks bytes owned on the heap.
  static constexpr std::size_t kOwned = ~(~std::size_t{0} >> 1);
  static constexpr const char* kNoBytes = "";

  void release() noexcept {
    if ((size_ & kOwned) != 0) delete[] data_;
  }

  const char* data_ = kNoBytes;  // never null, so its bytes may always be copied
  std::size_t size_ = 0;
};

// The elements of an array or the members of an object, in order: owned on
// the heap or borrowed (see above). Reads and grows like a std::vector; a
// borrowed list that grows moves its elements to the heap first.
template <typename T>
class json_list {
 public:
  using value_type = T;
  using size_type = std::size_t;
  using difference_type = std::ptrdiff_t;
  using reference = T&;
  using const_reference = const T&;
  using iterator = T*;
  using const_iterator = const T*;
  using reverse_iterator = std::reverse_iterator<T*>;
  using const_reverse_iterator = std::reverse_iterator<const T*>;

  json_list() noexcept = default;
  json_list(const json_list& other) { copy_from(other); }
  json_list(json_list&& other) noexcept
      : data_(other.data_), size_(other.size_), capacity_(other.capacity_) {
    other.data_ = nullptr;
    other.size_ = 0;
    other.capacity_ = 0;
  }
  json_list& operator=(const json_list& other) {
    if (this != &other) {
      json_list copy(other);
      *this = std::move(copy);
    }
    return *this;
  }
  json_list& operator=(json_list&& other) noexcept {
    if (this != &other) {
      release();
      data_ = other.data_;
      size_ = other.size_;
      capacity_ = other.capacity_;
      other.data_ = nullptr;
      other.size_ = 0;
      other.capacity_ = 0;
    }
    return *this;
  }
  ~json_list() { release(); }

  // Elements built in memory that outlives the list; never destroyed by it.
  static json_list borrowed(T* data, std::size_t size) {
    json_list list;
    list.data_ = data;
    list.size_ = checked_size(size);
    return list;
  }

  std::size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  T* data() noexcept { return data_; }
  const T* data() const noexcept { return data_; }
  T* begin() noexcept { return data_; }
  T* end() noexcept { return data_ + size_; }
  const T* begin() const noexcept { return data_; }
  const T* end() const noexcept { return data_ + size_; }
  reverse_iterator rbegin() noexcept { return reverse_iterator(end()); }
  reverse_iterator rend() noexcept { return reverse_iterator(begin()); }
  const_reverse_iterator rbegin() const noexcept { return const_reverse_iterator(end()); }
  const_reverse_iterator rend() const noexcept { return const_reverse_iterator(begin()); }
  T& operator[](std::size_t i) noexcept { return data_[i]; }
  const T& operator[](std::size_t i) const noexcept { return data_[i]; }
  T& at(std::size_t i) {
    if (i >= size_) throw std::out_of_range("json_list::at");
    return data_[i];
  }
  const T& at(std::size_t i) const {
    if (i >= size_) throw std::out_of_range("json_list::at");
    return data_[i];
  }
  T& front() noexcept { return data_[0]; }
  const T& front() const noexcept { return data_[0]; }
  T& back() noexcept { return data_[size_ - 1]; }
  const T& back() const noexcept { return data_[size_ - 1]; }

  template <typename... Args>
  T& emplace_back(Args&&... args) {
    if (size_ < capacity_) {
      T* slot = ::new (static_cast<void*>(data_ + size_)) T(std::forward<Args>(args)...);
      ++size_;
      return *slot;
    }
    // The new element is built before the old ones move, so an argument
    // that refers to one of them is still valid.
    const std::size_t capacity = grown_capacity(size_ + 1);
    T* fresh = allocate(capacity);
    try {
      ::new (static_cast<void*>(fresh + size_)) T(std::forward<Args>(args)...);
    } catch (...) {
      ::operator delete(fresh);
      throw;
    }
    adopt(fresh, capacity);
    ++size_;
    return data_[size_ - 1];
  }
  void push_back(const T& element) { emplace_back(element); }
  void push_back(T&& element) { emplace_back(std::move(element)); }
  void pop_back() noexcept {
    --size_;
    data_[size_].~T();
  }
  T* erase(const T* position) { return erase(position, position + 1); }
  T* erase(const T* first, const T* last) {
    T* from = data_ + (first - data_);
    T* to = data_ + (last - data_);
    T* kept_end = std::move(to, end(), from);
    for (T* p = kept_end; p != end(); ++p) p->~T();
    size_ = static_cast<std::uint32_t>(kept_end - data_);
    return from;
  }
  void clear() noexcept {
    for (T* p = begin(); p != end(); ++p) p->~T();
    size_ = 0;
  }
  void reserve(std::size_t capacity) {
    if (capacity <= capacity_) return;
    adopt(allocate(checked_size(capacity)), capacity);
  }

 private:
  static std::uint32_t checked_size(std::size_t size) {
    if (size > UINT32_MAX) throw std::length_error("a JSON array or object is too long");
    return static_cast<std::uint32_t>(size);
  }
  std::size_t grown_capacity(std::size_t at_least) const {
    std::size_t capacity = capacity_ < 4 ? 4 : 2 * std::size_t{capacity_};
    if (capacity < at_least) capacity = at_least;
    return checked_size(capacity);
  }
  static T* allocate(std::size_t capacity) {
    return static_cast<T*>(::operator new(capacity * sizeof(T)));
  }
  // Moves the elements into `fresh` (room for `capacity`) and frees owned
  // storage.
  void adopt(T* fresh, std::size_t capacity) noexcept {
    for (std::size_t i = 0; i < size_; ++i) {
      ::new (static_cast<void*>(fresh + i)) T(std::move(data_[i]));
      if (capacity_ != 0) data_[i].~T();
    }
    if (capacity_ != 0) ::operator delete(data_);
    data_ = fresh;
    capacity_ = static_cast<std::uint32_t>(capacity);
  }
  void copy_from(const json_list& other) {
    if (other.size_ == 0) return;
    T* fresh = allocate(other.size_);
    std::size_t built = 0;
    try {
      for (; built < other.size_; ++built) ::new (static_cast<void*>(fresh + built)) T(other.data_[built]);
    } catch (...) {
      for (std::size_t i = 0; i < built; ++i) fresh[i].~T();
      ::operator delete(fresh);
      throw;
    }
    data_ = fresh;
    size_ = other.size_;
    capacity_ = other.size_;
  }
  void release() noexcept {
    if (capacity_ == 0) return;  // borrowed or empty
    clear();
    ::operator delete(data_);
  }

  T* data_ = nullptr;
  std::uint32_t size_ = 0;
  std::uint32_t capacity_ = 0;  // 0: borrowed (or empty); else owned heap storage
};

struct json_value;
struct json_member;
using json_array = json_list<json_value>;
using json_members = json_list<json_member>;

// Every field exists in every value; only the fields of its kind have meaning.
// A default-constructed value is null.
struct json_value {
  json_kind kind = json_kind::null;
  bool boolean = false;
  double number = 0;     // always finite when read by parse_json
  json_string string;    // the string's bytes
  json_array elements;   // array elements, in order
  json_members members;  // object members, in insertion order

  bool is_null() const { return kind == json_kind::null; }
  bool is_bool() const { return kind == json_kind::boolean; }
  bool is_number() const { return kind == json_kind::number; }
  bool is_string() const { return kind == json_kind::string; }
  bool is_array() const { return kind == json_kind::array; }
  bool is_object() const { return kind == json_kind::object; }
};

struct json_member {
  json_string name;
  json_value value;

  json_member() = default;
  json_member(std::string_view member_name, json_value member_value)
      : name(member_name), value(std::move(member_value)) {}
};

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

// Reads one JSON document into a value that owns all of it. Refuses
// duplicate member names, raw control bytes in strings, nesting beyond
// kMaxJsonDepth and numbers whose magnitude is beyond the double range (which
// would otherwise become infinities). Raw UTF-8 is copied, not validated.
[[nodiscard]] json_parse_result parse_json(std::string_view text);

// As parse_json, but the value borrows: its strings point into `text` (or,
// where escapes were decoded, into `arena`) and its arrays and objects are
// spans in `arena`. Text and arena must outlive the value, which need not be
// destroyed; call_arena::read is the way the entry uses it.
[[nodiscard]] json_parse_result parse_json_borrowing(std::string_view text,
                                                     std::pmr::memory_resource& arena);

// ---- writing --------------------------------------------------------------

// Appends the canonical text: compact, object members sorted by unsigned byte
// order of their names (a prefix first). A non-finite number, which no parsed
// value holds, is written as null so the output is always JSON.
void write_canonical(const json_value& value, std::string& out);
std::string canonical_text(const json_value& value);
// Appends the canonical text of an object holding `members` (which need not
// belong to one value; their names must be unique).
void write_canonical_members(std::span<const json_member* const> members, std::string& out);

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
