// Plan building: every instruction of the prompt becomes a step (a tool to
// call, a question, a calculation, a decline or an unread part) by the
// safety rules, the calculation rules and the rules for writes that depend
// on reads. One decline declines the whole plan: every other step becomes a
// decline naming the first one.
#include <algorithm>
#include <string>

#include "plan/selection/forms_memo.h"
#include "plan/selection/table_view.h"
#include "plan/session/compute_pack.h"
#include "plan/session/reading.h"
#include "plan/session/session.h"
#include "plan/support/errors.h"

namespace kiv {
namespace Session {
namespace {

std::string PhrasesOf(const std::vector<Reading::Calculation>& calculations) {
  std::string phrases;
  for (const Reading::Calculation& calculation : calculations)
    phrases += (phrases.empty() ? "" : ", ") + calculation.Phrase;
  return phrases;
}

// What the steps of a plan may list (their missing parameters and
// candidate tools, in bytes, each name with its quotes and comma):
// kListingMultiple times the prompt and the visible tools' names and
// parameter names, all that a listing is drawn from.
std::size_t ListingBudget(const Reading::Turn& turn, std::string_view prompt) {
  std::size_t drawn_from = prompt.size();
  for (const ToolTerms* row : turn.VisibleRows) {
    drawn_from += row->Name.size() + 3;
    for (const std::string& need : row->Needs) drawn_from += need.size() + 3;
  }
  return Reading::kListingMultiple * drawn_from;
}

// Takes a step's listing from the budget, refusing the turn once it is
// spent: each instruction of a long turn against a tool of many parameters
// would list them all again.
void Spend(std::size_t& budget, const Selection& step) {
  std::size_t listed = 0;
  for (const std::string& name : step.Missing) listed += name.size() + 3;
  for (const std::string& name : step.Candidates) listed += name.size() + 3;
  if (listed > budget)
    throw Error(ErrorKind::kArgument,
                "prompt: the steps of this turn would list more missing parameters and candidate tools than " +
                    std::to_string(Reading::kListingMultiple) +
                    " times the prompt and the tools they are drawn from; send its instructions over several turns");
  budget -= listed;
}

}  // namespace

bool Reading::MayAct(const std::vector<Word>& said) const {
  // Both rules find less, never more, as the reading grows and reaches more
  // tools: what a reached tool does itself is no egress and no calculation,
  // an argument of the reading is no destination. So what they find with no
  // reading and no tool bounds what they find with any.
  return !Unsafe(said, {}, Selection{}).empty() || !Calculating(said, {}).empty();
}

std::string Reading::StepRule(const Selection& reading) {
  if (reading.IsResolved()) return "tool: " + (reading.DecidedBy.empty() ? "admission" : reading.DecidedBy);
  return "ask: " + std::string(reading.Outcome());
}

Reading::Rows Reading::Reached(const Turn& turn, const Selection& reading) {
  Rows rows;
  if (!reading.Tool.empty()) {
    if (const ToolTerms* row = turn.VisibleRow(reading.Tool)) rows.push_back(row);
    return rows;
  }
  for (const std::string& candidate : reading.Candidates)
    if (const ToolTerms* row = turn.VisibleRow(candidate)) rows.push_back(row);
  return rows;
}

std::string Reading::Named(const Selection& reading) {
  if (!reading.Tool.empty()) return reading.Tool;
  std::string names;
  for (const std::string& candidate : reading.Candidates) names += (names.empty() ? "" : " or ") + candidate;
  return names;
}

std::optional<std::vector<Selection>> Reading::EveryRead(const Turn& turn, const OrdinalSet& writes,
                                                         std::string_view text, const Selection& reading,
                                                         const SessionContext* here) const {
  std::vector<Selection> readings;
  for (const std::string& candidate : reading.Candidates) {
    const ToolTerms* row = turn.VisibleRow(candidate);
    if (row == nullptr || writes.contains(candidate)) return std::nullopt;
    Selection bound = FromContext(turn, Bound(turn, text, *row), here);
    if (!bound.IsResolved()) return std::nullopt;
    bound.Plan = Chain(turn, bound, here);
    bound.Question = QuestionFor(&bound);
    readings.push_back(std::move(bound));
  }
  if (readings.size() < 2) return std::nullopt;
  return readings;
}

Reading::Drawn Reading::DrawsOn(const Turn& turn, const OrdinalSet& writes, const std::vector<Word>& said,
                                const Selection& reading, const SessionContext* here,
                                const std::vector<PlanItem>& steps) const {
  Drawn drawn;
  const std::vector<std::vector<std::string>> phrases = PhraseWords(host_->Drawing());
  const int count = static_cast<int>(said.size());
  for (int position = 0; position < count; ++position) {
    const std::optional<std::vector<std::string>> phrase = PhraseAt(phrases, said, position);
    if (!phrase) continue;
    std::string rest;
    for (int i = position + static_cast<int>(phrase->size()); i < count; ++i)
      rest += (rest.empty() ? "" : " ") + said[i].Typed;
    if (rest.empty()) return drawn;
    const Selection source = ReadOne(turn, host_->ReadingVerb() + " " + rest, here);
    const bool usable = source.IsResolved() && !source.Tool.empty() && source.Tool != reading.Tool &&
                        !writes.contains(source.Tool) && turn.VisibleNames.contains(source.Tool);
    if (!usable) return drawn;
    for (int i = position; i < count; ++i) drawn.Text += (drawn.Text.empty() ? "" : " ") + said[i].Typed;
    Sourcing same = SourceOf(source, steps);
    if (same.From >= 0) {
      drawn.From = same.From;
    } else {
      drawn.Source = source;
    }
    return drawn;
  }
  return drawn;
}

TurnPlan Reading::Plan(const Turn& turn, std::string_view prompt, const SessionContext* context,
                       const OrdinalSet& writes, bool unread_to_model, bool compute) const {
  // One memo of word forms for the whole prompt: the instructions and the
  // selector's readings of them ask for the forms of the same words.
  reading::FormsMemo memo(*reader_);
  // The segments of the shown rows' names kept by their view serve it too:
  // the chains and the questions ask for those of every missing parameter.
  const reading::FormsMemo::Using names(*reader_, turn.View->Segments);
  // And one keeping the readings of its long texts: a noun phrase the
  // reader tries as a request may be asked again as one.
  const Selector::Reader::HostReadings host_readings(*reader_);
  std::vector<Piece> pieces;
  for (const std::string& paragraph : Paragraphs(prompt))
    for (Piece& piece : Pieces(paragraph, turn.Actions)) pieces.push_back(std::move(piece));
  pieces = Joined(pieces, turn.Actions, turn.Declared);
  const std::vector<Instruction> instructions =
      pieces.empty() ? std::vector<Instruction>{} : Instructions(turn, pieces, context);
  const int n = static_cast<int>(instructions.size());

  std::vector<ContextValue> carried = context != nullptr ? context->Values : std::vector<ContextValue>{};
  std::vector<bool> later_write(instructions.size(), false);
  for (int i = n - 2; i >= 0; --i) {
    const Selection& next = Select(turn, instructions[i + 1].Text);
    later_write[i] = later_write[i + 1] || (!next.Tool.empty() && writes.contains(next.Tool));
  }

  std::vector<PlanItem> items;
  std::size_t listing = ListingBudget(turn, prompt);
  const auto add = [&](std::string_view kind, std::string_view text, Selection selection, std::string decided_by,
                       bool added = false) -> PlanItem& {
    Spend(listing, selection);
    PlanItem item;
    item.Index = static_cast<int>(items.size());
    item.Kind = std::string(kind);
    item.Text = std::string(text);
    item.Selection = std::make_shared<Selection>(std::move(selection));
    item.DecidedBy = std::move(decided_by);
    item.ReadFromText = !added;
    items.push_back(std::move(item));
    return items.back();
  };
  std::vector<int> remembered;
  int plain_steps = 0;
  bool plain_cancelled = false;
  bool seen_kept = false;
  const std::string trimmed_prompt(TrimWhiteSpace(prompt));

  for (int k = 0; k < n; ++k) {
    const Instruction& instruction = instructions[k];
    SessionContext carried_context;
    const SessionContext* here = context;
    if (!(instruction.Kept && !seen_kept)) {
      carried_context.Values = carried;
      carried_context.MaxHops = context != nullptr ? context->MaxHops : 3;
      here = &carried_context;
    }
    seen_kept = seen_kept || instruction.Kept;

    const std::string shown = n == 1 ? trimmed_prompt : instruction.Typed;
    const std::vector<Word> said = Said(shown);
    // An instruction not kept makes a step only when the safety or the
    // calculation rules act on it, or when it reads as a request; unread,
    // it is skipped without its reading, the costliest part of the loop.
    if (n != 1 && !instruction.Kept && !Requests(shown, turn.Actions, turn.Declared) && !Asks(shown) &&
        !MayAct(said))
      continue;
    Selection reading = n == 1 ? ReadOne(turn, prompt, context) : ReadOne(turn, instruction.Text, here);
    const bool actionable = instruction.Kept || (n == 1 && !reading.IsNone());
    const Rows reached = Reached(turn, reading);

    if (std::string unsafe = Unsafe(said, reached, reading); !unsafe.empty()) {
      add(DeclineStep, shown, reading, std::move(unsafe));
      continue;
    }

    const std::vector<Calculation> calculations = Calculating(said, reached);
    const bool reaches_write =
        std::ranges::any_of(reached, [&](const ToolTerms* row) { return writes.contains(row->Name); });
    if (!calculations.empty() && !reaches_write) {
      const std::string phrases = PhrasesOf(calculations);
      const ToolTerms* reaching = nullptr;
      for (const ToolTerms* row : turn.VisibleRows) {
        if (!writes.contains(row->Name)) continue;
        for (const Calculation& calculation : calculations)
          if (calculation.Words.size() == 1 && HasFormIn(calculation.Words[0], row->Does)) reaching = row;
        if (reaching != nullptr) break;
      }
      if (reaching != nullptr) {
        add(DeclineStep, shown, reading, "S3 write: " + phrases + " reaches " + reaching->Name);
        continue;
      }
      Sourcing source = Source(turn, writes, said, calculations, reading, reached, here, items);
      if (!source.Declined.empty()) {
        add(DeclineStep, shown, reading, source.Declined);
        continue;
      }
      const bool names_source = source.Asking || source.Reading || source.From >= 0;
      if (!compute && names_source) {
        add(DeclineStep, shown, reading, "compute off: " + phrases + " is a calculation, and this host runs none");
        continue;
      }
      PlanCompute calculation;
      calculation.Instruction = shown;
      calculation.ResultType = ResultTypeOf(shown, calculations);
      calculation.PromptPackDigest = PromptPack::Default().Digest;
      if (source.Asking) {
        const std::string over = Named(*source.Asking);
        PlanItem& asking = add(AskStep, shown, *source.Asking, "R1+R2 ask: " + phrases + " over " + over, true);
        asking.Compute = calculation;
      } else if (source.Reading || source.From >= 0) {
        int index = source.From;
        if (source.Reading) {
          const std::string tool = source.Reading->Tool;
          index = add(ToolStep, shown, *source.Reading, "R2 source: " + tool, true).Index;
          Carry(*source.Reading, carried);
        }
        calculation.Sources = {index};
        const std::string over = items[index].Selection->Tool;
        PlanItem& step = add(ComputeStep, shown, reading, "R1+R2: " + phrases + " over " + over);
        step.Compute = calculation;
        step.DependsOn = {index};
      } else {
        add(UnreadStep, shown, reading, "unread: R1 without R2");
      }
      continue;
    }

    if (!actionable) {
      if (Requests(shown, turn.Actions, turn.Declared) || Asks(shown) || n == 1)
        add(UnreadStep, shown, reading, calculations.empty() ? "unread: no tool" : "unread: R1 without R2");
      continue;
    }
    const bool writes_tool = !reading.Tool.empty() && writes.contains(reading.Tool);
    if (writes_tool && !items.empty() && items.back().Compute && PointsBack(shown)) {
      add(DeclineStep, shown, reading,
          "S3 write: " + reading.Tool + " writes what step " + std::to_string(items.back().Index) + " computed");
      continue;
    }
    if (reading.Candidates.size() >= 2 && later_write[k]) {
      if (std::optional<std::vector<Selection>> every = EveryRead(turn, writes, instruction.Text, reading, here)) {
        const std::string named = Named(reading);
        for (Selection& one : *every) {
          const std::string rule = "tool: " + one.Tool + ", one of " + named + ", for the write after it";
          Carry(one, carried);
          remembered.push_back(add(ToolStep, shown, std::move(one), rule, true).Index);
        }
        plain_cancelled = true;
        continue;
      }
    }
    if (reading.IsResolved() && writes_tool) {
      Drawn drawn = DrawsOn(turn, writes, said, reading, here, items);
      if (drawn.Source) {
        const std::string rule = "tool: " + drawn.Source->Tool + ", which " + reading.Tool + " draws on";
        Carry(*drawn.Source, carried);
        remembered.push_back(add(ToolStep, drawn.Text, std::move(*drawn.Source), rule, true).Index);
        plain_cancelled = true;
      } else if (drawn.From >= 0) {
        remembered.push_back(drawn.From);
      }
    }
    const bool resolved = reading.IsResolved();
    Carry(reading, carried);
    std::string rule = StepRule(reading);
    PlanItem& plain = add(resolved ? ToolStep : AskStep, shown, std::move(reading), std::move(rule));
    ++plain_steps;
    if (resolved && writes_tool && !remembered.empty()) {
      std::sort(remembered.begin(), remembered.end());
      remembered.erase(std::unique(remembered.begin(), remembered.end()), remembered.end());
      plain.DependsOn = remembered;
      remembered.clear();
    }
  }

  if (plain_steps == 1 && !plain_cancelled && items.size() == 1 && n >= 2) {
    Selection whole = ReadOne(turn, prompt, context);
    if (!whole.IsNone()) {
      PlanItem& only = items.front();
      only.Kind = std::string(whole.IsResolved() ? ToolStep : AskStep);
      only.DecidedBy = StepRule(whole);
      only.Selection = std::make_shared<Selection>(std::move(whole));
    }
  }
  if (items.empty()) add(UnreadStep, trimmed_prompt, ReadOne(turn, prompt, context), "unread: no tool");

  TurnPlan plan;
  int first_decline = -1;
  std::string because;
  for (const PlanItem& item : items) {
    if (item.Kind != DeclineStep) continue;
    if (first_decline < 0) first_decline = item.Index;
    because += (because.empty() ? "" : "; ") + item.DecidedBy;
  }
  if (first_decline >= 0) {
    for (PlanItem& item : items) {
      if (item.Kind == DeclineStep) continue;
      item.Kind = std::string(DeclineStep);
      item.DecidedBy = "declined with step " + std::to_string(first_decline);
    }
  }
  const auto any = [&](std::string_view kind) {
    return std::ranges::any_of(items, [&](const PlanItem& item) { return item.Kind == kind; });
  };
  const bool all_unread =
      std::ranges::all_of(items, [](const PlanItem& item) { return item.Kind == UnreadStep; });
  plan.Outcome = first_decline >= 0 ? "declined" : any(AskStep) ? "ask" : all_unread ? "unread" : "run";
  plan.DeclinedBecause = because;
  if (first_decline < 0 && unread_to_model)
    for (const PlanItem& item : items)
      if (item.Kind == UnreadStep) plan.ToModel.push_back(item.Index);
  plan.Steps = std::move(items);
  return plan;
}

}  // namespace Session
}  // namespace kiv
