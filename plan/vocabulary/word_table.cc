/*
 * Fills a WordArena through a hashing interner, and builds and searches the sorted WordTable over
 * its ids. WordInterner mirrors the arena in an open-addressed table of id + 1 entries and grows
 * it as words are added. WordTable::Builder collects key ids with their runs of item ids. Finish
 * orders them by key text and drops repeated keys, so find can binary search keys_.
 */
#include "plan/vocabulary/word_table.h"

#include <algorithm>
#include <functional>
#include <numeric>
#include <stdexcept>

#include "plan/support/word_hash.h"

namespace kiv {
namespace {

// A power of two from 1024 and at least twice the word count, so a mask replaces a modulo.
std::size_t SlotsFor(std::size_t words) {
  // At most half full, so a probe rarely runs past two slots.
  std::size_t slots = 1024;
  while (slots < words * 2) slots *= 2;
  return slots;
}

// Keyed per process: the words come from a lexicon file a request names,
// and a fixed hash would let its writer fill one run of the table.
std::size_t HashOf(std::string_view word) { return WordHash{}(word); }

}  // namespace

WordInterner::WordInterner(WordArena& arena, std::size_t expected_chars, std::size_t expected_words)
    : arena_(arena) {
  arena_.Reserve(expected_chars, expected_words);
  // The table is sized for the words already held plus those expected, so Grow is rarely needed.
  // Words already held are indexed without comparing them. Equal words start at the same slot, so
  // the lower id sits earlier in the run and is the one Intern finds.
  slots_.assign(SlotsFor(arena_.size() + expected_words), 0);
  const std::size_t mask = slots_.size() - 1;
  for (std::uint32_t id = 0; id < arena_.size(); ++id) {
    std::size_t at = HashOf(arena_[id]) & mask;
    while (slots_[at] != 0) at = (at + 1) & mask;
    slots_[at] = id + 1;
  }
}

std::uint32_t WordInterner::Intern(std::string_view word) {
  const std::size_t mask = slots_.size() - 1;
  std::size_t at = HashOf(word) & mask;
  // Probes until it finds the word or an empty slot; that empty slot is where a new word goes.
  while (slots_[at] != 0) {
    const std::uint32_t id = slots_[at] - 1;
    if (arena_[id] == word) return id;
    at = (at + 1) & mask;
  }
  const std::uint32_t id = arena_.Add(word);
  slots_[at] = id + 1;
  // Keeps the table at most half full: with 1024 slots, adding the 513th word doubles it to 2048.
  if (arena_.size() * 2 > slots_.size()) Grow();
  return id;
}

void WordInterner::Grow() {
  // Every id is placed again because the mask changed. Placing them in id order keeps the lower of
  // two equal words first in its run.
  slots_.assign(slots_.size() * 2, 0);
  const std::size_t mask = slots_.size() - 1;
  for (std::uint32_t id = 0; id < arena_.size(); ++id) {
    std::size_t at = HashOf(arena_[id]) & mask;
    while (slots_[at] != 0) at = (at + 1) & mask;
    slots_[at] = id + 1;
  }
}

bool operator==(const WordTable::List& list, const std::vector<std::string>& words) {
  // The four-iterator std::equal also requires the lengths to match.
  return std::equal(list.begin(), list.end(), words.begin(), words.end());
}

WordTable::const_iterator WordTable::find(std::string_view key) const {
  // The binary search relies on Finish having ordered keys_ by their text under OrdinalLess.
  // lower_bound returns the first key not before the wanted one, so the equality check below is
  // still needed.
  const auto found = std::lower_bound(keys_.begin(), keys_.end(), key,
                                      [this](std::uint32_t id, std::string_view wanted) {
                                        return OrdinalLess{}((*arena_)[id], wanted);
                                      });
  if (found == keys_.end() || (*arena_)[*found] != key) return end();
  return {this, static_cast<std::size_t>(found - keys_.begin())};
}

WordTable::List WordTable::at(std::string_view key) const {
  const const_iterator found = find(key);
  if (found == end()) throw std::out_of_range("no entry for the word");
  return (*found).second;
}

void WordTable::Builder::Reserve(std::size_t entries, std::size_t items) {
  keys_.reserve(entries);
  starts_.reserve(entries + 1);
  items_.reserve(items);
}

void WordTable::Builder::Begin(std::uint32_t key) {
  keys_.push_back(key);
  // Records the offset where this key's items begin; the Add calls up to the next Begin or Finish
  // form its list.
  starts_.push_back(static_cast<std::uint32_t>(items_.size()));
}

WordTable WordTable::Builder::Finish() {
  // The closing offset, so entry i's items are items_[starts_[i]..starts_[i+1]).
  starts_.push_back(static_cast<std::uint32_t>(items_.size()));
  WordTable table(arena_);
  // Ids alone do not tell equal keys apart: a word may be held twice.
  const auto before = [this](std::uint32_t a, std::uint32_t b) {
    return a != b && OrdinalLess{}((*arena_)[a], (*arena_)[b]);
  };
  const auto same = [this](std::uint32_t a, std::uint32_t b) {
    return a == b || (*arena_)[a] == (*arena_)[b];
  };
  bool ascending = true;
  // Strictly ascending also rules out a repeated key, so the vectors can be moved over unchanged.
  for (std::size_t i = 1; i < keys_.size() && ascending; ++i)
    ascending = before(keys_[i - 1], keys_[i]);
  if (ascending) {
    // The common case: a file written in order.
    table.keys_ = std::move(keys_);
    table.starts_ = std::move(starts_);
    table.items_ = std::move(items_);
  } else {
    std::vector<std::uint32_t> order(keys_.size());
    std::iota(order.begin(), order.end(), 0u);
    // Sorting indices rather than entries keeps each index paired with its item range in starts_
    // and items_.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return before(keys_[a], keys_[b]); });
    table.keys_.reserve(order.size());
    table.starts_.reserve(order.size() + 1);
    table.items_.reserve(items_.size());
    // Keys given as "b", "a", "b" sort to positions 1, 0, 2. The first "b" is skipped, so the
    // table holds "a" and then the second "b" with its list.
    for (std::size_t i = 0; i < order.size(); ++i) {
      // Of equal keys the stable sort keeps the order given: the last counts.
      if (i + 1 < order.size() && same(keys_[order[i + 1]], keys_[order[i]])) continue;
      const std::uint32_t entry = order[i];
      table.keys_.push_back(keys_[entry]);
      table.starts_.push_back(static_cast<std::uint32_t>(table.items_.size()));
      table.items_.insert(table.items_.end(), items_.begin() + starts_[entry],
                          items_.begin() + starts_[entry + 1]);
    }
    // The closing offset for the last kept entry.
    table.starts_.push_back(static_cast<std::uint32_t>(table.items_.size()));
  }
  // Drops spare room from reserves and skipped entries, since the table is only read from here on.
  table.keys_.shrink_to_fit();
  table.starts_.shrink_to_fit();
  table.items_.shrink_to_fit();
  return table;
}

}  // namespace kiv
