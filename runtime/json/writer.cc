// The canonical and the indenting writer, and the string escaping they share.
#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <vector>

#include "runtime/json/json.h"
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

bool name_less(const json_member* a, const json_member* b) {
  // std::string compares through char_traits<char>, which orders bytes as
  // unsigned char, a prefix first.
  return a->name < b->name;
}

void write_indentation(std::string& out, int indent, int level) {
  if (indent < 1 || level < 1) return;
  out.append(static_cast<std::size_t>(indent) * static_cast<std::size_t>(level), ' ');
}

}  // namespace

void append_escaped(std::string_view bytes, std::string& out) {
  // Bytes written as an escape: the control bytes, '"' and '\\'. One table
  // lookup per byte; runs between escapes are appended whole.
  static constexpr std::array<bool, 256> kEscaped = [] {
    std::array<bool, 256> escaped{};
    for (int c = 0; c < 0x20; ++c) escaped[static_cast<std::size_t>(c)] = true;
    escaped['"'] = true;
    escaped['\\'] = true;
    return escaped;
  }();
  std::size_t run_start = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Whole plain runs are skipped eight bytes at a time.
    i += plain_run_length(bytes.data() + i, bytes.size() - i);
    if (i == bytes.size()) break;
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (!kEscaped[c]) continue;
    out.append(bytes.data() + run_start, i - run_start);
    run_start = i + 1;
    out += '\\';
    if (c == '"' || c == '\\') {
      out += static_cast<char>(c);
    } else if (char letter = short_escape(c)) {
      out += letter;
    } else {
      out += "u00";
      out += kHexDigits[c >> 4];
      out += kHexDigits[c & 0xF];
    }
  }
  out.append(bytes.data() + run_start, bytes.size() - run_start);
}

std::string escape_json_string(std::string_view bytes) {
  std::string out;
  append_escaped(bytes, out);
  return out;
}

void write_canonical(const json_value& value, std::string& out) {
  if (value.kind == json_kind::array) {
    out += '[';
    bool first = true;
    for (const json_value& element : value.elements) {
      if (!first) out += ',';
      first = false;
      write_canonical(element, out);
    }
    out += ']';
    return;
  }
  if (value.kind == json_kind::object) {
    // Sort pointers, not the members: the value itself is left as it is.
    // Small objects (nearly all) sort on the stack without an allocation.
    constexpr std::size_t kStackMembers = 16;
    std::array<const json_member*, kStackMembers> on_stack;
    std::vector<const json_member*> on_heap;
    const std::size_t count = value.members.size();
    const json_member** sorted = on_stack.data();
    if (count > kStackMembers) {
      on_heap.resize(count);
      sorted = on_heap.data();
    }
    for (std::size_t i = 0; i < count; ++i) sorted[i] = &value.members[i];
    if (!std::is_sorted(sorted, sorted + count, name_less)) std::sort(sorted, sorted + count, name_less);
    out += '{';
    bool first = true;
    for (const json_member* member : std::span(sorted, count)) {
      if (!first) out += ',';
      first = false;
      append_quoted(member->name, out);
      out += ':';
      write_canonical(member->value, out);
    }
    out += '}';
    return;
  }
  write_scalar(value, out);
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
