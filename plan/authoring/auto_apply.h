// Deciding whether a mined vocabulary may replace the one in use. Five
// regression gates compare the current client vocabulary with the miner's
// candidate, always all five and always in this order:
//   "ratchet_baseline"           the labelled ratchet corpus keeps its baselines
//   "forced_wrong_writes"        no write tool is forced wrongly
//   "held_out_feedback"          held-out feedback gets no worse
//   "dialogue_baseline"          the scripted dialogues keep their baseline
//   "vocabulary_check_and_route" the candidate checks clean and keeps the
//                                route baseline
// A gate that had nothing to measure holds, and says why in NotMeasured.
// The ledger ("kiv-vocabulary-ledger/1") records one decision; whether the
// candidate is applied is the caller's choice and reaches the ledger only
// through `applied`.
//
// Errors raise kiv::Error and no result is returned: only the vocabulary
// check of the last gate is guarded (its message becomes a failure).
// Nothing is kept between calls; a call belongs to one thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plan/authoring/vocabulary_miner.h"
#include "plan/evaluation/dialogues.h"
#include "plan/evaluation/ratchet_baseline.h"
#include "plan/support/text.h"
#include "plan/vocabulary/host_vocabulary.h"

namespace kiv {

// What the gates check against; every member may be absent.
struct GateInputs {
  // One ratchet baseline per name; "typed" selects the typed-only vocabulary.
  std::optional<OrdinalMap<RatchetBaseline>> RatchetBaselines;
  std::optional<std::vector<DialogueCase>> Dialogues;
  std::optional<kiv::DialogueBaseline> DialogueBaseline;
  // The breaches of the route baseline with a vocabulary text; each is a
  // failure.
  std::function<std::vector<std::string>(std::string_view vocabulary)> RouteBaseline;
};

// The outcome of one gate.
struct GateResult {
  std::string Name;
  bool Held = false;
  // Figures with the current vocabulary and with the candidate.
  OrdinalMap<std::int32_t> Before;
  OrdinalMap<std::int32_t> After;
  // One sentence per breach; the gate held exactly when this is empty.
  std::vector<std::string> Failures;
  // Why a gate that held measured nothing ("no ratchet baseline", ...);
  // absent when it measured.
  std::optional<std::string> NotMeasured;
};

namespace AutoApply {

// The five gates' results, in order. A null `gates` counts as no inputs.
// NotMeasured says why a gate held without measuring: "no ratchet
// baseline" (none given), "no tuning case in the ratchet corpus" (every
// case held out, or none), "no dialogues", "no dialogue baseline".
std::vector<GateResult> Gate(const MineResult& mined, const MinerInputs& inputs, const GateInputs* gates);

// The forced wrong writes of one reading over feedback cases and ratchet
// cases.
std::int32_t ForcedWrongWrites(VocabularyMiner::Reading& reading, const std::vector<FeedbackCase>& feedback,
                               const std::vector<RatchetCase>& corpus, const OrdinalSet& writes);

// The client vocabulary without its "terms" and "phrases" rows, laid over
// the English default. Blank text, or a JSON root that is not an object,
// gives the default alone; a leading byte-order mark is skipped, as the
// vocabulary reader skips it. Text that is not JSON raises kJsonReading.
std::unique_ptr<HostVocabulary> TypedOf(std::string_view client);

// The ledger document: canonical JSON and one final line feed.
std::string Ledger(const MineResult& mined, const std::vector<GateResult>& gates, const MinerInputs& inputs,
                   const std::optional<std::string>& previous_digest, bool applied);

// {"cases": before.Cases, "wrong_after": after.Wrong, "wrong_before": before.Wrong}
JsonNode Figures(const MinerFigures& before, const MinerFigures& after);
// One integer member per entry.
JsonNode Counts(const OrdinalMap<std::int32_t>& counts);

}  // namespace AutoApply
}  // namespace kiv
