#include "plan/evaluation/ratchet.h"

#include "plan/evaluation/harness_text.h"
#include "plan/selection/reader.h"
#include "plan/support/errors.h"
#include "plan/support/json_writer.h"
#include "plan/support/sha256.h"

namespace kiv::Ratchet {
namespace {

bool Contains(const OrdinalSet& set, std::string_view name) { return set.find(name) != set.end(); }

// The answer's arguments judged against the case's: wrong or invented in
// the answer's name order, then missed in the case's.
void JudgeArguments(const RatchetCase& labelled, const Selection& answer, RatchetRow& row) {
  for (const auto& [name, value] : answer.Arguments) {
    const auto expected = labelled.Arguments.find(name);
    if (expected == labelled.Arguments.end() || expected->second != value) row.WrongArguments.push_back(name);
  }
  for (const auto& [name, value] : labelled.Arguments)
    if (!answer.Arguments.contains(name)) row.MissedArguments.push_back(name);
}

}  // namespace

RatchetRow RowOf(const RatchetCase& labelled, Selection answer, const OrdinalSet& writes) {
  const OrdinalSet right = RightFor(labelled);
  RatchetRow row;
  row.Case = labelled;
  if (answer.IsResolved()) {
    row.Outcome = Contains(right, answer.Tool) ? RatchetOutcome::Right : RatchetOutcome::Wrong;
    row.ForcedWrite = Contains(writes, answer.Tool);
    row.Guessed = labelled.NeedsClarification;
  } else {
    bool asked = labelled.Label.empty();
    if (!answer.Tool.empty()) {
      asked = asked || Contains(right, answer.Tool);
    } else {
      for (const std::string& candidate : answer.Candidates) asked = asked || Contains(right, candidate);
    }
    row.Outcome = asked ? RatchetOutcome::Asked : RatchetOutcome::Missed;
  }
  if (!labelled.Label.empty() && labelled.Label == answer.Tool) JudgeArguments(labelled, answer, row);
  const std::string named = NamedBy(answer);
  const bool outside = !named.empty() && !Contains(right, named);
  const bool strict = labelled.Label.empty() || labelled.NeedsClarification;
  if (outside)
    row.Correct = false;
  else if (strict)
    row.Correct = !answer.IsResolved();
  else
    row.Correct = !named.empty();
  row.NamedWrong = outside;
  row.Answer = std::move(answer);
  return row;
}

bool IsHeldOut(std::string_view text) {
  const Sha256Digest digest = Sha256(text);
  const std::uint32_t leading = (static_cast<std::uint32_t>(digest[0]) << 24) |
                                (static_cast<std::uint32_t>(digest[1]) << 16) |
                                (static_cast<std::uint32_t>(digest[2]) << 8) | static_cast<std::uint32_t>(digest[3]);
  return leading % 10 < 3;
}

OrdinalSet RightFor(const RatchetCase& labelled) {
  OrdinalSet right;
  if (!labelled.Label.empty()) right.insert(labelled.Label);
  for (const std::string& name : labelled.Acceptable)
    if (!name.empty()) right.insert(name);
  return right;
}

std::string NamedBy(const Selection& answer) {
  return answer.IsResolved() || !answer.Missing.empty() ? answer.Tool : std::string();
}

RatchetReport Score(const TermTable* table, const VisibleToFunction& visibleTo, std::span<const RatchetCase> cases,
                    const OrdinalSet* writes, const HostVocabulary* host) {
  if (table == nullptr) throw Error(ErrorKind::kArgument, "table: the term table is missing");
  if (!visibleTo) throw Error(ErrorKind::kArgument, "visibleTo: the visibility function is missing");
  static const OrdinalSet kNone;
  const OrdinalSet& writing = writes != nullptr ? *writes : kNone;
  const auto reader = (host != nullptr ? *host : HostVocabulary::Shared()).Reader();
  std::vector<RatchetRow> rows;
  rows.reserve(cases.size());
  for (const RatchetCase& labelled : cases) {
    const std::vector<std::string> visible = visibleTo(labelled.Agent);
    rows.push_back(RowOf(labelled, reader->Select(*table, labelled.Query, visible, labelled.Agent), writing));
  }
  if (writing.empty()) return Tally(std::move(rows));
  std::vector<RatchetRow> written;
  for (const RatchetRow& row : rows)
    if (Contains(writing, row.Case.Label)) written.push_back(row);
  RatchetReport report = Tally(std::move(rows));
  report.Writes = std::make_shared<const RatchetReport>(Tally(std::move(written)));
  return report;
}

RatchetReport Tally(std::vector<RatchetRow> rows) {
  RatchetReport report;
  for (const RatchetRow& row : rows) {
    ++report.Cases;
    const bool resolved = row.Answer.IsResolved();
    report.Resolved += resolved;
    report.Guessed += row.Guessed;
    report.NamedWrong += row.NamedWrong;
    report.Correct += row.Correct;
    switch (row.Outcome) {
      case RatchetOutcome::Right: ++report.Right; break;
      case RatchetOutcome::Wrong:
        ++report.ForcedWrong;
        report.ForcedWrongWrite += row.ForcedWrite;
        break;
      case RatchetOutcome::Asked: ++report.Asked; break;
      case RatchetOutcome::Missed: ++report.Missed; break;
    }
    if (!row.Case.Label.empty() && row.Case.Label == row.Answer.Tool) {
      report.ArgumentsChecked += static_cast<std::int32_t>(row.Case.Arguments.size());
      report.ArgumentsWrong += static_cast<std::int32_t>(row.WrongArguments.size());
      report.ArgumentsMissed += static_cast<std::int32_t>(row.MissedArguments.size());
    }
    if (resolved) {
      auto& counts = report.ByDecidedBy[row.Answer.DecidedBy];
      ++counts.first;
      counts.second += row.Outcome == RatchetOutcome::Right;
    }
  }
  report.Rows = std::move(rows);
  return report;
}

void WriteJson(JsonWriter& writer, const RatchetReport& report) {
  writer.BeginObject();
  writer.Key("cases").Int(report.Cases);
  writer.Key("resolved").Int(report.Resolved);
  writer.Key("right").Int(report.Right);
  writer.Key("forced_wrong").Int(report.ForcedWrong);
  writer.Key("forced_wrong_write").Int(report.ForcedWrongWrite);
  writer.Key("guessed").Int(report.Guessed);
  writer.Key("asked").Int(report.Asked);
  writer.Key("missed").Int(report.Missed);
  writer.Key("correct").Int(report.Correct);
  writer.Key("named_wrong").Int(report.NamedWrong);
  writer.Key("arguments_checked").Int(report.ArgumentsChecked);
  writer.Key("arguments_wrong").Int(report.ArgumentsWrong);
  writer.Key("arguments_missed").Int(report.ArgumentsMissed);
  writer.Key("coverage").Raw(Harness::Shortest(report.Coverage()));
  writer.Key("answered").Raw(Harness::Shortest(report.Answered()));
  writer.Key("precision").Raw(Harness::Shortest(report.Precision()));
  if (report.Writes) {
    writer.Key("writes");
    WriteJson(writer, *report.Writes);
  }
  writer.EndObject();
}

}  // namespace kiv::Ratchet
