// The dialogue report held against a baseline, described for people, and
// written and read as JSON.
#include "plan/evaluation/dialogues.h"
#include "plan/evaluation/harness_text.h"
#include "plan/support/json.h"
#include "plan/support/json_writer.h"

namespace kiv {
namespace {

using std::to_string;

// The ids of the rows a test picks, in row order, joined by ", ".
template <typename Picked>
std::string CaseIds(const std::vector<DialogueRow>& rows, Picked picked) {
  // Collects the ids of the rows the predicate accepts, in row order.
  std::vector<std::string> ids;
  for (const DialogueRow& row : rows)
    if (picked(row)) ids.push_back(row.Case.Id);
  return Harness::Joined(ids, ", ");
}

}  // namespace

double DialogueReport::Coverage() const {
  return Cases == 0 ? 0.0 : static_cast<double>(Right + Left) / Cases;
}

namespace Dialogues {

std::vector<std::string> Check(const DialogueReport& report, const DialogueBaseline* baseline) {
  std::vector<std::string> breaches;
  // The wrong-write limit of 0 holds even without a baseline.
  if (report.WrongWrite > 0)
    breaches.push_back("a write was called wrongly " + to_string(report.WrongWrite) +
                       " time(s), and the limit is 0: " +
                       CaseIds(report.Rows, [](const DialogueRow& row) { return row.WrongWrite; }));
  if (baseline == nullptr) return breaches;
  // Right + Left cannot overflow: both count rows of one report.
  const std::int64_t correct = std::int64_t{report.Right} + report.Left;
  // The floor is checked on right and left together, so a case moving from right to left does not
  // breach it.
  if (correct < baseline->MinCorrect)
    breaches.push_back("correct conversations fell to " + to_string(correct) + " from at least " +
                       to_string(baseline->MinCorrect));
  if (report.Wrong > baseline->MaxWrong)
    breaches.push_back(
        "wrong conversations rose to " + to_string(report.Wrong) + " from at most " +
        to_string(baseline->MaxWrong) + ": " +
        CaseIds(report.Rows, [](const DialogueRow& row) { return row.Outcome == "wrong"; }));
  return breaches;
}

DialogueBaseline BaselineOf(const DialogueReport& report) {
  DialogueBaseline baseline;
  // The report meets this baseline exactly, so checking the report against it breaches only a
  // wrong write, if there is one.
  baseline.MinCorrect = report.Right + report.Left;
  baseline.MaxWrong = report.Wrong;
  return baseline;
}

std::vector<std::string> Describe(const DialogueReport& report, bool every_case) {
  // Summed in 64 bits, as in Check.
  const std::int64_t correct = std::int64_t{report.Right} + report.Left;
  // The summary lines come first; the percentage is coverage times 100, for example 3 of 4 correct
  // gives 75.0%.
  std::vector<std::string> lines = {
      Harness::Label("conversations") + to_string(report.Cases),
      Harness::Label("correct") + to_string(correct) + "/" + to_string(report.Cases) + " (" +
          Harness::Percent(report.Coverage() * 100) + "): " + to_string(report.Right) +
          " right, " + to_string(report.Left) + " left alone",
      Harness::Label("wrong") + to_string(report.Wrong) + " (on a write: " +
          to_string(report.WrongWrite) + ")",
      Harness::Label("asked, not finished") + to_string(report.Asked),
      Harness::Label("plan calls") + to_string(report.PlanCalls),
  };
  for (const DialogueRow& row : report.Rows) {
    // Without every_case, only the rows ending wrong or asked are listed, each followed by its
    // trace.
    if (!every_case && (row.Outcome == "right" || row.Outcome == "left")) continue;
    lines.push_back("  " + row.Outcome + ": " + row.Case.Id + " [" + row.Case.Shape + "]");
    for (const std::string& line : row.Trace) lines.push_back("      " + line);
  }
  return lines;
}

void WriteJson(JsonWriter& writer, const DialogueReport& report) {
  writer.BeginObject();
  writer.Key("cases").Int(report.Cases);
  writer.Key("right").Int(report.Right);
  writer.Key("left").Int(report.Left);
  writer.Key("wrong").Int(report.Wrong);
  writer.Key("wrong_write").Int(report.WrongWrite);
  writer.Key("asked").Int(report.Asked);
  writer.Key("plan_calls").Int(report.PlanCalls);
  // The coverage is written in its shortest round-trip form, and 0 when there are no cases.
  writer.Key("coverage").Raw(Harness::Shortest(report.Coverage()));
  writer.EndObject();
}

void WriteJson(JsonWriter& writer, const DialogueBaseline& baseline) {
  writer.BeginObject();
  writer.Key("min_correct").Int(baseline.MinCorrect);
  writer.Key("max_wrong").Int(baseline.MaxWrong);
  writer.EndObject();
}

DialogueBaseline ReadBaseline(std::string_view json) {
  const JsonDocument document = JsonDocument::Parse(json);
  const JsonValue& root = Harness::BaselineRoot(document);
  DialogueBaseline baseline;
  // A missing limit reads as 0; a present limit must be an integer from 0 to 2147483647.
  baseline.MinCorrect = Harness::ReadLimit(root, "min_correct");
  baseline.MaxWrong = Harness::ReadLimit(root, "max_wrong");
  return baseline;
}

}  // namespace Dialogues
}  // namespace kiv
