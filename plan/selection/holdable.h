// The nouns some parameter of a tool could hold: a parameter holds a noun
// (Reader::Holds, and the identity test of the binder) through a form of the
// last word of its name or of the word before an identity word; for a bare
// identity, or a short first word of a two-word identity, through a part of
// the tool's object; and a two-word identity (cfgId) through a noun its
// first word abbreviates. A noun set holding none of them is held by no
// parameter: a turn of thousands of different nouns costs each tool a look
// at each, not a test of every parameter against every one.
#pragma once

#include <string_view>
#include <vector>

#include "plan/selection/forms_memo.h"
#include "plan/support/text.h"
#include "plan/vocabulary/term_table.h"

namespace kiv::reading {

struct Holdable {
  // `first_words`: the forms of the first word of every two-word name too,
  // for a test that also takes a noun that word names.
  Holdable(const Selector::Reader& reader, const ToolTerms& tool, FormsMemo& memo, bool first_words = false);

  bool HoldsNoun(std::string_view noun) const;
  // Whether some noun of the set is one of the above.
  bool MayHold(const OrdinalSet& nouns) const;

  std::vector<std::string_view> nouns;         // in order, each once
  std::vector<std::string_view> abbreviating;  // first words of two-word identities, in order, each once
};

}  // namespace kiv::reading
