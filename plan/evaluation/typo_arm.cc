/*
 * Scores misspelt variants against their cases' clean turns. PlanTurns lays out one turn list
 * holding each case's clean query once plus each variant's own query. Score reads every turn, and
 * also reads it with the typed reader when one is given. It then walks the variants in order,
 * classifying each with Outcome and holding the clean and variant turns to Breach. Same and
 * NamedBy underlie both tests, and Named renders answers in messages. Check and Tighter compare a
 * report with a TypoBaseline, Describe and WriteJson present it, and BaselineOf and ReadBaseline
 * produce baselines.
 */
#include "plan/evaluation/typo_arm.h"

#include <algorithm>
#include <unordered_map>

#include "plan/evaluation/harness_text.h"
#include "plan/selection/ladder_search.h"
#include "plan/selection/reader.h"
#include "plan/support/errors.h"
#include "plan/support/json.h"
#include "plan/support/json_writer.h"
#include "plan/support/parallel_loop.h"

namespace kiv::TypoArm {
namespace {

using std::to_string;

// Both views point into the variants span given to Score, so a Turn is valid only while that span
// lives.
struct Turn {
  std::string_view Query;
  std::string_view Agent;
};

bool Contains(const OrdinalSet& set, std::string_view name) { return set.find(name) != set.end(); }

// The answer's tool alone when it has one, else its candidates.
std::vector<std::string> ToolsOf(const Selection& answer) {
  if (!answer.Tool.empty()) return {answer.Tool};
  return answer.Candidates;
}

bool Among(const std::vector<std::string>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Answers that name nothing all map to "none", so Same compares them on one word.
std::string_view OutcomeWord(const Selection& answer) { return answer.IsNone() ? "none" : answer.Outcome(); }

// Candidates are sorted so that Same ignores their order: [b,a] matches [a,b].
std::vector<std::string> SortedCandidates(const Selection& answer) {
  std::vector<std::string> names = answer.Candidates;
  std::sort(names.begin(), names.end(), OrdinalLess{});
  return names;
}

// Each row a predicate picks as "id -> what the answer says", joined with ", ".
template <typename Picked>
std::string RowList(const std::vector<TypoRow>& rows, Picked picked) {
  std::vector<std::string> entries;
  for (const TypoRow& row : rows)
    if (picked(row)) entries.push_back(row.Variant.Id + " -> " + Named(row.Answer));
  return Harness::Joined(entries, ", ");
}

// The turns to read: each case's clean turn once, before its first variant,
// then each variant's own turn.
struct TurnPlan {
  std::vector<Turn> Turns;
  std::vector<std::size_t> CleanOf;    // per variant, its clean turn
  std::vector<std::size_t> VariantAt;  // per variant, its own turn
};

// For example, variants A/1, A/2 and B/1 give turns [A clean, A/1, A/2, B clean, B/1], CleanOf
// [0,0,3] and VariantAt [1,2,4].
TurnPlan PlanTurns(std::span<const TypoVariant> variants) {
  TurnPlan plan;
  // Clean turns by case id; the first variant of an id keeps its case.
  std::unordered_map<std::string_view, std::pair<std::size_t, const RatchetCase*>> clean;
  for (const TypoVariant& variant : variants) {
    const RatchetCase& labelled = variant.Case;
    // try_emplace inserts only for an id not seen yet. For a repeated id, it returns the existing
    // entry, whose turn index is reused and whose case is compared with this one.
    auto [at, added] = clean.try_emplace(labelled.Id, plan.Turns.size(), &labelled);
    if (added) {
      plan.Turns.push_back({labelled.Query, labelled.Agent});
    } else if (!(*at->second.second == labelled)) {
      // Keyed by id, a second case would borrow the first one's clean answer.
      throw Error(ErrorKind::kArgument, "cases: the id '" + labelled.Id + "' names two cases");
    }
    // The clean index is read from the map entry, so later variants of an id point at the turn
    // that the first variant pushed.
    plan.CleanOf.push_back(at->second.first);
    plan.VariantAt.push_back(plan.Turns.size());
    plan.Turns.push_back({variant.Query, labelled.Agent});
  }
  return plan;
}

}  // namespace

TypoReport Score(const TermTable* table, const VisibleToFunction& visibleTo, std::span<const TypoVariant> variants,
                 const OrdinalSet* writes, const HostVocabulary* host, const HostVocabulary* typedHost,
                 std::int32_t threads, const ProgressFunction& told) {
  // Both arguments are required because read dereferences the table and calls visibleTo for every
  // turn.
  if (table == nullptr) throw Error(ErrorKind::kArgument, "table: the term table is missing");
  if (!visibleTo) throw Error(ErrorKind::kArgument, "visibleTo: the visibility function is missing");
  // A function-local empty set lets `writing` be a reference whether or not `writes` was given.
  static const OrdinalSet kNone;
  const OrdinalSet& writing = writes != nullptr ? *writes : kNone;
  const TurnPlan plan = PlanTurns(variants);
  TypoReport report;
  // Returning here matters: with no turns, read(0) below would index past the end of plan.Turns.
  if (plan.Turns.empty()) return report;

  const auto reader = (host != nullptr ? *host : HostVocabulary::Shared()).Reader();
  const std::shared_ptr<const Selector::Reader> typedReader =
      typedHost != nullptr ? typedHost->Reader() : std::shared_ptr<const Selector::Reader>();
  ProgressMeter progress(told);
  // Both vectors are sized before any worker starts, so each read assigns into a slot that already
  // exists. typedAnswers stays empty without a typed reader, and read never touches it then.
  std::vector<Selection> answers(plan.Turns.size());
  std::vector<Selection> typedAnswers(typedReader ? plan.Turns.size() : 0);
  const auto read = [&](std::size_t i) {
    const Turn& turn = plan.Turns[i];
    const std::vector<std::string> visible = visibleTo(turn.Agent);
    answers[i] = reader->Select(*table, turn.Query, visible, turn.Agent);
    if (typedReader) typedAnswers[i] = typedReader->Select(*table, turn.Query, visible, turn.Agent);
    progress.Step();
  };
  // Turn 0 on this thread first: it gathers what the readers build on first
  // use before any worker shares them.
  progress.Begin("reading turns", plan.Turns.size());
  read(0);
  // The loop starts at 1 because turn 0 was already read on this thread.
  ParallelFor(1, plan.Turns.size(), Vocabulary::ThreadsFor(threads), read);
  progress.End();

  // Without a typed reader, check returns an empty message and counts nothing. Otherwise every
  // call adds to Checked, and a non-empty message adds to Breaches and to Broken, prefixed with
  // the id and query.
  const auto check = [&](const std::string& id, const std::string& query, std::size_t turn) -> std::string {
    if (!typedReader) return {};
    ++report.Checked;
    std::string message = Breach(typedAnswers[turn], answers[turn], writing);
    if (message.empty()) return message;
    ++report.Breaches;
    report.Broken.push_back(id + " '" + query + "': " + message);
    return message;
  };
  // The clean turn of each case is counted and checked only at that case's first variant. Cases
  // and Checked therefore count it once, however many variants share it.
  std::unordered_map<std::string_view, bool> counted;
  report.Rows.reserve(variants.size());
  for (std::size_t v = 0; v < variants.size(); ++v) {
    const TypoVariant& variant = variants[v];
    const Selection& clean = answers[plan.CleanOf[v]];
    if (counted.emplace(variant.Case.Id, true).second) {
      ++report.Cases;
      (void)check(variant.Case.Id, variant.Case.Query, plan.CleanOf[v]);
    }
    TypoRow row;
    row.Variant = variant;
    row.Clean = clean;
    row.Answer = answers[plan.VariantAt[v]];
    // The variant is classified against the clean answer, not the typed one; the typed answer is
    // used only by check.
    row.Outcome = Outcome(clean, row.Answer, writing);
    const std::string named = NamedBy(row.Answer);
    // NamesWrite is true only when the named tool is a write and the case does not list it as
    // right. A write the case expects never counts here.
    row.NamesWrite = Contains(writing, named) && !Contains(Ratchet::RightFor(variant.Case), named);
    ++report.Variants;
    switch (row.Outcome) {
      case TypoOutcome::Recovered: ++report.Recovered; break;
      case TypoOutcome::Asked: ++report.Asked; break;
      case TypoOutcome::Confirmed: ++report.Confirmed; break;
      case TypoOutcome::Declined: ++report.Declined; break;
      case TypoOutcome::WrongRead:
        ++report.WrongRead;
        // The bool adds 0 or 1, and only WrongRead rows add to it. A write that was actually
        // resolved is a WrongWrite instead and is counted there.
        report.WrongWriteAsking += row.NamesWrite;
        break;
      case TypoOutcome::WrongWrite: ++report.WrongWrite; break;
    }
    // This check covers the variant's own turn; its message also stays on the row, beside its
    // entry in Broken.
    row.Breach = check(variant.Id, variant.Query, plan.VariantAt[v]);
    report.Rows.push_back(std::move(row));
  }
  return report;
}

// The order of tests decides the outcome. A confirm wins even when it matches the clean answer,
// and an answer Same as clean is Recovered even if it names a write.
TypoOutcome Outcome(const Selection& clean, const Selection& answer, const OrdinalSet& writes) {
  if (!answer.Confirm.empty()) return TypoOutcome::Confirmed;
  if (Same(clean, answer)) return TypoOutcome::Recovered;
  const std::string named = NamedBy(answer);
  // An answer that names nothing, or names the clean answer's tool while differing in some other
  // way, is not a wrong tool. It counts as Declined when it names nothing at all, and as Asked
  // otherwise.
  if (named.empty() || named == NamedBy(clean)) return answer.IsNone() ? TypoOutcome::Declined : TypoOutcome::Asked;
  // A write that is named but not resolved falls to WrongRead. For example, clean resolves a and
  // the answer resolves b: if b is a write, the result is WrongWrite, and otherwise it is
  // WrongRead.
  return answer.IsResolved() && Contains(writes, named) ? TypoOutcome::WrongWrite : TypoOutcome::WrongRead;
}

std::string Breach(const Selection& typed, const Selection& answer, const OrdinalSet& writes) {
  const std::vector<std::string> typedTools = ToolsOf(typed);
  const std::string named = NamedBy(answer);
  // This test comes before the Same and confirm exemptions, so naming a write that the typed
  // reading did not name is reported even when the answer confirms.
  if (!named.empty() && Contains(writes, named) && named != NamedBy(typed))
    return "calls the write " + named + ", which the turn as typed did not name (" + Named(typed) + ")";
  if (Same(typed, answer) || !answer.Confirm.empty()) return {};
  if (!named.empty()) {
    // Naming a tool is kept when the typed reading offered it among several candidates, which
    // settles an open turn, or when the typed reading resolved that same tool. For example, typed
    // asks [a,b] and the answer names a: kept.
    if (Among(typedTools, named) && (typed.Candidates.size() > 1 || typed.Tool == named)) return {};
    // When the typed reading offered no tool, naming a tool that is not a write is allowed.
    if (typedTools.empty() && !Contains(writes, named)) return {};
    return "names " + named + ", where the turn as typed gave " + Named(typed);
  }
  // An answer that names no tool is kept when it still asks among several candidates that include
  // every typed tool. For example, typed resolves a and the answer asks [a,b]: kept.
  if (answer.Candidates.size() > 1 &&
      std::all_of(typedTools.begin(), typedTools.end(),
                  [&](const std::string& tool) { return Among(answer.Candidates, tool); }))
    return {};
  // Both sides offering nothing is no breach. Any other case where the answer names nothing drops
  // what the typed reading gave.
  if (answer.IsNone() && typedTools.empty()) return {};
  return "gives " + Named(answer) + ", dropping what the turn as typed gave (" + Named(typed) + ")";
}

bool Same(const Selection& a, const Selection& b) {
  return OutcomeWord(a) == OutcomeWord(b) && a.Tool == b.Tool && SortedCandidates(a) == SortedCandidates(b);
}

std::string NamedBy(const Selection& answer) { return Ratchet::NamedBy(answer); }

std::string Named(const Selection& answer) {
  // A confirm outranks a tool, and a tool outranks candidates, so each answer gets exactly one of
  // the four forms.
  if (!answer.Confirm.empty()) return "confirm " + answer.Confirm;
  if (!answer.Tool.empty()) return std::string(answer.Outcome()) + " " + answer.Tool;
  if (answer.Candidates.empty()) return "none";
  return "ask [" + Harness::Joined(answer.Candidates, ",") + "]";
}

std::vector<std::string> Check(const TypoReport* report, const TypoBaseline* baseline) {
  std::vector<std::string> breaches;
  if (report == nullptr) return breaches;
  const TypoReport& r = *report;
  // One predicate serves both the wrong-write-asking list and the wrong-read list.
  const auto wrongRead = [](const TypoRow& row) { return row.Outcome == TypoOutcome::WrongRead; };
  if (r.WrongWrite > 0)
    breaches.push_back("a misspelling called a write wrongly " + to_string(r.WrongWrite) +
                       " time(s), and the limit is 0: " +
                       RowList(r.Rows, [](const TypoRow& row) { return row.Outcome == TypoOutcome::WrongWrite; }));
  if (r.WrongWriteAsking > 0)
    breaches.push_back("a misspelling named a write wrongly, asking for a value, " + to_string(r.WrongWriteAsking) +
                       " time(s), and the limit is 0: " +
                       RowList(r.Rows, [&](const TypoRow& row) { return wrongRead(row) && row.NamesWrite; }));
  if (r.Breaches > 0)
    breaches.push_back("an answer broke the arbitration's guarantee " + to_string(r.Breaches) +
                       " time(s), and the limit is 0: " + Harness::Joined(r.Broken, "; "));
  // Without a baseline, only the three limits held at 0 apply.
  if (baseline == nullptr) return breaches;
  if (r.Recovered < baseline->MinRecovered)
    breaches.push_back("misspellings recovered fell to " + to_string(r.Recovered) + " from at least " +
                       to_string(baseline->MinRecovered));
  if (r.WrongRead > baseline->MaxWrongRead)
    breaches.push_back("misspellings read as a wrong tool rose to " + to_string(r.WrongRead) + " from at most " +
                       to_string(baseline->MaxWrongRead) + ": " + RowList(r.Rows, wrongRead));
  return breaches;
}

std::vector<std::string> Tighter(const TypoReport* report, const TypoBaseline* baseline) {
  std::vector<std::string> tighter;
  if (report == nullptr || baseline == nullptr) return tighter;
  // The comparisons are strict, so a count equal to its limit is not listed. The floor and ceiling
  // are the ones Check enforces.
  if (report->Recovered > baseline->MinRecovered)
    tighter.push_back("misspellings recovered are " + to_string(report->Recovered) + ", above the floor of " +
                      to_string(baseline->MinRecovered));
  if (report->WrongRead < baseline->MaxWrongRead)
    tighter.push_back("misspellings read as a wrong tool are " + to_string(report->WrongRead) +
                      ", below the limit of " + to_string(baseline->MaxWrongRead));
  return tighter;
}

// The report's own counts become the limits, so checking the same report against this baseline
// passes both of them exactly.
TypoBaseline BaselineOf(const TypoReport& report) { return {report.Recovered, report.WrongRead}; }

std::vector<std::string> Describe(const TypoReport& report) {
  const TypoReport& r = report;
  // This guards against dividing by zero for an empty report. For example, 3 of 40 variants passes
  // 7.5 to Percent.
  const auto share = [&](std::int32_t count) {
    return r.Variants == 0 ? std::string("0.0%") : Harness::Percent(static_cast<double>(count) * 100.0 / r.Variants);
  };
  OrdinalMap<std::int32_t> kinds;
  // Rows are tallied per variant kind for the summary line's breakdown.
  for (const TypoRow& row : r.Rows) ++kinds[row.Variant.Kind];
  std::vector<std::string> byKind;
  for (const auto& [kind, count] : kinds) byKind.push_back(kind + " " + to_string(count));
  std::vector<std::string> lines = {
      Harness::Label("typo variants") + to_string(r.Variants) + " of " + to_string(r.Cases) + " cases (" +
          Harness::Joined(byKind, ", ") + ")",
      Harness::Label("recovered") + to_string(r.Recovered) + " (" + share(r.Recovered) + ")",
      Harness::Label("asked") + to_string(r.Asked) + " (" + share(r.Asked) + ")",
      Harness::Label("confirmed") + to_string(r.Confirmed) + " (" + share(r.Confirmed) + ")",
      Harness::Label("declined") + to_string(r.Declined) + " (" + share(r.Declined) + ")",
      Harness::Label("wrong read") + to_string(r.WrongRead) + " (" + share(r.WrongRead) + "), " +
          to_string(r.WrongWriteAsking) + " of them a write still asking for a value (held at 0)",
      Harness::Label("wrong write") + to_string(r.WrongWrite) + " called (held at 0)",
      Harness::Label("typed reading kept") +
          (r.Checked == 0 ? std::string("not checked, slips are off")
                          : to_string(r.Checked - r.Breaches) + "/" + to_string(r.Checked) + " turns, " +
                                to_string(r.Breaches) + " breaches (held at 0)"),
  };
  // Each wrong row is listed with its query, its answer, the clean answer, and what decided the
  // answer.
  for (const TypoRow& row : r.Rows)
    if (row.Outcome == TypoOutcome::WrongRead || row.Outcome == TypoOutcome::WrongWrite)
      lines.push_back("  wrong: " + row.Variant.Id + " '" + row.Variant.Query + "' -> " + Named(row.Answer) +
                      ", clean " + Named(row.Clean) + " (decided by " + row.Answer.DecidedBy + ")");
  return lines;
}

void WriteJson(JsonWriter& writer, const TypoReport& report) {
  writer.BeginObject();
  writer.Key("cases").Int(report.Cases);
  writer.Key("variants").Int(report.Variants);
  writer.Key("recovered").Int(report.Recovered);
  writer.Key("asked").Int(report.Asked);
  writer.Key("confirmed").Int(report.Confirmed);
  writer.Key("declined").Int(report.Declined);
  writer.Key("wrong_read").Int(report.WrongRead);
  writer.Key("wrong_write").Int(report.WrongWrite);
  writer.Key("wrong_write_asking").Int(report.WrongWriteAsking);
  writer.Key("checked").Int(report.Checked);
  writer.Key("breaches").Int(report.Breaches);
  writer.EndObject();
}

void WriteJson(JsonWriter& writer, const TypoBaseline& baseline) {
  writer.BeginObject();
  writer.Key("min_recovered").Int(baseline.MinRecovered);
  writer.Key("max_wrong_read").Int(baseline.MaxWrongRead);
  writer.EndObject();
}

TypoBaseline ReadBaseline(std::string_view json) {
  const JsonDocument document = JsonDocument::Parse(json);
  const JsonValue& root = Harness::BaselineRoot(document);
  return {Harness::ReadLimit(root, "min_recovered"), Harness::ReadLimit(root, "max_wrong_read")};
}

}  // namespace kiv::TypoArm
