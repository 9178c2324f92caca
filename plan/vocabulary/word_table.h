// The compact storage of a lexicon: its words (and synset ids) in one
// character arena, each named by a 32-bit id, and each of the lexicon's
// maps as sorted arrays of ids.
//
// The shipped lexicon holds about 431,000 word places (keys and list items)
// in six maps, 150,000 of them distinct. As maps of std::string to
// std::vector<std::string> that cost about 95 MB in a few hundred thousand
// blocks, which took 12 ms to free. Read from a file, every place keeps its
// own copy in the arena (5.4 MB of characters, 9.5 MB in all, freed in a
// few calls): giving repeated words one id through a hash index would halve
// that but cost more time than the rest of the read together. Built through
// WordInterner (the lexicon builder, tests), repeated words share one id.
//
// A WordTable is a read-only map from a word to a list of words. Its keys
// enumerate in ordinal (UTF-16) order, each list keeps the order it was
// given in, and lookups are binary searches in ordinal order. Entries and
// list items are views into the arena, valid while the arena lives and is
// not added to. Both types are filled once and only read afterwards; any
// number of threads may read them at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "plan/support/text.h"

namespace kiv {

// Words held once, each named by its id (ids count from 0 in the order the
// words were first added).
class WordArena {
 public:
  WordArena() = default;
  WordArena(const WordArena&) = delete;
  WordArena& operator=(const WordArena&) = delete;

  std::size_t size() const { return starts_.size() - 1; }
  // Reserves room for `words` more words of `chars` characters in all.
  void Reserve(std::size_t chars, std::size_t words) {
    chars_.reserve(chars_.size() + chars);
    starts_.reserve(starts_.size() + words);
  }
  // Adds the word under a new id, even when it is held already.
  std::uint32_t Add(std::string_view word) {
    const auto id = static_cast<std::uint32_t>(size());
    chars_.append(word);
    starts_.push_back(static_cast<std::uint32_t>(chars_.size()));
    return id;
  }
  // Drops the room reserved and not used.
  void Trim() {
    chars_.shrink_to_fit();
    starts_.shrink_to_fit();
  }
  std::string_view operator[](std::uint32_t id) const {
    return {chars_.data() + starts_[id], starts_[id + 1] - starts_[id]};
  }

  // Bytes held by the arena and its index.
  std::size_t HeldBytes() const { return chars_.capacity() + starts_.capacity() * sizeof(std::uint32_t); }

 private:
  friend class WordInterner;
  std::string chars_;
  std::vector<std::uint32_t> starts_{0};
};

// Adds words to an arena, giving a word already held its existing id. It
// keeps an open-addressed hash index over the arena's words for as long as
// it lives; the arena must outlive it and no one else may add to it.
class WordInterner {
 public:
  // `expected_chars` and `expected_words` size the arena and index once
  // (the JSON text a lexicon is read from bounds both).
  WordInterner(WordArena& arena, std::size_t expected_chars, std::size_t expected_words);
  WordInterner(const WordInterner&) = delete;
  WordInterner& operator=(const WordInterner&) = delete;

  std::uint32_t Intern(std::string_view word);

 private:
  void Grow();

  WordArena& arena_;
  std::vector<std::uint32_t> slots_;  // id + 1, or 0 for an empty slot
};

class WordTable {
 public:
  // One list: the words of one key, in the order given.
  class List {
   public:
    class const_iterator {
     public:
      using iterator_category = std::random_access_iterator_tag;
      using value_type = std::string_view;
      using difference_type = std::ptrdiff_t;
      using pointer = void;
      using reference = std::string_view;

      const_iterator() = default;
      const_iterator(const WordArena* arena, const std::uint32_t* at) : arena_(arena), at_(at) {}
      std::string_view operator*() const { return (*arena_)[*at_]; }
      std::string_view operator[](difference_type n) const { return (*arena_)[at_[n]]; }
      const_iterator& operator++() { ++at_; return *this; }
      const_iterator operator++(int) { const_iterator was = *this; ++at_; return was; }
      const_iterator& operator--() { --at_; return *this; }
      const_iterator operator--(int) { const_iterator was = *this; --at_; return was; }
      const_iterator& operator+=(difference_type n) { at_ += n; return *this; }
      const_iterator& operator-=(difference_type n) { at_ -= n; return *this; }
      friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
      friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
      friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
      friend difference_type operator-(const_iterator a, const_iterator b) { return a.at_ - b.at_; }
      friend bool operator==(const_iterator a, const_iterator b) { return a.at_ == b.at_; }
      friend auto operator<=>(const_iterator a, const_iterator b) { return a.at_ <=> b.at_; }

