// The hash of every table the runtime fills with a request's texts (member
// names, tool, agent and argument names, enum texts, patterns): keyed per
// process with 128 random bits, so that no sender can choose texts that
// share a slot. std::hash of a string is a fixed function: names chosen
// offline to share its low bits filled one run of the reader's open table of
// member names, and names chosen for a prime bucket count fill one bucket of
// a std::unordered_map, each costing the square of their count.
//
// The mix is the 64 x 64 -> 128-bit multiply folded to 64 bits: the key
// enters every eight bytes and the last step. Values differ between
// processes: no table keyed by it may be walked into output. Thread-safe:
// the key is made once, on first use.
#ifndef BRENMOOR_RUNTIME_JSON_KEYED_HASH_H
#define BRENMOOR_RUNTIME_JSON_KEYED_HASH_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace brenmoor {

struct keyed_hash_key {
  std::uint64_t first;
  std::uint64_t second;
};

// Random bits from the kernel, or, should none come without blocking, bits
// of the clock, the process id and the addresses the loader chose.
keyed_hash_key make_keyed_hash_key() noexcept;

inline const keyed_hash_key& process_hash_key() noexcept {
  static const keyed_hash_key key = make_keyed_hash_key();
  return key;
}

// Hashes std::string and std::string_view alike (transparent).
struct keyed_text_hash {
  using is_transparent = void;

  std::size_t operator()(std::string_view text) const noexcept {
    const keyed_hash_key& key = process_hash_key();
    const char* at = text.data();
    std::size_t left = text.size();
    std::uint64_t hash = key.first ^ (static_cast<std::uint64_t>(left) * 0xD6E8FEB86659FD93ULL);
    while (left > 8) {
      hash = fold(load(at, 8) ^ key.second, hash ^ 0x9E3779B97F4A7C15ULL);
      at += 8;
      left -= 8;
    }
    std::uint64_t tail = 0;
    if (left >= 4) {
      tail = load(at, 4) | (load(at + left - 4, 4) << 32);
    } else if (left > 0) {
      const auto byte = [](char c) { return static_cast<std::uint64_t>(static_cast<unsigned char>(c)); };
      tail = byte(at[0]) | (byte(at[left / 2]) << 8) | (byte(at[left - 1]) << 16);
    }
    return static_cast<std::size_t>(fold(tail ^ key.second, hash ^ 0xE7037ED1A0B428DBULL));
  }

 private:
  static std::uint64_t load(const char* at, std::size_t bytes) {
    if (bytes == 8) {
      std::uint64_t value;
      std::memcpy(&value, at, 8);
      return value;
    }
    std::uint32_t value;
    std::memcpy(&value, at, 4);
    return value;
  }
  static std::uint64_t fold(std::uint64_t a, std::uint64_t b) {
    __extension__ typedef unsigned __int128 wide;
    const wide product = static_cast<wide>(a) * b;
    return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
  }
};

}  // namespace brenmoor

#endif  // BRENMOOR_RUNTIME_JSON_KEYED_HASH_H
