// The views of a term table per visible tool set, and the reader's look-up
// of the one kept with its table.
#include "plan/selection/table_view.h"

#include <algorithm>
#include <deque>
#include <string_view>
#include <unordered_set>

#include "plan/selection/word_forms.h"
#include "plan/selection/word_tests.h"
#include "plan/support/held_bytes.h"
#include "plan/support/word_hash.h"

namespace kiv::Selector {

namespace {

const std::vector<std::string>& NoVerbs() {
  static const std::vector<std::string> none;
  return none;
}

// The text a view is kept under: what the reader's views read of it (its
// view key, which says where it ends), the kind, and each visible name
// after its length, so no two inputs share a key.
std::string KeyOf(std::string_view reader, Reader::ViewOf kind, std::span<const std::string> visible) {
  std::size_t size = reader.size() + 1;
  for (const std::string& name : visible) size += name.size() + 8;
  std::string key;
  key.reserve(size);
  key += reader;
  key += kind == Reader::ViewOf::Reading ? 'r' : 's';
  for (const std::string& name : visible) AppendSized(key, name);
  return key;
}

// Word lists sorted in ordinal order, without repeats, and sets made from
// them in that order. Below 0xEE a byte's order is its UTF-16 order, so lists
// whose words hold no such byte are sorted by their bytes.
class SortedWords {
 public:
  explicit SortedWords(const std::deque<std::string>& words)
      : bytewise_(std::ranges::none_of(words, [](std::string_view word) {
          return std::ranges::any_of(word, [](char c) { return static_cast<unsigned char>(c) >= 0xEE; });
        })) {}

  void Sort(std::vector<std::string_view>& words) const {
    if (bytewise_) {
      std::sort(words.begin(), words.end());
    } else {
      std::sort(words.begin(), words.end(), OrdinalLess{});
    }
    words.erase(std::unique(words.begin(), words.end()), words.end());
  }

  // The set of the words of two sorted lists.
  OrdinalSet Union(const std::vector<std::string_view>& a, const std::vector<std::string_view>& b) const {
    std::vector<std::string_view> both;
    both.reserve(a.size() + b.size());
    if (bytewise_) {
      std::ranges::set_union(a, b, std::back_inserter(both));
    } else {
      std::ranges::set_union(a, b, std::back_inserter(both), OrdinalLess{});
    }
    OrdinalSet set;
    for (std::string_view word : both) set.emplace_hint(set.end(), word);
    return set;
  }

