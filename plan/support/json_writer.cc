#include "plan/support/json_writer.h"

#include "plan/support/json.h"
#include "plan/support/text.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace kiv {

// Writes the low sixteen bits as four digits, most significant nibble first; for unit 0x1B the
// digits are 0, 0, 1, B.
void AppendUnicodeEscape(std::string& out, char16_t unit) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  out += "\\u";
  out.push_back(kDigits[(unit >> 12) & 0xF]);
  out.push_back(kDigits[(unit >> 8) & 0xF]);
  out.push_back(kDigits[(unit >> 4) & 0xF]);
  out.push_back(kDigits[unit & 0xF]);
}

std::string ShownOnOneLine(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  std::size_t position = 0;
  while (position < text.size()) {
    const std::size_t start = position;
    // DecodeUtf8 moves position past one character, or past only one byte when the bytes there are
    // malformed, so position - start is the byte length used below to tell the two apart.
    const char32_t c = DecodeUtf8(text, position);
    if (c == U'\n') {
      shown += "\\n";
    } else if (c == U'\r') {
      shown += "\\r";
    } else if (c == U'\t') {
      shown += "\\t";
    } else if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029) {
      // Covers C0 controls, DEL, the C1 range (decoded from two-byte sequences such as C2 9B) and
      // U+2028 and U+2029; each fits in one UTF-16 unit, so the cast keeps the value.
      AppendUnicodeEscape(shown, static_cast<char16_t>(c));
    } else if (position - start == 1 && static_cast<unsigned char>(text[start]) >= 0x80) {
      // A byte that starts no character: a lone 0x9B is the 8-bit CSI to a
      // terminal that reads Latin-1, so it is never passed on as it is.
      static constexpr char kDigits[] = "0123456789ABCDEF";
      // A one-byte advance from a byte at or above 0x80 happens only for a byte DecodeUtf8
      // rejected; a well-formed U+FFFD takes three bytes and is copied by the last branch, while a
      // stray 0xC0 is written \xC0.
      const auto byte = static_cast<unsigned char>(text[start]);
      shown += "\\x";
      shown.push_back(kDigits[byte >> 4]);
      shown.push_back(kDigits[byte & 15]);
    } else {
      // A valid character, such as the two bytes C3 A9 of U+00E9, is copied byte for byte.
      shown.append(text.substr(start, position - start));
    }
  }
  return shown;
}

namespace {

// The escapes every string escaper here shares: the backslash and the five
// control characters that have a letter of their own. False for any other
// byte.
bool AppendShortEscape(std::string& out, unsigned char byte) {
  switch (byte) {
    case '\\': out += "\\\\"; return true;
    case '\b': out += "\\b"; return true;
    case '\t': out += "\\t"; return true;
    case '\n': out += "\\n"; return true;
    case '\f': out += "\\f"; return true;
    case '\r': out += "\\r"; return true;
    default: return false;
  }
}

}  // namespace