     private:
      const WordArena* arena_ = nullptr;
      const std::uint32_t* at_ = nullptr;
    };
    using iterator = const_iterator;
    using value_type = std::string_view;

    List() = default;
    List(const WordArena* arena, const std::uint32_t* ids, std::size_t size)
        : arena_(arena), ids_(ids), size_(size) {}

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::string_view operator[](std::size_t i) const { return (*arena_)[ids_[i]]; }
    const_iterator begin() const { return {arena_, ids_}; }
    const_iterator end() const { return {arena_, ids_ + size_}; }
    // The words as strings.
    std::vector<std::string> Strings() const { return {begin(), end()}; }

    friend bool operator==(const List& list, const std::vector<std::string>& words);

   private:
    const WordArena* arena_ = nullptr;
    const std::uint32_t* ids_ = nullptr;
    std::size_t size_ = 0;
  };

  // One entry: a key and its list, as views.
  struct Entry {
    std::string_view first;
    List second;
  };

  class const_iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = Entry;
    using difference_type = std::ptrdiff_t;
    using reference = Entry;
    struct pointer {
      Entry entry;
      const Entry* operator->() const { return &entry; }
    };

    const_iterator() = default;
    const_iterator(const WordTable* table, std::size_t at) : table_(table), at_(at) {}
    Entry operator*() const { return table_->EntryAt(at_); }
    pointer operator->() const { return {table_->EntryAt(at_)}; }
    Entry operator[](difference_type n) const { return table_->EntryAt(at_ + n); }
    const_iterator& operator++() { ++at_; return *this; }
    const_iterator operator++(int) { const_iterator was = *this; ++at_; return was; }
    const_iterator& operator--() { --at_; return *this; }
    const_iterator operator--(int) { const_iterator was = *this; --at_; return was; }
    const_iterator& operator+=(difference_type n) { at_ += n; return *this; }
    const_iterator& operator-=(difference_type n) { at_ -= n; return *this; }
    friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
    friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
    friend difference_type operator-(const_iterator a, const_iterator b) {
      return static_cast<difference_type>(a.at_) - static_cast<difference_type>(b.at_);
    }
    friend bool operator==(const_iterator a, const_iterator b) { return a.at_ == b.at_; }
    friend auto operator<=>(const_iterator a, const_iterator b) { return a.at_ <=> b.at_; }

   private:
    const WordTable* table_ = nullptr;
    std::size_t at_ = 0;
  };
  using iterator = const_iterator;
  using value_type = Entry;

  WordTable() = default;
  explicit WordTable(const WordArena* arena) : arena_(arena) {}

  std::size_t size() const { return keys_.size(); }
  bool empty() const { return keys_.empty(); }
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, keys_.size()}; }

  // The entry of `key`, or end().
  const_iterator find(std::string_view key) const;
  bool contains(std::string_view key) const { return find(key) != end(); }
  // The list of `key`; throws std::out_of_range when it has none.
  List at(std::string_view key) const;

  Entry EntryAt(std::size_t at) const {
    return {(*arena_)[keys_[at]],
            List(arena_, items_.data() + starts_[at], starts_[at + 1] - starts_[at])};
  }
  std::uint32_t KeyIdAt(std::size_t at) const { return keys_[at]; }
  std::span<const std::uint32_t> ListIdsAt(std::size_t at) const {
    return {items_.data() + starts_[at], starts_[at + 1] - starts_[at]};
  }

  std::size_t HeldBytes() const {
    return (keys_.capacity() + starts_.capacity() + items_.capacity()) * sizeof(std::uint32_t);
  }

  // Builds a table from entries given as key ids with their lists of ids,
  // in any key order; of repeated keys the last given counts.
  class Builder {
   public:
    explicit Builder(const WordArena* arena) : arena_(arena) {}
    void Reserve(std::size_t entries, std::size_t items);
    // Starts the entry of `key`; Add appends to its list.
    void Begin(std::uint32_t key);
    void Add(std::uint32_t word) { items_.push_back(word); }
    WordTable Finish();

   private:
    const WordArena* arena_;
    std::vector<std::uint32_t> keys_;
    std::vector<std::uint32_t> starts_;
    std::vector<std::uint32_t> items_;
  };

 private:
  const WordArena* arena_ = nullptr;
  std::vector<std::uint32_t> keys_;    // key ids, in ordinal order of the keys
  std::vector<std::uint32_t> starts_;  // keys_.size() + 1 offsets into items_
  std::vector<std::uint32_t> items_;   // list word ids
};

}  // namespace kiv
