#include "plan/support/json.h"

#include <simdjson.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <limits>
#include <new>
#include <optional>

#include "plan/support/errors.h"
#include "plan/support/text.h"

namespace kiv {
namespace {
std::string ReadingMessage(simdjson::error_code error);
}  // namespace

// Walks simdjson's DOM and the input text in step. The DOM gives each value's
// kind and its unescaped strings in document order (duplicate members
// included); the walk over the text, which simdjson has already checked,
// finds where each value begins and ends.
class JsonDocumentBuilder {
 public:
  // Members of the root object named `shallow` (none when empty) are kept
  // as their kind and raw text only.
  JsonDocumentBuilder(std::string_view text, std::string_view shallow) : text_(text), shallow_(shallow) {}

  JsonValue Build(simdjson::dom::element element) {
    SkipBlanks();
    const std::size_t start = position_;
    JsonValue value;
    switch (element.type()) {
      case simdjson::dom::element_type::ARRAY: {
        value.kind_ = JsonKind::kArray;
        Descend();
        ++position_;  // [
        simdjson::dom::array array;
        if (element.get_array().get(array)) break;  // the type was checked above
        value.items_.reserve(array.size());
        for (simdjson::dom::element item : array) {
          SkipSeparator(',');
          value.items_.push_back(Build(item));
        }
        SkipSeparator(']');
        --depth_;
        break;
      }
      case simdjson::dom::element_type::OBJECT: {
        value.kind_ = JsonKind::kObject;
        Descend();
        ++position_;  // {
        simdjson::dom::object object;
        if (element.get_object().get(object)) break;
        value.members_.reserve(object.size());
        for (simdjson::dom::key_value_pair field : object) {
          SkipSeparator(',');
          SkipBlanks();
          SkipString();
          SkipSeparator(':');
          const bool shallow = depth_ == 1 && !shallow_.empty() && field.key == shallow_;
          value.members_.push_back(JsonMember{std::string(field.key), shallow ? Shallow(field.value) : Build(field.value)});
        }
        SkipSeparator('}');
        --depth_;
        break;
      }
      case simdjson::dom::element_type::STRING:
        value.kind_ = JsonKind::kString;
        value.string_ = std::string(element.get_string().value_unsafe());
        SkipString();
        break;
      case simdjson::dom::element_type::INT64:
      case simdjson::dom::element_type::UINT64:
      case simdjson::dom::element_type::DOUBLE:
        value.kind_ = JsonKind::kNumber;
        while (position_ < text_.size() && IsNumberByte(text_[position_])) ++position_;
        break;
      case simdjson::dom::element_type::BOOL:
        value.kind_ = JsonKind::kBoolean;
        position_ += element.get_bool().value_unsafe() ? 4 : 5;
        break;
      case simdjson::dom::element_type::NULL_VALUE:
        value.kind_ = JsonKind::kNull;
        position_ += 4;
        break;
    }
    value.raw_ = text_.substr(start, position_ - start);
    return value;
  }

 private:
  // An array or object as its kind and raw text, its brackets still counted
  // against the nesting limit as Build counts them; other values as Build
  // reads them.
  JsonValue Shallow(simdjson::dom::element element) {
    const simdjson::dom::element_type type = element.type();
    if (type != simdjson::dom::element_type::ARRAY && type != simdjson::dom::element_type::OBJECT)
      return Build(element);
    SkipBlanks();
    const std::size_t start = position_;
    JsonValue value;
    value.kind_ = type == simdjson::dom::element_type::ARRAY ? JsonKind::kArray : JsonKind::kObject;
    const std::size_t outside = depth_;
    while (position_ < text_.size()) {
      const char c = text_[position_];
      if (c == '"') {
        SkipString();
        continue;
      }
      ++position_;
      if (c == '[' || c == '{') {
        Descend();
      } else if (c == ']' || c == '}') {
        if (--depth_ == outside) break;
      }
    }
    value.raw_ = text_.substr(start, position_ - start);
    return value;
  }

