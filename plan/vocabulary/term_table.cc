/*
 * Holds the tool rows and deduplicated verbs of a term table and answers, from them, how many
 * object parts spoken words name and which rung they reach. Each question has one form for spoken
 * words as a vector, matched by linear search, and one for an OrdinalSet, matched by set lookups.
 * The words that are not typing slips are produced on first use behind a shared once-guard.
 * Derived views are kept per table under a reader-writer lock, with their byte counts totalled for
 * the table's size report.
 */
#include "plan/vocabulary/term_table.h"

#include <algorithm>
#include <set>

#include "plan/support/cache_limits.h"
#include "plan/support/held_bytes.h"
#include "plan/support/text.h"

namespace kiv {
namespace {

bool Holds(const std::vector<std::string>& words, std::string_view word) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

OrdinalSet SetOf(const std::vector<std::string>& words) {
  return OrdinalSet(words.begin(), words.end());
}

// The words in ordinal order, each once, as a set of them would list them.
std::vector<std::string> DistinctOrdinal(const std::vector<std::string>& words) {
  const OrdinalSet distinct = SetOf(words);
  return std::vector<std::string>(distinct.begin(), distinct.end());
}

// Case-free names compare equal when their UTF-16 units match after the
// invariant upper-case mapping of each unit.
std::set<std::u16string> CaseFreeSetOf(const std::vector<std::string>& names) {
  std::set<std::u16string> set;
  for (const std::string& name : names) {
    std::u16string units = ToUtf16(name);
    for (char16_t& unit : units) unit = ToUpperInvariant(unit);
    set.insert(std::move(units));
  }
  return set;
}

// Closest, for spoken words held in a set.
std::optional<Rung> ClosestSpoken(const OrdinalMap<Rung>& at, const std::vector<std::string>& terms,
                                  const OrdinalSet& spoken) {
  std::optional<Rung> closest;
  for (const std::string& term : terms) {
    if (!spoken.contains(term)) continue;
    const auto entry = at.find(term);
    const Rung rung = entry != at.end() ? entry->second : Rung::L0;
    if (!closest || rung < *closest) closest = rung;
  }
  return closest;
}

}  // namespace

// Counts the parts of ToParts that hold at least one spoken word; a word found in several parts
// counts once in each.
int ToolTerms::PartsNamed(const std::vector<std::string>& spoken) const {
  if (ToParts.empty() || spoken.empty()) return 0;
  int named = 0;
  for (const std::vector<std::string>& part : ToParts)
    if (std::any_of(spoken.begin(), spoken.end(),
                    [&](const std::string& word) { return Holds(part, word); }))
      ++named;
  return named;
}

double ToolTerms::ObjectCoverage(const std::vector<std::string>& spoken) const {
  // With no parts the coverage is 0 rather than a division by zero; with 3 parts and 2 named it is
  // 2/3.
  if (ToParts.empty()) return 0.0;
  return static_cast<double>(PartsNamed(spoken)) / static_cast<double>(ToParts.size());
}

int ToolTerms::PartsNamed(const OrdinalSet& spoken) const {
  if (ToParts.empty() || spoken.empty()) return 0;
  int named = 0;
  for (const std::vector<std::string>& part : ToParts)
    if (std::any_of(part.begin(), part.end(), [&](const std::string& term) { return spoken.contains(term); }))
      ++named;
  return named;
}

double ToolTerms::ObjectCoverage(const OrdinalSet& spoken) const {
  if (ToParts.empty()) return 0.0;
  return static_cast<double>(PartsNamed(spoken)) / static_cast<double>(ToParts.size());
}

// A null `at` gives every matched word L0, as does a word missing from it.
std::optional<Rung> ToolTerms::Closest(const OrdinalMap<Rung>* at,
                                       const std::vector<std::string>& terms,
                                       const std::vector<std::string>& spoken) {
  std::optional<Rung> closest;
  for (const std::string& word : spoken) {
    if (!Holds(terms, word)) continue;
    Rung rung = Rung::L0;
    if (at != nullptr) {
      const auto entry = at->find(word);
      if (entry != at->end()) rung = entry->second;
    }
    if (!closest || rung < *closest) closest = rung;
  }
  return closest;
}

Rung ToolTerms::Reach(const std::vector<std::string>& spoken_actions,
                      const std::vector<std::string>& spoken_objects) const {
  // A side with no matching spoken word adds L0, so it never raises the result: actions closest at
  // L1 and objects at L3 give L3.
  const Rung action = Closest(&DoesAt, Does, spoken_actions).value_or(Rung::L0);
  const Rung object = Closest(&ToAt, To, spoken_objects).value_or(Rung::L0);
  return std::max(action, object);
}

Rung ToolTerms::Reach(const OrdinalSet& spoken_actions, const OrdinalSet& spoken_objects) const {
  const Rung action = ClosestSpoken(DoesAt, Does, spoken_actions).value_or(Rung::L0);
  const Rung object = ClosestSpoken(ToAt, To, spoken_objects).value_or(Rung::L0);
  return std::max(action, object);
}

std::string ToolTerms::TieKey() const {
  // Each element with its length before it, so no two sets share a text.
  std::string key;
  // Sets rather than the raw vectors make the key independent of order and of repeated words.
  for (const std::string& term : SetOf(Does)) AppendSized(key, term);
  key += '|';
  for (const std::string& term : SetOf(To)) AppendSized(key, term);
  key += '|';
  for (const std::u16string& units : CaseFreeSetOf(Needs))
    AppendSized(key, std::string_view(reinterpret_cast<const char*>(units.data()), units.size() * sizeof(char16_t)));
  return key;
}

bool ToolTerms::TiesWith(const ToolTerms& other) const {
  return SetOf(Does) == SetOf(other.Does) && SetOf(To) == SetOf(other.To) &&
         CaseFreeSetOf(Needs) == CaseFreeSetOf(other.Needs);
}

TermTable::TermTable(std::vector<ToolTerms> tools, const std::vector<std::string>& verbs,
                     const std::vector<std::string>& not_slip_verbs)
    : TermTable(std::move(tools), verbs, not_slip_verbs, std::vector<std::string>{}) {}

TermTable::TermTable(std::vector<ToolTerms> tools, const std::vector<std::string>& verbs,
                     const std::vector<std::string>& not_slip_verbs,
                     const std::vector<std::string>& verb_lemmas)
    : TermTable(std::move(tools), verbs, [words = not_slip_verbs] { return words; },
                std::make_shared<const WordLookup>(DistinctOrdinal(verb_lemmas))) {}

TermTable::TermTable(std::vector<ToolTerms> tools, const std::vector<std::string>& verbs,
                     VerbsProducer not_slip_verbs, std::shared_ptr<const WordLookup> verb_lemmas)
    : tools_(std::move(tools)),
      guard_(std::make_shared<Guard>()),
      verb_lemmas_(verb_lemmas ? std::move(verb_lemmas) : std::make_shared<const WordLookup>()) {
  const OrdinalSet distinct = SetOf(verbs);
  verbs_.assign(distinct.begin(), distinct.end());
  guard_->produce = std::move(not_slip_verbs);
}

const OrdinalSet& TermTable::VerbNotSlips() const {
  // The producer runs at most once, even with calls from several threads; later callers read the
  // stored set. Should it throw, std::call_once leaves the flag unset and the next call runs it
  // again. Without a producer the set stays empty.
  std::call_once(guard_->once, [this] {
    if (guard_->produce) {
      const std::vector<std::string> words = guard_->produce();
      guard_->words.insert(words.begin(), words.end());
    }
  });
  return guard_->words;
}

// The other table's views are not copied: the assigned table starts with none and a byte count of
// zero.
TermTable::Views& TermTable::Views::operator=(const Views&) {
  const std::unique_lock lock(lock_);
  kept_.clear();
  bytes_.store(0, std::memory_order_relaxed);
  return *this;
}

std::shared_ptr<const void> TermTable::Views::Find(std::string_view key) const {
  const std::shared_lock lock(lock_);
  const auto found = kept_.find(key);
  return found == kept_.end() ? nullptr : found->second;
}

std::shared_ptr<const void> TermTable::Views::Keep(std::string key, std::shared_ptr<const void> view,
                                                   std::size_t bytes) {
  const std::unique_lock lock(lock_);
  // An earlier entry under the same key wins and is returned, so every caller shares one view.
  if (const auto found = kept_.find(key); found != kept_.end()) return found->second;
  // Past the count limit the view is handed back without being kept, so the caller still gets it
  // and the table stays bounded.
  if (kept_.size() >= KeptLimits::kViewsPerTable) return view;
  // The key's capacity must be read here, before the key is moved into the map.
  bytes_.fetch_add(bytes + key.capacity() + HeldBytes::kTreeNode, std::memory_order_relaxed);
  return kept_.emplace(std::move(key), std::move(view)).first->second;
}

std::shared_ptr<const void> TermTable::View(std::string_view key) const { return views_.Find(key); }

std::shared_ptr<const void> TermTable::KeepView(std::string key, std::shared_ptr<const void> view,
                                                std::size_t bytes) const {
  return views_.Keep(std::move(key), std::move(view), bytes);
}

std::size_t TermTable::RowBytes() const {
  // Counts the row objects by capacity, including unused slots, plus each row's heap storage.
  std::size_t bytes = tools_.capacity() * sizeof(ToolTerms) + HeldBytes::Of(verbs_);
  for (const ToolTerms& row : tools_) bytes += RowBytesOf(row);
  return bytes;
}

std::size_t TermTable::RowBytesOf(const ToolTerms& row) {
  // Name counts only the bytes outside the ToolTerms object; ToParts counts its outer array by
  // capacity and then each part's words.
  std::size_t bytes = HeldBytes::Outside(row.Name) + HeldBytes::Of(row.Does) + HeldBytes::Of(row.To) +
                      HeldBytes::Of(row.Needs) + HeldBytes::Of(row.DoesAt) + HeldBytes::Of(row.ToAt) +
                      HeldBytes::Of(row.Describes) + row.ToParts.capacity() * sizeof(std::vector<std::string>);
  for (const std::vector<std::string>& part : row.ToParts) bytes += HeldBytes::Of(part);
  return bytes;
}

}  // namespace kiv
