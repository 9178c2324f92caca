// The views of a term table per visible tool set, and the reader's look-up
// of the one kept with its table.
#include "plan/selection/table_view.h"

#include <algorithm>
#include <cstring>

#include "plan/selection/word_forms.h"
#include "plan/selection/word_tests.h"

namespace kiv::Selector {

namespace {

const std::vector<std::string>& NoVerbs() {
  static const std::vector<std::string> none;
  return none;
}

// The text a view is kept under: the reader's serial number, the kind, and
// each visible name after its length, so no two inputs share a key.
std::string KeyOf(std::uint64_t reader, Reader::ViewOf kind, std::span<const std::string> visible) {
  std::string key(sizeof reader + 1, '\0');
  std::memcpy(key.data(), &reader, sizeof reader);
  key[sizeof reader] = kind == Reader::ViewOf::Reading ? 'r' : 's';
  for (const std::string& name : visible) {
    key += std::to_string(name.size());
    key += ':';
    key += name;
  }
  return key;
}

}  // namespace

// The function-word tests here skip the reading's memo: each parameter's
// segments are met once, and a memo entry would cost more than the test.
TableView::TableView(const Reader& reader, Reader::Rows rows, const TermTable* verbs)
    : Rows(std::move(rows)),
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
      }) {
  for (const ToolTerms* row : Rows) {
    ActionTerms.insert(row->Does.begin(), row->Does.end());
    ObjectTerms.insert(row->To.begin(), row->To.end());
  }
  DeclaredTerms = ActionTerms;
  DeclaredTerms.insert(ObjectTerms.begin(), ObjectTerms.end());

  for (const ToolTerms* row : Rows) {
    Names.insert(Reader::Folded(row->Name));
    for (const std::string& need : row->Needs) {
      std::string folded = Reader::Folded(need);
      Names.insert(folded);
      ParameterWords.insert(folded);
      const std::vector<std::string>& segments = Segments.Add(need);
      if (!segments.empty() && !reader.ClosedClassWord(segments.back())) Heads.insert(segments.back());
      for (const std::string& segment : segments) {
        if (!reader.ClosedClassWord(segment)) ParameterWords.insert(segment);
      }
    }
    for (const std::string& segment : Segments.Add(row->Name)) {
      if (reading::In(Selector::Prepositions, segment)) Joiners.insert(segment);
    }
  }
  ValueHeads = Heads;
  for (const ToolTerms* row : Rows) {
    for (const std::string& need : row->Needs) ValueHeads.insert(Reader::Folded(need));
  }
}

std::shared_ptr<const TableView> Reader::Viewed(const Table& table, std::span<const std::string> visible,
                                                ViewOf kind) const {
  const auto make = [&] {
    const OrdinalSet shown(visible.begin(), visible.end());
    Rows rows;
    for (const ToolTerms& row : table.Rows) {
      if (!shown.contains(row.Name)) continue;
      if (kind == ViewOf::Shown || !row.Does.empty() || !row.To.empty()) rows.push_back(&row);
    }
    if (kind == ViewOf::Shown) {
      auto view = std::make_shared<TableView>(*this, std::move(rows), nullptr);
      view->Visible = shown;
      for (const ToolTerms& row : table.Rows) view->ByName.emplace(row.Name, &row);
      for (const ToolTerms* row : view->Rows) {
        for (std::string& verb : DeclaredVerbs(*row)) view->DeclaredVerbs.insert(std::move(verb));
      }
      return std::shared_ptr<const TableView>(std::move(view));
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const ToolTerms* a, const ToolTerms* b) { return OrdinalLess{}(a->Name, b->Name); });
    return std::shared_ptr<const TableView>(std::make_shared<TableView>(*this, std::move(rows), table.Terms));
  };
  // Only the rows of the table itself are kept with it.
  const TermTable* kept = table.Terms;
  if (kept == nullptr || kept->Count() != table.Rows.size() ||
      (kept->Count() != 0 && &*kept->begin() != table.Rows.data())) {
    return make();
  }
  std::string key = KeyOf(serial_, kind, visible);
  if (std::shared_ptr<const void> found = kept->View(key)) return std::static_pointer_cast<const TableView>(found);
  return std::static_pointer_cast<const TableView>(kept->KeepView(std::move(key), make()));
}

}  // namespace kiv::Selector