  // simdjson counts a value inside the deepest array as a level of its own
  // and an empty array as none, so it is given one level more and the
  // arrays and objects are counted here: kMaxJsonDepth of them read,
  // whatever the deepest holds.
  void Descend() {
    if (++depth_ > kMaxJsonDepth)
      throw Error(ErrorKind::kJsonReading, ReadingMessage(simdjson::DEPTH_ERROR));
  }

  static bool IsNumberByte(char c) {
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
  }

  void SkipBlanks() {
    while (position_ < text_.size() && (text_[position_] == ' ' || text_[position_] == '\t' ||
                                        text_[position_] == '\n' || text_[position_] == '\r'))
      ++position_;
  }

  // Skips blanks and, when it is next, the given punctuation.
  void SkipSeparator(char punctuation) {
    SkipBlanks();
    if (position_ < text_.size() && text_[position_] == punctuation) ++position_;
  }

  // In text simdjson has checked, a quote ends the string unless an odd
  // number of backslashes stands right before it.
  void SkipString() {
    std::size_t at = position_ + 1;  // after the opening quote
    for (;;) {
      const std::size_t quote = text_.find('"', at);
      if (quote == std::string_view::npos) {
        position_ = text_.size() + 1;
        return;
      }
      std::size_t backslashes = 0;
      while (quote - backslashes > at && text_[quote - backslashes - 1] == '\\') ++backslashes;
      if (backslashes % 2 == 0) {
        position_ = quote + 1;
        return;
      }
      at = quote + 1;
    }
  }

  std::string_view text_;
  std::string_view shallow_;
  std::size_t position_ = 0;
  std::size_t depth_ = 0;
};

namespace {

// Whether the text is one number as RFC 8259 writes it: an optional minus,
// 0 or a digit 1-9 and more digits, an optional fraction of one digit or
// more, an optional exponent of one digit or more with an optional sign.
bool IsJsonNumber(std::string_view text) {
  std::size_t at = 0;
  auto digits = [&] {
    const std::size_t from = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    return at - from;
  };
  if (at < text.size() && text[at] == '-') ++at;
  if (at < text.size() && text[at] == '0') {
    ++at;
  } else if (digits() == 0) {
    return false;
  }
  if (at < text.size() && text[at] == '.') {
    ++at;
    if (digits() == 0) return false;
  }
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    if (digits() == 0) return false;
  }
  return at == text.size();
}

// simdjson refuses numbers that neither a 64-bit integer nor a double holds
// (twenty-digit integers, 1E+400), which RFC 8259 allows. For such a text the
// DOM is built from a copy in which every number the grammar allows, of
// three bytes or more, is written "0.0...0" with as many bytes: kinds,
// strings and positions stay as they were, and each value's raw text is
// still taken from the input. A number the grammar refuses is left for
// simdjson to refuse.
std::string WithPlainNumbers(std::string_view text) {
  std::string plain(text);
  std::size_t at = 0;
  while (at < plain.size()) {
    const char c = plain[at];
    if (c == '"') {
      ++at;
      while (at < plain.size() && plain[at] != '"') at += plain[at] == '\\' ? 2 : 1;
      ++at;
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      std::size_t end = at;
      while (end < plain.size() && std::string_view("0123456789+-.eE").find(plain[end]) != std::string_view::npos)
        ++end;
      if (end - at >= 3 && IsJsonNumber(std::string_view(plain).substr(at, end - at))) {
        plain[at] = '0';
        plain[at + 1] = '.';
        std::fill(plain.begin() + static_cast<std::ptrdiff_t>(at + 2), plain.begin() + static_cast<std::ptrdiff_t>(end),
                  '0');
      }
      at = end;
    } else {
      ++at;
    }
  }
  return plain;
}

// Every refusal of a text as not JSON begins so; NotJsonAt knows them by it.
constexpr std::string_view kNotJson = "the text is not valid JSON";

std::string ReadingMessage(simdjson::error_code error) {
  // Running out of memory is no fault of the text.
  if (error == simdjson::MEMALLOC) throw std::bad_alloc();
  const std::string not_json(kNotJson);
  switch (error) {
    case simdjson::DEPTH_ERROR:
      return not_json + ": it nests arrays and objects more than " + std::to_string(kMaxJsonDepth) + " deep";
    case simdjson::EMPTY:
      return not_json + ": it is empty";
    case simdjson::UTF8_ERROR:
      return not_json + ": it is not valid UTF-8";
    default:
      return not_json + ". " + simdjson::error_message(error);
  }
}

// Finds the first byte at which a text stops being JSON (RFC 8259, as
// simdjson reads it). One pass, with a stack of the open brackets no deeper
// than kMaxJsonDepth, so the cost is linear in the text.
class FaultFinder {
 public:
  // A leading byte-order mark is passed over, as Parse passes over it;
  // offsets still count from the text's first byte.
  explicit FaultFinder(std::string_view text)
      : text_(text), at_(text.size() - WithoutByteOrderMark(text).size()) {}

