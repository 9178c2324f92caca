// The records the ladder search and the slip audit report: two tools one
// agent cannot tell apart (Collision), one rung searched (RungReport), the
// search's result (LadderReport) and how one group of agents' tools survive
// typing slips (SlipAudit). Plain values; WriteJson writes each as an object
// with its documented member names, in field order.
//
// When no rung holds, a search still names "L0" as chosen (callers rely on a
// rung name); such a report has every rung's "holds" false, and
// `ChosenHolds` tells a caller that nothing held.
#pragma once

#include <string>
#include <vector>

#include "plan/support/json_writer.h"

namespace kiv {

struct Collision {
  std::string Agent;   // "agent": the agent that sees both tools
  std::string First;   // "first": the lower name, ordinal
  std::string Second;  // "second"
  // "shared_terms": the first tool's action terms, object terms and required
  // parameters, sorted ordinally; a word that is both a term of each kind is
  // listed twice.
  std::vector<std::string> SharedTerms;
};

struct RungReport {
  std::string Rung;                   // "rung": "L0" to "L5"
  bool Holds = false;                 // "holds": no collisions
  std::vector<Collision> Collisions;  // "collisions"
  int Score = 0;                      // "score": probes reaching their tool
  int Probes = 0;                     // "probes": probes scored
  int Terms = 0;                      // "terms": distinct action and object terms
};

struct LadderReport {
  std::string Chosen;              // "chosen"
  std::vector<RungReport> Rungs;   // "rungs", in ladder order
  bool TitlesWereNeeded = false;   // "titles_were_needed": Chosen is L4
  std::string LexiconSha256;       // "lexicon_sha256", as the caller gave it
  bool LexiconWasAbsent = false;   // "lexicon_was_absent"

  // Whether the chosen rung was searched and holds; false when no rung held.
  bool ChosenHolds() const;
};

struct SlipAudit {
  std::vector<std::string> Agents;  // "agents", ordinal
  int Terms = 0;                    // "terms"
  int Verbs = 0;                    // "verbs"
  int Strings = 0;                  // "strings"
  int Read = 0;                     // "read"
  int Ambiguous = 0;                // "ambiguous"
  int English = 0;                  // "english"
  int TwoSlipEnglish = 0;           // "two_slip_english"
  int Joined = 0;                   // "joined"
  int JoinedRead = 0;               // "joined_read"
  int Split = 0;                    // "split"
  int SplitRead = 0;                // "split_read"
  std::vector<std::string> SlipBlind;  // "slip_blind"
  std::vector<std::string> Broken;     // "broken"
};

void WriteJson(JsonWriter& writer, const Collision& collision);
void WriteJson(JsonWriter& writer, const RungReport& report);
void WriteJson(JsonWriter& writer, const LadderReport& report);
void WriteJson(JsonWriter& writer, const SlipAudit& audit);

}  // namespace kiv
