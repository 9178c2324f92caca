/*
 * Answers, for one reading on one thread, the forms and tests of each word once, and keeps them
 * where repeated questions can find them. Two thread-local chains carry this: FormsMemo objects
 * for the same reader resolve to the outermost one, which holds all state while inner ones forward
 * to it, and CallForms objects redirect new forms into a per-call cache. Forms come first from the
 * reader's vocabulary forms, then from the cache in force, and only then from WordForms. Steady
 * and Using swap state into the outermost memo and restore it when they end, so they must end in
 * reverse order of creation.
 */
#include "plan/selection/forms_memo.h"

#include <algorithm>

#include "plan/selection/word_forms.h"
#include "plan/selection/word_tests.h"

namespace kiv::reading {

namespace {
// Heads of the per-thread chains: a constructor pushes itself and its destructor pops, so objects
// on one thread must be destroyed in reverse order.
thread_local FormsMemo* current = nullptr;
thread_local CallForms* current_call = nullptr;
}  // namespace

// The call's cache is only touched on this thread, so it is built unshared and takes no lock.
CallForms::CallForms(const Selector::Reader& reader) : reader_(reader), previous_(current_call), cache_(false) {
  current_call = this;
}

CallForms::~CallForms() { current_call = previous_; }

FormsCache& CallForms::For(const Selector::Reader& reader) {
  // Innermost first: a nested call for the same reader wins, and calls for other readers are
  // skipped.
  for (CallForms* call = current_call; call != nullptr; call = call->previous_)
    if (&call->reader_ == &reader) return call->cache_;
  return *reader.forms_cache_;
}

std::string_view WordTexts::Kept(std::string_view word) {
  // A word that does not fit the room left starts a fresh block of max(2048, size) bytes and
  // abandons the rest of the old one. With 2040 bytes used, a 10-byte word wastes 8. Views already
  // handed out stay valid because the blocks themselves never move.
  if (word.size() > left_) {
    const std::size_t size = std::max(kBlock, word.size());
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(size));
    at_ = blocks_.back().get();
    left_ = size;
  }
  char* const at = at_;
  std::copy(word.begin(), word.end(), at);
  at_ += word.size();
  left_ -= word.size();
  return {at, word.size()};
}

const std::vector<std::string>* FormsCache::Find(std::string_view word) const {
  // The mutex is touched only for a shared cache; a shared lock lets many threads Find at once.
  std::shared_lock lock(mutex_, std::defer_lock);
  if (shared_) lock.lock();
  const Kept* kept = forms_.Find(word);
  return kept == nullptr ? nullptr : &kept->forms;
}

const std::vector<std::string>* FormsCache::Add(std::string_view word, std::vector<std::string>&& forms) {
  // Refused before any lock, and `forms` is not moved from, so the caller can still keep them
  // itself.
  if (word.size() > kMaxWordBytes) return nullptr;
  std::unique_lock lock(mutex_, std::defer_lock);
  if (shared_) lock.lock();
  // Another thread may have added the word since the caller's Find; the first forms kept win.
  if (const Kept* kept = forms_.Find(word)) return &kept->forms;
  if (forms_.size() >= kMaxWords) return nullptr;
  Kept& kept = forms_.Of(word);
  kept.forms = std::move(forms);
  return &kept.forms;
}

FormsMemo::FormsMemo(const Selector::Reader& reader)
    : reader_(reader), outer_(For(reader)), previous_(current) {
  if (outer_ == nullptr) current = this;
}

FormsMemo::~FormsMemo() {
  if (outer_ == nullptr) current = previous_;
}

FormsMemo* FormsMemo::For(const Selector::Reader& reader) {
  for (FormsMemo* memo = current; memo != nullptr; memo = memo->previous_) {
    if (&memo->reader_ == &reader) return memo;
  }
  return nullptr;
}

FormsMemo::Entry& FormsMemo::EntryOf(std::string_view word) {
  if (outer_ != nullptr) return outer_->EntryOf(word);
  if (words_ == nullptr) words_ = std::make_unique<Words>();
  // Skips the recent slots, whose index reads the first and last bytes.
  if (word.empty()) return words_->Of(word);
  const auto byte = [](char c) { return static_cast<std::size_t>(static_cast<unsigned char>(c)); };
  // For "the": 3 + 't' (116) + 3 × 'e' (101) = 422, and 422 % 8 gives slot 6. A miss overwrites
  // the slot, which compares against the entry's own copy of the word.
  Recent& recent = recent_[(word.size() + byte(word.front()) + 3 * byte(word.back())) % recent_.size()];
  if (recent.entry == nullptr || recent.word != word) {
    Entry& entry = words_->Of(word);
    recent = {entry.word, &entry};
  }
  return *recent.entry;
}

