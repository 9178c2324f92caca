// The strict reader: one pass over the text, first error wins.
#include <array>
#include <cstring>
#include <memory>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "runtime/json/json.h"
#include "runtime/json/keyed_hash.h"
#include "runtime/json/number.h"
#include "runtime/json/plain_run.h"

namespace brenmoor {
namespace {

// Objects with more members than this check duplicate names through a hash
// index instead of a scan, so a document of 200,000 members reads in linear
// time while small objects (almost all of them) stay allocation-free.
constexpr std::size_t kLinearDuplicateScanLimit = 16;

// Open-addressing index of an object's member names. Slots hold member
// positions (plus one; zero is empty), not names, so nothing is copied and
// the members vector may reallocate freely.
class member_name_index {
 public:
  // True when `name` is among the first `count` members; otherwise
  // remembers that it is the name of members[count].
  bool contains_or_add(const std::pmr::vector<json_member>& members, std::size_t count,
                       std::string_view name) {
    if (2 * (count + 1) > slots_.size()) rebuild(members, count, 4 * (count + 1));
    std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = hash(name) & mask;; slot = (slot + 1) & mask) {
      if (slots_[slot] == 0) {
        slots_[slot] = count + 1;
        return false;
      }
      if (members[slots_[slot] - 1].name == name) return true;
    }
  }

 private:
  static std::size_t hash(std::string_view name) { return keyed_text_hash{}(name); }

  void rebuild(const std::pmr::vector<json_member>& members, std::size_t count,
               std::size_t at_least) {
    std::size_t size = 64;
    while (size < at_least) size *= 2;
    slots_.assign(size, 0);
    for (std::size_t i = 0; i < count; ++i) {
      std::size_t slot = hash(members[i].name) & (size - 1);
      while (slots_[slot] != 0) slot = (slot + 1) & (size - 1);
      slots_[slot] = i + 1;
    }
  }

  std::vector<std::size_t> slots_;
};

class json_reader {
 public:
  // With an arena the value borrows (parse_json_borrowing); without one it
  // owns everything (parse_json). Scratch space comes from the arena, or
  // from the heap.
  json_reader(std::string_view text, std::pmr::memory_resource* arena)
      : text_(text),
        arena_(arena),
        scratch_(arena != nullptr ? arena : std::pmr::new_delete_resource()),
        element_scratch_(scratch_),
        member_scratch_(scratch_),
        decoded_(scratch_) {}

  json_parse_result read_document() {
    json_parse_result result;
    skip_white_space();
    if (read_value(result.value, 0)) {
      skip_white_space();
      if (pos_ < text_.size()) reader_error("trailing content after the top-level value");
    }
    if (!error_.empty()) {
      result.value = json_value();
      result.error = std::move(error_);
    }
    return result;
  }

 private:
  bool at_end() const { return pos_ >= text_.size(); }
  unsigned char peek() const { return static_cast<unsigned char>(text_[pos_]); }

  void skip_white_space() {
    while (pos_ < text_.size()) {
      char c = text_[pos_];
      if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return;
      ++pos_;
    }
  }

  // Records the first error at the current position and returns false so
  // callers can `return reader_error(...)`.
  bool reader_error(std::string_view message) {
    if (!error_.empty()) return false;
    std::size_t line = 1;
    std::size_t line_start = 0;
    for (std::size_t i = 0; i < pos_ && i < text_.size(); ++i) {
      if (text_[i] == '\n') {
        ++line;
        line_start = i + 1;
      }
    }
    error_ = "line " + std::to_string(line) + ", column " +
             std::to_string(pos_ - line_start + 1) + ": ";
    error_ += message;
    return false;
  }

  bool read_value(json_value& out, int depth) {
    if (depth > kMaxJsonDepth) return reader_error("nesting is deeper than this reader accepts");
    if (at_end()) return reader_error("expected a value, found the end of the document");
    switch (text_[pos_]) {
      case '"':
        out.kind = json_kind::string;
        ++pos_;
        return read_string(out.string);
      case '[':
        return read_array(out, depth);
      case '{':
        return read_object(out, depth);
      case 't':
        out.kind = json_kind::boolean;
        out.boolean = true;
        return read_literal("true");
      case 'f':
        out.kind = json_kind::boolean;
        out.boolean = false;
        return read_literal("false");
      case 'n':
        return read_literal("null");
      default:
        return read_number(out);
    }
  }

  bool read_literal(std::string_view word) {
    if (text_.substr(pos_, word.size()) != word) return reader_error("unrecognised literal");
    pos_ += word.size();
    return true;
  }

  static bool is_digit(char c) { return c >= '0' && c <= '9'; }

