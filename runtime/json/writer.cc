// The canonical and the indenting writer, and the string escaping they share.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/json/json.h"
#include "runtime/json/number.h"
#include "runtime/json/plain_run.h"

namespace brenmoor {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// Escape form of each byte below 0x20; 0 means "\u00xx".
constexpr char short_escape(unsigned char c) {
  switch (c) {
    case 0x08: return 'b';
    case 0x09: return 't';
    case 0x0A: return 'n';
    case 0x0C: return 'f';
    case 0x0D: return 'r';
    default: return 0;
  }
}

// Writes text at the end of a string through a pointer. The string is
// sized from an estimate up front and grown geometrically only when escapes
// outrun it, so a large text is written once into memory taken once instead
// of being copied as the string grows; finish() cuts it to what was written.
class text_sink {
 public:
  text_sink(std::string& out, std::size_t estimate) : out_(out) {
    const std::size_t start = out.size();
    out.resize(start + estimate);
    at_ = out.data() + start;
    end_ = out.data() + out.size();
  }
  text_sink(const text_sink&) = delete;
  text_sink& operator=(const text_sink&) = delete;

  void finish() { out_.resize(static_cast<std::size_t>(at_ - out_.data())); }

  // Room for `bytes` more bytes.
  void reserve(std::size_t bytes) {
    if (static_cast<std::size_t>(end_ - at_) < bytes) grow(bytes);
  }

  // The put_ functions write after a reserve() that covers them.
  void put(char c) { *at_++ = c; }
  void put(const char* bytes, std::size_t size) {
    if (size == 0) return;  // `bytes` may then be null
    std::memcpy(at_, bytes, size);
    at_ += size;
  }
  char*& at() { return at_; }

  // Writes the bytes escaped. Runs between escapes are copied whole, found
  // eight bytes at a time; room is reserved for the plain bytes up front and
  // again at each escape for what it adds.
  void put_escaped(std::string_view bytes) {
    reserve(bytes.size());
    std::size_t run_start = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      i += plain_run_length(bytes.data() + i, bytes.size() - i);
      if (i == bytes.size()) break;
      // plain_run_length stops only at a byte written as an escape.
      const unsigned char c = static_cast<unsigned char>(bytes[i]);
      put(bytes.data() + run_start, i - run_start);
      run_start = i + 1;
      reserve(kLongestEscape + (bytes.size() - run_start));
      put('\\');
      if (c == '"' || c == '\\') {
        put(static_cast<char>(c));
      } else if (const char letter = short_escape(c)) {
        put(letter);
      } else {
        put("u00", 3);
        put(kHexDigits[c >> 4]);
        put(kHexDigits[c & 0xF]);
      }
    }
    put(bytes.data() + run_start, bytes.size() - run_start);
  }

  // A quoted string and what follows it (':' after a member name).
  void put_quoted(std::string_view bytes, std::size_t room_after = 0) {
    reserve(bytes.size() + 2 + room_after);
    put('"');
    put_escaped(bytes);
    reserve(1 + room_after);
    put('"');
  }

 private:
  static constexpr std::size_t kLongestEscape = 6;  // \u00xx

  void grow(std::size_t bytes) {
    const std::size_t used = static_cast<std::size_t>(at_ - out_.data());
    out_.resize(std::max(2 * out_.size(), used + bytes));
    at_ = out_.data() + used;
    end_ = out_.data() + out_.size();
  }

  std::string& out_;
  char* at_ = nullptr;
  char* end_ = nullptr;
};

// The canonical text's size when no string needs an escape, numbers given
// room for their longest form. Counts values, not bytes.
std::size_t canonical_estimate(const json_value& value) {
  switch (value.kind) {
    case json_kind::null: return 4;
    case json_kind::boolean: return 5;
    case json_kind::number: return kLongestJsonNumber;
    case json_kind::string: return value.string.size() + 2;
    case json_kind::array: {
      std::size_t size = 2 + value.elements.size();  // brackets and commas, one spare
      for (const json_value& element : value.elements) size += canonical_estimate(element);
      return size;
    }
    case json_kind::object: {
      std::size_t size = 2 + value.members.size();  // braces and commas, one spare
      for (const json_member& member : value.members)
        size += member.name.size() + 3 + canonical_estimate(member.value);
      return size;
    }
  }
  return 4;
}

// A member to be ordered by name, with the name's first eight bytes as a
// big-endian number (zeros past its end): members whose keys differ are in
// the order of their keys, so most comparisons touch neither the member nor
// its name again.
struct name_key {
  std::uint64_t prefix;
  const json_member* member;
};

name_key key_of(const json_member& member) {
  const std::string_view name(member.name);
  std::uint64_t prefix = 0;
  for (std::size_t i = 0; i < 8; ++i) {
    prefix <<= 8;
    if (i < name.size()) prefix |= static_cast<unsigned char>(name[i]);
  }
  return {prefix, &member};
}

// Unsigned byte order of the names, a prefix first (char_traits<char>
// order).
bool name_less(const name_key& a, const name_key& b) {
  if (a.prefix != b.prefix) return a.prefix < b.prefix;
  return std::string_view(a.member->name) < std::string_view(b.member->name);
}

