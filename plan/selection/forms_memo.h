// The forms of the words met during one reading, each made once. Reading a
// turn asks for the forms of the same few words hundreds of times (every
// parameter is searched at every position), and each form list costs a
// stemming; the memo makes that cost once per distinct word.
//
// A memo lives on the stack of one reader operation and is dropped when the
// operation returns, so nothing outlives the call. While it lives it is the
// memo in force on its thread for its reader: nested operations on the same
// reader (Supply calling Bind, Bind calling Holds) find it and share it, and
// NamesTerm uses it. A memo is never shared between threads.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "plan/selection/reader.h"
#include "plan/support/word_hash.h"

namespace kiv::reading {

// The texts of the words an ItemsByWord keeps, in blocks that never move.
class WordTexts {
 public:
  // A copy of the word that stays put for the life of the texts.
  std::string_view Kept(std::string_view word);

 private:
  static constexpr std::size_t kBlock = 2048;
  std::vector<std::unique_ptr<char[]>> blocks_;
  char* at_ = nullptr;  // the free room of the last block
  std::size_t left_ = 0;
};

// Items (each with a `word` view) found by their word: the items in blocks
// that never move, the words' texts in WordTexts, and an open-addressed
// index of the items by the process's keyed WordHash (a fixed hash let
// words chosen to share its low bits fill one run of slots). An item keeps its address for the table's
// life, and growing costs a few allocations, not one per word. (Not the
// lexicon's WordTable, a read-only map sorted in ordinal order.)
template <typename Item>
class ItemsByWord {
 public:
  std::size_t size() const { return count_; }

  // The item of the word, or null.
  const Item* Find(std::string_view word) const {
    if (slots_.empty()) return nullptr;
    const Slot& slot = slots_[SlotOf(word, HashOf(word))];
    return slot.item == 0 ? nullptr : &At(slot.item - 1);
  }

  // The item of the word, made (default, with its word) on first use.
  Item& Of(std::string_view word) {
    // At most half the slots are taken, so every search meets a free one.
    if (2 * (count_ + 1) > slots_.size()) Grow();
    const std::uint32_t hash = HashOf(word);
    Slot& slot = slots_[SlotOf(word, hash)];
    if (slot.item != 0) return At(slot.item - 1);
    if (count_ % kBlockItems == 0) blocks_.push_back(std::make_unique<Item[]>(kBlockItems));
    Item& item = At(count_);
    item.word = texts_.Kept(word);
    ++count_;
    slot = {hash, static_cast<std::uint32_t>(count_)};
    return item;
  }

 private:
  struct Slot {
    std::uint32_t hash = 0;  // the low half of the word's hash
    std::uint32_t item = 0;  // the item's number plus one; 0 when free
  };
  static constexpr std::size_t kBlockItems = 64;
  static constexpr std::size_t kFirstSlots = 128;

  static std::uint32_t HashOf(std::string_view word) { return static_cast<std::uint32_t>(WordHash{}(word)); }
  Item& At(std::size_t number) { return blocks_[number / kBlockItems][number % kBlockItems]; }
  const Item& At(std::size_t number) const { return blocks_[number / kBlockItems][number % kBlockItems]; }

  // The slot that holds the word, or the free one where it would go.
  std::size_t SlotOf(std::string_view word, std::uint32_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = hash & mask;
    while (slots_[at].item != 0 && !(slots_[at].hash == hash && At(slots_[at].item - 1).word == word)) {
      at = (at + 1) & mask;
    }
    return at;
  }

  void Grow() {
    std::vector<Slot> slots(slots_.empty() ? kFirstSlots : slots_.size() * 2);
    const std::size_t mask = slots.size() - 1;
    for (const Slot& slot : slots_) {
      if (slot.item == 0) continue;
      std::size_t at = slot.hash & mask;
      while (slots[at].item != 0) at = (at + 1) & mask;
      slots[at] = slot;
    }
    slots_ = std::move(slots);
  }

  std::vector<std::unique_ptr<Item[]>> blocks_;
  std::size_t count_ = 0;
  WordTexts texts_;
  std::vector<Slot> slots_;
};

// The forms of words met by any reading of one reader, kept for the reader's
// life so that the words every turn repeats (verbs, nouns, function words)
// are stemmed once, not once per reading. A word's forms depend only on the
// word and the reader's irregular verbs, which never change.
//
// Bounded: at most kMaxWords words of at most kMaxWordBytes bytes each are
// kept (a few megabytes at most), and one reading adds at most
// kMaxAddedPerReading, so one long pasted turn cannot fill it; once full,
// readings make the forms of new words themselves. Thread-safe: cached forms are never changed or
// dropped, so a pointer handed out stays valid for the cache's life.
class FormsCache {
 public:
  static constexpr std::size_t kMaxWords = 16384;
  static constexpr std::size_t kMaxWordBytes = 48;
  static constexpr std::size_t kMaxAddedPerReading = 512;

