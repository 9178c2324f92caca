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
#include <limits>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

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
  // kept as it is. A frozen memo keeps nothing.
  void Keep(std::string term, OrdinalSet near);
  void Keep(std::string term, Near near);

  // The bytes the entries take, as EntryBytes counts them.
  std::size_t Bytes() const;
  // What one entry takes: its term and words and the nodes that hold them
  // (about 160 bytes an entry and 80 a word beside their letters, measured
  // on the C++ library of the build machine).
  static std::size_t EntryBytes(std::string_view term, const OrdinalSet& near);

  bool Frozen() const { return frozen_; }

 private:
  friend class Lexicon;
  void Freeze() { frozen_ = true; }

  struct Entry {
    std::string term;
    Near near;
    std::size_t bytes = 0;
    std::size_t hash = 0;  // of term, as Key holds it
  };
  using Order = std::list<Entry>;  // the most recently used first

  // A term's view with its hash. A look-up walking a bucket compares hashes
  // before letters and never hashes a node's term again, where a view alone
  // read each node's letters in the list twice: at 4 MiB a new catalogue's
  // 14,000 misses and insertions, each evicting one, were 9% of its call.
  struct Key {
    std::string_view term;
    std::size_t hash = 0;
    bool operator==(const Key& other) const { return hash == other.hash && term == other.term; }
  };
  struct KeyHash {
    std::size_t operator()(const Key& key) const noexcept { return key.hash; }
  };
  static Key KeyOf(std::string_view term) { return Key{term, TextHash{}(term)}; }

  mutable std::mutex lock_;
  mutable Order order_;
  std::unordered_map<Key, Order::iterator, KeyHash> entries_;  // views of Entry::term
  std::size_t bytes_ = 0;
  std::size_t budget_;
  bool frozen_ = false;
};

}  // namespace kiv
