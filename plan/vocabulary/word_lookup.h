// The read-only word collection that the lexicon hands to the reader.
//
// WordLookup keeps a sorted word list for enumeration and a hash set beside
// it, because the reader's slip checks test many candidate words against a
// lexicon's words. It offers no way to add, remove or clear words: it is
// read-only by type, and may be read from any number of threads. It also
// keeps, made on first use, what a reader derives from the words (the index
// its near-word searches walk), so that it is made once per word list.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "plan/support/word_hash.h"

namespace kiv {

// Hashes std::string and std::string_view alike, so that membership tests
// need not copy the word; keyed per process, as the words of a lexicon or
// vocabulary a request names are the sender's to choose.
using TextHash = WordHash;

using TextHashSet = std::unordered_set<std::string, TextHash, std::equal_to<>>;

class WordLookup {
 public:
  WordLookup() = default;
  // The words, in the order given (the lexicon gives them sorted).
  explicit WordLookup(std::vector<std::string> words);

  std::size_t size() const { return ordered_.size(); }
  bool empty() const { return ordered_.empty(); }
  // Exact (ordinal) membership.
  bool Contains(std::string_view word) const { return held_.contains(word); }
  // The words in their order.
  const std::vector<std::string>& Words() const { return ordered_; }

  std::vector<std::string>::const_iterator begin() const { return ordered_.begin(); }
  std::vector<std::string>::const_iterator end() const { return ordered_.end(); }

  // What `make` derives from these words, made by the first caller (others
  // wait for it) and kept for as long as the words: copies of the list share
  // it, as they hold the same words. A moved-from list makes it afresh on
  // each call. The caller knows the type it made; one kind is kept per list.
  template <typename Made, typename Make>
  std::shared_ptr<const Made> Derived(Make make) const {
    if (derived_ == nullptr) return make();
    std::call_once(derived_->once, [&] { derived_->made = make(); });
    return std::static_pointer_cast<const Made>(derived_->made);
  }

 private:
  struct DerivedSlot {
    std::once_flag once;
    std::shared_ptr<const void> made;
  };

  std::vector<std::string> ordered_;
  TextHashSet held_;
  std::shared_ptr<DerivedSlot> derived_ = std::make_shared<DerivedSlot>();
};

// A word list in its order with a hash set of its words beside it: a list
// the vocabulary gives (a client may make it thousands long) that a reading
// asks about for nearly every token of a turn. Read-only once made; it reads
// as the list it holds.
class HashedWords {
 public:
  HashedWords() = default;
  HashedWords(std::vector<std::string> words)  // NOLINT: made from a list implicitly
      : lookup_(std::move(words)) {}

  operator const std::vector<std::string>&() const { return lookup_.Words(); }  // NOLINT
  // Exact (ordinal) membership.
  bool contains(std::string_view word) const { return lookup_.Contains(word); }

  std::size_t size() const { return lookup_.size(); }
  bool empty() const { return lookup_.empty(); }
  const std::string& operator[](std::size_t i) const { return lookup_.Words()[i]; }
  const std::string& front() const { return lookup_.Words().front(); }
  const std::string& back() const { return lookup_.Words().back(); }
  std::vector<std::string>::const_iterator begin() const { return lookup_.begin(); }
  std::vector<std::string>::const_iterator end() const { return lookup_.end(); }
  friend bool operator==(const HashedWords& list, const std::vector<std::string>& words) {
    return list.lookup_.Words() == words;
  }

 private:
  WordLookup lookup_;
};

}  // namespace kiv
