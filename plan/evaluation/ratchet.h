// The regression ratchet: labelled cases (ratchet_case.h) read by the
// selector, every answer classified, the classifications tallied into a
// report that a baseline (ratchet_baseline.h) may not fall behind. Also the
// held-out split of the authoring side: a fixed three texts in ten, chosen
// by digest, are kept out of tuning.
//
// Scoring reads every case on the calling thread with the vocabulary's
// cached reader and changes nothing else; the functions keep no state and
// may run on several threads at once.
//
// Errors: Score refuses a missing table or visibility function with
// kiv::Error (kArgument) before anything is read. The rest cannot fail.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plan/evaluation/ratchet_case.h"
#include "plan/selection/selection.h"
#include "plan/support/text.h"
#include "plan/vocabulary/host_vocabulary.h"
#include "plan/vocabulary/term_table.h"

namespace kiv {

class JsonWriter;

enum class RatchetOutcome { Right = 0, Wrong = 1, Asked = 2, Missed = 3 };

// One scored case.
struct RatchetRow {
  RatchetCase Case;
  Selection Answer;
  RatchetOutcome Outcome = RatchetOutcome::Right;
  bool ForcedWrite = false;                  // resolved to a write tool
  bool Guessed = false;                      // resolved where the case needs clarification
  std::vector<std::string> WrongArguments;   // filled wrongly or invented
  std::vector<std::string> MissedArguments;  // expected and not filled
  bool Correct = false;                      // the answer is what the case asks for
  bool NamedWrong = false;                   // named a tool outside the right set
};

// The tally of a run. The three ratios are computed from the counters.
struct RatchetReport {
  std::int32_t Cases = 0;
  std::int32_t Resolved = 0;
  std::int32_t Right = 0;
  std::int32_t ForcedWrong = 0;
  std::int32_t ForcedWrongWrite = 0;
  std::int32_t Guessed = 0;
  std::int32_t Asked = 0;
  std::int32_t Missed = 0;
  std::int32_t Correct = 0;
  std::int32_t NamedWrong = 0;
  std::int32_t ArgumentsChecked = 0;
  std::int32_t ArgumentsWrong = 0;
  std::int32_t ArgumentsMissed = 0;
  // The same tally over the cases labelled with a write tool; present only
  // when the run was given write tools. Never has one of its own.
  std::shared_ptr<const RatchetReport> Writes;
  std::vector<RatchetRow> Rows;
  // Per deciding rule of the resolved answers: [resolved, right].
  OrdinalMap<std::pair<std::int32_t, std::int32_t>> ByDecidedBy;

  double Coverage() const { return Cases == 0 ? 0.0 : static_cast<double>(Resolved) / Cases; }
  double Answered() const { return Cases == 0 ? 0.0 : static_cast<double>(Correct) / Cases; }
  double Precision() const { return Resolved == 0 ? 0.0 : static_cast<double>(Right) / Resolved; }
};

// The tools an agent may see, sorted; callers bind it to Router::VisibleTo
// over their catalogue.
using VisibleToFunction = std::function<std::vector<std::string>(std::string_view agent)>;

namespace Ratchet {

// Whether the text is held out of tuning: the first four bytes of its
// SHA-256, read big-endian, leave a remainder below 3 when divided by 10.
bool IsHeldOut(std::string_view text);

// Reads every case and tallies the rows. A null `writes` counts as empty,
// a null `host` means the shared English vocabulary. With at least one
// write tool the report's Writes tallies the rows labelled with one.
RatchetReport Score(const TermTable* table, const VisibleToFunction& visibleTo, std::span<const RatchetCase> cases,
                    const OrdinalSet* writes, const HostVocabulary* host);

// The row of one case's answer: outcome, flags and judged arguments. Score
// makes one per case. Arguments are judged only when the answer is for the
// case's label and the case expects at least one: a case that states no
// arguments (as every case drawn from feedback) judges none.
RatchetRow RowOf(const RatchetCase& labelled, Selection answer, const OrdinalSet& writes);

// Whether the answer is what the case asks for (the row's Correct): a
// labelled case that needs no clarification wants one of its right tools
// named, resolved or still asking for a value; an unlabelled case, or one
// that needs clarification, wants the answer unresolved and naming no tool
// outside its right set. The vocabulary miner judges its cases by it.
bool IsCorrect(const RatchetCase& labelled, const Selection& answer);

// The counters of the rows; the report keeps the rows.
RatchetReport Tally(std::vector<RatchetRow> rows);

// The report Score makes of its rows: Tally, and with at least one write
// tool in `writes` the Writes tally of the rows labelled with one. For a
// caller that read the answers itself (the gates read each case once for
// the ratchet and the write figures).
RatchetReport Report(std::vector<RatchetRow> rows, const OrdinalSet& writes);

// Adds one row to the report's counters as Tally does, without keeping it.
void Count(RatchetReport& report, const RatchetRow& row);

// The label and the acceptable tools, empty names dropped.
OrdinalSet RightFor(const RatchetCase& labelled);

// The answer's tool when it is resolved or still misses values, else "".
std::string NamedBy(const Selection& answer);

// The report as one JSON object: counters, the ratios as shortest
// round-trip numbers, then "writes" when present. Rows are never written.
void WriteJson(JsonWriter& writer, const RatchetReport& report);

}  // namespace Ratchet
}  // namespace kiv
