// The term table at a rung: admission of each tool's words, and the
// not-slip words a table over a lexicon gathers on first use.
#include "plan/vocabulary/terms_at.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <span>

#include "plan/support/errors.h"
#include "plan/support/held_bytes.h"
#include "plan/vocabulary/stemmer.h"
#include "plan/vocabulary/word_reading.h"

namespace kiv::Vocabulary {
namespace {

std::vector<std::string> KeysOf(const RungMap& map) {
  std::vector<std::string> keys;
  keys.reserve(map.size());
  for (const auto& [term, rung] : map) keys.push_back(term);
  return keys;
}

// The not-slip words of one table: per row, the English words of the
// lexicon near the row's action and object terms; for the table, those near
// its verbs and the words its object parts spell run together. Found once,
// by the first reader of a row's NotSlips or the table's VerbNotSlips.
class Guards {
 public:
  struct Found {
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> verbs;
  };

  Guards(const Lexicon& lexicon, std::shared_ptr<const WordReading> reader,
         const std::vector<ToolTerms>& rows, const std::vector<std::string>& verbs)
      : lexicon_(lexicon), reader_(std::move(reader)) {
    std::size_t count = verbs.size();
    for (const ToolTerms& row : rows) count += row.Does.size() + row.To.size();
    terms_.reserve(count);
    ends_.reserve(rows.size() + 1);
    for (const ToolTerms& row : rows) {
      terms_.insert(terms_.end(), row.Does.begin(), row.Does.end());
      terms_.insert(terms_.end(), row.To.begin(), row.To.end());
      ends_.push_back(terms_.size());
      // Compounds join the words of two adjacent object parts: a row of
      // fewer parts makes none, and most rows have one.
      if (row.ToParts.size() < 2) continue;
      ToolTerms& reduced = parts_.emplace_back();
      reduced.ToParts = row.ToParts;
    }
    terms_.insert(terms_.end(), verbs.begin(), verbs.end());
    ends_.push_back(terms_.size());
  }

  // Runs the search once; a failed search is tried again by the next reader.
  const Found& Get() {
    std::call_once(once_, [this] { found_ = Search(); });
    return found_;
  }

 private:
  Found Search() const {
    const WordLookup& words = lexicon_.Lookup();
    // The near words of this table's terms, taken from the lexicon's memo or
    // searched and added to it, and held here, as the lexicon's memo may drop
    // them meanwhile. No lock is held across the search: the lexicon's memo
    // locks each lookup and insertion alone, so a table of 100 KB searched on
    // one thread does not hold up a small one on another.
    std::vector<std::vector<std::string>> near = reader_->EnglishNearEach(terms_, ends_, &words, &lexicon_.NearSlips());
    Found found;
    found.rows = std::move(near);
    OrdinalSet verbs(std::make_move_iterator(found.rows.back().begin()), std::make_move_iterator(found.rows.back().end()));
    found.rows.pop_back();
    verbs.merge(reader_->RunTogetherEnglish(parts_, &words));
    found.verbs.assign(verbs.begin(), verbs.end());
    return found;
  }

  const Lexicon& lexicon_;
  std::shared_ptr<const WordReading> reader_;
  // Per row its Does, then its To, then the verbs: group g ends at ends_[g].
  std::vector<std::string> terms_;
  std::vector<std::size_t> ends_;
  std::vector<ToolTerms> parts_;  // the rows of two object parts or more: ToParts only
  std::once_flag once_;
  Found found_;
};

// The stems of the content words of each tool's description, each counted
// once per tool: how many descriptions a stem stands in.
OrdinalMap<int> DescribedIn(const std::vector<ToolDeclaration>& tools) {
  OrdinalMap<int> counts;
  for (const ToolDeclaration& tool : tools) {
    OrdinalSet stems;
    for (const std::string& word : ContentWords(tool.Description)) stems.insert(Stemmer::Stem(word));
    for (const std::string& stem : stems) ++counts[stem];
  }
  return counts;
}

}  // namespace

// What the rows of one table hold, counted as TermTable::RowBytes counts
// them: the rows built exactly, the current one by the least its lexicon
// families add. A family's words each fill a slot of the list of the word
// they came from (an object's part), and the row's map and list of that
// side hold the union of its words' families, so at least the largest.
class RowBudget {
 public:
  RowBudget(std::size_t most, std::size_t rows) : most_(most), held_(rows * sizeof(ToolTerms)) { Check(held_); }

