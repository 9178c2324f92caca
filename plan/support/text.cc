/*
 * Provides UTF-8 text helpers: decoding and encoding single characters, conversion to and from
 * UTF-16, an order that matches UTF-16 code-unit comparison, Unicode category tests through
 * utf8proc, case mapping, trimming, and splitting at spaces. DecodeUtf8 underlies most of them and
 * turns each malformed byte into one U+FFFD, so every function accepts arbitrary bytes. The
 * per-unit tests take UTF-16 units and treat surrogates as category Cs.
 */
#include "plan/support/text.h"

#include <utf8proc.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace kiv {
namespace {

// Continuation bytes have the bit pattern 10xxxxxx, 0x80 to 0xBF.
bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Byte weights under which lexicographic byte comparison of UTF-8 equals
// UTF-16 code-unit comparison. The two orders disagree only where one text
// has a lead byte EE or EF (U+E000 to U+FFFF) and the other a lead byte F0 or
// above (a character above U+FFFF, a surrogate pair in UTF-16, which sorts
// below U+E000). Moving EE and EF above every other byte fixes that; neither
// byte can be a continuation byte, so no other comparison changes. The
// mapping is a permutation, so malformed text still gets a total order.
constexpr unsigned Weight(unsigned char byte) {
  // U+E000 is EE 80 80 and U+10000 is F0 90 80 80; raw bytes put U+E000 first, but weights FE
  // against EE put U+10000 first, as its UTF-16 form D800 DC00 sorts below E000.
  if (byte == 0xEE || byte == 0xEF) return byte + 0x10;  // 0xFE, 0xFF
  if (byte >= 0xF0) return byte - 2;                     // 0xEE .. 0xFD
  return byte;
}

utf8proc_category_t CategoryOf(char16_t unit) {
  // Surrogate units are answered here and never passed to utf8proc.
  if (unit >= 0xD800 && unit <= 0xDFFF) return UTF8PROC_CATEGORY_CS;
  return static_cast<utf8proc_category_t>(utf8proc_category(unit));
}

char32_t LowerCodePoint(char32_t cp) {
  // U+0130 and U+0131 are kept as they are by both case mappings.
  if (cp == 0x130 || cp == 0x131) return cp;
  return static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(cp)));
}

char32_t UpperCodePoint(char32_t cp) {
  if (cp == 0x130 || cp == 0x131) return cp;
  return static_cast<char32_t>(utf8proc_toupper(static_cast<utf8proc_int32_t>(cp)));
}

template <typename Map>
std::string MapCodePoints(std::string_view text, Map map) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      // ASCII bytes skip decoding; the cast keeps only the low byte, so the map must return ASCII
      // for ASCII.
      out.push_back(static_cast<char>(map(byte)));
      ++i;
      continue;
    }
    // A malformed byte decodes to U+FFFD and is written as the three bytes EF BF BD, so the output
    // can be longer than the input.
    AppendUtf8(out, map(DecodeUtf8(text, i)));
  }
  return out;
}

}  // namespace

char32_t DecodeUtf8(std::string_view text, std::size_t& position) {
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  // The caller must ensure position < text.size(); nothing here checks it before this read.
  const unsigned char lead = at(position);
  if (lead < 0x80) {
    ++position;
    return lead;
  }
  std::size_t length;
  char32_t cp;
  char32_t minimum;
  // C0 and C1 could only start overlong two-byte forms and F5 to FF would exceed U+10FFFF, so
  // those leads, like stray continuation bytes, fail at once.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, cp = lead & 0x1F, minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, cp = lead & 0x0F, minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, cp = lead & 0x07, minimum = 0x10000;
  } else {
    ++position;
    return kReplacementCharacter;
  }
  // A sequence cut off by the end of the text, such as E2 82 alone, fails here.
  if (position + length > text.size()) {
    ++position;
    return kReplacementCharacter;
  }
  for (std::size_t k = 1; k < length; ++k) {
    // On any failure only the lead byte is consumed, so the byte that broke the sequence is read
    // again as a character of its own.
    if (!IsContinuation(at(position + k))) {
      ++position;
      return kReplacementCharacter;
    }
    cp = (cp << 6) | (at(position + k) & 0x3F);
  }
  // Rejects overlong forms (E0 80 80 decodes to 0, below 0x800), values above U+10FFFF, and
  // encoded surrogates (ED A0 80 is U+D800).
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++position;
    return kReplacementCharacter;
  }
  position += length;
  return cp;
}

void AppendUtf8(std::string& out, char32_t cp) {
  // Values that UTF-8 cannot hold become U+FFFD, so the output is always well formed.
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacementCharacter;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    // U+20AC gives E0|2 = E2, 80|02 = 82 and 80|2C = AC.
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::u16string ToUtf16(std::string_view text) {
  std::u16string out;
  // A character never takes more UTF-16 units than UTF-8 bytes, so this reserve always suffices.
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const char32_t cp = DecodeUtf8(text, i);
    if (cp >= 0x10000) {
      out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

std::string FromUtf16(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    // Only a high surrogate followed by a low one forms a pair: D83D DE00 gives 0x10000 + (0x3D <<
    // 10) + 0x200 = U+1F600.
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
                          (static_cast<char32_t>(text[i + 1]) - 0xDC00));
      ++i;
    } else {
      AppendUtf8(out, unit);  // a lone surrogate becomes U+FFFD
    }
  }
  return out;
}

