// The fleet benchmark of learning from feedback: weeks of thumbed answers
// replayed against a deployed planner. It starts from an empty client
// vocabulary; each week it adds the week's feedback log to everything
// received so far, mines a candidate vocabulary from all of it, lets the five
// gates decide whether the candidate replaces the vocabulary in use, and
// measures the vocabulary in use on a labelled evaluation corpus. The report
// ("kiv-bench-fleet/1", canonical JSON and one line feed) sets the weekly
// accuracy against competing configurations whose accuracy is given, and
// says whether what tenants pooled for grammar work held only grammar shapes.
//
// The whole evaluation corpus is also the miner's no-break corpus, so a row
// that turns a right evaluation answer wrong is never accepted: the weekly
// accuracy can fall only where the ratchet's judgement of a case (which also
// checks argument values) differs from the miner's.
//
// Every scoring runs at rung L3 and so needs a lexicon. Errors raise
// kiv::Error and no partial report is returned: a missing catalogue
// (kArgument naming "options"), a week's bad feedback line (the feedback
// log's kFormat), configurations or grammar reports that are not JSON or
// hold a member of the wrong kind (kJsonReading naming its pointer), and
// the miner's, the gates' and the term table's own errors. Nothing is kept
// between calls and no file is written; the weeks are replayed one after
// another, each mining on the miner's threads.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plan/evaluation/ratchet.h"
#include "plan/evaluation/ratchet_case.h"
#include "plan/support/progress.h"
#include "plan/support/text.h"
#include "plan/vocabulary/catalogue.h"
#include "plan/vocabulary/lexicon.h"

namespace kiv {

struct BenchFleetOptions {
  // The tools and who may see them; required.
  const kiv::Catalogue* Catalogue = nullptr;
  // For the term tables; null means the shared empty lexicon, with which no
  // L3 table can be built.
  const kiv::Lexicon* Lexicon = nullptr;
  // The write tool names.
  OrdinalSet Writes;
  // One feedback log text per week, in week order.
  std::vector<std::string> Weeks;
  // The labelled evaluation corpus.
  std::vector<RatchetCase> Evaluation;
  // Grammar report texts pooled from tenants, and the held-out tenant's.
  std::vector<std::string> PooledReports;
  std::string HeldOutReport;
  // {"configurations": [{"id", "learns", "accuracy", "no_user_data_leaves"}]}
  std::string Configurations = "{}";
  // Written as the report's "date"; null when absent.
  std::optional<std::string> Date;
  // Told the weeks replayed and, within each, the miner's and the gates'
  // stages (MinerInputs::Progress); empty: nothing is told.
  ProgressFunction Progress;
};

namespace BenchFleet {

// The report text: canonical JSON and one line feed.
std::string Run(const BenchFleetOptions& options);

// The ratchet report of a client vocabulary text on the evaluation corpus,
// or on its cases that are not held out.
RatchetReport Score(const BenchFleetOptions& options, std::string_view vocabulary, bool tuning_only);

// The correct share of a vocabulary on the whole evaluation corpus; 0 over
// no cases.
double Accuracy(const BenchFleetOptions& options, std::string_view vocabulary);

// Reads a configurations text as Run does, for its refusals only (an "id"
// that is no string, a flag that is no boolean, an accuracy beyond a
// double's range, text that is not JSON), so that a caller holding the text
// from a file can name the file with them.
void CheckConfigurations(std::string_view text);

// Reads one grammar report, adds its shapes to `into` and tells whether it
// holds nothing but shapes: only the report's own members and the entries'
// own members, every shape word in the grammar alphabet, and no free text in
// an entry's values ("verdict" and "decided_by" slugs, "rules" rule names,
// "turns" a whole number from 1). Blank text holds nothing and gives true;
// text that is not JSON, or a "shape" that is neither a string nor null, is
// an error.
bool Shapes(std::string_view report, OrdinalSet& into);

// Four decimals, halves away from zero; magnitudes from 1e16 (and values
// that are not finite) unchanged.
double Round(double value);

}  // namespace BenchFleet
}  // namespace kiv
