#include "plan/vocabulary/near_slip_memo.h"

#include <algorithm>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace kiv {

namespace {

// The fewest slots a table that holds anything has.
constexpr std::size_t kFirstSlots = 16;

}  // namespace

NearSlipMemo::Map NearSlipMemo::Words() const {
  const std::lock_guard<std::mutex> hold(lock_);
  Map words;
  for (std::uint32_t index = newest_; index != kNone; index = entries_[index].older) {
    const Entry& entry = entries_[index];
    words.emplace(entry.term, *entry.near);
  }
  return words;
}

std::size_t NearSlipMemo::SlotOf(std::string_view term, std::uint32_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    const Slot& slot = slots_[at];
    if (slot.entry == kNone || (slot.hash == hash && entries_[slot.entry].term == term)) return at;
  }
}

NearSlipMemo::Near NearSlipMemo::Find(std::string_view term) const {
  const std::uint32_t hash = HashOf(term);
  const std::lock_guard<std::mutex> hold(lock_);
  if (live_ == 0) return nullptr;
  const std::uint32_t index = slots_[SlotOf(term, hash)].entry;
  if (index == kNone) return nullptr;
  // Only a bounded memo drops entries, so only it keeps their order of use:
  // a search's own memo of a 100 KB catalogue is read about 14,000 times,
  // each a relinking that nothing reads.
  if (budget_ != kUnbounded && index != newest_) {
    Unlink(index);
    PushNewest(index);
  }
  return entries_[index].near;
}

void NearSlipMemo::Keep(std::string term, OrdinalSet near) {
  if (frozen_) return;
  Keep(std::move(term), std::make_shared<const OrdinalSet>(std::move(near)));
}

void NearSlipMemo::Keep(std::string term, Near near) {
  if (frozen_ || near == nullptr) return;
  const std::size_t bytes = EntryBytes(term, *near);
  const std::uint32_t hash = HashOf(term);
  const std::lock_guard<std::mutex> hold(lock_);
  // Whatever may throw (the table's growth, the entries' growth) comes
  // before anything is linked, so that a memo that cannot grow is left as
  // it was: every entry in the order counted and found.
  if (!slots_.empty() && slots_[SlotOf(term, hash)].entry != kNone) return;
  if ((live_ + 1) * 2 > slots_.size()) Grow();
  std::uint32_t index = free_;
  if (index != kNone) {
    Entry& entry = entries_[index];
    free_ = entry.older;
    entry.term = std::move(term);
    entry.near = std::move(near);
    entry.bytes = bytes;
    entry.hash = hash;
  } else {
    // Indices are 32 bits with kNone apart, and the table needs twice as
    // many slots as entries: far past any memo's budget.
    if (entries_.size() >= (std::size_t{1} << 31)) throw std::length_error("near-slip memo is full");
    static_assert(std::is_nothrow_move_constructible_v<Entry>, "a failed growth must leave the entries as they were");
    if (entries_.size() == entries_.capacity()) {
      // Doubling, but never past the most entries the budget can hold
      // (each takes at least an empty entry's bytes, and the newest may be
      // one over): a memo at 4 MiB holds about 21,000 terms, and doubling
      // alone would make room for 32,768, 0.8 MB more than it needs.
      std::size_t room = std::max(kFirstSlots, entries_.size() * 2);
      if (budget_ != kUnbounded) room = std::min(room, budget_ / EntryBytes({}, {}) + 2);
      entries_.reserve(std::max(room, entries_.size() + 1));
    }
    entries_.push_back(Entry{std::move(term), std::move(near), bytes, hash});
    index = static_cast<std::uint32_t>(entries_.size() - 1);
  }
  slots_[SlotOf(entries_[index].term, hash)] = Slot{hash, index};
  PushNewest(index);
  ++live_;
  bytes_ += bytes;
  while (bytes_ > budget_ && live_ > 1) Drop(oldest_);
}

void NearSlipMemo::Grow() {
  std::vector<Slot> slots(slots_.empty() ? kFirstSlots : slots_.size() * 2);
  const std::size_t mask = slots.size() - 1;
  for (const Slot& slot : slots_) {
    if (slot.entry == kNone) continue;
    std::size_t at = slot.hash & mask;
    while (slots[at].entry != kNone) at = (at + 1) & mask;
    slots[at] = slot;
  }
  slots_.swap(slots);
}

void NearSlipMemo::Unlink(std::uint32_t index) const {
  Entry& entry = entries_[index];
  (entry.newer == kNone ? newest_ : entries_[entry.newer].older) = entry.older;
  (entry.older == kNone ? oldest_ : entries_[entry.older].newer) = entry.newer;
}

void NearSlipMemo::PushNewest(std::uint32_t index) const {
  Entry& entry = entries_[index];
  entry.newer = kNone;
  entry.older = newest_;
  (newest_ == kNone ? oldest_ : entries_[newest_].newer) = index;
  newest_ = index;
}

void NearSlipMemo::Drop(std::uint32_t index) {
  Entry& entry = entries_[index];
  const std::size_t mask = slots_.size() - 1;
  std::size_t hole = entry.hash & mask;
  while (slots_[hole].entry != index) hole = (hole + 1) & mask;
  // Backward-shift deletion: each later slot of the run whose home is not
  // between the hole and itself moves back into the hole, so that the run
  // stays unbroken for every term in it and no slot is marked deleted.
  for (std::size_t at = (hole + 1) & mask; slots_[at].entry != kNone; at = (at + 1) & mask) {
    const std::size_t home = slots_[at].hash & mask;
    if (((at - home) & mask) >= ((at - hole) & mask)) {
      slots_[hole] = slots_[at];
      hole = at;
    }
  }
  slots_[hole] = Slot{};
  Unlink(index);
  --live_;
  bytes_ -= entry.bytes;
  std::string().swap(entry.term);
  entry.near.reset();
  entry.newer = kNone;
  entry.older = free_;
  free_ = index;
}

std::size_t NearSlipMemo::Bytes() const {
  const std::lock_guard<std::mutex> hold(lock_);
  return bytes_;
}

std::size_t NearSlipMemo::EntryBytes(std::string_view term, const OrdinalSet& near) {
  constexpr std::size_t kEntry = 180;  // the entry, its share of the slots, the set and its shared block
  constexpr std::size_t kWord = 80;    // a set node with its string
  std::size_t bytes = kEntry + term.size();
  for (const std::string& word : near) bytes += kWord + word.size();
  return bytes;
}

}  // namespace kiv