  // A cache that only one thread uses (a call's, CallForms) takes no lock.
  explicit FormsCache(bool shared = true) : shared_(shared) {}

  // The cached forms of the word, or null.
  const std::vector<std::string>* Find(std::string_view word) const;

  // Keeps the forms of the word unless the cache is full or the word too
  // long; returns the kept forms, or null when they were not kept (and
  // `forms` is left as it was).
  const std::vector<std::string>* Add(std::string_view word, std::vector<std::string>&& forms);

 private:
  using Hash = WordHash;

  struct Kept {
    std::string_view word;
    std::vector<std::string> forms;
  };

  const bool shared_;
  mutable std::shared_mutex mutex_;
  ItemsByWord<Kept> forms_;
};

// The forms cache of one call: while one lives on a thread, readings there
// by its reader keep forms in it rather than in the reader's own cache. A
// reader kept between plan calls runs every call under one, so the words a
// turn brought are dropped with the call and the reader keeps none of them.
class CallForms {
 public:
  explicit CallForms(const Selector::Reader& reader);
  ~CallForms();
  CallForms(const CallForms&) = delete;
  CallForms& operator=(const CallForms&) = delete;

  // The cache in force on this thread for `reader`: the innermost call's
  // for that reader, else the reader's own.
  static FormsCache& For(const Selector::Reader& reader);

 private:
  const Selector::Reader& reader_;
  CallForms* previous_;
  FormsCache cache_;
};

// The Segments of the tool and parameter names of a set of rows, made once
// when the rows are first read and kept with them (Selector::TableView): the
// names come from the catalogue, never from a turn, and every reading over
// the same rows asks for the same names. Only read once made.
class NameSegments {
 public:
  // Makes and keeps the segments of the name, unless kept already; returns them.
  const std::vector<std::string>& Add(std::string_view name);
  // The kept segments of the name, or null.
  const std::vector<std::string>* Find(std::string_view name) const;

 private:
  struct Kept {
    std::string_view word;
    std::vector<std::string> segments;
    bool made = false;
  };
  ItemsByWord<Kept> segments_;
};

class FormsMemo {
 public:
  // Takes over as the memo in force for `reader` on this thread, unless one
  // already is; this one then forwards to it.
  explicit FormsMemo(const Selector::Reader& reader);
  ~FormsMemo();
  FormsMemo(const FormsMemo&) = delete;
  FormsMemo& operator=(const FormsMemo&) = delete;

  // The memo in force for `reader` on this thread, or null.
  static FormsMemo* For(const Selector::Reader& reader);

  // The reader's Forms of the word, in order. The reference stays valid for
  // the life of the outermost memo.
  const std::vector<std::string>& Of(std::string_view word);

  // The reader's IsClosedClass of the word.
  bool ClosedClass(std::string_view word);

  // The reader's Verbal of the word.
  bool Verbal(std::string_view word);

  // The Segments of a parameter or tool name: the kept ones when the
  // reading uses kept segments that hold the name, else made here once.
  const std::vector<std::string>& Segments(std::string_view name);

  // While one lives, the memo in force for the reader (the outermost) takes
  // the segments of names from `kept` first; the segments it used before are
  // restored at the end. `kept` must outlive it.
  class Using {
   public:
    Using(const Selector::Reader& reader, const NameSegments& kept);
    ~Using();
    Using(const Using&) = delete;
    Using& operator=(const Using&) = delete;

   private:
    FormsMemo* memo_;
    const NameSegments* previous_ = nullptr;
  };

  // While one lives, the memo in force for the reader (the outermost) keeps,
  // for each word, whether some form of it is a member of each of `sets`
  // (at most kSteadySets): asked once per word and set rather than at every
  // place the word stands. The sets must neither change nor go while it
  // lives; what was kept is dropped when it ends.
  static constexpr std::size_t kSteadySets = 8;
  // A large steady set asked about many words is looked up by hash: a set of
  // thousands of terms costs a dozen comparisons of texts per form.
  using HashedTerms = std::unordered_set<std::string_view, WordHash, std::equal_to<>>;
  class Steady {
   public:
    Steady(const Selector::Reader& reader, std::initializer_list<const OrdinalSet*> sets);
    ~Steady();
    Steady(const Steady&) = delete;
    Steady& operator=(const Steady&) = delete;