const std::vector<FormsMemo::Entry*>& FormsMemo::EntriesOf(const std::vector<std::string>& tokens) {
  if (outer_ != nullptr) return outer_->EntriesOf(tokens);
  bool same = token_entries_.size() == tokens.size();
  // Compared by text, so any list of equal tokens reuses the entries; one differing token rebuilds
  // them all.
  for (std::size_t i = 0; same && i < tokens.size(); ++i) same = token_entries_[i]->word == tokens[i];
  if (!same) {
    token_entries_.clear();
    token_entries_.reserve(tokens.size());
    for (const auto& token : tokens) token_entries_.push_back(&EntryOf(token));
  }
  return token_entries_;
}

std::uint32_t FormsMemo::NewMark() {
  if (outer_ != nullptr) return outer_->NewMark();
  // Kept on the outermost memo, so marks stay unique across nested memos. Entries start at 0,
  // which no handed-out mark equals.
  return ++marks_;
}

const std::vector<std::string>& FormsMemo::Of(Entry& entry) {
  if (!entry.forms_made) {
    FormsCache& cache = CallForms::For(reader_);
    entry.shared = reader_.vocabulary_forms_->Find(entry.word);
    if (entry.shared == nullptr) entry.shared = cache.Find(entry.word);
    if (entry.shared == nullptr) {
      // Every irregular form is among the vocabulary's words when they are
      // all kept, so a word not kept there has no irregular base.
      const std::string_view base =
          reader_.vocabulary_forms_whole_ ? std::string_view() : reader_.IrregularBase(entry.word);
      std::vector<std::string> forms = WordForms::Forms(entry.word, base);
      // Counted on the outermost memo, so nested memos share one budget of 512. A refused Add
      // still uses up one.
      std::size_t& added = outer_ != nullptr ? outer_->added_ : added_;
      if (added < FormsCache::kMaxAddedPerReading) {
        ++added;
        entry.shared = cache.Add(entry.word, std::move(forms));
      }
      // The move did not happen when Add returned null, so the entry owns the forms itself.
      if (entry.shared == nullptr) entry.forms = std::move(forms);
    }
    entry.forms_made = true;
  }
  return entry.shared != nullptr ? *entry.shared : entry.forms;
}

bool FormsMemo::ClosedClass(Entry& entry) {
  if (entry.closed < 0) {
    // Every function word is among the vocabulary's kept words when they are
    // all kept: most words of a turn are told by one look-up there.
    const bool kept = !reader_.vocabulary_forms_whole_ || reader_.vocabulary_forms_->Find(entry.word) != nullptr;
    entry.closed = kept && reader_.ClosedClassWord(entry.word) ? 1 : 0;
  }
  return entry.closed == 1;
}

bool FormsMemo::Verbal(Entry& entry) {
  if (entry.verbal < 0) {
    // Set before the walk, so the answer is 0 unless some form is a key of the sense groups.
    entry.verbal = 0;
    // Every verb of every sense is a key of the reader's sense groups: one
    // look-up per form, not a walk of every sense's list.
    for (const auto& form : Of(entry)) {
      if (reader_.sense_groups_.contains(form)) {
        entry.verbal = 1;
        break;
      }
    }
  }
  return entry.verbal == 1;
}

const std::vector<std::string>& FormsMemo::Of(std::string_view word) { return Of(EntryOf(word)); }

bool FormsMemo::ClosedClass(std::string_view word) { return ClosedClass(EntryOf(word)); }

bool FormsMemo::Verbal(std::string_view word) { return Verbal(EntryOf(word)); }

const std::vector<std::string>& NameSegments::Add(std::string_view name) {
  Kept& kept = segments_.Of(name);
  // Of makes an item with made false; Find treats that as absent.
  if (!kept.made) {
    kept.segments = WordForms::Segments(name);
    kept.made = true;
  }
  return kept.segments;
}

const std::vector<std::string>* NameSegments::Find(std::string_view name) const {
  const Kept* kept = segments_.Find(name);
  return kept == nullptr || !kept->made ? nullptr : &kept->segments;
}

FormsMemo::Using::Using(const Selector::Reader& reader, const NameSegments& kept) : memo_(FormsMemo::For(reader)) {
  // With no memo in force this does nothing, and its destructor restores nothing.
  if (memo_ == nullptr) return;
  previous_ = memo_->kept_;
  memo_->kept_ = &kept;
}

FormsMemo::Using::~Using() {
  if (memo_ != nullptr) memo_->kept_ = previous_;
}

