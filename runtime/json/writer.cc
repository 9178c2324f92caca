// The canonical and the indenting writer, and the string escaping they share.
#include <algorithm>
#include <bit>
#include <span>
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

// Writes text into a string through a pointer, from `start` on. Room is
// made geometrically (doubling the string) only when the next piece does not
// fit, so a string the caller keeps warm is written without growing at all;
// finish() cuts the string to what was written.
class text_sink {
 public:
  text_sink(std::string& out, std::size_t start, std::size_t room) : out_(out) {
    if (out.size() < start + room) out.resize(start + room);
    at_ = out.data() + start;
    end_ = out.data() + out.size();
  }
  text_sink(const text_sink&) = delete;
  text_sink& operator=(const text_sink&) = delete;

  std::size_t written_end() const { return static_cast<std::size_t>(at_ - out_.data()); }
  void finish() { out_.resize(written_end()); }

  // Room for `bytes` more bytes.
  void reserve(std::size_t bytes) {
    if (static_cast<std::size_t>(end_ - at_) < bytes) [[unlikely]]
      grow(bytes);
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
    const std::size_t run = plain_run_length(bytes.data(), bytes.size());
    put(bytes.data(), run);
    if (run != bytes.size()) [[unlikely]]
      put_escaped_from(bytes, run);
  }

  // A quoted string and room for `room_after` bytes after it (':' after a
  // member name). A string with nothing to escape, nearly every one, is one
  // scan and one copy.
  void put_quoted(std::string_view bytes, std::size_t room_after = 0) {
    reserve(bytes.size() + 2 + room_after);
    put('"');
    if (copy_if_plain(bytes.data(), bytes.size(), at_)) [[likely]] {
      at_ += bytes.size();
    } else {
      put_escaped_from(bytes, 0);
      reserve(1 + room_after);
    }
    put('"');
  }

 private:
  static constexpr std::size_t kLongestEscape = 6;  // \u00xx

