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

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "plan/selection/reader.h"

namespace kiv::reading {

// The hash of the memo's and the cache's word maps: FNV-1a, inline, as the
// words are short and every token of a turn is looked up several times.
// Neither map is ever walked, so the order it gives shows nowhere.
struct WordHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const noexcept {
    std::uint64_t hash = 14695981039346656037ULL;
    for (const char c : text) {
      hash ^= static_cast<unsigned char>(c);
      hash *= 1099511628211ULL;
    }
    return static_cast<std::size_t>(hash);
  }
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

  // A cache that only one thread uses (a call's, CallForms) takes no lock,
  // and has room at once for the words of a turn of some length.
  explicit FormsCache(bool shared = true);

  // The cached forms of the word, or null.
  const std::vector<std::string>* Find(std::string_view word) const;

  // Keeps the forms of the word unless the cache is full or the word too
  // long; returns the kept forms, or null when they were not kept (and
  // `forms` is left as it was).
  const std::vector<std::string>* Add(std::string_view word, std::vector<std::string>&& forms);

 private:
  using Hash = WordHash;

  const bool shared_;
  mutable std::shared_mutex mutex_;
  std::unordered_map<std::string, std::vector<std::string>, Hash, std::equal_to<>> forms_;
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
  std::unordered_map<std::string, std::vector<std::string>, WordHash, std::equal_to<>> segments_;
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
  };
  Entry& EntryOf(std::string_view word);
  // The entries of a list's tokens, in order: binding and supply of one
  // turn ask about the same tokens, rule after rule. Kept for the last list
  // asked for and checked against its tokens on each call.
  const std::vector<Entry*>& EntriesOf(const std::vector<std::string>& tokens);
  const std::vector<std::string>& Of(Entry& entry);
  bool ClosedClass(Entry& entry);
  bool Verbal(Entry& entry);

 private:
  using Hash = WordHash;

  // The words of one reading: entries in blocks that never move, their
  // texts in blocks of characters, and an open-addressed index of the
  // entries by hash. Made on the first word the outermost memo meets, so a
  // reading costs a few allocations whatever its number of words.
  class Words {
   public:
    Entry& Of(std::string_view word);

   private:
    struct Slot {
      std::uint32_t hash = 0;   // the low half of the word's hash
      std::uint32_t entry = 0;  // the entry's number plus one; 0 when free
    };
    static constexpr std::size_t kBlockEntries = 64;
    static constexpr std::size_t kTextBlock = 2048;
    static constexpr std::size_t kFirstSlots = 128;

    Entry& At(std::size_t number) { return blocks_[number / kBlockEntries][number % kBlockEntries]; }
    std::string_view Kept(std::string_view word);
    void Grow();

    std::vector<std::unique_ptr<Entry[]>> blocks_;
    std::size_t count_ = 0;
    std::vector<std::unique_ptr<char[]>> texts_;
    char* text_at_ = nullptr;  // the free room of the last text block
    std::size_t text_left_ = 0;
    std::vector<Slot> slots_;
  };

  const Selector::Reader& reader_;
  FormsMemo* outer_;
  FormsMemo* previous_;  // the memo in force before this one (another reader's), restored at the end

  std::unique_ptr<Words> words_;
  std::size_t added_ = 0;  // words this reading added to the reader's cache
  const std::vector<std::string>* tokens_ = nullptr;
  std::vector<Entry*> token_entries_;
  std::unordered_map<std::string, std::vector<std::string>, Hash, std::equal_to<>> segments_;
  const NameSegments* kept_ = nullptr;  // the segments the reading uses first, or none
};

// The Segments of a name, from the memo in force for the reader when there
// is one, else made into `scratch`.
const std::vector<std::string>& SegmentsOf(const Selector::Reader& reader, std::string_view name,
                                           std::vector<std::string>& scratch);

}  // namespace kiv::reading