// Counts the same units as ToUtf16(text).size() without building the string; ASCII bytes skip the
// decode.
std::size_t Utf16Length(std::string_view text) {
  std::size_t units = 0;
  for (std::size_t i = 0; i < text.size();) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i, ++units;
      continue;
    }
    units += DecodeUtf8(text, i) >= 0x10000 ? 2 : 1;
  }
  return units;
}

// Returns -1, 0 or 1, in the order weighted by Weight byte by byte.
int OrdinalCompare(std::string_view a, std::string_view b) noexcept {
  const std::size_t common = std::min(a.size(), b.size());
  std::size_t i = 0;
  // Keys often share a long head ("invoice_line_12", "invoice_line_13"):
  // eight bytes at a time while they agree, the first byte that differs
  // being the lowest of the difference on a little-endian machine.
  if constexpr (std::endian::native == std::endian::little) {
    for (; i + 8 <= common; i += 8) {
      std::uint64_t x, y;
      std::memcpy(&x, a.data() + i, 8);
      std::memcpy(&y, b.data() + i, 8);
      if (x != y) {
        // After memcpy on a little-endian machine, byte k of each block sits in bits 8k to 8k+7,
        // so the lowest set bit of x ^ y divided by 8 is the offset of the first differing byte; a
        // first difference at offset 3 sets a bit from 24 to 31.
        i += static_cast<std::size_t>(std::countr_zero(x ^ y)) / 8;
        return Weight(static_cast<unsigned char>(a[i])) < Weight(static_cast<unsigned char>(b[i])) ? -1 : 1;
      }
    }
  }
  while (i < common && a[i] == b[i]) ++i;
  // When one text is a prefix of the other, the shorter sorts first; equal texts give 0.
  if (i == common) return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
  const unsigned wa = Weight(static_cast<unsigned char>(a[i]));
  const unsigned wb = Weight(static_cast<unsigned char>(b[i]));
  return wa < wb ? -1 : 1;
}

void SortOrdinal(std::vector<std::string>& texts) {
  // stable_sort keeps texts that compare equal in their given order.
  std::stable_sort(texts.begin(), texts.end(), OrdinalLess{});
}

bool IsLetter(char16_t unit) {
  // ASCII units are answered without utf8proc; a surrogate unit is category Cs and so never a
  // letter.
  if (unit < 0x80) return IsAsciiLetter(static_cast<char>(unit));
  switch (CategoryOf(unit)) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
      return true;
    default:
      return false;
  }
}

bool IsDigit(char16_t unit) {
  if (unit < 0x80) return IsAsciiDigit(static_cast<char>(unit));
  return CategoryOf(unit) == UTF8PROC_CATEGORY_ND;
}

bool IsLetterOrDigit(char16_t unit) { return IsLetter(unit) || IsDigit(unit); }

// No ASCII shortcut here: every unit goes through utf8proc.
bool IsUpper(char16_t unit) { return CategoryOf(unit) == UTF8PROC_CATEGORY_LU; }

bool IsLower(char16_t unit) { return CategoryOf(unit) == UTF8PROC_CATEGORY_LL; }

bool IsWhiteSpace(char16_t unit) {
  // Tab through carriage return, space and NEL are blank by value; other units below U+00A0 are
  // not, and from U+00A0 on the space, line and paragraph separator categories decide.
  if ((unit >= 0x09 && unit <= 0x0D) || unit == 0x20 || unit == 0x85) return true;
  if (unit < 0xA0) return false;
  switch (CategoryOf(unit)) {
    case UTF8PROC_CATEGORY_ZS:
    case UTF8PROC_CATEGORY_ZL:
    case UTF8PROC_CATEGORY_ZP:
      return true;
    default:
      return false;
  }
}

bool IsPunctuation(char16_t unit) {
  switch (CategoryOf(unit)) {
    case UTF8PROC_CATEGORY_PC:
    case UTF8PROC_CATEGORY_PD:
    case UTF8PROC_CATEGORY_PS:
    case UTF8PROC_CATEGORY_PE:
    case UTF8PROC_CATEGORY_PI:
    case UTF8PROC_CATEGORY_PF:
    case UTF8PROC_CATEGORY_PO:
      return true;
    default:
      return false;
  }
}

bool IsSymbol(char16_t unit) {
  switch (CategoryOf(unit)) {
    case UTF8PROC_CATEGORY_SM:
    case UTF8PROC_CATEGORY_SC:
    case UTF8PROC_CATEGORY_SK:
    case UTF8PROC_CATEGORY_SO:
      return true;
    default:
      return false;
  }
}

bool IsControl(char16_t unit) { return CategoryOf(unit) == UTF8PROC_CATEGORY_CC; }

bool IsSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }

