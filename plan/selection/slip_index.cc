#include "plan/selection/slip_index.h"

#include <algorithm>

namespace kiv::reading {
namespace {

// A polynomial hash over units, its length mixed in; two texts that hash
// alike are only ever asked about, never taken as equal.
constexpr std::uint64_t kBase = 0x100000001B3ULL;

// Calls `key` with the hash of the units and of each text one unit shorter.
template <typename View, typename Key>
void UnitKeys(View units, Key&& key) {
  const std::size_t n = units.size();
  const auto sized = [](std::uint64_t hash, std::size_t length) {
    return hash ^ (static_cast<std::uint64_t>(length) * 0x9E3779B97F4A7C15ULL);
  };
  // prefix: the hash of units [0, i) as i grows; suffix[i]: of units [i, n);
  // power[k]: kBase to the k. Words are short: their tables stay on the
  // stack.
  constexpr std::size_t kOnStack = 64;
  std::uint64_t suffix_on_stack[kOnStack + 1], power_on_stack[kOnStack + 1];
  std::vector<std::uint64_t> suffix_on_heap, power_on_heap;
  std::uint64_t* suffix = suffix_on_stack;
  std::uint64_t* power = power_on_stack;
  if (n > kOnStack) {
    suffix_on_heap.resize(n + 1);
    power_on_heap.resize(n + 1);
    suffix = suffix_on_heap.data();
    power = power_on_heap.data();
  }
  power[0] = 1;
  for (std::size_t i = 0; i < n; ++i) power[i + 1] = power[i] * kBase;
  suffix[n] = 0;
  for (std::size_t i = n; i-- > 0;)
    suffix[i] = (static_cast<std::uint64_t>(units[i]) + 1) * power[n - 1 - i] + suffix[i + 1];
  key(sized(suffix[0], n));
  std::uint64_t prefix = 0;
  for (std::size_t i = 0; i < n; ++i) {
    // Units [0, i) then [i + 1, n).
    key(sized(prefix * power[n - 1 - i] + suffix[i + 1], n - 1));
    prefix = prefix * kBase + static_cast<std::uint64_t>(units[i]) + 1;
  }
}

// Calls `key` with the hash of the word's units and of each text one unit
// shorter (a hash may come more than once).
template <typename Key>
void KeysOf(std::string_view word, Key&& key) {
  if (IsAsciiText(word)) return UnitKeys(word, key);
  const std::u16string units = ToUtf16(word);
  UnitKeys(std::u16string_view(units), key);
}

}  // namespace

void SlipIndex::NearOneSlip(std::string_view typed, std::vector<const std::string*>& near) const {
  KeysOf(typed, [&](std::uint64_t key) {
    const auto found = by_key_.find(key);
    if (found == by_key_.end()) return;
    for (const int term : found->second) near.push_back(terms_[static_cast<std::size_t>(term)]);
  });
}

SlipIndex::SlipIndex(const OrdinalSet& terms) {
  for (const std::string& term : terms) {
    const int number = static_cast<int>(terms_.size());
    terms_.push_back(&term);
    KeysOf(term, [&](std::uint64_t key) {
      std::vector<int>& filed = by_key_[key];
      // A term whose deletions repeat (two equal units side by side) is filed once per key.
      if (filed.empty() || filed.back() != number) filed.push_back(number);
    });
    const std::size_t length = Utf16Length(term);
    if (length <= kTwoSlipsOver) continue;
    if (by_length_.size() <= length) by_length_.resize(length + 1);
    by_length_[length].push_back(number);
  }
}

}  // namespace kiv::reading