  // The offset of the first fault; npos for a JSON text.
  std::size_t Find() {
    std::string open;
    for (;;) {
      if (!Value(open)) return at_;
      // After a value: close brackets, or a comma and the next member.
      for (;;) {
        Blank();
        if (open.empty()) return at_ == text_.size() ? std::string_view::npos : at_;
        if (at_ == text_.size()) return at_;
        const char c = text_[at_];
        if (c == (open.back() == '{' ? '}' : ']')) {
          ++at_;
          open.pop_back();
          continue;
        }
        if (c != ',') return at_;
        ++at_;
        if (open.back() == '{' && !Name()) return at_;
        break;
      }
    }
  }

 private:
  bool More() const { return at_ < text_.size(); }
  char Byte() const { return text_[at_]; }

  void Blank() {
    while (More() && (Byte() == ' ' || Byte() == '\t' || Byte() == '\n' || Byte() == '\r')) ++at_;
  }

  // A member's name and its colon.
  bool Name() {
    Blank();
    if (!More() || Byte() != '"' || !String()) return false;
    Blank();
    if (!More() || Byte() != ':') return false;
    ++at_;
    return true;
  }

  // One value, or the opening of an array or object (pushed on `open`,
  // with its first member's name read); false at a fault.
  bool Value(std::string& open) {
    for (;;) {
      Blank();
      if (!More()) return false;
      const char c = Byte();
      if (c == '[' || c == '{') {
        if (open.size() == kMaxJsonDepth) return false;
        ++at_;
        open.push_back(c);
        Blank();
        if (More() && Byte() == (c == '{' ? '}' : ']')) {
          ++at_;
          open.pop_back();
          return true;
        }
        if (c == '{' && !Name()) return false;
        continue;
      }
      if (c == '"') return String();
      if (c == 't') return Word("true");
      if (c == 'f') return Word("false");
      if (c == 'n') return Word("null");
      if (c == '-' || (c >= '0' && c <= '9')) return Number();
      return false;
    }
  }

  bool Word(std::string_view word) {
    for (char c : word) {
      if (!More() || Byte() != c) return false;
      ++at_;
    }
    return true;
  }

  std::size_t Digits() {
    const std::size_t from = at_;
    while (More() && Byte() >= '0' && Byte() <= '9') ++at_;
    return at_ - from;
  }

  bool Number() {
    if (Byte() == '-') ++at_;
    if (More() && Byte() == '0') {
      ++at_;
    } else if (Digits() == 0) {
      return false;
    }
    if (More() && Byte() == '.') {
      ++at_;
      if (Digits() == 0) return false;
    }
    if (More() && (Byte() == 'e' || Byte() == 'E')) {
      ++at_;
      if (More() && (Byte() == '+' || Byte() == '-')) ++at_;
      if (Digits() == 0) return false;
    }
    return true;
  }