bool AllUnits(std::string_view text, bool (*test)(char16_t)) {
  // The text is converted whole first, so each surrogate half is tested on its own; an empty text
  // gives true here and false in AnyUnit.
  for (char16_t unit : ToUtf16(text))
    if (!test(unit)) return false;
  return true;
}

bool AnyUnit(std::string_view text, bool (*test)(char16_t)) {
  for (char16_t unit : ToUtf16(text))
    if (test(unit)) return true;
  return false;
}

char16_t ToLowerInvariant(char16_t unit) {
  if (IsSurrogate(unit)) return unit;
  const char32_t lower = LowerCodePoint(unit);
  // A lower-case form above U+FFFF cannot fit in one unit, so the unit is kept.
  return lower < 0x10000 ? static_cast<char16_t>(lower) : unit;
}

char16_t ToUpperInvariant(char16_t unit) {
  if (IsSurrogate(unit)) return unit;
  const char32_t upper = UpperCodePoint(unit);
  return upper < 0x10000 ? static_cast<char16_t>(upper) : unit;
}

std::string ToLowerInvariant(std::string_view text) {
  return MapCodePoints(text, [](char32_t cp) {
    // A mapping must stay on its side of U+FFFF so UTF-16 lengths hold.
    const char32_t lower = LowerCodePoint(cp);
    return (lower >= 0x10000) == (cp >= 0x10000) ? lower : cp;
  });
}

std::string ToUpperInvariant(std::string_view text) {
  return MapCodePoints(text, [](char32_t cp) {
    const char32_t upper = UpperCodePoint(cp);
    return (upper >= 0x10000) == (cp >= 0x10000) ? upper : cp;
  });
}

bool IsAsciiText(std::string_view text) {
  // Empty text counts as ASCII.
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::string_view TrimWhiteSpace(std::string_view text) {
  // Only characters up to U+FFFF can be blank; a malformed byte decodes to U+FFFD, which is not
  // blank, so it stops the trimming.
  const auto blank = [](char32_t cp) { return cp < 0x10000 && IsWhiteSpace(static_cast<char16_t>(cp)); };
  // Forwards to the first non-blank.
  std::size_t begin = text.size();
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t start = i;
    if (!blank(DecodeUtf8(text, i))) {
      begin = start;
      break;
    }
  }
  // For an empty or all-blank text, returns an empty view at the text's start.
  if (begin == text.size()) return text.substr(0, 0);
  // Backwards to the end of the last non-blank, a character at a time while
  // each is whole, which reading forwards would find there too; a long text
  // is then not decoded whole to trim its end.
  constexpr std::size_t kLongestCharacter = 4;
  std::size_t end = text.size();
  while (end > begin) {
    // Steps back over at most three continuation bytes, never before begin, to reach the lead of
    // the last character when it is whole.
    std::size_t start = end - 1;
    while (start > begin && end - start < kLongestCharacter && IsContinuation(static_cast<unsigned char>(text[start])))
      --start;
    std::size_t after = start;
    const char32_t cp = DecodeUtf8(text, after);
    if (after != end) break;  // not a whole character: read forwards below
    if (!blank(cp)) return text.substr(begin, end - begin);
    // For "ab" followed by two spaces, both spaces are decoded and dropped, then 'b' at offset 1
    // is not blank and substr(0, 2) is returned.
    end = start;
  }
  std::size_t last = begin;
  for (std::size_t i = begin; i < text.size();) {
    // i has already moved past the character, so last ends at the end of the last non-blank; a
    // stray trailing 0x80 is itself non-blank and stays.
    if (!blank(DecodeUtf8(text, i))) last = i;
  }
  return text.substr(begin, last - begin);
}

std::string Concat(std::initializer_list<std::string_view> pieces) {
  std::size_t size = 0;
  for (std::string_view piece : pieces) size += piece.size();
  std::string joined;
  joined.reserve(size);
  // The size is summed first so that joining allocates once.
  for (std::string_view piece : pieces) joined += piece;
  return joined;
}

std::string AsciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = AsciiLower(c);
  return out;
}

std::string AsciiUpper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = AsciiUpper(c);
  return out;
}

bool IsLowerAsciiWord(std::string_view text) {
  // An empty text is not a word.
  if (text.empty()) return false;
  for (char c : text)
    if (!IsAsciiLower(c)) return false;
  return true;
}

std::vector<std::string> CutAtSpaces(std::string_view text) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  for (;;) {
    const std::size_t space = text.find(' ', start);
    // Every single space cuts, so "a  b" gives "a", "", "b", a trailing space gives a trailing
    // empty piece, and an empty text gives one empty piece.
    pieces.emplace_back(text.substr(start, space == std::string_view::npos ? space : space - start));
    if (space == std::string_view::npos) return pieces;
    start = space + 1;
  }
}

// Joins with one space per gap, so Spaced(CutAtSpaces(t)) gives t back.
std::string Spaced(std::span<const std::string> words) {
  std::string text;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i != 0) text += ' ';
    text += words[i];
  }
  return text;
}

}  // namespace kiv
