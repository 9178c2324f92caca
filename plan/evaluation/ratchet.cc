/*
 * Scores a selector against labelled ratchet cases. Score runs the reader on each case, asking for
 * the tools visible to each agent only once, and RowOf judges each answer into a RatchetRow.
 * Report tallies the rows with Tally and Count. When a set of write tools is given, Report also
 * builds a nested report for the cases labelled with a write tool. WriteJson emits a report's
 * counts and ratios, including the nested one.
 */
#include "plan/evaluation/ratchet.h"

#include <map>

#include "plan/evaluation/harness_text.h"
#include "plan/selection/reader.h"
#include "plan/support/errors.h"
#include "plan/support/json_writer.h"
#include "plan/support/sha256.h"

namespace kiv::Ratchet {
namespace {

bool Contains(const OrdinalSet& set, std::string_view name) { return set.find(name) != set.end(); }

// Arguments are judged when the answer is for the case's label and the case
// states what they should be: a case that expects none (every case drawn
// from feedback) cannot tell a right value from an invented one.
bool JudgesArguments(const RatchetCase& labelled, const Selection& answer) {
  return !labelled.Label.empty() && labelled.Label == answer.Tool && !labelled.Arguments.empty();
}

// Whether the name is in the case's right set (RightFor) without making it.
bool InRightSet(const RatchetCase& labelled, std::string_view name) {
  // An empty name is never in the right set, even when the label is empty.
  if (name.empty()) return false;
  if (name == labelled.Label) return true;
  for (const std::string& acceptable : labelled.Acceptable)
    if (acceptable == name) return true;
  return false;
}

// The answer's arguments judged against the case's: wrong or invented in
// the answer's name order, then missed in the case's.
void JudgeArguments(const RatchetCase& labelled, const Selection& answer, RatchetRow& row) {
  // Every answer argument that is absent from the case, or has a different value, is wrong.
  // Arguments the case expects but the answer lacks are missed.
  for (const auto& [name, value] : answer.Arguments) {
    const auto expected = labelled.Arguments.find(name);
    if (expected == labelled.Arguments.end() || expected->second != value) row.WrongArguments.push_back(name);
  }
  for (const auto& [name, value] : labelled.Arguments)
    if (!answer.Arguments.contains(name)) row.MissedArguments.push_back(name);
}

}  // namespace

// A resolved answer is Right or Wrong according to the right set, and is flagged ForcedWrite when
// the tool is a write tool and Guessed when the case needs clarification. An unresolved answer is
// Asked or Missed. The answer is moved into the row last, after every judgement has read it.
RatchetRow RowOf(const RatchetCase& labelled, Selection answer, const OrdinalSet& writes) {
  const OrdinalSet right = RightFor(labelled);
  RatchetRow row;
  row.Case = labelled;
  if (answer.IsResolved()) {
    row.Outcome = Contains(right, answer.Tool) ? RatchetOutcome::Right : RatchetOutcome::Wrong;
    row.ForcedWrite = Contains(writes, answer.Tool);
    row.Guessed = labelled.NeedsClarification;
  } else {
    // An unlabelled case has nothing to ask about, so any answer that does not resolve counts as
    // Asked.
    bool asked = labelled.Label.empty();
    // When the answer names a tool, only that tool is checked; otherwise any right candidate makes
    // the answer Asked.
    if (!answer.Tool.empty()) {
      asked = asked || Contains(right, answer.Tool);
    } else {
      for (const std::string& candidate : answer.Candidates) asked = asked || Contains(right, candidate);
    }
    row.Outcome = asked ? RatchetOutcome::Asked : RatchetOutcome::Missed;
  }
  if (JudgesArguments(labelled, answer)) JudgeArguments(labelled, answer, row);
  row.Correct = IsCorrect(labelled, answer);
  const std::string named = NamedBy(answer);
  // Set when the answer named a tool outside the right set, whether it resolved or is still asking
  // for inputs.
  row.NamedWrong = !named.empty() && !Contains(right, named);
  row.Answer = std::move(answer);
  return row;
}

// For example, with label "a" and no clarification needed, resolving to "a" is correct, while
// resolving to a tool outside the right set or naming no tool is not. For an unlabelled case or
// one needing clarification, an answer is correct only if it did not resolve and named no tool
// outside the set.
bool IsCorrect(const RatchetCase& labelled, const Selection& answer) {
  const bool resolved = answer.IsResolved();
  // The tool named: resolved, or still asking for a value (NamedBy).
  const std::string_view named = resolved || !answer.Missing.empty() ? std::string_view(answer.Tool) : "";
  if (!named.empty() && !InRightSet(labelled, named)) return false;
  if (labelled.Label.empty() || labelled.NeedsClarification) return !resolved;
  return !named.empty();
}

// Reads the digest's first four bytes as a big-endian integer. A remainder below 3 out of 10 holds
// out about three texts in ten, and the same text always lands on the same side.
bool IsHeldOut(std::string_view text) {
  const Sha256Digest digest = Sha256(text);
  const std::uint32_t leading = (static_cast<std::uint32_t>(digest[0]) << 24) |
                                (static_cast<std::uint32_t>(digest[1]) << 16) |
                                (static_cast<std::uint32_t>(digest[2]) << 8) | static_cast<std::uint32_t>(digest[3]);
  return leading % 10 < 3;
}

OrdinalSet RightFor(const RatchetCase& labelled) {
  OrdinalSet right;
  // Empty names are skipped, so an answer with an empty tool can never match the set.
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
  // With no writes given, this empty set makes ForcedWrite always false and stops Report from
  // building a write sub-report.
  static const OrdinalSet kNone;
  const OrdinalSet& writing = writes != nullptr ? *writes : kNone;
  const auto reader = (host != nullptr ? *host : HostVocabulary::Shared()).Reader();
  std::vector<RatchetRow> rows;
  rows.reserve(cases.size());
  // Each agent's tools asked for once: a corpus's cases share a few agents,
  // and the list is a sorted copy of the catalogue's (150 names for each of
  // 2,162 cases otherwise).
  std::map<std::string, std::vector<std::string>, OrdinalLess> visible_to;
  for (const RatchetCase& labelled : cases) {
    auto visible = visible_to.find(labelled.Agent);
    // visibleTo is called once per distinct agent, and later cases reuse the stored list.
    if (visible == visible_to.end()) visible = visible_to.emplace(labelled.Agent, visibleTo(labelled.Agent)).first;
    rows.push_back(
        RowOf(labelled, reader->Select(*table, labelled.Query, visible->second, labelled.Agent), writing));
  }
  return Report(std::move(rows), writing);
}

RatchetReport Report(std::vector<RatchetRow> rows, const OrdinalSet& writes) {
  // With no write tools there is no Writes sub-report, and the rows are tallied directly.
  if (writes.empty()) return Tally(std::move(rows));
  std::vector<RatchetRow> written;
  for (const RatchetRow& row : rows)
    if (Contains(writes, row.Case.Label)) written.push_back(row);
  RatchetReport report = Tally(std::move(rows));
  report.Writes = std::make_shared<const RatchetReport>(Tally(std::move(written)));
  return report;
}

// Each row adds one to Cases and to exactly one outcome counter; ForcedWrongWrite can grow only
// under Wrong.
void Count(RatchetReport& report, const RatchetRow& row) {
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
  // Uses the same condition as RowOf, so the checked total covers exactly the rows whose argument
  // lists were filled.
  if (JudgesArguments(row.Case, row.Answer)) {
    report.ArgumentsChecked += static_cast<std::int32_t>(row.Case.Arguments.size());
    report.ArgumentsWrong += static_cast<std::int32_t>(row.WrongArguments.size());
    report.ArgumentsMissed += static_cast<std::int32_t>(row.MissedArguments.size());
  }
  if (resolved) {
    // For each DecidedBy value, first counts the resolved answers and second counts those that
    // were Right.
    auto& counts = report.ByDecidedBy[row.Answer.DecidedBy];
    ++counts.first;
    counts.second += row.Outcome == RatchetOutcome::Right;
  }
}

RatchetReport Tally(std::vector<RatchetRow> rows) {
  RatchetReport report;
  for (const RatchetRow& row : rows) Count(report, row);
  report.Rows = std::move(rows);
  return report;
}

// Ratios are written as shortest raw numbers. A Writes sub-report is written recursively as a
// nested object; Report builds it with Tally, so it has no Writes member of its own.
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