  // Four hexadecimal digits after "\u"; nullopt, at the first that is not.
  std::optional<unsigned> Hex() {
    unsigned unit = 0;
    for (int k = 0; k < 4; ++k, ++at_) {
      if (!More() || !std::isxdigit(static_cast<unsigned char>(Byte()))) return std::nullopt;
      const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(Byte())));
      unit = unit * 16 + static_cast<unsigned>(c <= '9' ? c - '0' : c - 'a' + 10);
    }
    return unit;
  }

  bool String() {
    ++at_;  // the opening quotation mark
    while (More()) {
      const auto c = static_cast<unsigned char>(Byte());
      if (c == '"') {
        ++at_;
        return true;
      }
      if (c < 0x20) return false;
      if (c == '\\') {
        ++at_;
        if (!More()) return false;
        if (std::string_view("\"\\/bfnrt").find(Byte()) != std::string_view::npos) {
          ++at_;
          continue;
        }
        if (Byte() != 'u') return false;
        const std::size_t escape = at_ - 1;
        ++at_;
        const std::optional<unsigned> unit = Hex();
        if (!unit) return false;
        if (*unit >= 0xDC00 && *unit <= 0xDFFF) {
          at_ = escape;
          return false;
        }
        if (*unit >= 0xD800 && *unit <= 0xDBFF) {
          // A high surrogate must be followed by the escape of a low one.
          if (!Word("\\u")) {
            at_ = escape;
            return false;
          }
          const std::size_t low_escape = at_ - 2;
          const std::optional<unsigned> low = Hex();
          if (!low) return false;
          if (*low < 0xDC00 || *low > 0xDFFF) {
            at_ = low_escape;
            return false;
          }
        }
        continue;
      }
      if (c < 0x80) {
        ++at_;
        continue;
      }
      std::size_t next = at_;
      const char32_t decoded = DecodeUtf8(text_, next);
      if (decoded == kReplacementCharacter && next - at_ == 1) return false;
      at_ = next;
    }
    return false;
  }

  std::string_view text_;
  std::size_t at_;
};

}  // namespace

std::string_view NameOf(JsonKind kind) {
  switch (kind) {
    case JsonKind::kNull: return "null";
    case JsonKind::kBoolean: return "boolean";
    case JsonKind::kNumber: return "number";
    case JsonKind::kString: return "string";
    case JsonKind::kArray: return "array";
    case JsonKind::kObject: return "object";
  }
  return "unknown";
}

double JsonValue::number() const {
  if (kind_ != JsonKind::kNumber) return 0;
  // from_chars reads the JSON grammar's number whatever the C locale's
  // decimal separator (strtod would stop at the point under de_DE).
  double value = 0;
  const auto [end, error] = std::from_chars(raw_.data(), raw_.data() + raw_.size(), value);
  if (error != std::errc::result_out_of_range) return value;
  // Beyond a double's range: too large or too small in magnitude. The
  // decimal exponent of the first significant digit tells which.
  const bool negative = raw_.starts_with('-');
  const std::string_view mantissa = raw_.substr(0, raw_.find_first_of("eE"));
  const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
  const std::size_t first = mantissa.find_first_of("123456789");
  if (first == std::string_view::npos) return negative ? -0.0 : 0.0;
  // Digits from the first significant one to the point: positive for
  // 1234.5 (4), zero or less for 0.001 (-2).
  std::int64_t magnitude = first < point ? static_cast<std::int64_t>(point - first)
                                         : -static_cast<std::int64_t>(first - point - 1);
  if (mantissa.size() < raw_.size()) {
    std::string_view exponent = raw_.substr(mantissa.size() + 1);
    const bool below = exponent.starts_with('-');
    if (exponent.starts_with('-') || exponent.starts_with('+')) exponent.remove_prefix(1);
    // An exponent of more digits than a double's range needs decides alone.
    std::int64_t shift = 0;
    for (char digit : exponent) shift = std::min<std::int64_t>(shift * 10 + (digit - '0'), 1'000'000);
    magnitude += below ? -shift : shift;
  }
  const double huge = std::numeric_limits<double>::infinity();
  if (magnitude > 0) return negative ? -huge : huge;
  return negative ? -0.0 : 0.0;
}

std::optional<std::int64_t> JsonValue::integer() const {
  if (kind_ != JsonKind::kNumber || raw_.find_first_of(".eE") != std::string_view::npos)
    return std::nullopt;
  std::int64_t result = 0;
  const auto [end, error] = std::from_chars(raw_.data(), raw_.data() + raw_.size(), result);
  if (error != std::errc() || end != raw_.data() + raw_.size()) return std::nullopt;
  return result;
}