FormsMemo::Steady::Steady(const Selector::Reader& reader, std::initializer_list<const OrdinalSet*> sets)
    : memo_(FormsMemo::For(reader)) {
  if (memo_ == nullptr) return;
  previous_ = memo_->steady_;
  previous_asks_ = memo_->steady_asks_;
  // The outer Steady's sets, counts and hashed sets are saved whole and cleared. Raising the epoch
  // voids every entry's steady bits at once, with no walk of the entries.
  previous_hashed_ = std::move(memo_->steady_hashed_);
  memo_->steady_ = {};
  memo_->steady_asks_ = {};
  memo_->steady_hashed_ = {};
  std::size_t at = 0;
  for (const OrdinalSet* set : sets) {
    // Sets past the eighth are dropped, and Names then walks them each time.
    if (at < kSteadySets) memo_->steady_[at++] = set;
  }
  ++memo_->epoch_;
}

FormsMemo::Steady::~Steady() {
  if (memo_ == nullptr) return;
  memo_->steady_ = previous_;
  memo_->steady_asks_ = previous_asks_;
  memo_->steady_hashed_ = std::move(previous_hashed_);
  // Raised again, so bits made under this Steady are never read as the outer one's; those are
  // remade on demand.
  ++memo_->epoch_;
}

bool FormsMemo::Names(std::string_view word, const OrdinalSet& terms) {
  if (outer_ != nullptr) return outer_->Names(word, terms);
  return Names(EntryOf(word), terms);
}

bool FormsMemo::Names(Entry& entry, const OrdinalSet& terms) {
  if (outer_ != nullptr) return outer_->Names(entry, terms);
  const auto names = [&] {
    for (const std::string& form : Of(entry)) {
      if (terms.contains(form)) return true;
    }
    return false;
  };
  std::size_t place = 0;
  while (place < kSteadySets && steady_[place] != &terms) ++place;
  if (place == kSteadySets) return names();
  // Place 3 gives bit 0b1000.
  const auto bit = static_cast<std::uint8_t>(1U << place);
  if (entry.steady_epoch != epoch_) {
    entry.steady_epoch = epoch_;
    entry.steady_asked = 0;
    entry.steady_named = 0;
  }
  if ((entry.steady_asked & bit) == 0) {
    entry.steady_asked |= bit;
    // Past this many words a set of this many terms is hashed: a short turn
    // never pays for it.
    constexpr std::size_t kHashedFrom = 64;
    constexpr std::size_t kHashedAfter = 256;
    std::unique_ptr<const HashedTerms>& hashed = steady_hashed_[place];
    // A set of at least 64 terms is hashed once more than 256 words have first asked about it in
    // this Steady. The hash holds views into the set's own strings.
    if (hashed == nullptr && terms.size() >= kHashedFrom && ++steady_asks_[place] > kHashedAfter)
      hashed = std::make_unique<const HashedTerms>(terms.begin(), terms.end());
    bool named;
    if (hashed == nullptr) {
      named = names();
    } else {
      const std::vector<std::string>& forms = Of(entry);
      named = std::any_of(forms.begin(), forms.end(), [&](const std::string& form) { return hashed->contains(form); });
    }
    if (named) entry.steady_named |= bit;
  }
  return (entry.steady_named & bit) != 0;
}

std::shared_ptr<void> FormsMemo::KeptFor(std::shared_ptr<const void> owner,
                                         const std::function<std::shared_ptr<void>()>& made) {
  if (outer_ != nullptr) return outer_->KeptFor(std::move(owner), made);
  // A linear search by owner address. Holding the owner keeps its address from being reused by
  // another object.
  for (const auto& [kept_owner, kept] : kept_for_)
    if (kept_owner == owner) return kept;
  return kept_for_.emplace_back(std::move(owner), made()).second;
}

const std::vector<std::string>& FormsMemo::Segments(std::string_view name) {
  if (outer_ != nullptr) return outer_->Segments(name);
  // Segments kept with the rows come first; otherwise they are made once into this memo's own
  // store.
  if (kept_ != nullptr) {
    if (const std::vector<std::string>* kept = kept_->Find(name)) return *kept;
  }
  return segments_.Add(name);
}

const std::vector<std::string>& SegmentsOf(const Selector::Reader& reader, std::string_view name,
                                           std::vector<std::string>& scratch) {
  if (FormsMemo* memo = FormsMemo::For(reader)) return memo->Segments(name);
  // With no memo in force, the segments are remade on every call, and the result lives in
  // `scratch`.
  scratch = WordForms::Segments(name);
  return scratch;
}

}  // namespace kiv::reading
