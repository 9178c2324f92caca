// A read-only view of a set of words that the reader only tests for
// membership and emptiness: an ordinal set, a set gathered on first use
// (Selector::Deferred) or a lexicon's word lookup. The turn parser hands the
// slip readings gathered sets, so that a turn needing no slip reading never
// gathers them; the slip audit hands plain sets.
//
// The view refers to the set it was made from, which must outlive it; a
// default view is empty. Asking a gathered set anything gathers it.
#pragma once

#include <string_view>

#include "plan/support/text.h"
#include "plan/vocabulary/word_lists.h"
#include "plan/vocabulary/word_lookup.h"

namespace kiv::Selector {

class WordSet {
 public:
  WordSet() = default;
  WordSet(const OrdinalSet& set)  // NOLINT: a view converts implicitly
      : source_(&set), contains_(&ContainsIn<OrdinalSet>), empty_(&EmptyOf<OrdinalSet>) {}
  WordSet(const Deferred& set)  // NOLINT
      : source_(&set), contains_(&ContainsDeferred), empty_(&EmptyDeferred) {}
  WordSet(const WordLookup& set)  // NOLINT
      : source_(&set), contains_(&ContainsLookup), empty_(&EmptyOf<WordLookup>) {}

  bool Contains(std::string_view word) const { return source_ != nullptr && contains_(source_, word); }
  bool Empty() const { return source_ == nullptr || empty_(source_); }

 private:
  template <typename Set>
  static bool ContainsIn(const void* set, std::string_view word) {
    return static_cast<const Set*>(set)->contains(word);
  }
  template <typename Set>
  static bool EmptyOf(const void* set) {
    return static_cast<const Set*>(set)->empty();
  }
  static bool ContainsDeferred(const void* set, std::string_view word) {
    return static_cast<const Deferred*>(set)->Contains(word);
  }
  static bool EmptyDeferred(const void* set) { return static_cast<const Deferred*>(set)->Count() == 0; }
  static bool ContainsLookup(const void* set, std::string_view word) {
    return static_cast<const WordLookup*>(set)->Contains(word);
  }

  const void* source_ = nullptr;
  bool (*contains_)(const void*, std::string_view) = nullptr;
  bool (*empty_)(const void*) = nullptr;
};

}  // namespace kiv::Selector
