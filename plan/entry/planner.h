// The planner of one plan call: what the session wire needs, made from the
// request's catalogue, vocabulary, lexicon and options. The term table of
// the catalogue at the requested rung, the sets of write, irreversible and
// compensable tools, and the two switches. Built by the first call with
// these inputs and kept for later ones (kept_planners.h).
//
// Irreversible tools are the catalogue's destructive ones: the plan's saga
// pivots on them. The policy runtime's saga test reads a tool's own
// "irreversible" member instead, so a host that wants both libraries to
// agree marks every irreversible tool "destructive": true and
// "irreversible": true.
//
// Errors: kiv::Error (kArgument) for an "unread", "compute" or "rung" value
// outside its words, checked in that order; the term table's refusal of a
// rung above L1 without a lexicon (kInvalidOperation); the catalogue's
// refusals of nameless tools and agents (kArgument). Re-entrant; a Planner
// is read-only once made.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "plan/catalogue/extracted_model.h"
#include "plan/support/text.h"
#include "plan/vocabulary/catalogue.h"
#include "plan/vocabulary/host_vocabulary.h"
#include "plan/vocabulary/lexicon.h"
#include "plan/vocabulary/term_table.h"

namespace kiv {

class Planner {
 public:
  // The request's texts as read; the vocabulary and lexicon must outlive
  // the planner (the table refers to the lexicon). The table's rows are
  // built within `most_row_bytes` (Vocabulary::TermsAt), or TermsTooLarge
  // is thrown.
  Planner(const ExtractedModel& document, const HostVocabulary& host, const Lexicon& lexicon,
          std::string_view rung, std::string_view unread, std::string_view compute,
          const std::vector<std::string>& compensable,
          std::size_t most_row_bytes = static_cast<std::size_t>(-1));

  // The names of the tools that count as writes: the destructive ones, and
  // under the consent predicate "destructive_or_not_read_only" also every
  // tool not marked read-only.
  static OrdinalSet WritesOf(const ExtractedModel& document);

  kiv::Catalogue Catalogue;
  TermTable Table;
  const HostVocabulary& Host;
  OrdinalSet Writes;
  OrdinalSet Irreversible;
  OrdinalSet Compensable;
  bool UnreadToModel = false;
  bool Compute = true;
};

}  // namespace kiv
