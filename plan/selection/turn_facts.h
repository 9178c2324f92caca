// What argument binding and supply ask of one turn whatever the tool: what
// each position is (a mark, a function word, a term, the nouns before it),
// where each rule of the binder could act, and every text the turn speaks
// with the positions that speak it. A reading weighs every candidate tool
// against the same turn; made once, these let each tool cost about the
// places its own words and rules meet, not the whole turn again.
//
// Facts are made over a turn, its term sets and its marks, which must
// outlive them and stay unedited, while a memo is in force for the reader
// (FormsMemo): the entries they keep are that memo's. Each part is made on
// first use. Not thread-safe; a reading owns its facts.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "plan/selection/forms_memo.h"
#include "plan/selection/marks.h"
#include "plan/selection/typed_words.h"
#include "plan/selection/word_tests.h"
#include "plan/support/text.h"
#include "plan/support/word_hash.h"

namespace kiv::reading {

// Keys numbered 0, 1, 2... in the order first added, found by an open
// hash: the texts a turn speaks, a tool's parameter names, the pairs of a
// text and an asked noun. Each is hashed once where it is met, and what is
// kept per key is an array indexed by number, not a node per key.
template <typename Key, typename Hash>
class Numbered {
 public:
  explicit Numbered(std::size_t expected) {
    std::size_t slots = 16;
    while (slots < 2 * expected) slots *= 2;
    slots_.assign(slots, -1);
    keys_.reserve(expected);
  }

  // The number of the key, or -1.
  int Find(const Key& key) const {
    for (std::size_t slot = Hash()(key) & (slots_.size() - 1);; slot = (slot + 1) & (slots_.size() - 1)) {
      const int id = slots_[slot];
      if (id < 0 || keys_[static_cast<std::size_t>(id)] == key) return id;
    }
  }

  // The number of the key, given it now if it had none.
  int Add(const Key& key) {
    // Half full at most, so a probe ends soon at an empty slot.
    if (2 * (keys_.size() + 1) > slots_.size()) Grow();
    std::size_t slot = Hash()(key) & (slots_.size() - 1);
    for (; slots_[slot] >= 0; slot = (slot + 1) & (slots_.size() - 1)) {
      if (keys_[static_cast<std::size_t>(slots_[slot])] == key) return slots_[slot];
    }
    slots_[slot] = static_cast<int>(keys_.size());
    keys_.push_back(key);
    return slots_[slot];
  }

  std::size_t size() const { return keys_.size(); }

 private:
  void Grow() {
    slots_.assign(slots_.size() * 2, -1);
    for (std::size_t id = 0; id < keys_.size(); ++id) {
      std::size_t slot = Hash()(keys_[id]) & (slots_.size() - 1);
      while (slots_[slot] >= 0) slot = (slot + 1) & (slots_.size() - 1);
      slots_[slot] = static_cast<int>(id);
    }
  }

  std::vector<int> slots_;
  std::vector<Key> keys_;
};

// Values kept by a small number (a noun set's key, a text's number) for one
// call at a time: a new call forgets them all at once, so a reading that
// asks for thousands of tools never clears an array per tool.
// The values are left unset until a call gives their number one, so the
// pages of a large table are touched only where it is used: a turn of
// 12,000 texts reserves 3 MB of filed lists and fills few of them, and
// setting them all took a third of the call's page faults.
template <typename Value>
class PerCall {
  static_assert(std::is_trivially_copyable_v<Value> && std::is_trivially_destructible_v<Value>);

 public:
  void Forget() { ++stamp_; }

  // The value of the number, made `initial` when this call has none yet.
  Value& Of(std::size_t number, Value initial = Value()) {
    if (number >= stamps_.size()) Grow(number + 1 + number / 2);
    if (stamps_[number] != stamp_) {
      stamps_[number] = stamp_;
      values_[number] = initial;
    }
    return values_[number];
  }

