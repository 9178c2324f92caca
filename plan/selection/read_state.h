// The working state of one reading of a turn (Selector::Reader::Read): the
// rows read, the parsed turn, the admitted candidates with their evidence,
// the turn-wide flags, and the cascade's record of which rule narrowed last.
//
// Private to the reader's read.cc, read_clause.cc and cascade.cc. It lives
// on the stack of one Read call and is never shared between threads.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "plan/selection/parsed.h"
#include "plan/selection/reader.h"
#include "plan/selection/selection.h"
#include "plan/selection/turn_facts.h"
#include "plan/support/text.h"
#include "plan/support/word_hash.h"

namespace kiv::reading {

// What one admitted tool earned over the clauses that admitted it.
struct Candidate {
  const ToolTerms* row = nullptr;
  int sensed = 0;  // a Nearness value
  bool agrees = false;
  int matched = 0;
  int spoken = 0;
  Rung reached = Rung::L0;
  int parts = 0;
  double share = 0.0;
  int headParts = 0;
  int phraseParts = 0;
  int compoundParts = 0;
  int told = 0;
  int acted = 0;
  bool sawObjects = false;
};

// The rows of a reading by the terms and verb senses that reach them, so
// that each clause of a long turn visits only the rows its words or senses
// could pass, not every row.
struct RowsReached {
  std::unordered_map<std::string_view, std::vector<int>, WordHash> byAction;  // each action term's rows
  std::unordered_map<std::string_view, std::vector<int>, WordHash> byObject;  // each object term's rows
  std::unordered_map<int, std::vector<int>> bySense;  // each sense group's rows, by their declared verbs
  std::vector<int> reading;  // the rows whose declared verbs are all of reading senses
};

struct ReadState {
  explicit ReadState(const Selector::Reader& reader) : reader(reader) {}

  const Selector::Reader& reader;
  Selector::Reader::Rows reading;  // the visible rows with terms, by name
  Selection answer;
  Selector::Reader::Parsed parsed;
  const WordLookup* lemmas = nullptr;  // the table's verb lemmas, or null
  OrdinalSet joiners;                  // name segments that are prepositions
  std::vector<std::string> turn;       // the tokens of every clause
  // What binding and supply ask of the turn whatever the tool, made when
  // the cascade first weighs a tool's arguments.
  std::unique_ptr<TurnFacts> facts;
  // Made on the second clause of a reading of many rows.
  std::unique_ptr<RowsReached> rowsReached;
  int clausesRead = 0;
  // How many first tokens of the clause being read are a verb the reader
  // put there: they name no object.
  int putVerb = 0;

  std::vector<Candidate> candidates;  // in order of first admission
  // The place of each candidate by its row's name, kept while the clauses
  // are read so that a clause admitting a thousand rows does not search the
  // candidates for each; the cascade narrows the candidates afterwards
  // without it.
  std::unordered_map<std::string_view, std::size_t, WordHash> candidateAt;
  std::string decidedBy = "admission";
  std::string stage = "admission";
  std::vector<std::string> narrowedFrom;

  OrdinalSet doubtedObjects;
  std::set<int> spokenWrites;
  int number = 0;
  int references = 0;
  bool saidObjects = false;
  int axesReached = 0;
  OrdinalSet reachedAxes;
  OrdinalSet reachedActions;
  OrdinalSet reachedObjects;

  bool verbal = false;
  bool genericVerb = false;
  bool saidWrite = false;
  bool sensedAction = false;
  bool quantified = false;
  bool conjoinedHead = false;
  std::string doubtedVerb;
  std::string doubtedThing;
  OrdinalSet heldBack;  // enumerating tools held back by an exact verb

  const OrdinalSet& actionTerms() const { return parsed.ActionTerms(); }
  const OrdinalSet& objectTerms() const { return parsed.ObjectTerms(); }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    names.reserve(candidates.size());
    for (const Candidate& candidate : candidates) names.push_back(candidate.row->Name);
    return names;
  }
};

// Reads one request clause: its spoken words, its evidence, and the rows it
// admits (read_clause.cc).
void ReadClause(ReadState& state, const Selector::Clause& clause);

// Narrows the candidates by the tie-break cascade and builds the answer from
// what is left (cascade.cc).
Selection Decide(ReadState& state);

}  // namespace kiv::reading
