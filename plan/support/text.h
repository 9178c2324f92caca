// Text in the planning library is UTF-8 std::string. Where the library
// counts, orders or classifies text, it does so in UTF-16 code units, the
// units its word model is defined over:
//  - ordinal order is UTF-16 code-unit order (OrdinalLess). It differs from
//    UTF-8 byte order only between characters above U+FFFF and those from
//    U+E000 to U+FFFF. Every sorted set or map whose order reaches output uses
//    OrdinalSet / OrdinalMap;
//  - lengths and positions are counted in UTF-16 units (Utf16Length);
//  - per-unit tests (IsLetter, IsDigit, ...) take one UTF-16 unit, so a
//    character above U+FFFF is two surrogate units that are neither letters
//    nor digits;
//  - categories and case mapping come from utf8proc's Unicode tables, never
//    from the C locale, so results do not depend on the machine.
// Malformed UTF-8 decodes as U+FFFD, one replacement per bad byte.
// Every function here is pure and thread-safe.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kiv {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// ---- UTF-8 and UTF-16 ----

// Decodes the code point that starts at `position` and advances past it. A
// malformed or truncated sequence, an overlong form, a surrogate or a value
// above U+10FFFF yields U+FFFD and advances one byte.
char32_t DecodeUtf8(std::string_view text, std::size_t& position);

// Appends the UTF-8 form of a code point (U+FFFD for surrogates and values
// above U+10FFFF).
void AppendUtf8(std::string& out, char32_t code_point);

std::u16string ToUtf16(std::string_view text);

// A lone surrogate becomes U+FFFD.
std::string FromUtf16(std::u16string_view text);

// The length of the text in UTF-16 code units.
std::size_t Utf16Length(std::string_view text);

// ---- Ordinal order ----

// Negative, zero or positive as `a` sorts before, with or after `b` in
// UTF-16 code-unit order.
int OrdinalCompare(std::string_view a, std::string_view b) noexcept;

struct OrdinalLess {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const noexcept {
    // Most keys differ in their first byte, and below 0xEE a byte's order
    // is its UTF-16 order: settle those here, without the call.
    if (!a.empty() && !b.empty() && a[0] != b[0]) {
      const auto x = static_cast<unsigned char>(a[0]);
      const auto y = static_cast<unsigned char>(b[0]);
      if (x < 0xEE && y < 0xEE) return x < y;
    }
    return OrdinalCompare(a, b) < 0;
  }
};

using OrdinalSet = std::set<std::string, OrdinalLess>;
template <typename Value>
using OrdinalMap = std::map<std::string, Value, OrdinalLess>;

// Sorts in ordinal order, keeping the order of equal texts.
void SortOrdinal(std::vector<std::string>& texts);

// ---- Per-unit Unicode tests ----
// Letters are the categories Lu, Ll, Lt, Lm and Lo; digits are Nd; white
// space is Zs, Zl, Zp, U+0009 to U+000D and U+0085; punctuation is Pc, Pd, Ps,
// Pe, Pi, Pf and Po; symbols are Sm, Sc, Sk and So. A surrogate unit is none.

bool IsLetter(char16_t unit);
bool IsDigit(char16_t unit);
bool IsLetterOrDigit(char16_t unit);
bool IsUpper(char16_t unit);
bool IsLower(char16_t unit);
bool IsWhiteSpace(char16_t unit);
bool IsPunctuation(char16_t unit);
bool IsSymbol(char16_t unit);
bool IsControl(char16_t unit);
bool IsSurrogate(char16_t unit);

// Whether every UTF-16 unit of the text passes the test (true for "").
bool AllUnits(std::string_view text, bool (*test)(char16_t));
// Whether some UTF-16 unit of the text passes the test.
bool AnyUnit(std::string_view text, bool (*test)(char16_t));

// ---- Invariant case mapping ----
// Simple (one-to-one) Unicode case mapping of each character, independent of
// any culture: U+0130 and U+0131 keep their case, as there is no invariant
// dotted/dotless i mapping.

char16_t ToLowerInvariant(char16_t unit);
char16_t ToUpperInvariant(char16_t unit);
std::string ToLowerInvariant(std::string_view text);
std::string ToUpperInvariant(std::string_view text);

// White space (IsWhiteSpace) removed at both ends.
std::string_view TrimWhiteSpace(std::string_view text);

// The text without a leading UTF-8 byte-order mark (EF BB BF): the JSON
// reader takes a text that opens with one, and so do the readers of the
// other texts a host hands over (tab-separated tables).
constexpr std::string_view WithoutByteOrderMark(std::string_view text) {
  constexpr std::string_view kMark = "\xEF\xBB\xBF";
  if (text.starts_with(kMark)) text.remove_prefix(kMark.size());
  return text;
}

// The pieces joined into one string, sized once.
std::string Concat(std::initializer_list<std::string_view> pieces);

// The pieces of `text` between single spaces, empty pieces kept: "a  b"
// gives "a", "", "b"; "" gives one empty piece.
std::vector<std::string> CutAtSpaces(std::string_view text);

// Appends the piece after its length and a colon ("3:abc"), so that texts
// written piece by piece never share a text for different pieces: the form
// of the keys that caches file lists of words under.
inline void AppendSized(std::string& text, std::string_view piece) {
  text += std::to_string(piece.size());
  text += ':';
  text += piece;
}

// The words joined by single spaces: the inverse of CutAtSpaces.
std::string Spaced(std::span<const std::string> words);
inline std::string Spaced(std::vector<std::string>::const_iterator begin,
                          std::vector<std::string>::const_iterator end) {
  return Spaced(std::span<const std::string>(begin, end));
}

// ---- ASCII ----

// Whether every byte of the text is ASCII (its UTF-16 units are its bytes).
bool IsAsciiText(std::string_view text);

constexpr bool IsAsciiUpper(char c) { return c >= 'A' && c <= 'Z'; }
constexpr bool IsAsciiLower(char c) { return c >= 'a' && c <= 'z'; }
constexpr bool IsAsciiLetter(char c) { return IsAsciiUpper(c) || IsAsciiLower(c); }
constexpr bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool IsAsciiLetterOrDigit(char c) { return IsAsciiLetter(c) || IsAsciiDigit(c); }
constexpr char AsciiLower(char c) { return IsAsciiUpper(c) ? static_cast<char>(c + 32) : c; }
constexpr char AsciiUpper(char c) { return IsAsciiLower(c) ? static_cast<char>(c - 32) : c; }

// Lower-cases A to Z only; every other byte is kept.
std::string AsciiLower(std::string_view text);
// Upper-cases a to z only; every other byte is kept.
std::string AsciiUpper(std::string_view text);
// Whether the text is non-empty and made of the letters a to z only.
bool IsLowerAsciiWord(std::string_view text);

// Exact equality of two words, the first bytes compared before the rest:
// the word lists are walked with nearly every token of a turn, and most
// items of the length sought differ in their first letter.
inline bool SameWord(std::string_view a, std::string_view b) {
  return a.size() == b.size() && (a.empty() || (a.front() == b.front() && a.substr(1) == b.substr(1)));
}

}  // namespace kiv
