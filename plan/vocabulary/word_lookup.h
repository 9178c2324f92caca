// Read-only word collections that the lexicon hands to the reader.
//
// WordLookup keeps a sorted word list for enumeration and a hash set beside
// it, because the reader's slip checks test many candidate words against a
// lexicon's words. DeferredWords computes its list only when first read.
// Neither offers a way to add, remove or clear words: they are read-only by
// type. Both may be read from any number of threads.
#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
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

// A word list whose words a producer makes on first read, once, under a
// thread-safe once-only initialisation: concurrent first readers wait for the
// one producer run. An error raised by the producer reaches the reader that
// triggered the run, and the next read runs the producer again.
class DeferredWords {
 public:
  using Producer = std::function<std::vector<std::string>()>;

  // Refuses an empty producer with an argument error naming "producer".
  explicit DeferredWords(Producer producer);

  DeferredWords(const DeferredWords&) = delete;
  DeferredWords& operator=(const DeferredWords&) = delete;

  std::size_t size() const { return Words().size(); }
  const std::vector<std::string>& Words() const;
  std::vector<std::string>::const_iterator begin() const { return Words().begin(); }
  std::vector<std::string>::const_iterator end() const { return Words().end(); }

 private:
  Producer producer_;
  mutable std::once_flag once_;
  mutable std::vector<std::string> words_;
};

}  // namespace kiv