void EscapeForReply(std::string& out, std::string_view text) {
  // The bytes written as they are: a run of them is copied at once.
  static constexpr std::array<bool, 256> kAsIs = [] {
    std::array<bool, 256> as_is{};
    for (unsigned byte = 0x20; byte < 0x7F; ++byte) as_is[byte] = true;
    // Removes the backslash, the quotation mark and & ' + < > ` so they fall through to the switch
    // below; the lambda runs at compile time, so the table costs nothing per call.
    for (const char byte : std::string_view("\\\"&'+<>`")) as_is[static_cast<unsigned char>(byte)] = false;
    return as_is;
  }();
  for (std::size_t i = 0; i < text.size();) {
    // The run stops at the first byte not in kAsIs; a run of length zero means byte i itself needs
    // an escape.
    std::size_t run = i;
    while (run < text.size() && kAsIs[static_cast<unsigned char>(text[run])]) ++run;
    if (run > i) {
      out.append(text.data() + i, run - i);
      i = run;
      continue;
    }
    const unsigned char byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x80) {
      const char32_t cp = DecodeUtf8(text, i);
      if (cp >= 0x10000) {
        // Splits into a surrogate pair: U+1F600 minus 0x10000 is 0xF600, giving the high unit
        // 0xD800 + 0x3D = 0xD83D and the low unit 0xDC00 + 0x200 = 0xDE00.
        AppendUnicodeEscape(out, static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
        AppendUnicodeEscape(out, static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
      } else {
        AppendUnicodeEscape(out, static_cast<char16_t>(cp));
      }
      continue;
    }
    // i moves past the ASCII byte before it is escaped, so each continue below resumes at the next
    // byte.
    ++i;
    if (AppendShortEscape(out, byte)) continue;
    switch (byte) {
      case '"':
      case '&':
      case '\'':
      case '+':
      case '<':
      case '>':
      case '`':
      case 0x7F:
        AppendUnicodeEscape(out, byte);
        break;
      default:
        if (byte < 0x20)
          AppendUnicodeEscape(out, byte);
        else
          out.push_back(static_cast<char>(byte));
    }
  }
}

namespace {

// A closed range of UTF-16 units, both ends included.
struct UnitRange {
  char16_t first;
  char16_t last;
};

// The rows come from the generated table included here; SortedAndDisjoint checks them when
// compiling.
constexpr UnitRange kAuthoringEscapes[] = {
#include "plan/support/unicode_escapes.inc"
};

constexpr bool SortedAndDisjoint() {
  for (std::size_t i = 0; i < std::size(kAuthoringEscapes); ++i) {
    if (kAuthoringEscapes[i].first > kAuthoringEscapes[i].last) return false;
    // Each row must start after the previous one ends; a shared or overlapping unit fails the
    // build.
    if (i > 0 && kAuthoringEscapes[i - 1].last >= kAuthoringEscapes[i].first) return false;
  }
  return true;
}
// The look-up below is a binary search.
static_assert(SortedAndDisjoint(), "the escape ranges must be sorted and disjoint");

bool EscapedForAuthoring(char16_t unit) {
  const auto* end = std::end(kAuthoringEscapes);
  // upper_bound finds the first row whose start exceeds unit, so only the row before it can hold
  // unit: with rows 10–20 and 30–40, unit 25 lands on the second, steps back to the first and
  // fails 25 <= 20.
  const auto* row = std::upper_bound(std::begin(kAuthoringEscapes), end, unit,
                                     [](char16_t u, const UnitRange& r) { return u < r.first; });
  // A unit below the first row's start yields the begin iterator and so false.
  return row != std::begin(kAuthoringEscapes) && unit <= (row - 1)->last;
}

}  // namespace

void EscapeForAuthoring(std::string& out, std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char byte = static_cast<unsigned char>(text[i]);
    // ASCII needs no table: the quotation mark, backslash and controls are escaped, and every
    // other printable byte, & < > and ' included, is kept.
    if (byte < 0x80) {
      ++i;
      if (AppendShortEscape(out, byte)) continue;
      if (byte == '"')
        out += "\\\"";
      else if (byte < 0x20 || byte == 0x7F)
        AppendUnicodeEscape(out, byte);
      else
        out.push_back(static_cast<char>(byte));
      continue;
    }
    const std::size_t start = i;
    const char32_t cp = DecodeUtf8(text, i);
    // Every character above U+FFFF is written as two surrogate escapes, whatever its category.
    if (cp >= 0x10000) {
      AppendUnicodeEscape(out, static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      AppendUnicodeEscape(out, static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    } else if (EscapedForAuthoring(static_cast<char16_t>(cp)) ||
               (cp == kReplacementCharacter && i == start + 1)) {
      // A malformed byte decodes to U+FFFD and moves on one byte; it is
      // written escaped so that the line stays valid UTF-8.
      AppendUnicodeEscape(out, static_cast<char16_t>(cp));
    } else {
      out.append(text.substr(start, i - start));
    }
  }
}

// After a key, the value stays on the key's line with no comma; with no open container nothing is
// written, so top-level values get no separator.
void JsonWriter::Separate() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (has_value_.empty()) return;
  if (has_value_.back()) text_.push_back(',');
  has_value_.back() = true;
  // With indent 2, BeginObject, Key("a"), Int(1) and EndObject write "{", then "\n  " from the
  // key's Separate, then "\"a\": 1", then "\n}" from Close.
  if (layout_.indent != 0) NewLine(has_value_.size());
}

void JsonWriter::NewLine(std::size_t depth) {
  text_ += layout_.line_end;
  text_.append(layout_.indent * depth, ' ');
}

// A container must be open, since back() and pop_back() on an empty stack are undefined; the new
// line at the parent's depth comes only if the container held a value, so an empty one stays [] or
// {}.
void JsonWriter::Close(char bracket) {
  const bool had_value = has_value_.back();
  has_value_.pop_back();
  if (had_value && layout_.indent != 0) NewLine(has_value_.size());
  text_.push_back(bracket);
}

void JsonWriter::Quoted(std::string_view text) {
  text_.push_back('"');
  // The escaper appends straight into text_, with no temporary string.
  escaper_(text_, text);
  text_.push_back('"');
}

JsonWriter& JsonWriter::BeginObject() {
  Separate();
  text_.push_back('{');
  has_value_.push_back(false);
  return *this;
}

JsonWriter& JsonWriter::EndObject() {
  Close('}');
  return *this;
}

JsonWriter& JsonWriter::BeginArray() {
  Separate();
  text_.push_back('[');
  has_value_.push_back(false);
  return *this;
}

JsonWriter& JsonWriter::EndArray() {
  Close(']');
  return *this;
}

JsonWriter& JsonWriter::Key(std::string_view name) {
  Separate();
  Quoted(name);
  // With an indent the colon gets a trailing blank; after_key_ then makes the value's Separate
  // write nothing.
  text_ += layout_.indent != 0 ? ": " : ":";
  after_key_ = true;
  return *this;
}

JsonWriter& JsonWriter::String(std::string_view text) {
  Separate();
  Quoted(text);
  return *this;
}

JsonWriter& JsonWriter::Bool(bool value) {
  Separate();
  text_ += value ? "true" : "false";
  return *this;
}

JsonWriter& JsonWriter::Null() {
  Separate();
  text_ += "null";
  return *this;
}

JsonWriter& JsonWriter::Int(std::int64_t value) {
  Separate();
  text_ += std::to_string(value);
  return *this;
}

JsonWriter& JsonWriter::Raw(std::string_view json) {
  Separate();
  // The text is not checked; whatever it holds becomes part of the document as given.
  text_ += json;
  return *this;
}

JsonWriter& JsonWriter::Value(const JsonValue& value) {
  switch (value.kind()) {
    case JsonKind::kNull: return Null();
    case JsonKind::kBoolean: return Bool(value.boolean());
    case JsonKind::kNumber: return Raw(value.raw());
    case JsonKind::kString: return String(value.string());
    case JsonKind::kArray:
      BeginArray();
      for (const JsonValue& item : value.items()) Value(item);
      return EndArray();
    case JsonKind::kObject:
      BeginObject();
      // Key returns the writer, so each member's value follows its name at once, recursing for
      // nested containers.
      for (const JsonMember& member : value.members()) Key(member.name).Value(member.value);
      return EndObject();
  }
  // Reached only for a kind outside the six handled above, writing nothing.
  return *this;
}

}  // namespace kiv