  // Whether this call gave the number a value.
  bool Has(std::size_t number) const { return number < stamps_.size() && stamps_[number] == stamp_; }

  // Room for the numbers below `count`: their values then stay where they
  // are, whatever number is given one after.
  void Reserve(std::size_t count) {
    if (stamps_.size() < count) Grow(count);
  }

 private:
  struct Release {
    void operator()(Value* values) const { ::operator delete(values); }
  };
  void Grow(std::size_t count) {
    if (count > SIZE_MAX / sizeof(Value)) throw std::bad_alloc();
    std::unique_ptr<Value[], Release> values(static_cast<Value*>(::operator new(count * sizeof(Value))));
    // Only the values this call set are read again, so only they are moved.
    for (std::size_t number = 0; number < stamps_.size(); ++number)
      if (stamps_[number] == stamp_) std::memcpy(&values[number], &values_[number], sizeof(Value));
    stamps_.resize(count, 0);
    values_ = std::move(values);
  }

  std::vector<std::uint32_t> stamps_;
  std::unique_ptr<Value[], Release> values_;
  std::uint32_t stamp_ = 1;
};

// The hash of a pointer, mixed so that the low bits an open hash reads
// depend on all of it.
struct PointerHash {
  std::size_t operator()(const void* pointer) const noexcept {
    auto key = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(pointer));
    key ^= key >> 33;
    key *= 0xff51afd7ed558ccdULL;
    return static_cast<std::size_t>(key ^ (key >> 33));
  }
};

class TurnFacts {
 public:
  using Marks = Selector::Reader::Marks;

  TurnFacts(const Selector::Reader& reader, const std::vector<std::string>& turn, const OrdinalSet& actionTerms,
            const OrdinalSet& objectTerms, const Marks* marks);
  TurnFacts(const TurnFacts&) = delete;
  TurnFacts& operator=(const TurnFacts&) = delete;

  const std::vector<std::string>& turn() const { return turn_; }
  const OrdinalSet& actionTerms() const { return action_terms_; }
  const OrdinalSet& objectTerms() const { return object_terms_; }
  const Marks* marks() const { return marks_; }
  int count() const { return count_; }
  FormsMemo& memo() { return memo_; }
  TypedWords& typed() { return typed_; }
  const std::string& Token(int at) const { return turn_[static_cast<std::size_t>(at)]; }
  FormsMemo::Entry& EntryAt(int at) const { return *entries_[static_cast<std::size_t>(at)]; }

  // ---- What a position is ----
  enum MarkKind : unsigned char { kReference = 1, kDate = 2, kSpan = 4, kLabel = 8 };
  // Whether the token at `at` is a mark of one of the kinds.
  bool MarkAt(int at, unsigned char kinds) const { return (mark_kinds_[static_cast<std::size_t>(at)] & kinds) != 0; }
  bool ReferenceAt(int at) const { return MarkAt(at, kReference); }
  bool LabelAt(int at) const { return MarkAt(at, kLabel); }
  // A reference, a date or a span.
  bool MarkedAt(int at) const { return MarkAt(at, kReference | kDate | kSpan); }
  bool ClosedAt(int at) { return memo_.ClosedClass(EntryAt(at)); }
  bool VerbalAt(int at) { return memo_.Verbal(EntryAt(at)); }
  // Neither marked, a label nor a function word.
  bool PlainAt(int at) { return !MarkedAt(at) && !LabelAt(at) && !ClosedAt(at); }
  // The forms of the token as spoken, label mark and all.
  const std::vector<std::string>& FormsAt(int at) { return memo_.Of(EntryAt(at)); }
  // The forms of the token's word, without a label mark.
  const std::vector<std::string>& WordFormsAt(int at) { return memo_.Of(WordEntryAt(at)); }
  // The entry of the word at a position: the token's, or for a label the
  // word's without its mark.
  FormsMemo::Entry& WordEntryAt(int at);
  // Whether some form of the token names an action or an object term.
  bool TermAt(int at);
  // Whether a form of the word at a position is a scope word.
  bool ScopeWordAt(int at);
  // Whether some form of the token is one of `terms`.
  template <typename Terms>
  bool NamesAt(int at, const Terms& terms);

