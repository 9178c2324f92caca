// The hash of every table a request's words, names or texts fill: keyed per
// process with 128 random bits, so that no one can choose words that share
// a slot. With a fixed hash, words chosen offline to share the low 16 bits
// filled one run of an open table: 12,000 of them in a 96 KB prompt cost
// 0.6 s (9.8 G instructions against 0.23 G for random words), growing with
// the square of the count; a prime-sized std::unordered_map fares no better
// against words chosen for its bucket count.
//
// The mix is the 64 x 64 -> 128-bit multiply folded to 64 bits (the wyhash
// family): the key enters every block and the last step, and the low bits a
// table reads depend on every byte and on the key. It costs one multiply per
// eight bytes, as little as the fixed mix it replaced.
//
// Values differ from one process to the next, so nothing may walk a table
// keyed by it into output, and nothing may store a value. Thread-safe: the
// key is made once, on first use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace kiv {

struct WordHashKey {
  std::uint64_t first;
  std::uint64_t second;
};

// The process's key: random bits from the kernel, or, should none be
// available without blocking, bits of the clock, the process id and the
// addresses the loader chose.
WordHashKey MakeWordHashKey() noexcept;

inline const WordHashKey& ProcessWordHashKey() noexcept {
  static const WordHashKey key = MakeWordHashKey();
  return key;
}

// Hashes std::string and std::string_view alike (transparent), so a lookup
// need not copy the word.
struct WordHash {
  using is_transparent = void;

  std::size_t operator()(std::string_view text) const noexcept {
    const WordHashKey& key = ProcessWordHashKey();
    const char* at = text.data();
    std::size_t left = text.size();
    std::uint64_t hash = key.first ^ (static_cast<std::uint64_t>(left) * 0xD6E8FEB86659FD93ULL);
    while (left > 8) {
      hash = Fold(Load(at, 8) ^ key.second, hash ^ 0x9E3779B97F4A7C15ULL);
      at += 8;
      left -= 8;
    }
    // The last one to eight bytes: a short word in one or two overlapping
    // loads, a word under four bytes by its first, middle and last byte.
    std::uint64_t tail = 0;
    if (left >= 4) {
      tail = Load(at, 4) | (Load(at + left - 4, 4) << 32);
    } else if (left > 0) {
      const auto byte = [](char c) { return static_cast<std::uint64_t>(static_cast<unsigned char>(c)); };
      tail = byte(at[0]) | (byte(at[left / 2]) << 8) | (byte(at[left - 1]) << 16);
    }
    return static_cast<std::size_t>(Fold(tail ^ key.second, hash ^ 0xE7037ED1A0B428DBULL));
  }

 private:
  // `bytes` (4 or 8) bytes from `at`, in the machine's order.
  static std::uint64_t Load(const char* at, std::size_t bytes) {
    if (bytes == 8) {
      std::uint64_t value;
      std::memcpy(&value, at, 8);
      return value;
    }
    std::uint32_t value;
    std::memcpy(&value, at, 4);
    return value;
  }
  // The halves of the 128-bit product, xored: every bit of each factor
  // reaches the low bits through the high half.
  static std::uint64_t Fold(std::uint64_t a, std::uint64_t b) {
    __extension__ typedef unsigned __int128 Wide;
    const Wide product = static_cast<Wide>(a) * b;
    return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
  }
};

// The keyed hash of a number that a request's texts chose (a polynomial
// hash of a text, a pair of texts' numbers packed in 64 bits), for the same
// reason: std::hash of an integer is the integer, and a table of prime size
// then files numbers chosen for that prime in one bucket.
struct KeyedNumberHash {
  std::size_t operator()(std::uint64_t number) const noexcept {
    const WordHashKey& key = ProcessWordHashKey();
    __extension__ typedef unsigned __int128 Wide;
    // Two folds: after one, the low bits of numbers that share their low
    // bits (multiples of a table's size) come only from the product's high
    // half, and for some keys 4,000 multiples of 4,096 crowded 144 into one
    // of 4,096 slots; after two, at most 11 over 20,000 keys.
    const auto fold = [](std::uint64_t a, std::uint64_t b) {
      const Wide product = static_cast<Wide>(a) * b;
      return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
    };
    return static_cast<std::size_t>(
        fold(fold(number ^ key.first, key.second ^ 0x9E3779B97F4A7C15ULL), key.first ^ 0xE7037ED1A0B428DBULL));
  }
};

}  // namespace kiv
