// The memo of English words near a term by typing slips.
//
// A lexicon keeps one memo for as long as it lives, shared by every term
// table built over it, so that the search for a term's near words runs once
// per term and lexicon while the term stays in the memo. The memo is bounded:
// past its budget of bytes (KeptLimits::kNearSlipBytes for a lexicon's) the
// least recently used entries are dropped, so requests naming ever new terms
// cannot grow it. It is safe for any number of threads: each call takes the
// memo's own lock for a lookup or an insertion only, never across a search,
// so one caller's search never waits for another's.
// An entry, once made, is never changed; a set handed out stays alive and
// unchanged while its holder keeps it, whatever the memo drops meanwhile.
//
// The shared empty lexicon's memo is frozen: it keeps nothing, so no caller
// can change process-wide state through it. Nothing is lost by that: the memo
// only saves work, and an empty lexicon has no near words to remember.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "plan/support/cache_limits.h"
#include "plan/support/text.h"
#include "plan/vocabulary/word_lookup.h"

namespace kiv {

class NearSlipMemo {
 public:
  using Map = OrdinalMap<OrdinalSet>;
  using Near = std::shared_ptr<const OrdinalSet>;

  // A memo of a search alone, which keeps everything it is given.
  static constexpr std::size_t kUnbounded = std::numeric_limits<std::size_t>::max();

  // Keeps entries up to `budget` bytes as counted by EntryBytes; the newest
  // entry is kept whatever its size.
  explicit NearSlipMemo(std::size_t budget = KeptLimits::kNearSlipBytes) : budget_(budget) {}
  NearSlipMemo(const NearSlipMemo&) = delete;
  NearSlipMemo& operator=(const NearSlipMemo&) = delete;

  // A copy of every entry, in ordinal order of the terms.
  Map Words() const;

  // The near words of a term, or null when the memo has no entry for it;
  // the entry becomes the most recently used.
  Near Find(std::string_view term) const;

  // Adds the entry for a term that has none, then drops the least recently
  // used entries while the memo is over its budget; an existing entry is
  // kept as it is. A frozen memo keeps nothing. Should memory run out, it
  // throws std::bad_alloc with the memo as it was.
  void Keep(std::string term, OrdinalSet near);
  void Keep(std::string term, Near near);

  // The bytes the entries take, as EntryBytes counts them.
  std::size_t Bytes() const;
  // What one entry takes: its term and words, its place in the memo's
  // arrays and the block that holds its set (about 180 bytes an entry and 80
  // a word beside their letters, measured on the C++ library of the build
  // machine).
  static std::size_t EntryBytes(std::string_view term, const OrdinalSet& near);

  bool Frozen() const { return frozen_; }

 private:
  friend class Lexicon;
  void Freeze() { frozen_ = true; }

  static constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

  // An entry, in the order of use by the indices of its neighbours (a free
  // entry links the next free one by `older`), so that a look-up, an
  // insertion or a drop touches a slot, the entry and its neighbours rather
  // than a chain of nodes: std::unordered_map's erase walked its bucket's
  // chain for the node before, about 6% of a new catalogue's call at 4 MiB.
  struct Entry {
    std::string term;
    Near near;  // null for a free entry
    std::size_t bytes = 0;
    std::uint32_t hash = 0;  // the low bits of the term's TextHash
    std::uint32_t newer = kNone;
    std::uint32_t older = kNone;
  };
  // A slot of the open table: an entry's hash bits beside its index, so
  // that probing compares letters only where 32 bits of hash agree and
  // moving a slot back needs no entry. Empty where entry is kNone.
  struct Slot {
    std::uint32_t hash = 0;
    std::uint32_t entry = kNone;
  };

  static std::uint32_t HashOf(std::string_view term) { return static_cast<std::uint32_t>(TextHash{}(term)); }
  // The slot holding the term, or the empty slot that ends its run.
  std::size_t SlotOf(std::string_view term, std::uint32_t hash) const;
  void Grow();
  void Unlink(std::uint32_t index) const;
  void PushNewest(std::uint32_t index) const;
  void Drop(std::uint32_t index);

  mutable std::mutex lock_;
  // Entries live and free; the order's links are changed by Find.
  mutable std::vector<Entry> entries_;
  // Linear probing over a power of two of slots at most half full: the hash
  // is keyed per process, so no sender can choose terms whose runs meet.
  std::vector<Slot> slots_;
  std::size_t live_ = 0;
  mutable std::uint32_t newest_ = kNone;
  mutable std::uint32_t oldest_ = kNone;
  std::uint32_t free_ = kNone;
  std::size_t bytes_ = 0;
  std::size_t budget_;
  bool frozen_ = false;
};

}  // namespace kiv