   private:
    FormsMemo* memo_;
    std::array<const OrdinalSet*, kSteadySets> previous_{};
    std::array<std::size_t, kSteadySets> previous_asks_{};
    std::array<std::unique_ptr<const HashedTerms>, kSteadySets> previous_hashed_{};
  };

  // Whether some form of the word is a member of `terms` (the reader's
  // NamesTerm).
  bool Names(std::string_view word, const OrdinalSet& terms);

  // What `made` makes, kept for `owner` for the life of the outermost memo,
  // so that the readings of one call share it; the owner is kept with it,
  // so no other takes its place meanwhile.
  std::shared_ptr<void> KeptFor(std::shared_ptr<const void> owner, const std::function<std::shared_ptr<void>()>& made);

  // One word met during the reading, with its forms and tests made on first
  // use. An operation that asks many questions of the same tokens looks each
  // token up once and keeps its entry; an entry stays valid, at the same
  // address, for the life of the outermost memo.
  struct Entry {
    std::string_view word;  // the map's own copy
    const std::vector<std::string>* shared = nullptr;  // the reader's cached forms, when kept there
    std::vector<std::string> forms;                     // made here otherwise
    bool forms_made = false;
    signed char closed = -1;  // unknown until asked
    signed char verbal = -1;  // unknown until asked
    // Of the steady sets: which were asked about, and which name the word,
    // by the set's place; good while the memo's epoch is `steady_epoch`.
    std::uint32_t steady_epoch = 0;
    std::uint8_t steady_asked = 0;
    std::uint8_t steady_named = 0;
    // The last mark (NewMark) a walk of tokens set on the word, and what
    // that walk kept for it.
    std::uint32_t mark = 0;
    bool marked = false;
  };
  Entry& EntryOf(std::string_view word);
  // The entries of a list's tokens, in order: binding and supply of one
  // turn ask about the same tokens, rule after rule, and a turn of one
  // clause holds the clause's tokens again. Kept for the last tokens asked
  // about and reused for any list of the same tokens, checked word by word.
  const std::vector<Entry*>& EntriesOf(const std::vector<std::string>& tokens);
  const std::vector<std::string>& Of(Entry& entry);
  bool ClosedClass(Entry& entry);
  bool Verbal(Entry& entry);
  bool Names(Entry& entry, const OrdinalSet& terms);
  // A mark no entry bears yet: a walk that sets it on each entry it meets
  // tells a word met again from one met first, with no map of its own.
  std::uint32_t NewMark();

 private:
  using Hash = WordHash;

  // The words of one reading, made on the first word the outermost memo
  // meets, so a reading costs a few allocations whatever its number of words.
  using Words = ItemsByWord<Entry>;

  const Selector::Reader& reader_;
  FormsMemo* outer_;
  FormsMemo* previous_;  // the memo in force before this one (another reader's), restored at the end

  std::unique_ptr<Words> words_;
  // The entries of the words asked about last, by a cheap mark of the word:
  // the tests of one place ask about the same few neighbouring words one
  // after another, and a word found here costs no hashing.
  struct Recent {
    std::string_view word;  // the entry's own copy
    Entry* entry = nullptr;
  };
  std::array<Recent, 8> recent_{};
  std::size_t added_ = 0;  // words this reading added to the reader's cache
  std::vector<Entry*> token_entries_;
  NameSegments segments_;
  const NameSegments* kept_ = nullptr;  // the segments the reading uses first, or none
  std::array<const OrdinalSet*, kSteadySets> steady_{};  // the sets of the Steady in force
  std::array<std::size_t, kSteadySets> steady_asks_{};   // the words each set was asked about
  std::array<std::unique_ptr<const HashedTerms>, kSteadySets> steady_hashed_{};  // made once asked enough
  std::uint32_t epoch_ = 1;  // moves on as each Steady begins and ends
  std::vector<std::pair<std::shared_ptr<const void>, std::shared_ptr<void>>> kept_for_;  // by owner
  std::uint32_t marks_ = 0;  // the last mark handed out
};

// The Segments of a name, from the memo in force for the reader when there
// is one, else made into `scratch`.
const std::vector<std::string>& SegmentsOf(const Selector::Reader& reader, std::string_view name,
                                           std::vector<std::string>& scratch);

}  // namespace kiv::reading
