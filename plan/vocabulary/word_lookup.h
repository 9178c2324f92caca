// The read-only word collection that the lexicon hands to the reader.
//
// WordLookup keeps a sorted word list for enumeration and a hash index beside
// it, because the reader's slip checks test many candidate words against a
// lexicon's words. It holds the lexicon's words as views into the lexicon. It offers no way to add, remove or clear words: it is
// read-only by type, and may be read from any number of threads. It also
// keeps, made on first use, what a reader derives from the words (the index
// its near-word searches walk), so that it is made once per word list.
#pragma once

#include <cstddef>
#include <cstdint>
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
  // Copies of the words, in the order given, held by the list.
  explicit WordLookup(std::vector<std::string> words);
  // Views of words held elsewhere (the lexicon gives them sorted, as views
  // into its arena), which must outlive the list and its copies.
  static WordLookup Over(std::vector<std::string_view> words);

  std::size_t size() const { return ordered_.size(); }
  bool empty() const { return ordered_.empty(); }
  // Exact (ordinal) membership.
  bool Contains(std::string_view word) const;
  bool contains(std::string_view word) const { return Contains(word); }  // as the standard sets spell it
  // The position in Words of the word's first occurrence, or kNowhere.
  static constexpr std::uint32_t kNowhere = 0xFFFFFFFF;
  std::uint32_t Find(std::string_view word) const;
  // The words in their order.
  const std::vector<std::string_view>& Words() const { return ordered_; }

  std::vector<std::string_view>::const_iterator begin() const { return ordered_.begin(); }
  std::vector<std::string_view>::const_iterator end() const { return ordered_.end(); }

  // Bytes held by the list itself (the views and the hash slots, and the
  // copies when it holds them); the words viewed elsewhere are not counted.
  std::size_t HeldBytes() const;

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

  void Index();

  // Words are held as views (16 bytes each) with an open table of their
  // positions (two 4-byte slots a word at most half full) beside them, not
  // as a list of strings and a hash set of more strings: a lexicon of a
  // million distinct words took about 100 bytes a word in those two, ten
  // times its file.
  std::shared_ptr<const std::vector<std::string>> owned_;
  std::vector<std::string_view> ordered_;
  std::vector<std::uint32_t> slots_;  // position + 1, or 0 for an empty slot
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
      : words_(std::make_shared<const std::vector<std::string>>(std::move(words))), lookup_(Views(*words_)) {}

  operator const std::vector<std::string>&() const { return List(); }  // NOLINT
  // Exact (ordinal) membership.
  bool contains(std::string_view word) const { return lookup_.Contains(word); }

  std::size_t size() const { return List().size(); }
  bool empty() const { return List().empty(); }
  const std::string& operator[](std::size_t i) const { return List()[i]; }
  const std::string& front() const { return List().front(); }
  const std::string& back() const { return List().back(); }
  std::vector<std::string>::const_iterator begin() const { return List().begin(); }
  std::vector<std::string>::const_iterator end() const { return List().end(); }
  friend bool operator==(const HashedWords& list, const std::vector<std::string>& words) {
    return list.List() == words;
  }

 private:
  // A moved-from list reads as empty.
  const std::vector<std::string>& List() const {
    static const std::vector<std::string> kNone;
    return words_ != nullptr ? *words_ : kNone;
  }
  static WordLookup Views(const std::vector<std::string>& words) {
    return WordLookup::Over(std::vector<std::string_view>(words.begin(), words.end()));
  }

  // Shared by copies, whose lookups view the same strings.
  std::shared_ptr<const std::vector<std::string>> words_;
  WordLookup lookup_;
};

}  // namespace kiv
