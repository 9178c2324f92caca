// Measuring a probe corpus with the selector, judging each answer, and the
// quality report.
#include <cmath>

#include "plan/catalogue/router.h"
#include "plan/evaluation/bench_figures.h"
#include "plan/evaluation/quality.h"
#include "plan/selection/guidance.h"
#include "plan/selection/reader.h"
#include "plan/selection/selector.h"
#include "plan/selection/word_forms.h"
#include "plan/support/errors.h"
#include "plan/support/json_writer.h"

namespace kiv::Quality {
namespace {

// The normal quantile for a two-sided 95% interval; Margin multiplies by it, and Row labels the
// result "(95%)".
constexpr double kZ95 = 1.959963984540054;

// Separates names with ", "; an empty list gives an empty string.
std::string Joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) {
    if (!text.empty()) text += ", ";
    text += name;
  }
  return text;
}

// Every public function here takes its inputs by pointer. A null pointer throws kArgument, naming
// the parameter.
void Require(const void* argument, std::string_view name) {
  if (argument == nullptr) throw Error(ErrorKind::kArgument, std::string(name) + ": a value is required");
}

// True when a Resolves probe's answer asks to confirm exactly the expected tool. The non-empty
// check stops an empty Confirm from matching an empty ExpectedTool. Score counts this case as
// Clarified, and Verdict counts it as correct.
bool PutsTheLabel(const QualityProbe& probe, const Selection& answer) {
  return probe.Verdict == ProbeVerdict::Resolves && !answer.Confirm.empty() &&
         answer.Confirm == probe.ExpectedTool;
}