// Orders the members by name. Objects are mostly small and often already in
// order, where insertion sort does the fewest comparisons.
void sort_by_name(name_key* sorted, std::size_t count) {
  constexpr std::size_t kInsertionSortLimit = 16;
  if (count > kInsertionSortLimit) {
    if (!std::is_sorted(sorted, sorted + count, name_less)) std::sort(sorted, sorted + count, name_less);
    return;
  }
  for (std::size_t i = 1; i < count; ++i) {
    const name_key key = sorted[i];
    std::size_t j = i;
    for (; j > 0 && name_less(key, sorted[j - 1]); --j) sorted[j] = sorted[j - 1];
    sorted[j] = key;
  }
}

void put_canonical(const json_value& value, text_sink& sink) {
  switch (value.kind) {
    case json_kind::null:
      sink.reserve(4);
      sink.put("null", 4);
      return;
    case json_kind::boolean:
      sink.reserve(5);
      if (value.boolean) sink.put("true", 4);
      else sink.put("false", 5);
      return;
    case json_kind::number:
      sink.reserve(kLongestJsonNumber);
      sink.at() = put_json_number(value.number, sink.at());
      return;
    case json_kind::string:
      sink.put_quoted(value.string);
      return;
    case json_kind::array: {
      sink.reserve(1);
      sink.put('[');
      bool first = true;
      for (const json_value& element : value.elements) {
        if (!first) {
          sink.reserve(1);
          sink.put(',');
        }
        first = false;
        put_canonical(element, sink);
      }
      sink.reserve(1);
      sink.put(']');
      return;
    }
    case json_kind::object: break;
  }
  // Sort keys, not the members: the value itself is left as it is. Small
  // objects (nearly all) sort on the stack without an allocation.
  constexpr std::size_t kStackMembers = 16;
  std::array<name_key, kStackMembers> on_stack;
  std::vector<name_key> on_heap;
  const std::size_t count = value.members.size();
  name_key* sorted = on_stack.data();
  if (count > kStackMembers) {
    on_heap.resize(count);
    sorted = on_heap.data();
  }
  for (std::size_t i = 0; i < count; ++i) sorted[i] = key_of(value.members[i]);
  sort_by_name(sorted, count);
  sink.reserve(1);
  sink.put('{');
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) {
      sink.reserve(1);
      sink.put(',');
    }
    sink.put_quoted(sorted[i].member->name, 1);
    sink.put(':');
    put_canonical(sorted[i].member->value, sink);
  }
  sink.reserve(1);
  sink.put('}');
}

void append_quoted(std::string_view bytes, std::string& out) {
  out += '"';
  append_escaped(bytes, out);
  out += '"';
}

void write_scalar(const json_value& value, std::string& out) {
  switch (value.kind) {
    case json_kind::null: out += "null"; break;
    case json_kind::boolean: out += value.boolean ? "true" : "false"; break;
    case json_kind::number: append_json_number(value.number, out); break;
    case json_kind::string: append_quoted(value.string, out); break;
    case json_kind::array:
    case json_kind::object: break;
  }
}

void write_indentation(std::string& out, int indent, int level) {
  if (indent < 1 || level < 1) return;
  out.append(static_cast<std::size_t>(indent) * static_cast<std::size_t>(level), ' ');
}

}  // namespace

void append_escaped(std::string_view bytes, std::string& out) {
  text_sink sink(out, bytes.size());
  sink.put_escaped(bytes);
  sink.finish();
}

std::string escape_json_string(std::string_view bytes) {
  std::string out;
  append_escaped(bytes, out);
  return out;
}

void write_canonical(const json_value& value, std::string& out) {
  text_sink sink(out, canonical_estimate(value));
  put_canonical(value, sink);
  sink.finish();
}

std::string canonical_text(const json_value& value) {
  std::string out;
  write_canonical(value, out);
  return out;
}

void write_indented(const json_value& value, std::string& out, int indent, int level) {
  bool is_array = value.kind == json_kind::array;
  if (!is_array && value.kind != json_kind::object) {
    write_scalar(value, out);
    return;
  }
  std::size_t count = is_array ? value.elements.size() : value.members.size();
  if (count == 0) {
    out += is_array ? "[]" : "{}";
    return;
  }
  // With indent < 1 there are no line breaks: each element is followed by one
  // space instead, so [1,2] writes as "[1, 2 ]".
  const bool breaks = indent >= 1;
  out += is_array ? '[' : '{';
  if (breaks) out += '\n';
  for (std::size_t i = 0; i < count; ++i) {
    write_indentation(out, indent, level + 1);
    if (is_array) {
      write_indented(value.elements[i], out, indent, level + 1);
    } else {
      append_quoted(value.members[i].name, out);
      out += ": ";
      write_indented(value.members[i].value, out, indent, level + 1);
    }
    if (i + 1 < count) out += ',';
    out += breaks ? '\n' : ' ';
  }
  write_indentation(out, indent, level);
  out += is_array ? ']' : '}';
}

}  // namespace brenmoor
