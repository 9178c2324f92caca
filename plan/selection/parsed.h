// A turn as the reader parses it before scoring: the view of the rows read
// (their terms and parameter words), the turn's values behind their marks,
// its clauses after rewrites, and what the English reading found (rewrites
// applied, the relation word, the slips read).
//
// Built once per reading by Selector::Reader::Parse and only read afterwards.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "plan/selection/marks.h"
#include "plan/selection/reader.h"
#include "plan/selection/table_view.h"
#include "plan/support/text.h"

namespace kiv {

struct Selector::Reader::Parsed {
  std::shared_ptr<const Selector::TableView> View;  // the rows read
  const OrdinalSet& ActionTerms() const { return View->ActionTerms; }
  const OrdinalSet& ObjectTerms() const { return View->ObjectTerms; }
  const OrdinalSet& DeclaredTerms() const { return View->DeclaredTerms; }
  const OrdinalSet& ParameterWords() const { return View->ParameterWords; }
  Selector::Reader::Marks Marks;
  std::vector<Clause> Clauses;        // of the marked text, after rewrites
  std::vector<std::string> Rewrites;  // the rewrites applied, in order
  std::string Relating;               // the relation word, or empty
  bool UnreadSlip = false;            // a slip was seen but not read
  std::vector<std::string> Slips;     // the slips read
};

}  // namespace kiv
