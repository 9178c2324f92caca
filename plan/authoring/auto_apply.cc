/*
 * Runs five regression gates that compare the current client vocabulary with the miner's
 * candidate, and writes the ledger of one decision. Gate builds one Prepared per call: a Reading
 * of each vocabulary, the tuning cases (the corpus cases that are not held out) and a function
 * giving each agent's visible tools. Each gate reads that Prepared and returns a GateResult.
 * Ledger turns the results, with the miner's figures and rows, into canonical JSON. Prepared holds
 * references to the caller's MineResult, MinerInputs and GateInputs, so these must outlive the
 * call.
 */
#include "plan/authoring/auto_apply.h"

#include <span>
#include <utility>

#include "plan/authoring/canonical_json.h"
#include "plan/catalogue/router.h"
#include "plan/evaluation/ratchet.h"
#include "plan/support/errors.h"
#include "plan/support/json.h"
#include "plan/support/json_writer.h"
#include "plan/support/progress.h"
#include "plan/support/text.h"
#include "plan/vocabulary/rung.h"
#include "plan/vocabulary/terms_at.h"
#include "plan/vocabulary/vocabulary_file.h"

namespace kiv::AutoApply {
namespace {

using VocabularyMiner::Reading;

// Stands in for a blank client vocabulary, both as the current reading in Gate and as the whole of
// TypedOf's result.
constexpr std::string_view kEmptyVocabulary = R"({"version": 1})";
// VocabularyGate keeps only the lines of VocabularyFile::Check that begin with this prefix,
// trimmed, as failures; other lines are dropped.
constexpr std::string_view kWarning = "  warning: ";
// The hop limit of the dialogues the gate plays.
constexpr int kDialogueHops = 3;

// The NotMeasured reasons, checked in this order, so a missing baseline is reported before an
// empty tuning corpus.
constexpr std::string_view kNoRatchetBaseline = "no ratchet baseline";
constexpr std::string_view kNoTuningCase = "no tuning case in the ratchet corpus";
constexpr std::string_view kNoDialogues = "no dialogues";
constexpr std::string_view kNoDialogueBaseline = "no dialogue baseline";

// What every gate reads: the two readings, the tuning corpus and who sees
// which tools.
struct Prepared {
  // References, not copies: `gates` may point at the static empty GateInputs in Gate.
  const MineResult& mined;
  const MinerInputs& inputs;
  const GateInputs& gates;
  Reading current;
  Reading candidate;
  std::vector<RatchetCase> tuning;
  VisibleToFunction visible_to;
};

// Holds with a reason and no failures, and leaves Before and After empty.
GateResult Unmeasured(std::string_view name, std::string_view reason) {
  GateResult result;
  result.Name = name;
  result.Held = true;
  result.NotMeasured = std::string(reason);
  return result;
}

// The gate holds exactly when no failure was found.
GateResult Judged(std::string_view name, std::vector<std::string> failures) {
  GateResult result;
  result.Name = name;
  result.Held = failures.empty();
  result.Failures = std::move(failures);
  return result;
}

// Scores the tuning cases against an explicitly built table and vocabulary; only the "typed"
// baselines use this, since their tables differ from the readings' own.
RatchetReport Scored(const Prepared& at, const TermTable& table, const HostVocabulary& host) {
  return Ratchet::Score(&table, at.visible_to, std::span<const RatchetCase>(at.tuning), &at.inputs.Writes, &host);
}

// The ratchet's report of a reading over the tuning corpus: the answers
// Score would give (the same table, vocabulary and visible tools), read
// through the reading, so that the write gate after it finds them there
// rather than reading the corpus again (2,162 tuning cases of a 3,100-case
// corpus: 4,324 answers fewer a round).
RatchetReport Scored(const Prepared& at, Reading& reading) {
  // One row per tuning case, in corpus order, taken from answers the reading already holds.
  std::vector<RatchetRow> rows;
  rows.reserve(at.tuning.size());
  for (const RatchetCase& labelled : at.tuning) rows.push_back(reading.Row(labelled, at.inputs.Writes));
  return Ratchet::Report(std::move(rows), at.inputs.Writes);
}

GateResult RatchetGate(Prepared& at) {
  constexpr std::string_view name = "ratchet_baseline";
  if (!at.gates.RatchetBaselines || at.gates.RatchetBaselines->empty()) return Unmeasured(name, kNoRatchetBaseline);
  if (at.tuning.empty()) return Unmeasured(name, kNoTuningCase);

  // Every name but "typed" reads the two readings' own vocabularies, so
  // their reports are the same and are made once.
  std::optional<std::pair<RatchetReport, RatchetReport>> full;
  OrdinalMap<std::int32_t> before, after;
  std::vector<std::string> failures;
  // Figures are keyed "<name>.correct" and "<name>.forced_wrong"; a baseline named "hosted" gives
  // "hosted.correct" and "hosted.forced_wrong".
  for (const auto& [baseline_name, baseline] : *at.gates.RatchetBaselines) {
    std::pair<RatchetReport, RatchetReport> typed;
    const std::pair<RatchetReport, RatchetReport>* reports = nullptr;
    // Builds term tables from both vocabularies with their "terms" and "phrases" rows removed; the
    // current side passes the raw client text, whose blank case TypedOf handles itself.
    if (baseline_name == "typed") {
      const std::unique_ptr<HostVocabulary> typed_before = TypedOf(at.inputs.Vocabulary);
      const std::unique_ptr<HostVocabulary> typed_after = TypedOf(at.mined.Vocabulary);
      const auto report = [&](const HostVocabulary& host) {
        const TermTable table = Vocabulary::TermsAt(at.inputs.Catalogue, at.inputs.Rung, at.inputs.Lexicon, &host);
        return Scored(at, table, host);
      };
      typed = {report(*typed_before), report(*typed_after)};
      reports = &typed;
    } else {
      // Made at the first name other than "typed" and reused by every later one.
      if (!full) full.emplace(Scored(at, at.current), Scored(at, at.candidate));
      reports = &*full;
    }
    before[baseline_name + ".correct"] = reports->first.Correct;
    before[baseline_name + ".forced_wrong"] = reports->first.ForcedWrong;
    after[baseline_name + ".correct"] = reports->second.Correct;
    after[baseline_name + ".forced_wrong"] = reports->second.ForcedWrong;
    // Only the candidate's report is checked against the baseline; each sentence is prefixed with
    // the baseline's name.
    for (const std::string& sentence : Ratchet::Check(&reports->second, &baseline))
      failures.push_back(Concat({baseline_name, ": ", sentence}));
  }
  GateResult result = Judged(name, std::move(failures));
  result.Before = std::move(before);
  result.After = std::move(after);
  return result;
}

// Declined feedback cases are left out; the gate fails on any forced wrong write of the candidate,
// while the current reading's count is recorded but not judged.
GateResult ForcedWrongWritesGate(Prepared& at) {
  std::vector<FeedbackCase> feedback;
  for (const FeedbackCase& labelled : at.mined.Feedback.Cases)
    if (labelled.Kind != FeedbackKind::kDeclined) feedback.push_back(labelled);
  const std::int32_t before = ForcedWrongWrites(at.current, feedback, at.tuning, at.inputs.Writes);
  const std::int32_t after = ForcedWrongWrites(at.candidate, feedback, at.tuning, at.inputs.Writes);
  std::vector<std::string> failures;
  if (after != 0)
    failures.push_back("a write was forced wrongly " + std::to_string(after) + " time(s), and the limit is 0");
  GateResult result = Judged("forced_wrong_writes", std::move(failures));
  result.Before["forced_wrong_write"] = before;
  result.After["forced_wrong_write"] = after;
  return result;
}

// Uses the miner's own held-out figures without scoring again; an equal count holds, and only a
// rise fails.
GateResult HeldOutGate(const Prepared& at) {
  const std::int32_t before = at.mined.HeldOutBefore.Wrong;
  const std::int32_t after = at.mined.HeldOutAfter.Wrong;
  std::vector<std::string> failures;
  if (after > before)
    failures.push_back("held-out wrong answers rose to " + std::to_string(after) + " from " + std::to_string(before));
  GateResult result = Judged("held_out_feedback", std::move(failures));
  result.Before["wrong"] = before;
  result.After["wrong"] = after;
  return result;
}

// Plays only the candidate, with a limit of three hops, so the result has no Before or After
// figures.
GateResult DialogueGate(Prepared& at) {
  constexpr std::string_view name = "dialogue_baseline";
  if (!at.gates.Dialogues) return Unmeasured(name, kNoDialogues);
  if (!at.gates.DialogueBaseline) return Unmeasured(name, kNoDialogueBaseline);
  const DialogueReport report = Dialogues::Play(&at.candidate.Table(), &at.visible_to, &*at.gates.Dialogues,
                                                &at.inputs.Writes, &at.candidate.Host(), kDialogueHops);
  return Judged(name, Dialogues::Check(report, &*at.gates.DialogueBaseline));
}

GateResult VocabularyGate(const Prepared& at) {
  std::vector<std::string> failures;
  // Only kiv::Error is caught here; any other exception leaves Gate.
  try {
    for (const std::string& line : VocabularyFile::Check(std::string_view(at.mined.Vocabulary)))
      if (line.starts_with(kWarning)) failures.emplace_back(TrimWhiteSpace(line));
  } catch (const Error& error) {
    // The one guarded step: the message is a failure and the gate goes on.
    failures.emplace_back(error.message());
  }
  // An empty std::function means no route baseline, and nothing is added.
  if (at.gates.RouteBaseline)
    for (std::string& breach : at.gates.RouteBaseline(at.mined.Vocabulary)) failures.push_back(std::move(breach));
  return Judged("vocabulary_check_and_route", std::move(failures));
}

JsonNode Strings(const std::vector<std::string>& texts) {
  JsonNode array = JsonNode::Array();
  for (const std::string& text : texts) array.Add(JsonNode::String(text));
  return array;
}

// Members are appended in name order; "not_measured" is null when the gate measured.
JsonNode GateObject(const GateResult& gate) {
  JsonNode object = JsonNode::Object();
  object.Append("after", Counts(gate.After));
  object.Append("before", Counts(gate.Before));
  object.Append("failures", Strings(gate.Failures));
  object.Append("held", JsonNode::Boolean(gate.Held));
  object.Append("name", JsonNode::String(gate.Name));
  object.Append("not_measured", gate.NotMeasured ? JsonNode::String(*gate.NotMeasured) : JsonNode());
  return object;
}

JsonNode RowObject(const MinedRow& row) {
  JsonNode object = JsonNode::Object();
  object.Append("class", JsonNode::String(row.Class));
  object.Append("fixed", Strings(row.Fixed));
  // The row's text is parsed again so that it is embedded as a JSON value rather than a string;
  // text that is not JSON raises.
  object.Append("row", JsonNode::From(JsonDocument::Parse(row.Row).root()));
  object.Append("support", JsonNode::Integer(row.Support));
  return object;
}

}  // namespace

// A null `gates` reads as the static empty GateInputs, so every gate that needs an input holds as
// not measured.
std::vector<GateResult> Gate(const MineResult& mined, const MinerInputs& inputs, const GateInputs* gates) {
  static const GateInputs kNone;
  const std::string_view current_text =
      TrimWhiteSpace(inputs.Vocabulary).empty() ? kEmptyVocabulary : std::string_view(inputs.Vocabulary);
  Prepared at{mined,
              inputs,
              gates == nullptr ? kNone : *gates,
              Reading::Of(inputs, current_text),
              Reading::Of(inputs, mined.Vocabulary),
              {},
              [catalogue = inputs.Catalogue](std::string_view agent) { return Router::VisibleTo(catalogue, agent); }};
  // Held-out queries never reach the tuning set, which the ratchet and forced-write gates read.
  for (const RatchetCase& labelled : inputs.Corpus)
    if (!Ratchet::IsHeldOut(labelled.Query)) at.tuning.push_back(labelled);

  // All five run whatever the earlier ones found.
  std::vector<GateResult> results;
  results.reserve(5);
  // The meter counts five steps: a Step after each of the first four gates and End after the
  // fifth.
  ProgressMeter progress(inputs.Progress);
  progress.Begin("running gates", 5);
  results.push_back(RatchetGate(at));
  progress.Step();
  results.push_back(ForcedWrongWritesGate(at));
  progress.Step();
  results.push_back(HeldOutGate(at));
  progress.Step();
  results.push_back(DialogueGate(at));
  progress.Step();
  results.push_back(VocabularyGate(at));
  progress.End();
  return results;
}

// Counts answers that resolve to a write tool and are wrong. A feedback case counts when the
// reading judges it not right; a corpus case counts when the tool is not among RightFor's tools. A
// case whose right tools are {a} counts once when answered with write tool b, and not at all when
// answered with a or with a tool that is not a write.
std::int32_t ForcedWrongWrites(Reading& reading, const std::vector<FeedbackCase>& feedback,
                               const std::vector<RatchetCase>& corpus, const OrdinalSet& writes) {
  std::int32_t count = 0;
  const auto forced = [&](const Selection& answer) { return answer.IsResolved() && writes.contains(answer.Tool); };
  for (const FeedbackCase& labelled : feedback)
    if (!reading.Right(labelled) && forced(reading.Answer(labelled.Agent, labelled.Turn))) ++count;
  for (const RatchetCase& labelled : corpus) {
    const Selection& answer = reading.Answer(labelled.Agent, labelled.Query);
    if (forced(answer) && !Ratchet::RightFor(labelled).contains(answer.Tool)) ++count;
  }
  return count;
}

std::unique_ptr<HostVocabulary> TypedOf(std::string_view client) {
  if (TrimWhiteSpace(client).empty()) return HostVocabulary::Parse(kEmptyVocabulary);
  const JsonDocument read = JsonDocument::Parse(client);
  JsonNode document = JsonNode::From(read.root());
  // A root that is not an object is replaced by {"version": 1}, so only the default is left.
  if (!document.is_object()) {
    document = JsonNode::Object();
    document.Append("version", JsonNode::Integer(1));
  }
  // Removing the rows and writing the document again leaves the other settings as they stood.
  document.Remove("terms");
  document.Remove("phrases");
  JsonWriter writer;
  document.Write(writer);
  return HostVocabulary::Parse(writer.text());
}

std::string Ledger(const MineResult& mined, const std::vector<GateResult>& gates, const MinerInputs& inputs,
                   const std::optional<std::string>& previous_digest, bool applied) {
  JsonNode ledger = JsonNode::Object();
  ledger.Append("applied", JsonNode::Boolean(applied));
  ledger.Append("candidates", JsonNode::Integer(mined.Candidates));

  // Null unless a gate failed; then it names the first gate in order that did not hold.
  JsonNode failed;
  for (const GateResult& gate : gates)
    if (!gate.Held) {
      failed = JsonNode::String(gate.Name);
      break;
    }
  ledger.Append("failed_gate", std::move(failed));

  JsonNode feedback = JsonNode::Object();
  feedback.Append("cases", JsonNode::Integer(static_cast<std::int64_t>(mined.Feedback.Cases.size())));
  feedback.Append("conflicting_dropped", JsonNode::Integer(mined.Feedback.Conflicting));
  feedback.Append("duplicates", JsonNode::Integer(mined.Feedback.Duplicates));
  // Each figures object takes "cases" from the before side only.
  feedback.Append("held_out", Figures(mined.HeldOutBefore, mined.HeldOutAfter));
  feedback.Append("tuning", Figures(mined.TuningBefore, mined.TuningAfter));
  ledger.Append("feedback", std::move(feedback));

  JsonNode results = JsonNode::Array();
  for (const GateResult& gate : gates) results.Add(GateObject(gate));
  ledger.Append("gates", std::move(results));

  ledger.Append("previous_digest", previous_digest ? JsonNode::String(*previous_digest) : JsonNode());

  JsonNode rows = JsonNode::Array();
  for (const MinedRow& row : mined.Accepted) rows.Add(RowObject(row));
  ledger.Append("rows", std::move(rows));

  ledger.Append("schema", JsonNode::String("kiv-vocabulary-ledger/1"));
  JsonNode settings = JsonNode::Object();
  settings.Append("min_support", JsonNode::Integer(inputs.MinSupport));
  settings.Append("rung", JsonNode::String(std::string(NameOf(inputs.Rung))));
  ledger.Append("settings", std::move(settings));

  // Each digest once, where it first occurs.
  JsonNode unfixed = JsonNode::Array();
  // insert's second member is true only at a digest's first occurrence, so the array keeps
  // first-seen order without repeats.
  OrdinalSet seen;
  for (const FeedbackCase& labelled : mined.Unfixed)
    if (seen.insert(labelled.Digest).second) unfixed.Add(JsonNode::String(labelled.Digest));
  ledger.Append("unfixed", std::move(unfixed));

  // The digest is taken over the candidate's text, whether or not it was applied.
  ledger.Append("vocabulary_digest", JsonNode::String(VocabularyMiner::Sha256(mined.Vocabulary)));
  return VocabularyMiner::Canonical(ledger) + "\n";
}

// Members in name order; only `before` supplies the case count.
JsonNode Figures(const MinerFigures& before, const MinerFigures& after) {
  JsonNode object = JsonNode::Object();
  object.Append("cases", JsonNode::Integer(before.Cases));
  object.Append("wrong_after", JsonNode::Integer(after.Wrong));
  object.Append("wrong_before", JsonNode::Integer(before.Wrong));
  return object;
}

// One integer member per entry, in the map's iteration order.
JsonNode Counts(const OrdinalMap<std::int32_t>& counts) {
  JsonNode object = JsonNode::Object();
  for (const auto& [name, count] : counts) object.Append(name, JsonNode::Integer(count));
  return object;
}

}  // namespace kiv::AutoApply