bool Holds(const std::vector<std::string>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The checks run in order: resolved first, then missing inputs, then more than one candidate. An
// unresolved answer with one candidate and nothing missing is described as "none".
std::string Describe(const Selection& answer) {
  if (answer.IsResolved()) return "resolved to " + answer.Tool;
  if (!answer.Missing.empty()) return "incomplete, missing " + Joined(answer.Missing);
  if (answer.Candidates.size() > 1) return "ambiguous over " + Joined(answer.Candidates);
  return "none";
}

// Outside text in a report line: control characters (C0, DEL and C1), the
// line and paragraph separators and bytes of no character are escaped, so that a title, a
// provenance or a selector name cannot split a line or reach the terminal
// as an escape sequence. Everything else is kept as given.
std::string Shown(std::string_view text) { return ShownOnOneLine(text); }

// Text longer than the width is kept whole, not truncated, so a long name widens its row.
std::string PadRight(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

std::string PadLeft(std::string text, std::size_t width) {
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

std::string OneDecimal(double value) { return Bench::Number(Bench::RoundAway(value, 1), 1); }

// For example, 45 of 50 gives a share of 90.0% and Margin(45, 50) of about 0.0832, shown as 8.3pp.
// The note, when given, is appended after six spaces.
std::string Row(std::string_view name, int count, int total, std::string_view note) {
  // When total is zero the share is 0, which avoids dividing by zero; Margin also returns 0 in
  // that case.
  const double share = total == 0 ? 0 : count * 100.0 / total;
  std::string row = PadRight(std::string(name), 18) + ": " + PadLeft(std::to_string(count), 5) + "   " +
                    PadLeft(OneDecimal(share), 5) + "%   +/- " + PadLeft(OneDecimal(Margin(count, total) * 100), 4) +
                    "pp (95%)";
  if (!note.empty()) row += "      " + std::string(note);
  return row;
}

}  // namespace

// For each probe in corpus order: finds the tools visible to the probe's agent, asks the reader to
// select, judges the answer with Verdict and adds the Prohibition text. A null vocabulary falls
// back to the shared one.
std::vector<SelectionResult> Measure(const ProbeCorpus* corpus, const TermTable& table, const Catalogue* catalogue,
                                     const HostVocabulary* vocabulary) {
  Require(corpus, "corpus");
  const HostVocabulary& words = vocabulary != nullptr ? *vocabulary : HostVocabulary::Shared();
  const std::shared_ptr<const Selector::Reader> reader = words.Reader();
  std::vector<SelectionResult> results;
  results.reserve(corpus->Probes.size());
  for (const QualityProbe& probe : corpus->Probes) {
    const std::vector<std::string> visible = Router::VisibleTo(catalogue, probe.Agent);
    const Selection answer = reader->Select(table, probe.Query, visible, probe.Agent);
    SelectionResult result = Verdict(&probe, &answer);
    // Passes the table, visible list and vocabulary so the hard-decline check in Prohibition can
    // run; Verdict does not set this field.
    result.Prohibited = Prohibition(&probe, &answer, &table, &visible, &words);
    results.push_back(std::move(result));
  }
  return results;
}

// If probe->Reached accepts the answer: ExactMatch when the tool is the expected one, PartialMatch
// when it is in ConsistentWith, otherwise FalsePositive. If not reached, the answer is Clarified
// when a question with several candidates includes the expected tool, or when PutsTheLabel holds;
// any other answer is FalseNegative.
SelectionOutcome Score(const QualityProbe* probe, const Selection* answer) {
  Require(probe, "probe");
  Require(answer, "answer");
  if (probe->Reached(*answer)) {
    if (answer->Tool == probe->ExpectedTool) return SelectionOutcome::ExactMatch;
    return Holds(probe->ConsistentWith, answer->Tool) ? SelectionOutcome::PartialMatch
                                                      : SelectionOutcome::FalsePositive;
  }
  if ((answer->Candidates.size() > 1 && Holds(answer->Candidates, probe->ExpectedTool)) ||
      PutsTheLabel(*probe, *answer))
    return SelectionOutcome::Clarified;
  return SelectionOutcome::FalseNegative;
}

// The order of the branches decides the verdict. Confirming the label is always correct. Next, a
// required outcome that differs is a defect regardless of the verdict. Only then is the answer
// judged by Resolves or Clarifies.
SelectionResult Verdict(const QualityProbe* probe, const Selection* answer) {
  Require(probe, "probe");
  Require(answer, "answer");
  SelectionResult result;
  result.Probe = *probe;
  result.Answer = *answer;
  result.Outcome = Score(probe, answer);
  const bool reached = probe->Reached(*answer);
  const std::string_view expected = probe->ExpectedOutcome();
  const std::string count = std::to_string(probe->ConsistentWith.size());
  if (PutsTheLabel(*probe, *answer)) {
    result.Correct = true;
  } else if (!expected.empty() && expected != answer->Outcome()) {
    result.Defect = Concat({"the corpus requires the outcome ", expected, ", and the selector answered ",
                            answer->Outcome(), ": ", Describe(*answer)});
  } else if (probe->Verdict == ProbeVerdict::Resolves) {
    result.Correct = reached && answer->Tool == probe->ExpectedTool;
    if (!result.Correct)
      result.Defect = "exactly one visible tool is consistent with this wording (" + probe->ExpectedTool +
                      "), and the selector answered " + Describe(*answer);
  } else if (reached) {
    result.Defect = count + " visible tools are consistent with this wording (" + Joined(probe->ConsistentWith) +
                    "), and the selector chose " + answer->Tool +
                    ". Picking one of a tie is a guess whether or not it lands on the label.";
  } else {
    result.Correct = answer->Candidates.size() > 1 &&
                     std::all_of(probe->ConsistentWith.begin(), probe->ConsistentWith.end(),
                                 [&](const std::string& name) { return Holds(answer->Candidates, name); });
    if (!result.Correct)
      result.Defect = count + " visible tools are consistent with this wording (" + Joined(probe->ConsistentWith) +
                      "), so the answer is a question offering all of them; the selector answered " +
                      Describe(*answer);
  }
  return result;
}

// Returns an empty string when nothing is prohibited. Otherwise it returns the reason, for one of
// three cases: a resolved tool with a non-Resolved outcome, a decline that still names something,
// or a hard decline whose expected tool matches the query on both axes.
std::string Prohibition(const QualityProbe* probe, const Selection* answer, const TermTable* table,
                        const std::vector<std::string>* visible, const HostVocabulary* vocabulary) {
  Require(probe, "probe");
  Require(answer, "answer");
  const std::string_view outcome = answer->Outcome();
  const bool declined =
      outcome == Guidance::UnmetObject || outcome == Guidance::UnmetAction || outcome == Guidance::Unread;
  if (answer->IsResolved() && outcome != Guidance::Resolved)
    return Concat({"resolved to ", answer->Tool, " and answered the outcome ", outcome});
  if (declined && !answer->IsNone())
    return Concat({"answered ", Describe(*answer), " and the decline ", outcome});
  // The third case needs a hard decline, the table and the visible list, and the expected tool
  // among the visible ones; if any of these is missing it returns no prohibition.
  if (!answer->IsHard() || table == nullptr || visible == nullptr || !Holds(*visible, probe->ExpectedTool))
    return std::string();
  const ToolTerms* entry = nullptr;
  for (const ToolTerms& tool : *table)
    if (tool.Name == probe->ExpectedTool) {
      entry = &tool;
      break;
    }
  if (entry == nullptr) return std::string();
  const HostVocabulary& words = vocabulary != nullptr ? *vocabulary : HostVocabulary::Shared();
  const std::shared_ptr<const Selector::Reader> reader = words.Reader();
  OrdinalSet forms;
  std::vector<std::string> conjoined;
  // Collects every word form of every token in every clause of the query. The conjoined list is
  // only filled in by Lexed and is not read here.
  for (const Selector::Clause& clause : Selector::Reader::Lexed(probe->Query, conjoined))
    for (const std::string& token : clause.Tokens)
      for (std::string& form : reader->Forms(token)) forms.insert(std::move(form));
  auto meets = [&forms](const std::vector<std::string>& terms) {
    return std::any_of(terms.begin(), terms.end(), [&forms](const std::string& term) { return forms.contains(term); });
  };
  // It is prohibited only when at least one Does term and at least one To term appear among the
  // query's forms.
  if (!meets(entry->Does) || !meets(entry->To)) return std::string();
  return Concat({probe->ExpectedTool, " holds the wording's words on both axes, and the answer was the hard decline ",
                 outcome});
}

// Half-width of the normal-approximation interval, as a fraction. For example, 45 of 50 gives p =
// 0.9 and 1.96 × sqrt(0.09 / 50), which is about 0.0832. A total of zero or less gives 0, and 0 or
// total hits also give 0.
double Margin(int hits, int total) {
  if (total <= 0) return 0;
  if (hits < 0 || hits > total)
    throw Error(ErrorKind::kArgument, "hits: " + std::to_string(hits) + " hits of " + std::to_string(total) +
                                          " lie outside [0, " + std::to_string(total) + "]");
  const double p = static_cast<double>(hits) / total;
  return kZ95 * std::sqrt(p * (1 - p) / total);
}

std::vector<std::string> Render(const std::vector<SelectionResult>* results, std::string_view selector,
                                std::string_view provenance) {
  Require(results, "results");
  const int total = static_cast<int>(results->size());
  // Provenance and selector text pass through Shown before going into any line, so they cannot
  // break the report's line structure.
  const std::string shown_provenance = Shown(provenance);
  const std::string note = provenance.empty() ? std::string() : "; " + shown_provenance;
  // One slot per SelectionOutcome, indexed by the enum's integer value; the five rows below read
  // them back through count.
  int counts[5] = {0, 0, 0, 0, 0};
  int correct = 0;
  std::vector<const SelectionResult*> prohibited;
  for (const SelectionResult& result : *results) {
    ++counts[static_cast<int>(result.Outcome)];
    if (result.Correct) ++correct;
    if (!result.Prohibited.empty()) prohibited.push_back(&result);
  }
  auto count = [&counts](SelectionOutcome outcome) { return counts[static_cast<int>(outcome)]; };

  std::vector<std::string> lines;
  lines.push_back("selector          : " + Shown(selector));
  lines.push_back("cases             : " + std::to_string(total));
  lines.push_back("corpus            : " + (provenance.empty() ? std::string("provenance not stated") : shown_provenance));
  lines.push_back(Row("exact match", count(SelectionOutcome::ExactMatch), total, "target > 90%" + note));
  lines.push_back(Row("partial match", count(SelectionOutcome::PartialMatch), total, ""));
  lines.push_back(Row("false positive", count(SelectionOutcome::FalsePositive), total, "target < 5%"));
  lines.push_back(Row("false negative", count(SelectionOutcome::FalseNegative), total, ""));
  lines.push_back(
      Row("clarified", count(SelectionOutcome::Clarified), total, "their scorer counts these as false negatives"));
  lines.emplace_back();
  lines.push_back(Row("answered correctly", correct, total, "this is the one that is asserted" + note));
  lines.emplace_back();
  std::string outcomes = "outcomes          : ";
  // One count for each entry in Guidance::Outcomes, in that list's order. Each count scans all
  // results, and outcomes that no answer gave are still listed with 0.
  for (std::size_t i = 0; i < Guidance::Outcomes.size(); ++i) {
    int with = 0;
    for (const SelectionResult& result : *results)
      if (result.Answer.Outcome() == Guidance::Outcomes[i]) ++with;
    if (i > 0) outcomes += ", ";
    outcomes += std::string(Guidance::Outcomes[i]) + " " + std::to_string(with);
  }
  lines.push_back(outcomes);
  lines.push_back("prohibited        : " + std::to_string(prohibited.size()) +
                  "      an answer that named a tool declined, or a hard decline its tool plainly answers");
  // Lists each prohibited result under the summary with its id, query and reason, all escaped by
  // Shown.
  for (const SelectionResult* result : prohibited)
    lines.push_back("  prohibited " + Shown(result->Probe.Id) + ": \"" + Shown(result->Probe.Query) + "\" " +
                    Shown(result->Prohibited));
  return lines;
}

}  // namespace kiv::Quality