  // ---- Nouns ----
  // Sets of object terms are kept once each and known by a key; -1 is the
  // empty set.
  int KeyOf(const OrdinalSet& nouns);
  const OrdinalSet& Nouns(int key) const;
  // The object terms among the word's forms at `at` (none outside the turn).
  int NounsKey(int at);
  // The nouns a value at `at` is spoken of: those of the word before it, or,
  // past a label, of the word before the label when it names any.
  int NounBeforeKey(int at);

  // The positions the binder's rules may act at, whatever the tool, in order;
  // each rule asks only the tool's own questions of them. The rules for a
  // tool's one scope, its type, its name and its currency have lists of
  // their own, made when a tool first has such a parameter.
  struct Placed {
    int at;
    int key;  // the nouns the rule reads there, or -1
  };
  struct Lists {
    std::vector<Placed> references_after_nouns;  // ticket §0, with the nouns before
    std::vector<int> references_before_nouns;    // the §0 ticket, no noun before
    std::vector<Placed> after_for_and_noun;      // for customer acme, with the nouns of "customer"
    std::vector<int> dates;
    std::vector<Placed> after_nouns;  // open ticket foo, with the nouns before
  };
  const Lists& BindLists();
  struct ScopeLists {
    std::vector<Placed> placed_references;  // files in §0; key 1 after "for" or "from", else 0
    std::vector<int> placed_words;          // list files in marketing
    std::vector<int> before_scope_words;    // in the marketing workspace
    bool names_scope;                       // some word names a scope word
  };
  const ScopeLists& Scopes();
  // The entries of one of the lists above that carry nouns, grouped by
  // their nouns' key and found by each noun of the key, so that a tool
  // visits only the entries whose nouns it could hold. The distinct nouns
  // are also filed by first character with the letters a to z that follow
  // it, so that the nouns a word may abbreviate are found by a pass over
  // one row of masks.
  static constexpr std::size_t kFirsts = 37;  // a to z, 0 to 9, any other
  static std::size_t FirstOf(std::string_view word);
  static std::uint32_t LettersAfterFirst(std::string_view word);
  struct Initialled {
    std::vector<std::string_view> nouns;
    std::vector<std::uint32_t> letters;  // each noun's LettersAfterFirst
  };
  struct Grouped {
    std::vector<int> keys;                                                               // each group's key
    std::vector<std::vector<int>> entries;                                               // its entries, in order
    std::unordered_map<std::string_view, std::vector<int>, WordHash, std::equal_to<>> by_noun;  // groups by noun
    std::array<Initialled, kFirsts> by_first;  // the distinct nouns by first character
  };
  const Grouped& Groups(const std::vector<Placed>& list);

  // Open words naming an object term, not marked.
  const std::vector<int>& Objects();
  // Naming words with a word after them.
  const std::vector<int>& Naming();
  // Three capitals, a currency code, that name no term.
  const std::vector<int>& CurrencyCodes();

  // Where a token stands among the equal tokens of the turn (counted by
  // entry), and how many there are.
  int NthOfItsKind(int at);
  int KindCount(int at);

