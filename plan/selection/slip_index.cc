#include "plan/selection/slip_index.h"

#include <algorithm>

namespace kiv::reading {
namespace {

// A polynomial hash over units, its length mixed in; two texts that hash
// alike are only ever asked about, never taken as equal.
constexpr std::uint64_t kBase = 0x100000001B3ULL;

template <typename View>
std::vector<std::uint64_t> UnitKeys(View units) {
  const std::size_t n = units.size();
  // prefix[i]: the hash of units [0, i); suffix[i]: of units [i, n);
  // power[k]: kBase to the k.
  std::vector<std::uint64_t> prefix(n + 1, 0), suffix(n + 1, 0), power(n + 1, 1);
  for (std::size_t i = 0; i < n; ++i) {
    prefix[i + 1] = prefix[i] * kBase + static_cast<std::uint64_t>(units[i]) + 1;
    power[i + 1] = power[i] * kBase;
  }
  for (std::size_t i = n; i-- > 0;)
    suffix[i] = (static_cast<std::uint64_t>(units[i]) + 1) * power[n - 1 - i] + suffix[i + 1];
  const auto sized = [](std::uint64_t hash, std::size_t length) {
    return hash ^ (static_cast<std::uint64_t>(length) * 0x9E3779B97F4A7C15ULL);
  };
  std::vector<std::uint64_t> keys;
  keys.reserve(n + 1);
  keys.push_back(sized(prefix[n], n));
  for (std::size_t i = 0; i < n; ++i) {
    // Units [0, i) then [i + 1, n).
    keys.push_back(sized(prefix[i] * power[n - 1 - i] + suffix[i + 1], n - 1));
  }
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  return keys;
}

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

std::vector<std::uint64_t> SlipIndex::KeysOf(std::string_view word) {
  if (IsAscii(word)) return UnitKeys(word);
  const std::u16string units = ToUtf16(word);
  return UnitKeys(std::u16string_view(units));
}

SlipIndex::SlipIndex(const OrdinalSet& terms) {
  for (const std::string& term : terms) {
    const int number = static_cast<int>(terms_.size());
    terms_.push_back(&term);
    for (const std::uint64_t key : KeysOf(term)) by_key_[key].push_back(number);
    const std::size_t length = Utf16Length(term);
    if (length <= kTwoSlipsOver) continue;
    if (by_length_.size() <= length) by_length_.resize(length + 1);
    by_length_[length].push_back(number);
  }
}

}  // namespace kiv::reading