  // The rest of put_escaped from the special byte at `at`.
  void put_escaped_from(std::string_view bytes, std::size_t at) {
    std::size_t run_start = at;
    for (std::size_t i = at; i < bytes.size(); ++i) {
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

  [[gnu::noinline]] void grow(std::size_t bytes) {
    const std::size_t used = written_end();
    out_.resize(std::max(2 * out_.size(), used + bytes));
    at_ = out_.data() + used;
    end_ = out_.data() + out_.size();
  }

  std::string& out_;
  char* at_ = nullptr;
  char* end_ = nullptr;
};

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
  if (name.size() >= 8) {
    std::memcpy(&prefix, name.data(), 8);
    if constexpr (std::endian::native == std::endian::little) prefix = __builtin_bswap64(prefix);
    return {prefix, &member};
  }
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

// What one canonical write needs besides the value: the text being written
// and the members' sort keys, a stack on which each object being written
// holds its keys above those of the objects around it.
struct canonical_state {
  text_sink& sink;
  std::vector<name_key>& keys;  // sized ahead; [0, keys_used) in use
  std::size_t keys_used = 0;
};

void put_canonical(const json_value& value, canonical_state& state);

// Writes a value that is not an array or an object.
inline void put_scalar(const json_value& value, text_sink& sink) {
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
    case json_kind::array:
    case json_kind::object:
      return;
  }
}

// Writes any value; scalars without a call.
inline void put_any(const json_value& value, canonical_state& state) {
  if (value.kind < json_kind::array) put_scalar(value, state.sink);
  else put_canonical(value, state);
}

// Writes an object of `count` members whose keys stand on the key stack
// from `base`, and takes them off it.
void put_keyed_members(std::size_t base, std::size_t count, canonical_state& state) {
  text_sink& sink = state.sink;
  sort_by_name(state.keys.data() + base, count);
  sink.reserve(1);
  sink.put('{');
  for (std::size_t i = 0; i < count; ++i) {
    const json_member& member = *state.keys[base + i].member;
    if (i > 0) {
      sink.reserve(1);
      sink.put(',');
    }
    sink.put_quoted(member.name, 1);
    sink.put(':');
    put_any(member.value, state);
  }
  sink.reserve(1);
  sink.put('}');
  state.keys_used = base;
}

// Room on the key stack for `count` more keys; returns where they start.
// Indices, not pointers: the stack may move while members' values are
// written.
std::size_t push_keys(std::size_t count, canonical_state& state) {
  const std::size_t base = state.keys_used;
  state.keys_used += count;
  if (state.keys.size() < state.keys_used) [[unlikely]]
    state.keys.resize(std::max(2 * state.keys.size(), state.keys_used));
  return base;
}

void put_object(const json_value& value, canonical_state& state) {
  // Sort keys, not the members: the value itself is left as it is.
  const std::size_t count = value.members.size();
  const std::size_t base = push_keys(count, state);
  for (std::size_t i = 0; i < count; ++i) state.keys[base + i] = key_of(value.members[i]);
  put_keyed_members(base, count, state);
}

void put_canonical(const json_value& value, canonical_state& state) {
  text_sink& sink = state.sink;
  if (value.kind == json_kind::object) {
    put_object(value, state);
    return;
  }
  if (value.kind != json_kind::array) {
    put_scalar(value, sink);
    return;
  }
  sink.reserve(1);
  sink.put('[');
  bool first = true;
  for (const json_value& element : value.elements) {
    if (!first) {
      sink.reserve(1);
      sink.put(',');
    }
    first = false;
    put_any(element, state);
  }
  sink.reserve(1);
  sink.put(']');
}

// The memory a thread's canonical writes reuse: the text is written here
// and copied out whole, so a write neither grows the caller's string piece
// by piece nor walks the value twice to size it first, and each page of a
// large output is new to the caller's string only once. Kept between writes
// up to kKeptCanonicalBytes and kKeptSortKeys (larger ones are freed after
// their write).
struct canonical_scratch {
  std::string text;
  std::vector<name_key> keys;
  bool in_use = false;
};

constexpr std::size_t kKeptCanonicalBytes = std::size_t{4} << 20;
constexpr std::size_t kKeptSortKeys = std::size_t{1} << 16;  // 1 MiB of keys
constexpr std::size_t kFirstCanonicalBytes = 4096;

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

// Runs `write` on a canonical_state over the thread's scratch and appends
// what it wrote to `out`.
template <typename Write>
void write_through_scratch(std::string& out, Write write) {
  thread_local canonical_scratch kept;
  // A write from inside another (none today) takes fresh memory.
  canonical_scratch fresh;
  canonical_scratch& scratch = kept.in_use ? fresh : kept;
  scratch.in_use = true;
  struct release_on_exit {
    canonical_scratch& scratch;
    ~release_on_exit() {
      scratch.in_use = false;
      if (scratch.text.size() > kKeptCanonicalBytes) std::string().swap(scratch.text);
      if (scratch.keys.size() > kKeptSortKeys) std::vector<name_key>().swap(scratch.keys);
    }
  } release{scratch};
  text_sink sink(scratch.text, 0, kFirstCanonicalBytes);
  canonical_state state{sink, scratch.keys, 0};
  write(state);
  out.append(scratch.text.data(), sink.written_end());
}

}  // namespace

void append_escaped(std::string_view bytes, std::string& out) {
  text_sink sink(out, out.size(), bytes.size());
  sink.put_escaped(bytes);
  sink.finish();
}

std::string escape_json_string(std::string_view bytes) {
  std::string out;
  append_escaped(bytes, out);
  return out;
}

void write_canonical(const json_value& value, std::string& out) {
  write_through_scratch(out, [&](canonical_state& state) { put_canonical(value, state); });
}

void write_canonical_members(std::span<const json_member* const> members, std::string& out) {
  write_through_scratch(out, [&](canonical_state& state) {
    const std::size_t base = push_keys(members.size(), state);
    for (std::size_t i = 0; i < members.size(); ++i) state.keys[base + i] = key_of(*members[i]);
    put_keyed_members(base, members.size(), state);
  });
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