  // ---- The texts the turn speaks ----
  // Every form of each position's word, and each word, numbered once.
  struct Texts {
    std::vector<std::string_view> words;                          // each position's word
    std::vector<const std::vector<std::string>*> forms;           // its forms
    std::vector<int> word_ids;                                     // the word's number
    std::vector<int> form_ids;                                     // the forms' numbers, by position
    std::vector<std::size_t> form_from;                            // position k's from form_from[k]
    std::vector<int> where;                                        // positions speaking each text
    std::vector<std::size_t> where_from;                           // text t's from where_from[t]
    std::vector<int> word_where;                                   // positions of each word
    std::vector<std::size_t> word_where_from;                      // text t's from word_where_from[t]
    std::span<const int> FormsOf(int at) const {
      const std::size_t here = static_cast<std::size_t>(at);
      return {form_ids.data() + form_from[here], form_from[here + 1] - form_from[here]};
    }
    // The positions where some form of the word is the text, in order.
    std::span<const int> Where(int text) const {
      const std::size_t t = static_cast<std::size_t>(text);
      return {where.data() + where_from[t], where_from[t + 1] - where_from[t]};
    }
    // The positions whose word is the text, in order.
    std::span<const int> WordWhere(int text) const {
      const std::size_t t = static_cast<std::size_t>(text);
      return {word_where.data() + word_where_from[t], word_where_from[t + 1] - word_where_from[t]};
    }
    std::size_t size() const { return where_from.size() - 1; }
  };
  const Texts& Spoken();
  // The number of a text, or -1 when the turn does not speak it.
  int TextOf(std::string_view text) const;

  // ---- Supply's questions of a position ----
  // What a position is to the scan for a value, whatever the parameter: a
  // preposition other than "of" stops it, a function word or a date is
  // passed over, a reference depends on the parameter, any other word is a
  // value.
  enum class TokenKind : signed char { kUnknown, kStop, kPassed, kReference, kPlain };
  TokenKind KindAt(int at);
  // Whether the word at a position is a fragment of a compound (user in
  // user-id); never without marks.
  bool FragmentAt(int at);
  // Whether Reader::NounBefore names any noun at a position.
  bool NounBeforeAt(int at) { return NounBeforeKey(at) >= 0; }
  // Where the scan for a value that starts at each position ends when no
  // position is claimed (count at the end of the turn; kAsksParameter where
  // it meets a reference spoken of a noun, whose taking depends on the
  // parameter), and that reference; by position, one past the end too.
  static constexpr int kAsksParameter = -1;
  struct Scan {
    int stop;
    int meets;
  };
  // The scan from `at`, given the scan from the next position and whether
  // `at` is claimed (a claimed position is passed over).
  Scan ScanFrom(int at, bool claimed, Scan next);
  struct Scans {
    std::vector<int> stops;
    std::vector<int> meets;
  };
  const Scans& UnclaimedScans();
  // The positions speaking a text (by a form or by the word), in order,
  // whose value with nothing claimed is marked and names no term of the
  // turn, or is a reference spoken of a noun: the only places of the text
  // whose value any parameter may take without its whole name, unless a
  // claim moves their scan. With `heads`, those whose value is an unmarked
  // word naming no term: the places a parameter whose values stand bare
  // may take it after the last word of its name.
  std::span<const int> Undeferred(int text, bool heads);

  // A list of positions supply files, in a pool of its own (offset, size,
  // room), live from `start`.
  struct FiledList {
    std::size_t offset = 0;
    std::size_t size = 0;
    std::size_t room = 0;
    std::size_t start = 0;
  };
  // What one call of supply's search keeps by position and by text,
  // forgotten by the next call at once rather than cleared: so a tool that
  // searches for a name costs about the places of its words, not the turn.
  struct Search {
    PerCall<signed char> refused, value_terms, standing, filed;
    PerCall<int> asked, ends, stops, meets, asked_first;
    PerCall<std::size_t> ends_stamp;
    PerCall<FiledList> lists;
    std::vector<int> pool;
  };
  // The search's keeping, forgotten, with room for the turn's positions
  // and `lists` filed lists.
  Search& NewSearch(std::size_t lists);
  // References with nothing before them that names a thing, after a
  // function word other than a placing one.
  const std::vector<int>& FreeReferences();
  // Every reference after the first position, with the nouns it is spoken
  // of for the one-missing fallback: those before it, or those of the word
  // two before when "for" or "of" comes between.
  struct Fallback {
    int at;
    int key;
    bool had_noun;  // the nouns stand right before it
  };
  const std::vector<Fallback>& FallbackReferences();
  // The places in FallbackReferences of the entries spoken of each noun, in
  // order: a tool asks only of those of its object words.
  const std::vector<int>& FallbacksOf(std::string_view noun);

