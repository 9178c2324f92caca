/*
 * Builds and probes the open-addressed index that lets a WordLookup answer membership without
 * scanning its words. Both constructors fill ordered_ and then call Index, which stores each
 * distinct word's position plus one in a power-of-two table. Find walks the same probe sequence
 * until it meets the word or an empty slot.
 */
#include "plan/vocabulary/word_lookup.h"

#include <utility>

namespace kiv {
namespace {

// The smallest power of two, from 16, that is at least twice the word count, so a mask can stand
// in for a modulo: 20 words give 64 slots.
std::size_t SlotsFor(std::size_t words) {
  // At most half full, so a probe rarely runs past two slots.
  std::size_t slots = 16;
  while (slots < words * 2) slots *= 2;
  return slots;
}

}  // namespace

// owned_ is declared before ordered_ and so is built first. The views point into the shared
// strings, which stay in place when the lookup is copied.
WordLookup::WordLookup(std::vector<std::string> words)
    : owned_(std::make_shared<const std::vector<std::string>>(std::move(words))),
      ordered_(owned_->begin(), owned_->end()) {
  Index();
}

WordLookup WordLookup::Over(std::vector<std::string_view> words) {
  WordLookup lookup;
  lookup.ordered_ = std::move(words);
  lookup.Index();
  return lookup;
}

void WordLookup::Index() {
  if (ordered_.empty()) return;
  slots_.assign(SlotsFor(ordered_.size()), 0);
  const std::size_t mask = slots_.size() - 1;
  for (std::uint32_t at = 0; at < ordered_.size(); ++at) {
    std::size_t slot = WordHash{}(ordered_[at]) & mask;
    // The probe stops at an empty slot or at an earlier equal word. For a repeated word the slot
    // keeps the first position, which is what Find returns.
    bool held = false;
    while (slots_[slot] != 0 && !(held = ordered_[slots_[slot] - 1] == ordered_[at])) slot = (slot + 1) & mask;
    if (!held) slots_[slot] = at + 1;
  }
}

bool WordLookup::Contains(std::string_view word) const { return Find(word) != kNowhere; }

std::uint32_t WordLookup::Find(std::string_view word) const {
  if (slots_.empty()) return kNowhere;
  const std::size_t mask = slots_.size() - 1;
  // The loop ends because Index leaves the table at most half full, so every probe run meets an
  // empty slot.
  for (std::size_t slot = WordHash{}(word) & mask; slots_[slot] != 0; slot = (slot + 1) & mask)
    if (ordered_[slots_[slot] - 1] == word) return slots_[slot] - 1;
  return kNowhere;
}

std::size_t WordLookup::HeldBytes() const {
  std::size_t bytes = ordered_.capacity() * sizeof(std::string_view) + slots_.capacity() * sizeof(std::uint32_t);
  if (owned_ != nullptr) {
    bytes += owned_->capacity() * sizeof(std::string);
    // Strings of capacity 15 or less are counted as held inside the string object; longer ones add
    // their buffer and terminator.
    for (const std::string& word : *owned_) bytes += word.capacity() > 15 ? word.capacity() + 1 : 0;
  }
  return bytes;
}

}  // namespace kiv
