// A turn as the reader parses it before scoring: the terms and parameter
// words of the rows read, the turn's values behind their marks, its clauses
// after rewrites, and what the English reading found (rewrites applied, the
// relation word, the slips read).
//
// Built once per reading by Selector::Reader::Parse and only read afterwards.
#pragma once

#include <string>
#include <vector>

#include "plan/selection/marks.h"
#include "plan/selection/reader.h"
#include "plan/support/text.h"

namespace kiv {

struct Selector::Reader::Parsed {
  OrdinalSet ActionTerms;     // every action term of the rows read
  OrdinalSet ObjectTerms;     // every object term of the rows read
  OrdinalSet DeclaredTerms;   // the union of the two
  OrdinalSet ParameterWords;  // the words of the rows' required parameters
  Selector::Reader::Marks Marks;
  std::vector<Clause> Clauses;        // of the marked text, after rewrites
  std::vector<std::string> Rewrites;  // the rewrites applied, in order
  std::string Relating;               // the relation word, or empty
  bool UnreadSlip = false;            // a slip was seen but not read
  std::vector<std::string> Slips;     // the slips read
};

}  // namespace kiv