  // Flags of the positions one call has claimed, all clear between calls.
  std::vector<char>& Claimed() { return claimed_at_; }
  // Where the binder's search of each noun set's parameters resumes, for a
  // holding parameter and for an identity, in one call.
  PerCall<std::size_t>& HoldingFrom() { return holding_from_; }
  PerCall<std::size_t>& IdentityFrom() { return identity_from_; }
  // Whether the texts are names of a parameter, and whether a search may
  // stop on them, in one call of supply.
  PerCall<char>& NeedTexts() { return need_texts_; }
  PerCall<char>& SearchedTexts() { return searched_texts_; }
  // The one-missing fallback's answer for each noun set, in one call.
  PerCall<signed char>& Takes() { return takes_; }

 private:
  const Selector::Reader& reader_;
  const std::vector<std::string>& turn_;
  const OrdinalSet& action_terms_;
  const OrdinalSet& object_terms_;
  const Marks* const marks_;
  const int count_;
  FormsMemo& memo_;
  TypedWords typed_;
  const std::vector<FormsMemo::Entry*> entries_;
  std::vector<unsigned char> mark_kinds_;
  std::vector<FormsMemo::Entry*> word_entries_;  // made on first use
  std::vector<signed char> terms_;               // -1 until asked
  std::vector<int> nouns_;                       // -2 until asked
  // What depends on a position's word alone, kept by the word's entry too
  // (an open hash of them): a long turn speaks the same words again and
  // again.
  struct WordFacts {
    const FormsMemo::Entry* entry = nullptr;
    signed char terms = -1;  // -1 until asked
    signed char scope = -1;  // -1 until asked
    int nouns = -2;          // -2 until asked
  };
  WordFacts& FactsOf(const FormsMemo::Entry& entry);
  std::vector<WordFacts> word_facts_;
  std::size_t word_facts_used_ = 0;
  std::vector<int> nouns_before_;                // -2 until asked
  std::vector<OrdinalSet> noun_sets_;
  std::unordered_map<std::string, int, WordHash, std::equal_to<>> noun_keys_;
  std::optional<Lists> lists_;
  std::vector<std::pair<const std::vector<Placed>*, std::unique_ptr<Grouped>>> grouped_;
  std::optional<ScopeLists> scopes_;
  std::optional<std::vector<int>> objects_, naming_, currency_codes_;
  std::vector<int> nth_;
  std::unordered_map<const FormsMemo::Entry*, int> kind_counts_;
  std::optional<Texts> texts_;
  Numbered<std::string_view, WordHash> text_ids_{0};
  std::vector<TokenKind> kinds_;
  std::vector<signed char> fragments_;
  std::optional<std::vector<int>> free_references_;
  std::optional<std::vector<Fallback>> fallbacks_;
  std::optional<std::unordered_map<std::string_view, std::vector<int>, WordHash, std::equal_to<>>> fallbacks_by_noun_;
  std::optional<Scans> scans_;
  // By text, those whose value may be any parameter's, then those whose
  // value is a bare word: text t's of kind k from undeferred_from_[k][t].
  std::array<std::vector<std::size_t>, 2> undeferred_from_;
  std::array<std::vector<int>, 2> undeferred_;
  Search search_;
  std::vector<char> claimed_at_;
  PerCall<std::size_t> holding_from_, identity_from_;
  PerCall<char> need_texts_, searched_texts_;
  PerCall<signed char> takes_;
};

template <typename Terms>
bool TurnFacts::NamesAt(int at, const Terms& terms) {
  for (const auto& form : FormsAt(at)) {
    if (In(terms, form)) return true;
  }
  return false;
}

}  // namespace kiv::reading
