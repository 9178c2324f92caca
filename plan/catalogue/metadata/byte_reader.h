// A cursor over a span of bytes read from an assembly file. Every read is
// checked against the end of the span; reading past it raises kiv::Error
// (kFormat) with a message naming what was being read, so a truncated or
// malformed file is refused rather than read out of bounds.
//
// Little-endian fixed-size reads and the compressed unsigned and signed
// integers of metadata signatures and blobs. A reader is a small value; it
// never owns the bytes it views. Not shared between threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "plan/support/errors.h"

namespace kiv {
namespace metadata {

[[noreturn]] inline void Malformed(std::string_view what) {
  throw Error(ErrorKind::kFormat, "malformed assembly: " + std::string(what));
}

// Whether the text is well-formed UTF-8 (no overlong forms, surrogates or
// values past U+10FFFF); names and strings of a file are checked before
// they reach documents.
inline bool IsValidUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t extra = 0;
    char32_t value = 0;
    if (c < 0x80) {
      ++i;
      continue;
    }
    if ((c & 0xE0) == 0xC0) {
      extra = 1;
      value = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2;
      value = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3;
      value = c & 0x07;
    } else
      return false;
    if (extra >= text.size() - i) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      value = (value << 6) | (next & 0x3F);
    }
    static constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
    if (value < kLeast[extra] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
      return false;
    i += extra + 1;
  }
  return true;
}

class ByteReader {
 public:
  ByteReader() = default;
  ByteReader(std::string_view bytes, std::string_view what) : bytes_(bytes), what_(what) {}

  std::size_t size() const { return bytes_.size(); }
  std::size_t position() const { return position_; }
  std::size_t remaining() const { return bytes_.size() - position_; }
  bool at_end() const { return position_ == bytes_.size(); }
  std::string_view bytes() const { return bytes_; }

  void Seek(std::uint64_t position) {
    if (position > bytes_.size()) Truncated();
    position_ = static_cast<std::size_t>(position);
  }
  void Skip(std::uint64_t count) {
    if (count > remaining()) Truncated();
    position_ += static_cast<std::size_t>(count);
  }
  std::string_view Take(std::uint64_t count) {
    if (count > remaining()) Truncated();
    std::string_view out = bytes_.substr(position_, static_cast<std::size_t>(count));
    position_ += static_cast<std::size_t>(count);
    return out;
  }

  std::uint8_t U8() { return static_cast<std::uint8_t>(Take(1)[0]); }
  std::uint16_t U16() { return static_cast<std::uint16_t>(Little(Take(2))); }
  std::uint32_t U32() { return static_cast<std::uint32_t>(Little(Take(4))); }
  std::uint64_t U64() { return Little(Take(8)); }

  // ECMA-335 II.23.2: one, two or four bytes, big-endian, the top bits
  // giving the length.
  std::uint32_t CompressedUnsigned() {
    const std::uint8_t first = U8();
    if ((first & 0x80) == 0) return first;
    if ((first & 0xC0) == 0x80) return (static_cast<std::uint32_t>(first & 0x3F) << 8) | U8();
    if ((first & 0xE0) == 0xC0) {
      std::uint32_t value = first & 0x1F;
      for (int i = 0; i < 3; ++i) value = (value << 8) | U8();
      return value;
    }
    Malformed(what_ + ": bad compressed integer");
  }

  // The signed form: the sign bit rotated into the lowest bit.
  std::int32_t CompressedSigned() {
    const std::size_t start = position_;
    const std::uint32_t raw = CompressedUnsigned();
    const std::size_t length = position_ - start;
    const int bits = length == 1 ? 7 : length == 2 ? 14 : 29;
    std::uint32_t value = raw >> 1;
    if (raw & 1) value |= ~((1u << (bits - 1)) - 1);  // sign-extend from `bits - 1` bits
    return static_cast<std::int32_t>(value);
  }

 private:
  static std::uint64_t Little(std::string_view data) {
    std::uint64_t value = 0;
    for (std::size_t i = data.size(); i-- > 0;)
      value = (value << 8) | static_cast<std::uint8_t>(data[i]);
    return value;
  }
  [[noreturn]] void Truncated() const { Malformed(what_ + " is truncated"); }

  std::string_view bytes_;
  std::size_t position_ = 0;
  std::string what_;
};

}  // namespace metadata
}  // namespace kiv