  bool read_number(json_value& out) {
    std::size_t start = pos_;
    if (!at_end() && text_[pos_] == '-') ++pos_;
    if (at_end() || !is_digit(text_[pos_])) return reader_error("expected a number");
    if (text_[pos_] == '0') {
      ++pos_;
    } else {
      while (!at_end() && is_digit(text_[pos_])) ++pos_;
    }
    if (!at_end() && text_[pos_] == '.') {
      ++pos_;
      if (at_end() || !is_digit(text_[pos_]))
        return reader_error("expected a digit after the decimal point");
      while (!at_end() && is_digit(text_[pos_])) ++pos_;
    }
    if (!at_end() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
      ++pos_;
      if (!at_end() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
      if (at_end() || !is_digit(text_[pos_])) return reader_error("expected a digit in the exponent");
      while (!at_end() && is_digit(text_[pos_])) ++pos_;
    }
    std::optional<double> number = json_number_from_text(text_.substr(start, pos_ - start));
    if (!number) {
      // An infinity would be written back as text that is not JSON.
      pos_ = start;
      return reader_error("the number is too large for a double");
    }
    out.kind = json_kind::number;
    out.number = *number;
    return true;
  }

  static int hex_digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  // Reads four hexadecimal digits after "\u"; pos_ stands on the first.
  bool read_hex4(unsigned& unit) {
    if (text_.size() - pos_ < 4) return reader_error("truncated \\u escape");
    unit = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      int digit = hex_digit_value(text_[pos_ + i]);
      if (digit < 0) return reader_error("a \\u escape is not four hex digits");
      unit = unit * 16 + static_cast<unsigned>(digit);
    }
    pos_ += 4;
    return true;
  }

