/*
 * Works out, lazily, what each position of one turn is and where binding and supply rules could
 * act. Each accessor fills a cache on its first call: an optional, or a per-position vector
 * holding a sentinel. Word-only answers (term, scope, nouns) are also kept per memo entry in an
 * open hash, so a repeated word is tested once. Spoken numbers every form and word of the turn and
 * files positions by text; Undeferred builds on it and on UnclaimedScans. Search and PerCall state
 * is dropped per call by bumping a stamp rather than clearing.
 */
#include "plan/selection/turn_facts.h"

#include <algorithm>

#include "plan/selection/word_tests.h"

namespace kiv::reading {

namespace {

using Reader = Selector::Reader;

// Whether the token is a preposition other than "of": the scan for a value
// stops there. Asked at nearly every position of a turn, so the list is
// hashed once.
bool StopsScan(std::string_view token) {
  // Built once on first use; "of" is left out so a value scan runs on through phrases such as
  // "name of acme".
  static const Numbered<std::string_view, WordHash> stops = [] {
    Numbered<std::string_view, WordHash> words(Selector::Prepositions.size());
    for (const std::string_view word : Selector::Prepositions)
      if (word != "of") words.Add(word);
    return words;
  }();
  return stops.Find(token) >= 0;
}

// Positions filed by text, in order: the list of text t is where[from[t]]
// up to where[from[t + 1]]. `texts_of(at, add)` calls add(t) for each text
// of position at; a text given twice for one position files it once.
template <typename TextsOf>
void FileByText(int count, std::size_t texts, TextsOf texts_of, std::vector<std::size_t>& from,
                std::vector<int>& where) {
  // last[t] is the latest position that filed text t. Because positions are visited in increasing
  // order, a text repeated within one position is filed once.
  std::vector<int> last(texts, -1);
  const auto each = [&](int at, auto&& visit) {
    texts_of(at, [&](int t) {
      int& seen = last[static_cast<std::size_t>(t)];
      if (seen == at) return;
      seen = at;
      visit(static_cast<std::size_t>(t));
    });
  };
  // Counting sort: the first pass counts each text's positions into from[t + 1], and the prefix
  // sum turns the counts into starts. Example: text 0 at positions 0 and 2, and text 1 at position
  // 1, give counts [0,2,1] and starts [0,2,3].
  from.assign(texts + 1, 0);
  for (int at = 0; at < count; ++at) each(at, [&](std::size_t t) { ++from[t + 1]; });
  for (std::size_t t = 0; t < texts; ++t) from[t + 1] += from[t];
  where.resize(from.back());
  // place[t] is the next free slot of text t's run.
  std::vector<std::size_t> place(from.begin(), from.end() - 1);
  // Must be reset before the second pass. Otherwise a text seen last at position 2 would still
  // hold last == 2 and be skipped at 2, leaving its slot unfilled.
  std::fill(last.begin(), last.end(), -1);
  for (int at = 0; at < count; ++at) each(at, [&](std::size_t t) { where[place[t]++] = at; });
}

// Exactly three bytes, each an ASCII capital.
bool ThreeCapitals(std::string_view text) {
  return text.size() == 3 && IsAsciiUpper(text[0]) && IsAsciiUpper(text[1]) && IsAsciiUpper(text[2]);
}

}  // namespace

// The memo is the one in force for the reader, dereferenced here, so one must exist. The entries
// of every token are taken up front, and the mark kinds are worked out below.
TurnFacts::TurnFacts(const Selector::Reader& reader, const std::vector<std::string>& turn,
                     const OrdinalSet& actionTerms, const OrdinalSet& objectTerms, const Marks* marks)
    : reader_(reader),
      turn_(turn),
      action_terms_(actionTerms),
      object_terms_(objectTerms),
      marks_(marks),
      count_(static_cast<int>(turn.size())),
      memo_(*FormsMemo::For(reader)),
      typed_(reader, marks),
      entries_(memo_.EntriesOf(turn)),
      mark_kinds_(turn.size(), 0),
      claimed_at_(turn.size(), 0) {
  // Every mark begins with a byte above ASCII, so a plain word is passed at
  // its first byte.
  static_assert(static_cast<unsigned char>(Reader::ReferenceMark.front()) >= 0x80 &&
                static_cast<unsigned char>(Reader::DateMark.front()) >= 0x80 &&
                static_cast<unsigned char>(Reader::SpanMark.front()) >= 0x80 &&
                static_cast<unsigned char>(Reader::LabelMark.front()) >= 0x80);
  // Only tokens whose first byte is non-ASCII can be marks. The kind tests are independent and
  // OR'd into one bitmask, so a token may carry several bits.
  for (std::size_t at = 0; at < turn.size(); ++at) {
    const std::string& t = turn[at];
    if (t.empty() || static_cast<unsigned char>(t.front()) < 0x80) continue;
    mark_kinds_[at] = static_cast<unsigned char>((Reader::IsReference(t) ? kReference : 0) |
                                                 (Reader::IsDate(t) ? kDate : 0) | (Reader::IsSpan(t) ? kSpan : 0) |
                                                 (Reader::IsLabel(t) ? kLabel : 0));
  }
}

FormsMemo::Entry& TurnFacts::WordEntryAt(int at) {
  if (word_entries_.empty()) word_entries_.assign(turn_.size(), nullptr);
  FormsMemo::Entry*& entry = word_entries_[static_cast<std::size_t>(at)];
  // A label's word is looked up with its mark stripped, so its forms are those of the bare word;
  // every other token reuses its own entry.
  if (entry == nullptr) entry = LabelAt(at) ? &memo_.EntryOf(Reader::Word(Token(at))) : &EntryAt(at);
  return *entry;
}

// Open addressing with linear probing over a power-of-two table, so `& mask` wraps the index. The
// table starts at 64 slots and doubles, re-placing every kept entry. Nothing is ever removed, so a
// null entry always ends a probe.
TurnFacts::WordFacts& TurnFacts::FactsOf(const FormsMemo::Entry& entry) {
  // At most half the slots are taken, so every search meets a free one.
  if (2 * (word_facts_used_ + 1) > word_facts_.size()) {
    std::vector<WordFacts> slots(word_facts_.empty() ? 64 : 2 * word_facts_.size());
    for (const WordFacts& kept : word_facts_) {
      if (kept.entry == nullptr) continue;
      std::size_t at = PointerHash()(kept.entry) & (slots.size() - 1);
      while (slots[at].entry != nullptr) at = (at + 1) & (slots.size() - 1);
      slots[at] = kept;
    }
    word_facts_ = std::move(slots);
  }
  const std::size_t mask = word_facts_.size() - 1;
  std::size_t at = PointerHash()(&entry) & mask;
  while (word_facts_[at].entry != nullptr && word_facts_[at].entry != &entry) at = (at + 1) & mask;
  if (word_facts_[at].entry == nullptr) {
    word_facts_[at].entry = &entry;
    ++word_facts_used_;
  }
  return word_facts_[at];
}

// Tri-state cache: -1 unknown, 0 no, 1 yes. An unmarked token also consults the per-word cache, so
// a word spoken again elsewhere skips NamesAt.
bool TurnFacts::TermAt(int at) {
  if (terms_.empty()) terms_.assign(turn_.size(), -1);
  signed char& known = terms_[static_cast<std::size_t>(at)];
  if (known < 0) {
    const auto names = [&] { return NamesAt(at, action_terms_) || NamesAt(at, object_terms_) ? 1 : 0; };
    // A value's mark is spoken once: it is not kept by its word.
    if (MarkedAt(at)) {
      known = static_cast<signed char>(names());
    } else {
      signed char& word = FactsOf(EntryAt(at)).terms;
      if (word < 0) word = static_cast<signed char>(names());
      known = word;
    }
  }
  return known == 1;
}

// Goes through WordEntryAt, so a label is judged by its bare word. Only unmarked words are cached
// per word, and there is no per-position cache.
bool TurnFacts::ScopeWordAt(int at) {
  FormsMemo::Entry& entry = WordEntryAt(at);
  if (MarkedAt(at)) return ShareForm(memo_.Of(entry), reader_.ScopeWords);
  signed char& word = FactsOf(entry).scope;
  if (word < 0) word = ShareForm(memo_.Of(entry), reader_.ScopeWords) ? 1 : 0;
  return word == 1;
}

// The key string is the set's nouns in its iteration order, each ended by a newline, so {file,
// folder} becomes "file\nfolder\n". An equal set met again gets the same number; the empty set is
// always -1.
int TurnFacts::KeyOf(const OrdinalSet& nouns) {
  if (nouns.empty()) return -1;
  std::string key;
  for (const std::string& noun : nouns) key += noun + '\n';
  const auto [known, added] = noun_keys_.emplace(std::move(key), static_cast<int>(noun_sets_.size()));
  if (added) noun_sets_.push_back(nouns);
  return known->second;
}

const OrdinalSet& TurnFacts::Nouns(int key) const {
  static const OrdinalSet none;
  return key < 0 ? none : noun_sets_[static_cast<std::size_t>(key)];
}

// -2 means not yet asked and -1 means no nouns, so one int holds both states. Out-of-range
// positions give -1, so callers may pass at - 1 or at - 2 without checking.
int TurnFacts::NounsKey(int at) {
  if (at < 0 || at >= count_) return -1;
  if (nouns_.empty()) nouns_.assign(turn_.size(), -2);
  int& key = nouns_[static_cast<std::size_t>(at)];
  if (key == -2) {
    FormsMemo::Entry& entry = WordEntryAt(at);
    const auto nouns_of = [&] {
      OrdinalSet nouns;
      for (const auto& form : memo_.Of(entry)) {
        if (In(object_terms_, form)) nouns.emplace(form);
      }
      return KeyOf(nouns);
    };
    if (MarkedAt(at)) {
      key = nouns_of();
    } else {
      int& word = FactsOf(entry).nouns;
      if (word == -2) word = nouns_of();
      key = word;
    }
  }
  return key;
}

// Example: for "ticket <label> §0", at 2 sees a label at 1 and takes the nouns of position 0. If
// that gives none, it falls back to position 1 itself. Position 0 always ends at -1.
int TurnFacts::NounBeforeKey(int at) {
  if (at < 0 || at >= count_) return -1;
  if (nouns_before_.empty()) nouns_before_.assign(turn_.size(), -2);
  int& key = nouns_before_[static_cast<std::size_t>(at)];
  if (key == -2) {
    key = -1;
    if (at > 1 && LabelAt(at - 1)) key = NounsKey(at - 2);
    if (key < 0 && at > 0) key = NounsKey(at - 1);
  }
  return key;
}

// Built once. The checks for each position run cheapest first, so most plain words are dropped
// before any term or verbal test.
const TurnFacts::Lists& TurnFacts::BindLists() {
  if (lists_) return *lists_;
  Lists& lists = lists_.emplace();
  for (int at = 0; at < count_; ++at) {
    const std::string& word = Token(at);
    const bool next = at + 1 < count_;
    if (ReferenceAt(at)) {
      const int nouns = NounBeforeKey(at);
      if (at >= 1 && nouns >= 0) lists.references_after_nouns.push_back({at, nouns});
      // A reference with no noun before it is listed only when marks exist, the next token is not
      // a label, and the mark's index is in BeforeNoun.
      if (next && nouns < 0 && !LabelAt(at + 1) && marks_ != nullptr &&
          marks_->BeforeNoun.contains(Reader::MarkIndex(word))) {
        lists.references_before_nouns.push_back(at);
      }
    }
    if (MarkAt(at, kDate)) lists.dates.push_back(at);
    if (at < 1 || !PlainAt(at)) continue;
    // "for customer acme": at names acme, and the key is the nouns of "customer".
    if (at >= 2 && Token(at - 2) == "for" && !TermAt(at)) {
      if (const int nouns = NounsKey(at - 1); nouns >= 0) lists.after_for_and_noun.push_back({at, nouns});
    }
    // The word before first: most words follow no noun.
    if (ClosedAt(at - 1) || NounsKey(at - 1) < 0) continue;
    // The word must end the turn or be followed by a function word or an opener.
    if (next && !ClosedAt(at + 1) && !In(reader_.Openers, Token(at + 1))) continue;
    if (In(reader_.Light, word) || In(reader_.Openers, word)) continue;
    // Words longer than four UTF-16 units ending "ing" or "ed" are dropped: "filed" is dropped but
    // "used" (four) is kept.
    if (Utf16Length(word) > 4 && (EndsWith(word, "ing") || EndsWith(word, "ed"))) continue;
    if (TermAt(at) || VerbalAt(at)) continue;
    lists.after_nouns.push_back({at, NounsKey(at - 1)});
  }
  return lists;
}

// Buckets 0 to 25 are a to z and 26 to 35 are digits. Anything else, including an empty word or a
// capital, goes to bucket 36.
std::size_t TurnFacts::FirstOf(std::string_view word) {
  if (word.empty()) return kFirsts - 1;
  const char c = word.front();
  if (IsAsciiLower(c)) return static_cast<std::size_t>(c - 'a');
  if (IsAsciiDigit(c)) return 26 + static_cast<std::size_t>(c - '0');
  return kFirsts - 1;
}

// One bit per lowercase letter after the first, so repeats share a bit and other characters are
// ignored. Example: "cat" sets the bits of a and t.
std::uint32_t TurnFacts::LettersAfterFirst(std::string_view word) {
  std::uint32_t letters = 0;
  for (std::size_t i = 1; i < word.size(); ++i) {
    if (IsAsciiLower(word[i])) letters |= 1U << (word[i] - 'a');
  }
  return letters;
}

// Cached by the list's address, found by a linear scan, so the list must stay put; the lists in
// lists_ and scopes_ do. Entries with equal keys share one group, in first-seen order. A noun is
// filed in by_first only the first time any group holds it, so each bucket lists distinct nouns.
const TurnFacts::Grouped& TurnFacts::Groups(const std::vector<Placed>& list) {
  for (const auto& [of, grouped] : grouped_)
    if (of == &list) return *grouped;
  Grouped& grouped = *grouped_.emplace_back(&list, std::make_unique<Grouped>()).second;
  std::unordered_map<int, int> group_of;  // by key
  for (std::size_t entry = 0; entry < list.size(); ++entry) {
    const int key = list[entry].key;
    const auto [known, added] = group_of.emplace(key, static_cast<int>(grouped.keys.size()));
    if (added) {
      grouped.keys.push_back(key);
      grouped.entries.emplace_back();
      for (const std::string& noun : Nouns(key)) {
        std::vector<int>& groups = grouped.by_noun[noun];
        if (groups.empty()) {
          Initialled& initialled = grouped.by_first[FirstOf(noun)];
          initialled.nouns.push_back(noun);
          initialled.letters.push_back(LettersAfterFirst(noun));
        }
        groups.push_back(known->second);
      }
    }
    grouped.entries[static_cast<std::size_t>(known->second)].push_back(static_cast<int>(entry));
  }
  return grouped;
}

const TurnFacts::ScopeLists& TurnFacts::Scopes() {
  if (scopes_) return *scopes_;
  ScopeLists& lists = scopes_.emplace();  // value-initialised: no word names a scope yet
  for (int at = 0; at < count_; ++at) lists.names_scope = lists.names_scope || NamesAt(at, reader_.ScopeWords);
  for (int at = 1; at < count_; ++at) {
    const std::string& word = Token(at);
    const std::string_view before = Token(at - 1);
    if (ReferenceAt(at)) {
      std::string_view placing = before;
      // A determiner is skipped, so "in the §0" is judged by "in".
      if (In(Selector::Determiners, placing) && at >= 2) placing = Token(at - 2);
      if (In(Selector::Placing, placing))
        lists.placed_references.push_back({at, placing == "for" || placing == "from" ? 1 : 0});
    }
    if (!PlainAt(at)) continue;
    const bool light = In(reader_.Light, word);
    // A plain word right after "in", "within" or "under" that is not light, an opener, a term or
    // verbal.
    if ((before == "in" || before == "within" || before == "under") && !light && !In(reader_.Openers, word) &&
        !TermAt(at) && !VerbalAt(at)) {
      lists.placed_words.push_back(at);
    }
    // Example: in "in the marketing workspace", "marketing" is listed when "workspace" is a scope
    // word and "the" comes before it. "a", "an", "every" and "each" are excluded.
    if (at + 1 < count_ && ScopeWordAt(at + 1) &&
        (In(Selector::Determiners, before) || In(Selector::Placing, before) ||
         In(Selector::Demonstratives, before)) &&
        before != "a" && before != "an" && before != "every" && before != "each" && !light && !TermAt(at) &&
        !VerbalAt(at)) {
      lists.before_scope_words.push_back(at);
    }
  }
  return lists;
}

const std::vector<int>& TurnFacts::Objects() {
  if (objects_) return *objects_;
  std::vector<int>& objects = objects_.emplace();
  for (int at = 0; at < count_; ++at)
    if (!ClosedAt(at) && !MarkedAt(at) && NamesAt(at, object_terms_)) objects.push_back(at);
  return objects;
}

const std::vector<int>& TurnFacts::Naming() {
  if (naming_) return *naming_;
  std::vector<int>& naming = naming_.emplace();
  // Stops one short of the end, so every listed naming word has a word after it.
  for (int at = 0; at + 1 < count_; ++at)
    if (In(reader_.Naming, Token(at))) naming.push_back(at);
  return naming;
}

const std::vector<int>& TurnFacts::CurrencyCodes() {
  if (currency_codes_) return *currency_codes_;
  std::vector<int>& codes = currency_codes_.emplace();
  for (int at = 0; at < count_; ++at) {
    // Dates, spans and function words are never codes.
    if (MarkAt(at, kDate | kSpan) || ClosedAt(at)) continue;
    // A plain token's literal is spelled with as many units as the token.
    if (!MarkedAt(at) && Token(at).size() != 3) continue;
    if (ThreeCapitals(typed_.Literal(Token(at))) && !TermAt(at)) codes.push_back(at);
  }
  return codes;
}

// One pass numbers every position. The per-entry counter gives each token its 0-based place among
// equal entries, and ends holding the totals. Example: entries A, B, A give nth 0, 0, 1, and A's
// count is 2.
int TurnFacts::NthOfItsKind(int at) {
  if (nth_.empty()) {
    nth_.resize(turn_.size());
    for (int q = 0; q < count_; ++q) nth_[static_cast<std::size_t>(q)] = kind_counts_[&EntryAt(q)]++;
  }
  return nth_[static_cast<std::size_t>(at)];
}

int TurnFacts::KindCount(int at) {
  // Called first only to make sure kind_counts_ has been filled.
  NthOfItsKind(at);
  return kind_counts_[&EntryAt(at)];
}

const TurnFacts::Texts& TurnFacts::Spoken() {
  if (texts_) return *texts_;
  Texts& texts = texts_.emplace();
  const std::size_t n = turn_.size();
  texts.words.resize(n);
  texts.forms.resize(n);
  texts.word_ids.resize(n);
  texts.form_from.assign(n + 1, 0);
  std::size_t spoken = n;
  for (std::size_t at = 0; at < n; ++at) {
    texts.words[at] = Reader::Word(turn_[at]);
    // When Word stripped nothing (same length), the token's own entry is reused; otherwise the
    // stripped word is looked up in the memo.
    texts.forms[at] = texts.words[at].size() == turn_[at].size() ? &memo_.Of(*entries_[at])
                                                                   : &memo_.Of(texts.words[at]);
    spoken += texts.forms[at]->size();
  }
  // Positions plus all forms bound the distinct texts, so the table is sized once for every text
  // this pass can add.
  text_ids_ = Numbered<std::string_view, WordHash>(spoken);
  texts.form_ids.reserve(spoken - n);
  for (std::size_t at = 0; at < n; ++at) {
    texts.form_from[at] = texts.form_ids.size();
    texts.word_ids[at] = -1;
    for (const std::string& form : *texts.forms[at]) {
      texts.form_ids.push_back(text_ids_.Add(form));
      if (form == texts.words[at]) texts.word_ids[at] = texts.form_ids.back();  // most words are their own first form
    }
    // A word that is not among its own forms gets a number of its own, so word_ids is never -1
    // afterwards.
    if (texts.word_ids[at] < 0) texts.word_ids[at] = text_ids_.Add(texts.words[at]);
  }
  texts.form_from[n] = texts.form_ids.size();
  // The positions of each text, a position once however many of its forms
  // are that text; and those of each word.
  FileByText(
      count_, text_ids_.size(),
      [&](int at, auto&& add) {
        for (const int form : texts.FormsOf(at)) add(form);
      },
      texts.where_from, texts.where);
  FileByText(
      count_, text_ids_.size(), [&](int at, auto&& add) { add(texts.word_ids[static_cast<std::size_t>(at)]); },
      texts.word_where_from, texts.word_where);
  return *texts_;
}

int TurnFacts::TextOf(std::string_view text) const { return text_ids_.Find(text); }

// The order matters: a function word that stops the scan is tested before the passed case. Dates
// are passed, and references are left to the parameter.
TurnFacts::TokenKind TurnFacts::KindAt(int at) {
  if (kinds_.empty()) kinds_.assign(turn_.size(), TokenKind::kUnknown);
  TokenKind& kind = kinds_[static_cast<std::size_t>(at)];
  if (kind == TokenKind::kUnknown) {
    const std::string& t = Token(at);
    // Every preposition is a function word, and the memo knows those.
    const bool closed = ClosedAt(at);
    if (closed && StopsScan(t))
      kind = TokenKind::kStop;
    else if (closed || Reader::IsDate(t))
      kind = TokenKind::kPassed;
    else
      kind = Reader::IsReference(t) ? TokenKind::kReference : TokenKind::kPlain;
  }
  return kind;
}

bool TurnFacts::FragmentAt(int at) {
  // Without marks the answer is always false and nothing is cached.
  if (marks_ == nullptr) return false;
  if (fragments_.empty()) fragments_.assign(turn_.size(), -1);
  signed char& known = fragments_[static_cast<std::size_t>(at)];
  if (known < 0) known = typed_.IsFragment(Reader::Word(Token(at))) ? 1 : 0;
  return known == 1;
}


// Filled right to left, so each position reads the scan from the next. The extra slot at count_
// holds {count_, count_}: a scan run off the end stops at the turn's length.
const TurnFacts::Scans& TurnFacts::UnclaimedScans() {
  if (scans_) return *scans_;
  Scans& scans = scans_.emplace();
  scans.stops.assign(turn_.size() + 1, count_);
  scans.meets.assign(turn_.size() + 1, count_);
  for (int at = count_ - 1; at >= 0; --at) {
    const std::size_t here = static_cast<std::size_t>(at);
    // Example: "the acme": at 1 the plain word gives {1, count}. At 0, "the" is passed and copies
    // {1, count}.
    const Scan scan = ScanFrom(at, false, {scans.stops[here + 1], scans.meets[here + 1]});
    scans.stops[here] = scan.stop;
    scans.meets[here] = scan.meets;
  }
  return scans;
}

TurnFacts::Scan TurnFacts::ScanFrom(int at, bool claimed, Scan next) {
  const TokenKind kind = KindAt(at);
  if (kind == TokenKind::kStop) return {at, count_};
  if (kind == TokenKind::kPassed || claimed) return next;
  // A reference with no noun before it stops the scan like a plain value. One with a noun gives
  // kAsksParameter and records where it is met.
  if (kind == TokenKind::kPlain || !NounBeforeAt(at)) return {at, count_};
  return {kAsksParameter, at};
}

std::span<const int> TurnFacts::Undeferred(int text, bool heads) {
  // Both kinds are filed on the first call. text must be below Spoken().size().
  if (undeferred_from_[0].empty()) {
    const Texts& texts = Spoken();
    const Scans& scans = UnclaimedScans();
    // 0: the value may be any parameter's; 1: a bare word; 2: neither
    // (the end of the turn, or a value naming a term of the turn).
    const auto kind_of = [&](int at) {
      // The scan starts at the next position, so kind_of(at) judges the value that follows at.
      // Kind 2 is never filed.
      const int candidate = scans.stops[static_cast<std::size_t>(at) + 1];
      if (candidate == kAsksParameter) return 0;
      if (candidate >= count_ || TermAt(candidate)) return 2;
      return Reader::IsMarked(Token(candidate)) ? 0 : 1;
    };
    std::vector<signed char> kinds(turn_.size());
    for (int at = 0; at < count_; ++at) kinds[static_cast<std::size_t>(at)] = static_cast<signed char>(kind_of(at));
    for (std::size_t kind = 0; kind < 2; ++kind) {
      FileByText(
          count_, texts.size(),
          [&](int at, auto&& add) {
            if (kinds[static_cast<std::size_t>(at)] != static_cast<signed char>(kind)) return;
            for (const int form : texts.FormsOf(at)) add(form);
            // A word equal to one of its forms is filed once, through FileByText's de-duplication.
            add(texts.word_ids[static_cast<std::size_t>(at)]);
          },
          undeferred_from_[kind], undeferred_[kind]);
    }
  }
  const std::size_t k = heads ? 1 : 0;
  const std::size_t t = static_cast<std::size_t>(text);
  return {undeferred_[k].data() + undeferred_from_[k][t], undeferred_from_[k][t + 1] - undeferred_from_[k][t]};
}

TurnFacts::Search& TurnFacts::NewSearch(std::size_t lists) {
  const std::size_t positions = turn_.size() + 1;
  // Forget only bumps a stamp, so starting a search costs the same however much the last one set.
  // The extra position is for the end-of-turn slot.
  for (PerCall<signed char>* kept : {&search_.refused, &search_.value_terms, &search_.standing, &search_.filed}) {
    kept->Forget();
    kept->Reserve(positions);
  }
  for (PerCall<int>* kept : {&search_.asked, &search_.ends, &search_.stops, &search_.meets}) {
    kept->Forget();
    kept->Reserve(positions);
  }
  search_.ends_stamp.Forget();
  search_.ends_stamp.Reserve(positions);
  search_.asked_first.Forget();
  // asked_first is given room for two numbers per text of the turn.
  search_.asked_first.Reserve(2 * Spoken().size());
  search_.lists.Forget();
  search_.lists.Reserve(lists);
  return search_;
}

const std::vector<int>& TurnFacts::FreeReferences() {
  if (free_references_) return *free_references_;
  std::vector<int>& free = free_references_.emplace();
  // Starts at 1 because it reads the token before. A reference spoken of a noun is not free.
  for (int p = 1; p < count_; ++p) {
    if (!ReferenceAt(p) || NounBeforeAt(p)) continue;
    const std::string& before = Token(p - 1);
    if (reader_.IsClosedClass(before) && !In(Selector::Placing, before)) free.push_back(p);
  }
  return free;
}

const std::vector<TurnFacts::Fallback>& TurnFacts::FallbackReferences() {
  if (fallbacks_) return *fallbacks_;
  std::vector<Fallback>& fallbacks = fallbacks_.emplace();
  for (int p = 1; p < count_; ++p) {
    if (!ReferenceAt(p)) continue;
    int nouns = NounBeforeKey(p);
    const bool had_noun = nouns >= 0;
    // ticket of §0
    if (!had_noun && p > 1 && (Token(p - 1) == "for" || Token(p - 1) == "of")) nouns = NounsKey(p - 2);
    fallbacks.push_back({p, nouns, had_noun});
  }
  return fallbacks;
}

const std::vector<int>& TurnFacts::FallbacksOf(std::string_view noun) {
  // On first use every noun of each entry's key maps to the entry's place in FallbackReferences,
  // in order. Entries without nouns are skipped.
  if (!fallbacks_by_noun_) {
    auto& by_noun = fallbacks_by_noun_.emplace();
    const std::vector<Fallback>& fallbacks = FallbackReferences();
    for (int place = 0; place < static_cast<int>(fallbacks.size()); ++place) {
      const int key = fallbacks[static_cast<std::size_t>(place)].key;
      if (key < 0) continue;
      for (const std::string& each : Nouns(key)) by_noun[each].push_back(place);
    }
  }
  static const std::vector<int> none;
  const auto found = fallbacks_by_noun_->find(noun);
  // An unknown noun gets the shared empty list, never a new map entry.
  return found == fallbacks_by_noun_->end() ? none : found->second;
}

}  // namespace kiv::reading
