/*
 * Reads the UTF-16 unit at a byte offset of UTF-8 text: UnitAt decodes forward from the offset,
 * UnitBefore steps back to a lead byte and decodes to the offset.
 */
#include "plan/selection/word_tests.h"

#include "plan/support/text.h"

namespace kiv::reading {

namespace {
// For U+1F600, 0x1F600 - 0x10000 = 0xF600, and 0xF600 >> 10 = 0x3D gives 0xD83D; the low unit is
// 0xDC00 + 0x200 = 0xDE00.
char16_t HighSurrogate(char32_t c) { return static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)); }
char16_t LowSurrogate(char32_t c) { return static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)); }
}  // namespace

char16_t UnitBefore(std::string_view text, std::size_t position) {
  if (position == 0 || position > text.size()) return 0;
  std::size_t start = position - 1;
  // Step back over at most three continuation bytes to the lead byte.
  while (start > 0 && position - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) {
    --start;
  }
  std::size_t cursor = start;
  char32_t c = DecodeUtf8(text, cursor);
  // Decoding must end exactly at `position`; otherwise the offset splits a character or the bytes
  // are malformed.
  if (cursor != position) return static_cast<char16_t>(kReplacementCharacter);
  return c > 0xFFFF ? LowSurrogate(c) : static_cast<char16_t>(c);
}

char16_t UnitAt(std::string_view text, std::size_t position) {
  if (position >= text.size()) return 0;
  char32_t c = DecodeUtf8(text, position);
  return c > 0xFFFF ? HighSurrogate(c) : static_cast<char16_t>(c);
}

}  // namespace kiv::reading