 private:
  bool bytewise_;
};

}  // namespace

// The function-word tests here skip the reading's memo: each parameter's
// segments are met once, and a memo entry would cost more than the test.
TableView::TableView(std::shared_ptr<WordSets> sets, Reader::Rows rows, const TermTable* verbs)
    : sets_(std::move(sets)),
      Rows(std::move(rows)),
      ActionTerms(sets_->ActionTerms),
      ObjectTerms(sets_->ObjectTerms),
      DeclaredTerms(sets_->DeclaredTerms),
      Names(sets_->Names),
      ParameterWords(sets_->ParameterWords),
      Heads(sets_->Heads),
      ValueHeads(sets_->ValueHeads),
      Joiners(sets_->Joiners),
      Segments(sets_->Segments),
      Verbs(verbs != nullptr ? verbs->Verbs() : NoVerbs()),
      NotSlips([rows = Rows, verbs] {
        std::vector<std::string> words;
        for (const ToolTerms* row : rows) words.insert(words.end(), row->NotSlips.begin(), row->NotSlips.end());
        if (verbs != nullptr) words.insert(words.end(), verbs->VerbNotSlips().begin(), verbs->VerbNotSlips().end());
        return words;
      }),
      Compounds([rows = Rows] {
        std::vector<ToolTerms> copies;
        copies.reserve(rows.size());
        for (const ToolTerms* row : rows) copies.push_back(*row);
        const OrdinalSet found = Reader::Compounds(copies);
        return std::vector<std::string>(found.begin(), found.end());
      }) {}

std::size_t TableView::SetBytes() const {
  const WordSets& sets = *sets_;
  std::size_t bytes = sizeof(WordSets);
  for (const OrdinalSet* set : {&sets.ActionTerms, &sets.ObjectTerms, &sets.DeclaredTerms, &sets.Names,
                                &sets.ParameterWords, &sets.Heads, &sets.ValueHeads, &sets.Joiners})
    bytes += HeldBytes::Of(*set);
  // The segments of each row's name and required parameters: an entry of
  // about 96 bytes with a list of segment strings, their characters twice
  // at most (the word and its pieces).
  for (const ToolTerms* row : Rows) {
    bytes += 96 + 2 * row->Name.size() + sizeof(std::string) * 2;
    for (const std::string& need : row->Needs) bytes += 96 + 2 * need.size() + sizeof(std::string) * 2;
  }
  return bytes;
}

TableView::TableView(const TableView& like, Reader::Rows rows, const TermTable* verbs)
    : TableView(like.sets_, std::move(rows), verbs) {}

TableView::TableView(const Reader& reader, Reader::Rows rows, const TermTable* verbs)
    : TableView(std::make_shared<WordSets>(), std::move(rows), verbs) {
  WordSets& sets = *sets_;
  for (const ToolTerms* row : Rows) {
    sets.ActionTerms.insert(row->Does.begin(), row->Does.end());
    sets.ObjectTerms.insert(row->To.begin(), row->To.end());
  }
  sets.DeclaredTerms = sets.ActionTerms;
  sets.DeclaredTerms.insert(sets.ObjectTerms.begin(), sets.ObjectTerms.end());

  // A tool of thousands of parameters gives sets of thousands of words:
  // gathered in lists, each sorted once, and the sets made from their unions.
  std::deque<std::string> texts;  // what the lists point into
  std::vector<std::string_view> names;
  std::vector<std::string_view> folded_needs;
  std::vector<std::string_view> heads;
  std::vector<std::string_view> segment_words;
  std::unordered_set<std::string_view, WordHash> segments_seen;
  for (const ToolTerms* row : Rows) {
    names.push_back(texts.emplace_back(Reader::Folded(row->Name)));
    for (const std::string& need : row->Needs) {
      folded_needs.push_back(texts.emplace_back(Reader::Folded(need)));
      const std::vector<std::string>& segments = sets.Segments.Add(need);
      if (!segments.empty() && !reader.ClosedClassWord(segments.back())) {
        heads.push_back(texts.emplace_back(segments.back()));
      }
      for (const std::string& segment : segments) {
        if (segments_seen.contains(segment) || reader.ClosedClassWord(segment)) continue;
        segments_seen.insert(segment_words.emplace_back(texts.emplace_back(segment)));
      }
    }
    for (const std::string& segment : sets.Segments.Add(row->Name)) {
      if (reading::In(Selector::Prepositions, segment)) sets.Joiners.insert(segment);
    }
  }
  const SortedWords sorted(texts);
  for (std::vector<std::string_view>* words : {&names, &folded_needs, &heads, &segment_words}) sorted.Sort(*words);
  sets.Names = sorted.Union(names, folded_needs);
  sets.ParameterWords = sorted.Union(segment_words, folded_needs);
  sets.Heads = sorted.Union(heads, {});
  sets.ValueHeads = sorted.Union(heads, folded_needs);
}

std::shared_ptr<const TableView> Reader::Viewed(const Table& table, std::span<const std::string> visible,
                                                ViewOf kind) const {
  // A view of the other kind over the same rows shares its word sets: the
  // rows of a reading view are those of the shown view that declare terms.
  // `bytes` is set to what the view holds of its own, for the table's count
  // of its views (the word sets go to the view that made them).
  std::size_t bytes = 0;
  const auto make = [&](const TableView* like) {
    const OrdinalSet shown(visible.begin(), visible.end());
    Rows rows;
    for (const ToolTerms& row : table.Rows) {
      if (!shown.contains(row.Name)) continue;
      if (kind == ViewOf::Shown || !row.Does.empty() || !row.To.empty()) rows.push_back(&row);
    }
    const auto view_of = [&](const TermTable* verbs) {
      const bool shares = like != nullptr && like->Rows.size() == rows.size();
      auto view = shares ? std::make_shared<TableView>(*like, std::move(rows), verbs)
                         : std::make_shared<TableView>(*this, std::move(rows), verbs);
      bytes = sizeof(TableView) + view->Rows.capacity() * sizeof(const ToolTerms*);
      if (!shares) bytes += view->SetBytes();
      return view;
    };
    if (kind == ViewOf::Shown) {
      auto view = view_of(nullptr);
      view->Visible = shown;
      for (const ToolTerms& row : table.Rows) view->ByName.emplace(row.Name, &row);
      for (const ToolTerms* row : view->Rows) {
        for (std::string& verb : DeclaredVerbs(*row)) view->DeclaredVerbs.insert(std::move(verb));
      }
      bytes += HeldBytes::Of(view->Visible) + HeldBytes::Of(view->ByName) + HeldBytes::Of(view->DeclaredVerbs);
      return std::shared_ptr<const TableView>(std::move(view));
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const ToolTerms* a, const ToolTerms* b) { return OrdinalLess{}(a->Name, b->Name); });
    return std::shared_ptr<const TableView>(view_of(table.Terms));
  };
  // Only the rows of the table itself are kept with it.
  const TermTable* kept = table.Terms;
  if (kept == nullptr || kept->Count() != table.Rows.size() ||
      (kept->Count() != 0 && &*kept->begin() != table.Rows.data())) {
    return make(nullptr);
  }
  std::string key = KeyOf(view_key_, kind, visible);
  if (std::shared_ptr<const void> found = kept->View(key)) return std::static_pointer_cast<const TableView>(found);
  const std::shared_ptr<const void> other =
      kept->View(KeyOf(view_key_, kind == ViewOf::Reading ? ViewOf::Shown : ViewOf::Reading, visible));
  std::shared_ptr<const TableView> made = make(static_cast<const TableView*>(other.get()));
  return std::static_pointer_cast<const TableView>(kept->KeepView(std::move(key), std::move(made), bytes));
}

}  // namespace kiv::Selector
