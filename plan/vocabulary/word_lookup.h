// The read-only word collection that the lexicon hands to the reader.
//
// WordLookup keeps a sorted word list for enumeration and a hash set beside
// it, because the reader's slip checks test many candidate words against a
// lexicon's words. It offers no way to add, remove or clear words: it is
// read-only by type, and may be read from any number of threads.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace kiv {

// Hashes std::string and std::string_view alike, so that membership tests
// need not copy the word.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const noexcept {
    return std::hash<std::string_view>{}(text);
  }
};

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

  std::vector<std::string>::const_iterator begin() const { return ordered_.begin(); }
  std::vector<std::string>::const_iterator end() const { return ordered_.end(); }

 private:
  std::vector<std::string> ordered_;
  TextHashSet held_;
};

// A word list in its order with a hash set of its words beside it: a list
// the vocabulary gives (a client may make it thousands long) that a reading
// asks about for nearly every token of a turn. Read-only once made; it reads
// as the list it holds.
class HashedWords {
 public:
  HashedWords() = default;
  HashedWords(std::vector<std::string> words)  // NOLINT: made from a list implicitly
      : ordered_(std::move(words)), held_(ordered_.begin(), ordered_.end()) {}

  operator const std::vector<std::string>&() const { return ordered_; }  // NOLINT
  // Exact (ordinal) membership.
  bool contains(std::string_view word) const { return held_.contains(word); }

  std::size_t size() const { return ordered_.size(); }
  bool empty() const { return ordered_.empty(); }
  const std::string& operator[](std::size_t i) const { return ordered_[i]; }
  const std::string& front() const { return ordered_.front(); }
  const std::string& back() const { return ordered_.back(); }
  std::vector<std::string>::const_iterator begin() const { return ordered_.begin(); }
  std::vector<std::string>::const_iterator end() const { return ordered_.end(); }
  friend bool operator==(const HashedWords& list, const std::vector<std::string>& words) {
    return list.ordered_ == words;
  }

 private:
  std::vector<std::string> ordered_;
  TextHashSet held_;
};

}  // namespace kiv
