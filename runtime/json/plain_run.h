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

// The high bit of each byte of `word` that may be special; none set exactly
// when no byte is (a false flag only arises above a true one).
inline std::uint64_t special_byte_flags(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
  const std::uint64_t quote = word ^ (kOnes * '"');
  const std::uint64_t slash = word ^ (kOnes * '\\');
  return (((word - kOnes * 0x20) & ~word) | ((quote - kOnes) & ~quote) |
          ((slash - kOnes) & ~slash)) &
         kHighs;
}

inline std::size_t plain_run_length(const char* data, std::size_t size) {
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, data + i, 8);
    const std::uint64_t flags = special_byte_flags(word);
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

// Copies `size` bytes to `out` when none is special and answers true; else
// answers false, having written some of them. `out` has room for `size`
// bytes. Short texts take two overlapping loads instead of a byte loop.
inline bool copy_if_plain(const char* data, std::size_t size, char* out) {
  if (size >= 8) {
    std::uint64_t word;
    for (std::size_t i = 0; i + 8 <= size; i += 8) {
      std::memcpy(&word, data + i, 8);
      if (special_byte_flags(word) != 0) return false;
      std::memcpy(out + i, &word, 8);
    }
    std::memcpy(&word, data + size - 8, 8);
    if (special_byte_flags(word) != 0) return false;
    std::memcpy(out + size - 8, &word, 8);
    return true;
  }
  if (size >= 4) {
    std::uint32_t low;
    std::uint32_t high;
    std::memcpy(&low, data, 4);
    std::memcpy(&high, data + size - 4, 4);
    if (special_byte_flags(low | (std::uint64_t{high} << 32)) != 0) return false;
    std::memcpy(out, &low, 4);
    std::memcpy(out + size - 4, &high, 4);
    return true;
  }
  if (size == 0) return true;
  // One to three bytes: the first, the middle and the last cover them.
  const unsigned char first = static_cast<unsigned char>(data[0]);
  const unsigned char middle = static_cast<unsigned char>(data[size / 2]);
  const unsigned char last = static_cast<unsigned char>(data[size - 1]);
  if (is_json_special_byte(first) || is_json_special_byte(middle) || is_json_special_byte(last))
    return false;
  out[0] = static_cast<char>(first);
  out[size / 2] = static_cast<char>(middle);
  out[size - 1] = static_cast<char>(last);
  return true;
}

}  // namespace brenmoor
