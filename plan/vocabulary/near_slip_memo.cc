#include "plan/vocabulary/near_slip_memo.h"

#include <utility>

namespace kiv {

NearSlipMemo::Map NearSlipMemo::Words() const {
  const std::lock_guard<std::mutex> hold(lock_);
  Map words;
  for (const Entry& entry : order_) words.emplace(entry.term, *entry.near);
  return words;
}

NearSlipMemo::Near NearSlipMemo::Find(std::string_view term) const {
  const Key key = KeyOf(term);
  const std::lock_guard<std::mutex> hold(lock_);
  const auto found = entries_.find(key);
  if (found == entries_.end()) return nullptr;
  // Only a bounded memo drops entries, so only it keeps their order of use:
  // a search's own memo of a 100 KB catalogue is read about 14,000 times,
  // each a move of a list node that nothing reads.
  if (budget_ != kUnbounded) order_.splice(order_.begin(), order_, found->second);
  return found->second->near;
}

void NearSlipMemo::Keep(std::string term, OrdinalSet near) {
  if (frozen_) return;
  Keep(std::move(term), std::make_shared<const OrdinalSet>(std::move(near)));
}

void NearSlipMemo::Keep(std::string term, Near near) {
  if (frozen_ || near == nullptr) return;
  const std::size_t bytes = EntryBytes(term, *near);
  const std::size_t hash = KeyOf(term).hash;
  const std::lock_guard<std::mutex> hold(lock_);
  // Put in the order first, so that one look-up both finds an existing
  // entry and inserts a new one; an entry the table did not take (it held
  // the term, or could not grow) leaves the order again, so that every
  // entry in the order is counted and found.
  order_.push_front(Entry{std::move(term), std::move(near), bytes, hash});
  bool inserted = false;
  try {
    inserted = entries_.emplace(Key{order_.front().term, hash}, order_.begin()).second;
  } catch (...) {
    order_.pop_front();
    throw;
  }
  if (!inserted) {
    order_.pop_front();
    return;
  }
  bytes_ += bytes;
  while (bytes_ > budget_ && order_.size() > 1) {
    const Entry& oldest = order_.back();
    bytes_ -= oldest.bytes;
    entries_.erase(Key{oldest.term, oldest.hash});
    order_.pop_back();
  }
}

std::size_t NearSlipMemo::Bytes() const {
  const std::lock_guard<std::mutex> hold(lock_);
  return bytes_;
}

std::size_t NearSlipMemo::EntryBytes(std::string_view term, const OrdinalSet& near) {
  constexpr std::size_t kEntry = 160;  // list and hash nodes, the set and its shared block
  constexpr std::size_t kWord = 80;    // a set node with its string
  std::size_t bytes = kEntry + term.size();
  for (const std::string& word : near) bytes += kWord + word.size();
  return bytes;
}

}  // namespace kiv