const JsonValue* JsonValue::Find(std::string_view name) const {
  for (auto member = members_.rbegin(); member != members_.rend(); ++member)
    if (member->name == name) return &member->value;
  return nullptr;
}

JsonDocument JsonDocument::Parse(std::string_view text) { return Parse(text, {}); }

JsonDocument JsonDocument::Parse(std::string_view text, std::string_view shallow) {
  text = WithoutByteOrderMark(text);
  JsonDocument document;
  auto owned = std::make_unique<std::string>(text);
  // A parser's buffers are kept on each thread for texts of up to 128 KiB:
  // a vocabulary learning run parses a trial vocabulary of some kilobytes
  // for each of about 100,000 candidates, and a parser made for each text
  // cost a fortieth of a trial in the allocator, and slowed the allocations
  // after it (a large block asked for merges the small free ones). Larger
  // texts get a parser of their own, so a thread keeps about 2 MiB at most.
  // The buffers are only grown, never read across texts: what is parsed is
  // the same either way.
  constexpr std::size_t kKeptCapacity = std::size_t{128} * 1024;
  thread_local simdjson::dom::parser kept;
  std::optional<simdjson::dom::parser> own;
  const auto parser_for = [&](std::size_t size) -> simdjson::dom::parser& {
    simdjson::dom::parser& parser = size <= kKeptCapacity ? kept : own.emplace();
    if (parser.capacity() < size || parser.max_depth() != kMaxJsonDepth + 1)
      if (simdjson::error_code error = parser.allocate(std::max(size, parser.capacity()), kMaxJsonDepth + 1))
        throw Error(ErrorKind::kJsonReading, ReadingMessage(error));
    return parser;
  };
  simdjson::dom::element root;
  simdjson::error_code error = parser_for(owned->size()).parse(*owned).get(root);
  std::string plain;
  if (error == simdjson::NUMBER_ERROR || error == simdjson::NUMBER_OUT_OF_RANGE) {
    plain = WithPlainNumbers(*owned);
    error = parser_for(plain.size()).parse(plain).get(root);
  }
  if (error) throw Error(ErrorKind::kJsonReading, ReadingMessage(error));
  document.root_ = JsonDocumentBuilder(*owned, shallow).Build(root);
  document.text_ = std::move(owned);
  return document;
}

std::optional<JsonPlace> JsonFaultPlace(std::string_view text) {
  const std::size_t offset = FaultFinder(text).Find();
  if (offset == std::string_view::npos) return std::nullopt;
  JsonPlace place;
  place.Offset = offset;
  const std::string_view before = text.substr(0, offset);
  place.Line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
  const std::size_t line_start = before.rfind('\n');
  place.Column = 1 + offset - (line_start == std::string_view::npos ? 0 : line_start + 1);
  return place;
}

std::optional<std::string> NotJsonAt(const Error& error, std::string_view text) {
  const std::string_view message = error.message();
  if (error.kind() != ErrorKind::kJsonReading || !message.starts_with(kNotJson)) return std::nullopt;
  const std::optional<JsonPlace> place = JsonFaultPlace(text);
  if (!place) return std::nullopt;
  // The reason after the sentence's own ". " or ": ".
  std::string_view reason = message.substr(kNotJson.size());
  if (reason.size() >= 2) reason.remove_prefix(2);
  return "not valid JSON at line " + std::to_string(place->Line) + ", column " + std::to_string(place->Column) +
         ": " + std::string(reason);
}

std::string JsonPointerChild(std::string_view parent, std::string_view name) {
  std::string pointer(parent);
  pointer.push_back('/');
  for (char c : name) {
    if (c == '~')
      pointer += "~0";
    else if (c == '/')
      pointer += "~1";
    else
      pointer.push_back(c);
  }
  return pointer;
}

std::string JsonPointerChild(std::string_view parent, std::size_t index) {
  return std::string(parent) + "/" + std::to_string(index);
}

}  // namespace kiv
