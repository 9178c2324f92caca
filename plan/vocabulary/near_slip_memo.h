// The memo of English words near a term by typing slips.
//
// A lexicon keeps one memo for as long as it lives, shared by every term
// table built over it, so the costly search for a term's near words runs once
// per term and lexicon. The memo is not safe for concurrent writers on its
// own: whoever reads or fills it holds Lock() for the whole of its work.
// An entry, once made, is never changed.
//
// The shared empty lexicon's memo is frozen: it keeps nothing, so no caller
// can change process-wide state through it. Nothing is lost by that: the memo
// only saves work, and an empty lexicon has no near words to remember.
#pragma once

#include <mutex>
#include <string>
#include <string_view>

#include "plan/support/text.h"

namespace kiv {

class NearSlipMemo {
 public:
  using Map = OrdinalMap<OrdinalSet>;

  NearSlipMemo() = default;
  NearSlipMemo(const NearSlipMemo&) = delete;
  NearSlipMemo& operator=(const NearSlipMemo&) = delete;

  // The lock that guards the memo; hold it while reading or filling.
  std::mutex& Lock() const { return lock_; }

  // Every term with its near words, in ordinal order of the terms.
  const Map& Words() const { return words_; }

  // The near words of a term, or null when the memo has no entry for it.
  const OrdinalSet* Find(std::string_view term) const;

  // Adds the entry for a term that has none; an existing entry is kept as
  // it is. A frozen memo keeps nothing.
  void Keep(std::string term, OrdinalSet near);

  bool Frozen() const { return frozen_; }

 private:
  friend class Lexicon;
  void Freeze() { frozen_ = true; }

  mutable std::mutex lock_;
  Map words_;
  bool frozen_ = false;
};

}  // namespace kiv