  static void append_utf8(unsigned code_point, std::pmr::string& out) {
    if (code_point < 0x80) {
      out += static_cast<char>(code_point);
    } else if (code_point < 0x800) {
      out += static_cast<char>(0xC0 | (code_point >> 6));
      out += static_cast<char>(0x80 | (code_point & 0x3F));
    } else if (code_point < 0x10000) {
      out += static_cast<char>(0xE0 | (code_point >> 12));
      out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code_point & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (code_point >> 18));
      out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code_point & 0x3F));
    }
  }

  // pos_ stands on the byte after "u".
  bool read_unicode_escape(std::pmr::string& out) {
    unsigned unit = 0;
    if (!read_hex4(unit)) return false;
    if (unit >= 0xDC00 && unit <= 0xDFFF)
      return reader_error("a low surrogate appears without a high surrogate");
    if (unit < 0xD800 || unit > 0xDBFF) {
      append_utf8(unit, out);
      return true;
    }
    if (text_.substr(pos_, 2) != "\\u")
      return reader_error("a high surrogate is not followed by a low surrogate");
    pos_ += 2;
    unsigned low = 0;
    if (!read_hex4(low)) return false;
    if (low < 0xDC00 || low > 0xDFFF)
      return reader_error("a high surrogate is not followed by a low surrogate");
    append_utf8(0x10000 + (unit - 0xD800) * 0x400 + (low - 0xDC00), out);
    return true;
  }

  // pos_ stands on the byte after the opening quotation mark. A string
  // without escapes is borrowed from the text (or copied when the value
  // owns); one with escapes is decoded once, into the arena or the heap.
  bool read_string(json_string& out) {
    const std::size_t start = pos_;
    pos_ += plain_run_length(text_.data() + pos_, text_.size() - pos_);
    if (!at_end() && text_[pos_] == '"') {
      const std::string_view bytes = text_.substr(start, pos_ - start);
      ++pos_;
      if (arena_ != nullptr) out = json_string::borrowed(bytes);
      else out.assign(bytes);
      return true;
    }
    decoded_.assign(text_.data() + start, pos_ - start);
    if (!read_escaped_string(decoded_)) return false;
    if (arena_ == nullptr) {
      out.assign(decoded_);
      return true;
    }
    char* bytes = static_cast<char*>(arena_->allocate(decoded_.size(), 1));
    std::memcpy(bytes, decoded_.data(), decoded_.size());
    out = json_string::borrowed(std::string_view(bytes, decoded_.size()));
    return true;
  }

  // The rest of a string from the first byte that is not plain, appended to
  // `out`.
  bool read_escaped_string(std::pmr::string& out) {
    while (true) {
      const std::size_t run = pos_ + plain_run_length(text_.data() + pos_, text_.size() - pos_);
      out.append(text_.data() + pos_, run - pos_);
      pos_ = run;
      if (at_end()) return reader_error("unterminated string");
      unsigned char c = peek();
      if (c == '"') {
        ++pos_;
        return true;
      }
      if (c < 0x20) return reader_error("a raw control character is not allowed in a string");
      ++pos_;  // the backslash
      if (at_end()) return reader_error("unterminated escape");
      char letter = text_[pos_++];
      switch (letter) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u':
          if (!read_unicode_escape(out)) return false;
          break;
        default:
          return reader_error("unrecognised escape");
      }
    }
  }

  // Elements and members are gathered in a scratch vector kept per depth
  // and moved into the value at their final count: one allocation per
  // container instead of one per doubling. The scratch vectors live in the
  // arena too (or on the heap when the value owns).
  template <typename T>
  std::pmr::vector<T>& scratch_at(std::pmr::vector<std::pmr::vector<T>>& stack, int depth) {
    while (stack.size() <= static_cast<std::size_t>(depth)) stack.emplace_back();
    std::pmr::vector<T>& scratch = stack[static_cast<std::size_t>(depth)];
    scratch.clear();
    return scratch;
  }

  // The container of the gathered elements: a span in the arena, or owned.
  template <typename T>
  json_list<T> take(std::pmr::vector<T>& scratch) {
    json_list<T> list;
    if (arena_ != nullptr) {
      T* data = static_cast<T*>(arena_->allocate(scratch.size() * sizeof(T), alignof(T)));
      std::uninitialized_move(scratch.begin(), scratch.end(), data);
      list = json_list<T>::borrowed(data, scratch.size());
    } else {
      list.reserve(scratch.size());
      for (T& element : scratch) list.emplace_back(std::move(element));
    }
    scratch.clear();
    return list;
  }

  bool read_array(json_value& out, int depth) {
    out.kind = json_kind::array;
    ++pos_;
    skip_white_space();
    if (!at_end() && text_[pos_] == ']') {
      ++pos_;
      return true;
    }
    scratch_at(element_scratch_, depth);
    while (true) {
      skip_white_space();
      // The element is read in place. Deeper levels may grow element_scratch_,
      // but that moves the inner vectors without moving their elements, so
      // the reference stays valid; the vector itself is looked up afresh.
      json_value& element = element_scratch_[static_cast<std::size_t>(depth)].emplace_back();
      if (!read_value(element, depth + 1)) return false;
      skip_white_space();
      if (!at_end() && text_[pos_] == ',') {
        ++pos_;
        continue;
      }
      if (!at_end() && text_[pos_] == ']') {
        ++pos_;
        out.elements = take(element_scratch_[static_cast<std::size_t>(depth)]);
        return true;
      }
      return reader_error("expected ',' or ']' in an array");
    }
  }

  bool read_object(json_value& out, int depth) {
    out.kind = json_kind::object;
    ++pos_;
    skip_white_space();
    if (!at_end() && text_[pos_] == '}') {
      ++pos_;
      return true;
    }
    scratch_at(member_scratch_, depth);
    const auto members = [this, depth]() -> std::pmr::vector<json_member>& {
      return member_scratch_[static_cast<std::size_t>(depth)];
    };
    member_name_index names;  // used once the object grows large
    while (true) {
      skip_white_space();
      if (at_end() || text_[pos_] != '"') return reader_error("expected a quoted member name");
      ++pos_;
      // Read in place, like array elements; on failure the scratch entry is
      // simply discarded with the document.
      json_member& member = members().emplace_back();
      if (!read_string(member.name)) return false;
      if (is_duplicate(members(), names, member.name))
        return reader_error("duplicate member name '" + std::string(member.name) + "'");
      skip_white_space();
      if (at_end() || text_[pos_] != ':') return reader_error("expected ':' after the member name");
      ++pos_;
      skip_white_space();
      if (!read_value(member.value, depth + 1)) return false;
      skip_white_space();
      if (!at_end() && text_[pos_] == ',') {
        ++pos_;
        continue;
      }
      if (!at_end() && text_[pos_] == '}') {
        ++pos_;
        out.members = take(members());
        return true;
      }
      return reader_error("expected ',' or '}' in an object");
    }
  }

  // True when `name`, held by the last of `members`, is already the name of
  // an earlier member; remembers it otherwise.
  static bool is_duplicate(const std::pmr::vector<json_member>& members, member_name_index& names,
                           std::string_view name) {
    const std::size_t earlier = members.size() - 1;
    if (earlier < kLinearDuplicateScanLimit) {
      for (std::size_t i = 0; i < earlier; ++i)
        if (members[i].name == name) return true;
      return false;
    }
    return names.contains_or_add(members, earlier, name);
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  std::string error_;
  std::pmr::memory_resource* arena_;    // null when the value owns
  std::pmr::memory_resource* scratch_;  // the arena or the heap
  std::pmr::vector<std::pmr::vector<json_value>> element_scratch_;
  std::pmr::vector<std::pmr::vector<json_member>> member_scratch_;
  std::pmr::string decoded_;  // a string with escapes, decoded
};

}  // namespace

json_parse_result parse_json(std::string_view text) {
  return json_reader(text, nullptr).read_document();
}

json_parse_result parse_json_borrowing(std::string_view text, std::pmr::memory_resource& arena) {
  return json_reader(text, &arena).read_document();
}

}  // namespace brenmoor
