// Estimates of the heap bytes that containers of words hold, for the caches
// that keep such containers between plan calls and bound them in bytes
// (cache_limits.h). The figures are those of libstdc++ on a 64-bit target:
// a std::string is 32 bytes and keeps up to 15 characters inside itself; a
// node of a std::set or std::map is 32 bytes of links before its value; an
// allocation takes 16 bytes of the allocator's own. They are estimates, to
// compare against a budget, not a count of what the allocator holds.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "plan/support/text.h"

namespace kiv::HeldBytes {

inline constexpr std::size_t kAllocation = 16;
inline constexpr std::size_t kTreeNode = 32 + kAllocation;

// The characters a string keeps outside itself.
inline std::size_t Outside(const std::string& text) {
  return text.capacity() > 15 ? text.capacity() + 1 + kAllocation : 0;
}

inline std::size_t Of(const std::vector<std::string>& words) {
  std::size_t bytes = words.capacity() * sizeof(std::string) + kAllocation;
  for (const std::string& word : words) bytes += Outside(word);
  return bytes;
}

inline std::size_t Of(const OrdinalSet& words) {
  std::size_t bytes = words.size() * (kTreeNode + sizeof(std::string));
  for (const std::string& word : words) bytes += Outside(word);
  return bytes;
}

// A map's nodes with their keys; each value counts only the bytes of its
// type, kept inside its node.
template <typename Value>
std::size_t Of(const OrdinalMap<Value>& map) {
  std::size_t bytes = map.size() * (kTreeNode + sizeof(std::string) + sizeof(Value));
  for (const auto& entry : map) bytes += Outside(entry.first);
  return bytes;
}

}  // namespace kiv::HeldBytes
