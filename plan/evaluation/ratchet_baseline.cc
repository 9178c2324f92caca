/*
 * Judges a ratchet report against a baseline of ceilings and floors and turns the outcome into
 * sentences. Broken is the one test: it returns the broken limits in the enum's order, Check turns
 * each into a sentence naming the cases behind it, and Breaks runs it on two one-row reports so a
 * single answer is refused exactly when the gate would refuse it. Tighter lists the limits a
 * report beats, BaselineOf gives the baseline a report exactly meets, and Describe renders a
 * report as text lines. ReadBaseline and WriteJson move a baseline to and from JSON, keeping
 * absent optional limits absent.
 */
#include "plan/evaluation/ratchet_baseline.h"

#include <functional>

#include "plan/evaluation/harness_text.h"
#include "plan/support/json.h"
#include "plan/support/json_writer.h"

namespace kiv::Ratchet {
namespace {

using std::to_string;

// The rows a predicate picks, each "id -> tool", joined with ", ".
std::string CaseList(const std::vector<RatchetRow>& rows, const std::function<bool(const RatchetRow&)>& picked) {
  std::vector<std::string> entries;
  // A row enters only when the predicate picks it, shown by its case id and the tool the answer
  // names.
  for (const RatchetRow& row : rows)
    if (picked(row)) entries.push_back(row.Case.Id + " -> " + row.Answer.Tool);
  return Harness::Joined(entries, ", ");
}

// The rows with argument names in the chosen list, each "id (a, b)".
std::string ArgumentList(const std::vector<RatchetRow>& rows, std::vector<std::string> RatchetRow::*names) {
  std::vector<std::string> entries;
  for (const RatchetRow& row : rows)
    if (!(row.*names).empty()) entries.push_back(row.Case.Id + " (" + Harness::Joined(row.*names, ", ") + ")");
  return Harness::Joined(entries, ", ");
}

// Breach wording for a ceiling: Rose("guesses", 3, 1) gives "guesses rose to 3 from at most 1";
// Fell is its counterpart for floors.
std::string Rose(std::string_view what, std::int32_t n, std::int32_t m) {
  return std::string(what) + " rose to " + to_string(n) + " from at most " + to_string(m);
}

std::string Fell(std::string_view what, std::int32_t n, std::int32_t m) {
  return std::string(what) + " fell to " + to_string(n) + " from at least " + to_string(m);
}

// Wording for Tighter: Below("guesses are", 0, 2) gives "guesses are 0, below the limit of 2";
// Above is the same for floors.
std::string Below(std::string_view what, std::int32_t n, std::int32_t m) {
  return std::string(what) + " " + to_string(n) + ", below the limit of " + to_string(m);
}

std::string Above(std::string_view what, std::int32_t n, std::int32_t m) {
  return std::string(what) + " " + to_string(n) + ", above the floor of " + to_string(m);
}

bool IsWrong(const RatchetRow& row) { return row.Outcome == RatchetOutcome::Wrong; }

// The limits, in the order Check tells their breaches.
enum class Limit {
  kWrongWrites,
  kForcedWrong,
  kRight,
  kArgumentsWrong,
  kArgumentsMissed,
  kGuessed,
  kCorrect,
  kNamedWrong,
  kWriteCorrect,
  kWriteGuessed,
};

// A report without a write sub-report answers for an empty one.
const RatchetReport& WritesOf(const RatchetReport& report) {
  // Built once with every counter at zero, so a report with no write tools meets MaxWriteGuessed
  // trivially, while a MinWriteCorrect of 2 breaks (0 < 2).
  static const RatchetReport kNoWrites;
  return report.Writes ? *report.Writes : kNoWrites;
}

// The limits the report breaks, in Check's order; the wrongly forced
// writes may number up to `wrong_writes` (0 for Check). Without a baseline
// only that limit is checked. Check and Breaks both ask this one test, so
// the miner refuses exactly what the gate would.
std::vector<Limit> Broken(const RatchetReport& r, const RatchetBaseline* baseline, std::int32_t wrong_writes) {
  std::vector<Limit> broken;
  // Checked before the baseline test, so this limit holds even when no baseline is given; Check
  // passes 0, Breaks passes what the earlier row already had.
  if (r.ForcedWrongWrite > wrong_writes) broken.push_back(Limit::kWrongWrites);
  if (baseline == nullptr) return broken;
  const RatchetBaseline& b = *baseline;
  // Every comparison is strict: a ForcedWrong of 2 against MaxForcedWrong 2 passes and 3 breaks,
  // so a report always meets its own BaselineOf.
  if (r.ForcedWrong > b.MaxForcedWrong) broken.push_back(Limit::kForcedWrong);
  if (r.Right < b.MinRight) broken.push_back(Limit::kRight);
  if (r.ArgumentsWrong > b.MaxArgumentsWrong) broken.push_back(Limit::kArgumentsWrong);
  if (r.ArgumentsMissed > b.MaxArgumentsMissed) broken.push_back(Limit::kArgumentsMissed);
  if (r.Guessed > b.MaxGuessed) broken.push_back(Limit::kGuessed);
  if (r.Correct < b.MinCorrect) broken.push_back(Limit::kCorrect);
  if (r.NamedWrong > b.MaxNamedWrong) broken.push_back(Limit::kNamedWrong);
  const RatchetReport& w = WritesOf(r);
  // Optional write limits are tested only when the baseline sets them.
  if (b.MinWriteCorrect && w.Correct < *b.MinWriteCorrect) broken.push_back(Limit::kWriteCorrect);
  if (b.MaxWriteGuessed && w.Guessed > *b.MaxWriteGuessed) broken.push_back(Limit::kWriteGuessed);
  return broken;
}

}  // namespace

std::vector<std::string> Check(const RatchetReport* report, const RatchetBaseline* baseline) {
  std::vector<std::string> breaches;
  // Without a report there is nothing to check, so no breaches.
  if (report == nullptr) return breaches;
  const RatchetReport& r = *report;
  const auto& rows = r.Rows;
  const RatchetReport& w = WritesOf(r);
  const auto guessed = [](const RatchetRow& row) { return row.Guessed; };
  // Only the write limit can break without a baseline.
  const RatchetBaseline b = baseline != nullptr ? *baseline : RatchetBaseline{};
  for (const Limit limit : Broken(r, baseline, 0)) {
    switch (limit) {
      case Limit::kWrongWrites:
        breaches.push_back("a write was forced wrongly " + to_string(r.ForcedWrongWrite) +
                           " time(s), and the limit is 0: " +
                           CaseList(rows, [](const RatchetRow& row) { return IsWrong(row) && row.ForcedWrite; }));
        break;
      case Limit::kForcedWrong:
        // Lists every wrong row, writes included.
        breaches.push_back(Rose("forced-wrong", r.ForcedWrong, b.MaxForcedWrong) + ": " + CaseList(rows, IsWrong));
        break;
      // Floor breaches carry no case list, only the two counts.
      case Limit::kRight: breaches.push_back(Fell("resolved-right", r.Right, b.MinRight)); break;
      case Limit::kArgumentsWrong:
        breaches.push_back(Rose("wrong or invented arguments", r.ArgumentsWrong, b.MaxArgumentsWrong) + ": " +
                           ArgumentList(rows, &RatchetRow::WrongArguments));
        break;
      case Limit::kArgumentsMissed:
        breaches.push_back(Rose("missed arguments", r.ArgumentsMissed, b.MaxArgumentsMissed) + ": " +
                           ArgumentList(rows, &RatchetRow::MissedArguments));
        break;
      case Limit::kGuessed:
        breaches.push_back(Rose("guesses", r.Guessed, b.MaxGuessed) + ": " + CaseList(rows, guessed));
        break;
      case Limit::kCorrect: breaches.push_back(Fell("correct answers", r.Correct, b.MinCorrect)); break;
      case Limit::kNamedWrong:
        breaches.push_back(Rose("tools named wrongly", r.NamedWrong, b.MaxNamedWrong) + ": " +
                           CaseList(rows, [](const RatchetRow& row) { return row.NamedWrong; }));
        break;
      case Limit::kWriteCorrect:
        breaches.push_back(Fell("correct answers on writes", w.Correct, *b.MinWriteCorrect));
        break;
      case Limit::kWriteGuessed:
        breaches.push_back(Rose("guesses on writes", w.Guessed, *b.MaxWriteGuessed) + ": " +
                           CaseList(w.Rows, guessed));
        break;
    }
  }
  return breaches;
}

bool Breaks(const RatchetRow& before, const RatchetRow& after) {
  // Each row is tallied into its own one-case report, so every counter is 0 or 1.
  RatchetReport was;
  RatchetReport now;
  Count(was, before);
  Count(now, after);
  // The write limit is held at what `before` had: a write forced wrongly
  // already is not a new breach. The write sub-report's two limits need no
  // rows here: over one case they fall and rise with Correct and Guessed.
  const RatchetBaseline baseline = BaselineOf(was);
  return !Broken(now, &baseline, was.ForcedWrongWrite).empty();
}

std::vector<std::string> Tighter(const RatchetReport* report, const RatchetBaseline* baseline) {
  std::vector<std::string> tighter;
  // Needs both a report and a baseline; either missing gives an empty list.
  if (report == nullptr || baseline == nullptr) return tighter;
  const RatchetReport& r = *report;
  const RatchetBaseline& b = *baseline;
  // Strict like Broken, so a limit the report merely meets is not listed; a report against its own
  // BaselineOf lists nothing.
  if (r.ForcedWrong < b.MaxForcedWrong) tighter.push_back(Below("forced-wrong is", r.ForcedWrong, b.MaxForcedWrong));
  if (r.Right > b.MinRight) tighter.push_back(Above("resolved-right is", r.Right, b.MinRight));
  if (r.ArgumentsWrong < b.MaxArgumentsWrong)
    tighter.push_back(Below("wrong arguments are", r.ArgumentsWrong, b.MaxArgumentsWrong));
  if (r.ArgumentsMissed < b.MaxArgumentsMissed)
    tighter.push_back(Below("missed arguments are", r.ArgumentsMissed, b.MaxArgumentsMissed));
  if (r.Guessed < b.MaxGuessed) tighter.push_back(Below("guesses are", r.Guessed, b.MaxGuessed));
  if (r.Correct > b.MinCorrect) tighter.push_back(Above("correct answers are", r.Correct, b.MinCorrect));
  if (r.NamedWrong < b.MaxNamedWrong)
    tighter.push_back(Below("tools named wrongly are", r.NamedWrong, b.MaxNamedWrong));
  if (!r.Writes) return tighter;
  const RatchetReport& w = *r.Writes;
  if (b.MinWriteCorrect && w.Correct > *b.MinWriteCorrect)
    tighter.push_back(Above("correct answers on writes are", w.Correct, *b.MinWriteCorrect));
  if (b.MaxWriteGuessed && w.Guessed < *b.MaxWriteGuessed)
    tighter.push_back(Below("guesses on writes are", w.Guessed, *b.MaxWriteGuessed));
  return tighter;
}

// Each counter limit is copied as is; write limits are set only when the report has a write
// sub-report, so a baseline from a run without write tools carries none and WriteJson omits them.
RatchetBaseline BaselineOf(const RatchetReport& report) {
  RatchetBaseline baseline;
  baseline.MaxForcedWrong = report.ForcedWrong;
  baseline.MinRight = report.Right;
  baseline.MaxArgumentsWrong = report.ArgumentsWrong;
  baseline.MaxArgumentsMissed = report.ArgumentsMissed;
  baseline.MaxGuessed = report.Guessed;
  baseline.MinCorrect = report.Correct;
  baseline.MaxNamedWrong = report.NamedWrong;
  if (report.Writes) {
    baseline.MinWriteCorrect = report.Writes->Correct;
    baseline.MaxWriteGuessed = report.Writes->Guessed;
  }
  return baseline;
}

std::vector<std::string> Describe(const RatchetReport& report) {
  const RatchetReport& r = report;
  // The ratios run from 0 to 1 and Percent is given the value scaled to hundreds; each ratio
  // returns 0 on a zero denominator, so an empty run shows 0/0 without dividing by zero.
  const auto share = [](double ratio) { return Harness::Percent(ratio * 100.0); };
  std::vector<std::string> lines = {
      Harness::Label("cases") + to_string(r.Cases),
      Harness::Label("answered correctly") + to_string(r.Correct) + "/" + to_string(r.Cases) + " (" +
          share(r.Answered()) + "), a tool named wrongly " + to_string(r.NamedWrong),
      Harness::Label("coverage") + to_string(r.Resolved) + "/" + to_string(r.Cases) + " resolved (" +
          share(r.Coverage()) + ")",
      Harness::Label("precision") + to_string(r.Right) + "/" + to_string(r.Resolved) + " right (" +
          share(r.Precision()) + ")",
      Harness::Label("forced wrong") + to_string(r.ForcedWrong) + " (on a write: " + to_string(r.ForcedWrongWrite) +
          ")",
      Harness::Label("guessed") + to_string(r.Guessed) + " resolved where the case needs clarification",
      Harness::Label("asked about the label") + to_string(r.Asked),
      Harness::Label("missed") + to_string(r.Missed),
      Harness::Label("arguments") + to_string(r.ArgumentsChecked) + " checked, " + to_string(r.ArgumentsWrong) +
          " wrong, " + to_string(r.ArgumentsMissed) + " missed",
  };
  if (r.Writes) {
    const RatchetReport& w = *r.Writes;
    lines.push_back(Harness::Label("writes") + to_string(w.Correct) + "/" + to_string(w.Cases) +
                    " answered correctly, " + to_string(w.Resolved) + " resolved, " + to_string(w.Right) +
                    " right, " + to_string(w.Guessed) + " guessed, a tool named wrongly " + to_string(w.NamedWrong));
  }
  // Rule names are padded to 12 characters so the counts line up; longer names are kept whole.
  constexpr std::size_t kRuleWidth = 12;
  for (const auto& [rule, counts] : r.ByDecidedBy) {
    std::string padded = rule;
    if (padded.size() < kRuleWidth) padded.append(kRuleWidth - padded.size(), ' ');
    // The pair holds [resolved, right], printed as right over resolved.
    lines.push_back("  decided by " + padded + ": " + to_string(counts.second) + "/" + to_string(counts.first) +
                    " right");
  }
  // Each wrong row gets its own line with the rule that decided it.
  for (const RatchetRow& row : r.Rows)
    if (IsWrong(row))
      lines.push_back("  wrong: " + row.Case.Id + " forced " + row.Answer.Tool + ", label " + row.Case.Label +
                      " (decided by " + row.Answer.DecidedBy + ")");
  return lines;
}

RatchetBaseline ReadBaseline(std::string_view json) {
  const JsonDocument document = JsonDocument::Parse(json);
  // A limit missing from the root reads 0, per the header's rules.
  const JsonValue& root = Harness::BaselineRoot(document);
  RatchetBaseline baseline;
  baseline.MaxForcedWrong = Harness::ReadLimit(root, "max_forced_wrong");
  baseline.MinRight = Harness::ReadLimit(root, "min_right");
  baseline.MaxArgumentsWrong = Harness::ReadLimit(root, "max_arguments_wrong");
  baseline.MaxArgumentsMissed = Harness::ReadLimit(root, "max_arguments_missed");
  baseline.MaxGuessed = Harness::ReadLimit(root, "max_guessed");
  baseline.MinCorrect = Harness::ReadLimit(root, "min_correct");
  baseline.MaxNamedWrong = Harness::ReadLimit(root, "max_named_wrong");
  // A missing optional limit stays empty, so Broken and Tighter skip it.
  baseline.MinWriteCorrect = Harness::ReadOptionalLimit(root, "min_write_correct");
  baseline.MaxWriteGuessed = Harness::ReadOptionalLimit(root, "max_write_guessed");
  return baseline;
}

// Members are written in the order ReadBaseline reads them, and absent optional limits are left
// out, so reading the output back gives the same baseline.
void WriteJson(JsonWriter& writer, const RatchetBaseline& baseline) {
  writer.BeginObject();
  writer.Key("max_forced_wrong").Int(baseline.MaxForcedWrong);
  writer.Key("min_right").Int(baseline.MinRight);
  writer.Key("max_arguments_wrong").Int(baseline.MaxArgumentsWrong);
  writer.Key("max_arguments_missed").Int(baseline.MaxArgumentsMissed);
  writer.Key("max_guessed").Int(baseline.MaxGuessed);
  writer.Key("min_correct").Int(baseline.MinCorrect);
  writer.Key("max_named_wrong").Int(baseline.MaxNamedWrong);
  if (baseline.MinWriteCorrect) writer.Key("min_write_correct").Int(*baseline.MinWriteCorrect);
  if (baseline.MaxWriteGuessed) writer.Key("max_write_guessed").Int(*baseline.MaxWriteGuessed);
  writer.EndObject();
}

}  // namespace kiv::Ratchet
