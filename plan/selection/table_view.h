// A term table as one reader reads it for one set of visible tools: the rows
// read, and the word sets turn parsing takes from them (the action, object
// and declared terms, the tool and parameter names, the parameter words and
// heads, the name segments that are prepositions, and the not-slip words and
// compounds, gathered on first use).
//
// Nothing in a view depends on a turn. Reader::Viewed makes one per table,
// reader, visible set and kind, and keeps it with the table
// (TermTable::KeepView), so the readings of every later turn over the same
// table share it; a view of rows without a table is made for its reading
// alone. A view is only read once made, by any number of readings at once.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "plan/selection/forms_memo.h"
#include "plan/selection/reader.h"
#include "plan/support/text.h"
#include "plan/vocabulary/term_table.h"
#include "plan/vocabulary/word_lists.h"

namespace kiv::Selector {

struct TableView {
 private:
  // The word sets of the rows, shared by views of one reader over the same
  // rows (in any order).
  struct WordSets {
    OrdinalSet ActionTerms;
    OrdinalSet ObjectTerms;
    OrdinalSet DeclaredTerms;
    OrdinalSet Names;
    OrdinalSet ParameterWords;
    OrdinalSet Heads;
    OrdinalSet ValueHeads;
    OrdinalSet Joiners;
    reading::NameSegments Segments;
  };
  std::shared_ptr<WordSets> sets_;  // first: the sets below refer into it

 public:
  // Makes every set from the rows; `verbs` is the table whose verbs and
  // not-slip verbs a slip reading checks against, or null for none. The
  // rows and the table must outlive the view.
  TableView(const Reader& reader, Reader::Rows rows, const TermTable* verbs);
  // The same, sharing the word sets of a view of the same reader over the
  // same rows in any order, rather than making them again.
  TableView(const TableView& like, Reader::Rows rows, const TermTable* verbs);

  TableView(const TableView&) = delete;
  TableView& operator=(const TableView&) = delete;

  Reader::Rows Rows;
  const OrdinalSet& ActionTerms;    // every action term of the rows
  const OrdinalSet& ObjectTerms;    // every object term of the rows
  const OrdinalSet& DeclaredTerms;  // the union of the two
  const OrdinalSet& Names;          // every tool name and required parameter, folded
  // The non-closed-class segments of every required parameter, and every
  // parameter name folded.
  const OrdinalSet& ParameterWords;
  // A parameter's head is the last segment of its name, unless that is a
  // function word (a name ending in a preposition has none).
  const OrdinalSet& Heads;
  const OrdinalSet& ValueHeads;  // the heads and every required parameter, folded
  const OrdinalSet& Joiners;     // the segments of tool names that are prepositions
  // The Segments of every row's name and required parameters, for the
  // readings over the view (reading::FormsMemo::Using).
  const reading::NameSegments& Segments;
  const std::vector<std::string>& Verbs;  // the table's verbs, or none
  // The rows' not-slip words with the table's not-slip verbs, and every
  // compound of the rows' adjacent object parts: gathered on first use, so
  // that turns needing no slip reading never gather them.
  Deferred NotSlips;
  Deferred Compounds;

  // Of a view of every visible row only (ViewOf::Shown), for turn planning:
  // the visible names as given, the first row of each name in the whole
  // table, and the declared verbs of the rows. Empty in any other view.
  OrdinalSet Visible;
  OrdinalMap<const ToolTerms*> ByName;
  OrdinalSet DeclaredVerbs;

  // An estimate of the bytes the word sets hold (shared with the views of
  // the other kind over the same rows).
  std::size_t SetBytes() const;

 private:
  TableView(std::shared_ptr<WordSets> sets, Reader::Rows rows, const TermTable* verbs);
};

// While it lives, whether a word of a reading names a term of one of the
// view's word sets is asked once per word and set (reading::FormsMemo::
// Steady). The view must outlive it.
inline reading::FormsMemo::Steady SteadySets(const Reader& reader, const TableView& view) {
  return reading::FormsMemo::Steady(reader, {&view.ActionTerms, &view.ObjectTerms, &view.DeclaredTerms, &view.Names,
                                             &view.ParameterWords, &view.Heads, &view.ValueHeads, &view.Joiners});
}

}  // namespace kiv::Selector
