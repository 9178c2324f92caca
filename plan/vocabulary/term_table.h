// The term table: what the reader matches a user's turn against. One row
// (ToolTerms) per declared tool holds the terms that name the tool's action
// and its object, its required parameters, and for every term the lowest rung
// of the ladder that admitted it; the table (TermTable) adds the verbs the
// reader checks slips against, the lexicon's verb lemmas, and the English
// words near those verbs that must not be read as slips.
//
// Rows are filled once by the ladder and only read afterwards. The only state
// computed later (a row's NotSlips, the table's VerbNotSlips) is computed
// once under std::call_once, and the views readers compile of the table are
// kept behind a lock of their own, so a table may be read from several
// threads.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "plan/support/word_hash.h"
#include "plan/vocabulary/lazy_words.h"
#include "plan/vocabulary/rung.h"
#include "plan/vocabulary/word_lookup.h"
#include "plan/support/text.h"

namespace kiv {

struct ToolTerms {
  std::string Name;
  // The action terms, ordinal order, no repeats (the keys of DoesAt).
  std::vector<std::string> Does;
  // The object terms, ordinal order, no repeats (the keys of ToAt).
  std::vector<std::string> To;
  // The required parameters, ordinal order by a stable sort; a name declared
  // twice stays twice.
  std::vector<std::string> Needs;
  // For each action / object term, the lowest rung that admitted it.
  OrdinalMap<Rung> DoesAt;
  OrdinalMap<Rung> ToAt;
  // The description words admitted at L5, ordinal order; not in To.
  std::vector<std::string> Describes;
  // English words within slip distance of this tool's terms, which the reader
  // reads as themselves; gathered on first use.
  LazyWords NotSlips;
  // One group per object word of the tool, in the order of the object words:
  // the terms admitted for that word alone, ordinal order.
  std::vector<std::vector<std::string>> ToParts;

  // How many object parts the spoken object words name.
  int PartsNamed(const std::vector<std::string>& spoken) const;
  // The share of object parts named; 0 when the tool has no object parts.
  double ObjectCoverage(const std::vector<std::string>& spoken) const;
  // The rung needed to reach this tool from the spoken words: the higher of
  // the closest action and object rungs, a side that met nothing counting L0.
  Rung Reach(const std::vector<std::string>& spoken_actions,
             const std::vector<std::string>& spoken_objects) const;
  // The same measures of spoken words held in a set: each of the tool's
  // terms is looked up there, so a turn that speaks a thousand words costs
  // each tool its own terms, not its terms times the words.
  int PartsNamed(const OrdinalSet& spoken) const;
  double ObjectCoverage(const OrdinalSet& spoken) const;
  Rung Reach(const OrdinalSet& spoken_actions, const OrdinalSet& spoken_objects) const;
  // The lowest rung at which a spoken word is among `terms` (a term without a
  // rung in `at`, or with `at` null, counts L0); nullopt when none is.
  static std::optional<Rung> Closest(const OrdinalMap<Rung>* at,
                                     const std::vector<std::string>& terms,
                                     const std::vector<std::string>& spoken);
  // Whether the two rows cannot be told apart by their terms: the same Does
  // and To as sets, and the same Needs as sets ignoring case.
  bool TiesWith(const ToolTerms& other) const;
  // A text that two rows share exactly when they tie: the sets TiesWith
  // compares, written out in their order. Finding ties by this key keeps a
  // catalogue's collision search linear in its tools, where comparing every
  // pair took minutes at 10,000 tools.
  std::string TieKey() const;
};

class TermTable {
 public:
  using VerbsProducer = std::function<std::vector<std::string>()>;

  // For callers that hold a table's words as plain lists.
  TermTable(std::vector<ToolTerms> tools, const std::vector<std::string>& verbs,
            const std::vector<std::string>& not_slip_verbs);
  TermTable(std::vector<ToolTerms> tools, const std::vector<std::string>& verbs,
            const std::vector<std::string>& not_slip_verbs,
            const std::vector<std::string>& verb_lemmas);
  // The ladder's constructor: the not-slip verbs are produced only when first
  // read, and the lexicon's lemma set is shared, not copied (null means none).
  TermTable(std::vector<ToolTerms> tools, const std::vector<std::string>& verbs,
            VerbsProducer not_slip_verbs, std::shared_ptr<const WordLookup> verb_lemmas);

  // The reader's verbs that slips are checked against: distinct, ordinal.
  const std::vector<std::string>& Verbs() const { return verbs_; }
  // The verb lemmas in ordinal order, each once.
  const WordLookup& VerbLemmas() const { return *verb_lemmas_; }
  // The set behind VerbLemmas, to tell a shared set from a copy.
  const std::shared_ptr<const WordLookup>& VerbLemmaSet() const { return verb_lemmas_; }
  // The not-slip verbs; produced on the first read.
  const OrdinalSet& VerbNotSlips() const;

  std::size_t Count() const { return tools_.size(); }
  const ToolTerms& operator[](std::size_t index) const { return tools_[index]; }
  std::vector<ToolTerms>::const_iterator begin() const { return tools_.begin(); }
  std::vector<ToolTerms>::const_iterator end() const { return tools_.end(); }

  // What a reader compiles of the table for one set of visible tools (the
  // selection's TableView), kept with the table under a key the reader
  // makes; the table holds the views without knowing their type. View gives
  // the one kept under `key`, or null; KeepView keeps `view` unless one is
  // kept under `key` already (the first kept stays) and returns the one
  // kept, or `view` itself, not kept, once KeptLimits::kViewsPerTable are.
  // A look-up takes a shared lock and keeping a short exclusive one; views
  // are made outside both. A copy of a table, or a table assigned to, starts
  // with no views: a view refers to the rows of the table it was made from.
  // `bytes` is the maker's estimate of what the view holds; ViewBytes gives
  // the sum of those of the views kept, so that a cache keeping the table
  // can count them (a view's words can outweigh its table's many times when
  // dozens of agents each see most of a catalogue).
  std::shared_ptr<const void> View(std::string_view key) const;
  std::shared_ptr<const void> KeepView(std::string key, std::shared_ptr<const void> view,
                                       std::size_t bytes = 0) const;
  std::size_t ViewBytes() const { return views_.Bytes(); }

  // An estimate of the bytes the rows' terms hold (HeldBytes, held_bytes.h),
  // their not-slip words and the views left out.
  std::size_t RowBytes() const;
  // The same for one row, beyond the ToolTerms itself.
  static std::size_t RowBytesOf(const ToolTerms& row);

 private:
  class Views {
   public:
    Views() = default;
    Views(const Views&) {}
    Views& operator=(const Views&);
    std::shared_ptr<const void> Find(std::string_view key) const;
    std::shared_ptr<const void> Keep(std::string key, std::shared_ptr<const void> view, std::size_t bytes);
    std::size_t Bytes() const { return bytes_.load(std::memory_order_relaxed); }

   private:
    mutable std::shared_mutex lock_;
    // Keys are made of the tools an agent sees, which the request names:
    // hashed with the process's key, as every table a request fills is.
    std::unordered_map<std::string, std::shared_ptr<const void>, WordHash, std::equal_to<>> kept_;
    std::atomic<std::size_t> bytes_{0};
  };

  struct Guard {
    std::once_flag once;
    VerbsProducer produce;
    OrdinalSet words;
  };

  std::vector<ToolTerms> tools_;
  std::vector<std::string> verbs_;
  std::shared_ptr<Guard> guard_;
  std::shared_ptr<const WordLookup> verb_lemmas_;
  mutable Views views_;
};

}  // namespace kiv