  void Charge(std::span<const std::string_view> family, bool is_action) {
    std::size_t slots = 0;
    std::size_t nodes = 0;
    for (const std::string_view kin : family) {
      if (kin.empty() || kin.find(' ') != std::string_view::npos) continue;  // not recorded
      const std::size_t outside = kin.size() > 15 ? kin.size() + 1 + HeldBytes::kAllocation : 0;
      slots += sizeof(std::string) + outside;
      nodes += HeldBytes::kTreeNode + sizeof(std::string) + sizeof(Rung) + outside;
    }
    if (!is_action) parts_ += slots;
    std::size_t& side = sides_[is_action ? 0 : 1];
    side = std::max(side, slots + nodes);
    Check(held_ + parts_ + sides_[0] + sides_[1]);
  }

  void Built(const ToolTerms& row) {
    held_ += TermTable::RowBytesOf(row);
    parts_ = 0;
    sides_ = {0, 0};
    Check(held_);
  }

 private:
  void Check(std::size_t bytes) const {
    if (bytes > most_) throw TermsTooLarge(bytes);
  }

  std::size_t most_;
  std::size_t held_;
  std::size_t parts_ = 0;
  std::array<std::size_t, 2> sides_{};
};

std::string EmptyLexiconMessage(Rung rung) {
  return Concat({"rung ", NameOf(rung), " draws its terms from the lexicon and the one supplied is ",
                 "empty, so the table would hold L1's terms under ", NameOf(rung), "'s name. Pass ",
                 "the pinned lexicon -- the package carries one -- or ask for L0 or L1, which need none."});
}

void Record(RungMap& into, std::string_view term, Rung at) {
  if (term.empty() || term.find(' ') != std::string_view::npos) return;
  const auto held = into.find(term);
  if (held == into.end()) {
    into.emplace(std::string(term), at);
  } else if (held->second > at) {
    held->second = at;
  }
}

void Admit(std::string_view declared, Rung rung, const Lexicon& lexicon,
           const OrdinalSet& declared_verbs, bool is_action, RungMap& into,
           const OrdinalSet& spelled, RowBudget* budget) {
  if (declared.empty()) return;
  Record(into, declared, Rung::L0);
  if (rung >= Rung::L1) {
    Record(into, Stemmer::Stem(declared), Rung::L1);
    for (const std::string& form : spelled) {
      if (form.empty()) continue;
      Record(into, form, Rung::L1);
      Record(into, Stemmer::Stem(form), Rung::L1);
    }
  }
  if (rung >= Rung::L2) {
    const std::vector<std::string_view> family = lexicon.FamilyWords(declared);
    if (budget != nullptr) budget->Charge(family, is_action);
    for (const std::string_view kin : family) Record(into, kin, Rung::L2);
  }
  if (rung >= Rung::L3 && is_action) {
    for (const std::string& synonym : lexicon.Synonyms(declared))
      if (declared_verbs.contains(synonym)) Record(into, synonym, Rung::L3);
  }
}

void AdmitTitle(std::string_view title, Rung rung, bool is_action, RungMap& into) {
  if (rung < Rung::L4 || title.empty()) return;
  const std::vector<std::string> words = Words(title);
  if (words.empty()) return;
  const auto first = words.begin() + (is_action ? 0 : 1);
  const auto last = is_action ? words.begin() + 1 : words.end();
  for (auto word = first; word < last; ++word) {
    Record(into, *word, Rung::L4);
    Record(into, Stemmer::Stem(*word), Rung::L4);
  }
}

void AdmitDescription(std::string_view description, Rung rung, const RungMap& held,
                      const OrdinalMap<int>& described_in, int cap, RungMap& into) {
  if (rung < Rung::L5 || description.empty()) return;
  for (const std::string& word : ContentWords(description)) {
    if (IsStopWord(word) || Utf16Length(word) < 3) continue;
    const std::string stem = Stemmer::Stem(word);
    if (held.contains(word) || held.contains(stem)) continue;
    const auto count = described_in.find(stem);
    if ((count == described_in.end() ? 0 : count->second) > cap) continue;
    Record(into, word, Rung::L5);
    Record(into, stem, Rung::L5);
  }
}

TermTable TermsAt(const Catalogue* catalogue, Rung rung, const Lexicon* lexicon,
                  const HostVocabulary* vocabulary, std::size_t most_row_bytes) {
  if (catalogue == nullptr) throw Error(ErrorKind::kArgument, "catalogue: a catalogue is required");
  const Lexicon& words = lexicon != nullptr ? *lexicon : Lexicon::Empty();
  if (rung >= Rung::L2 && words.IsEmpty())
    throw Error(ErrorKind::kInvalidOperation, EmptyLexiconMessage(rung));
  const std::vector<ToolDeclaration>& tools = catalogue->Tools;

  OrdinalSet declared_verbs;
  Spellings spellings;
  for (const ToolDeclaration& tool : tools) {
    if (!tool.Action.empty()) declared_verbs.insert(tool.Action);
    for (const auto& [folded, spelling] : tool.Spelled)
      if (!folded.empty() && !spelling.empty()) spellings[folded].insert(spelling);
  }
  const OrdinalMap<int> described_in = rung >= Rung::L5 ? DescribedIn(tools) : OrdinalMap<int>{};
  const int cap = std::max(1, static_cast<int>(tools.size() / 50));
  const HostVocabulary& host = vocabulary != nullptr ? *vocabulary : HostVocabulary::Shared();
  std::shared_ptr<const WordReading> reader = host.Reading();

  std::vector<const ToolDeclaration*> ordered;
  ordered.reserve(tools.size());
  for (const ToolDeclaration& tool : tools) ordered.push_back(&tool);
  std::stable_sort(ordered.begin(), ordered.end(), [](const ToolDeclaration* a, const ToolDeclaration* b) {
    return OrdinalLess{}(a->Name, b->Name);
  });

  std::vector<ToolTerms> rows;
  rows.reserve(ordered.size());
  std::optional<RowBudget> budget;
  if (most_row_bytes != kUnboundedRows) budget.emplace(most_row_bytes, ordered.size());
  RowBudget* const charged = budget ? &*budget : nullptr;
  for (const ToolDeclaration* tool : ordered) {
    ToolTerms row;
    row.Name = tool->Name;
    RungMap actions;
    Admit(tool->Action, rung, words, declared_verbs, true, actions, SpelledAs(spellings, tool->Action), charged);
    AdmitTitle(tool->Title, rung, true, actions);
    RungMap objects;
    for (const std::string& word : ObjectWordsOf(tool)) {
      RungMap part;
      Admit(word, rung, words, declared_verbs, false, part, SpelledAs(spellings, word), charged);
      for (const auto& [term, at] : part) Record(objects, term, at);
      row.ToParts.push_back(KeysOf(part));
    }
    AdmitTitle(tool->Title, rung, false, objects);
    RungMap described;
    AdmitDescription(tool->Description, rung, objects, described_in, cap, described);
    row.Does = KeysOf(actions);
    row.DoesAt = std::move(actions);
    row.To = KeysOf(objects);
    row.ToAt = std::move(objects);
    row.Describes = KeysOf(described);
    row.Needs = tool->RequiredParams;
    SortOrdinal(row.Needs);
    if (charged != nullptr) charged->Built(row);
    rows.push_back(std::move(row));
  }

  if (words.IsEmpty()) return TermTable(std::move(rows), {}, TermTable::VerbsProducer(), nullptr);

  const OrdinalSet slip_verbs = reader->SlipVerbs();
  std::vector<std::string> verbs(slip_verbs.begin(), slip_verbs.end());
  auto guards = std::make_shared<Guards>(words, std::move(reader), rows, verbs);
  for (std::size_t i = 0; i < rows.size(); ++i)
    rows[i].NotSlips = LazyWords([guards, i] { return guards->Get().rows[i]; });
  // The lexicon's own lemma set, shared rather than copied (the lexicon
  // outlives the table).
  std::shared_ptr<const WordLookup> lemmas(std::shared_ptr<const WordLookup>(), &words.VerbLemmas());
  return TermTable(std::move(rows), verbs, [guards] { return guards->Get().verbs; }, std::move(lemmas));
}

}  // namespace kiv::Vocabulary
