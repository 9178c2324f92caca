// The length of the run of bytes at the start of a text that a JSON string
// holds as they are: everything but the control bytes, '"' and '\\'. The
// reader and the canonical writer both stop only where such a byte stands.
//
// Eight bytes are tested at a time (a word-wide test for a byte below 0x20
// or equal to either mark); the lowest flagged byte of a word is always a
// true one, since a false flag can only arise above a true one. Pure.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace brenmoor {

inline bool is_json_special_byte(unsigned char c) { return c < 0x20 || c == '"' || c == '\\'; }

inline std::size_t plain_run_length(const char* data, std::size_t size) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, data + i, 8);
    const std::uint64_t quote = word ^ (kOnes * '"');
    const std::uint64_t slash = word ^ (kOnes * '\\');
    const std::uint64_t flags = (((word - kOnes * 0x20) & ~word) | ((quote - kOnes) & ~quote) |
                                 ((slash - kOnes) & ~slash)) &
                                kHighs;
    if (flags != 0) {
      if constexpr (std::endian::native == std::endian::little) {
        return i + static_cast<std::size_t>(std::countr_zero(flags)) / 8;
      } else {
        return i + static_cast<std::size_t>(std::countl_zero(flags)) / 8;
      }
    }
  }
  for (; i < size; ++i)
    if (is_json_special_byte(static_cast<unsigned char>(data[i]))) return i;
  return size;
}

}  // namespace brenmoor
