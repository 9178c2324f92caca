// The source of a calculation's data (rule R2): the tool the instruction
// names, or the visible tool whose object and description terms cover most
// of the instruction's nouns. Declines when tools this agent may not see
// cover the data better (S4) or only write tools cover it (S3), asks when
// several sources fit equally, and reuses a step already in the plan that
// makes the same call.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "plan/selection/forms_memo.h"
#include "plan/selection/word_forms.h"
#include "plan/session/reading.h"
#include "plan/session/session.h"
#include "plan/vocabulary/stemmer.h"
#include "plan/vocabulary/word_lists.h"

namespace kiv {
namespace Session {

Reading::Sourcing Reading::SourceOf(const Selection& reading, const std::vector<PlanItem>& steps) {
  Sourcing sourcing;
  if (!reading.Missing.empty()) {
    sourcing.Asking = reading;
    return sourcing;
  }
  for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
    if (step->Kind != ToolStep) continue;
    const Selection& made = *step->Selection;
    if (made.Tool == reading.Tool && made.Arguments == reading.Arguments) {
      sourcing.From = step->Index;
      return sourcing;
    }
  }
  sourcing.Reading = reading;
  return sourcing;
}

Reading::Sourcing Reading::Source(const Turn& turn, const OrdinalSet& writes, const std::vector<Word>& said,
                                  const std::vector<Calculation>& calculations, const Selection& reading,
                                  const Rows& reached, const SessionContext* context,
                                  const std::vector<PlanItem>& steps) const {
  const int count = static_cast<int>(said.size());
  std::vector<bool> covered(said.size(), false);
  for (const Calculation& calculation : calculations)
    for (int k = 0; k < static_cast<int>(calculation.Words.size()); ++k)
      if (calculation.At + k < count) covered[calculation.At + k] = true;

  // Each noun once, in the order said: the memo's entries tell a word met
  // again by the mark of this walk.
  reading::FormsMemo memo(*reader_);
  const std::uint32_t seen = memo.NewMark();
  std::vector<int> nouns;
  std::vector<reading::FormsMemo::Entry*> noun_entries;
  for (int i = 0; i < count; ++i) {
    const Word& word = said[i];
    if (covered[i] || Utf16Length(word.Folded) < 2) continue;
    if (!AnyUnit(word.Folded, IsLetter) || reader_->IsClosedClass(word.Folded)) continue;
    if (Selector::In(host_->Light(), word.Folded)) continue;
    if (Addressed(word.Typed) || HostName(word.Typed)) continue;
    reading::FormsMemo::Entry& entry = memo.EntryOf(word.Folded);
    if (entry.mark == seen) continue;
    entry.mark = seen;
    nouns.push_back(i);
    noun_entries.push_back(&entry);
  }
  // A noun hits a row when one of its forms is an object term of the row,
  // or, for a noun that does not read as a verb, when one of its forms (its
  // stem among them) is a description word of the row. Every row of the
  // table is weighed, so the nouns are filed by their forms once, each
  // form's nouns side by side in one list, and each row asks only of its
  // own terms.
  struct Filed {
    std::string_view word;
    std::uint32_t start = 0;  // the form's first noun in `filed_nouns`
    std::uint32_t count = 0;
  };
  reading::ItemsByWord<Filed> filed;
  std::vector<std::pair<Filed*, int>> placed;  // each form of each noun, nouns in order
  std::vector<Filed*> forms_in_order;
  std::vector<bool> verbal(nouns.size(), false);
  for (std::size_t n = 0; n < nouns.size(); ++n) {
    verbal[n] = memo.Verbal(*noun_entries[n]);
    for (const std::string& form : memo.Of(*noun_entries[n])) {
      Filed& at = filed.Of(form);
      if (at.count++ == 0) forms_in_order.push_back(&at);
      placed.emplace_back(&at, static_cast<int>(n));
    }
  }
  std::uint32_t next = 0;
  for (Filed* form : forms_in_order) {
    form->start = next;
    next += form->count;
    form->count = 0;
  }
  std::vector<int> filed_nouns(placed.size());
  for (const auto& [form, n] : placed) filed_nouns[form->start + form->count++] = n;

  std::vector<const ToolTerms*> hit_by(nouns.size(), nullptr);  // the last row each noun was counted for
  std::unordered_map<const ToolTerms*, int> known_hits;
  const auto hits = [&](const ToolTerms& row) {
    if (const auto known = known_hits.find(&row); known != known_hits.end()) return known->second;
    int hit = 0;
    const auto tally = [&](const std::string& word, bool described) {
      const Filed* form = filed.Find(word);
      if (form == nullptr) return;
      for (std::uint32_t k = form->start; k < form->start + form->count; ++k) {
        const auto n = static_cast<std::size_t>(filed_nouns[k]);
        if (hit_by[n] == &row || (described && verbal[n])) continue;
        hit_by[n] = &row;
        ++hit;
      }
    };
    for (const std::string& word : row.To) tally(word, false);
    for (const std::string& word : row.Describes) tally(word, true);
    known_hits.emplace(&row, hit);
    return hit;
  };
  int best_all = 0;
  for (const ToolTerms& row : turn.Table) best_all = std::max(best_all, hits(row));
  int best_here = 0;
  for (const ToolTerms* row : turn.VisibleRows) best_here = std::max(best_here, hits(*row));

  const auto from_reading = [&](const Selection& source) {
    if (source.IsResolved()) return SourceOf(source, steps);
    Sourcing sourcing;
    sourcing.Asking = source;
    return sourcing;
  };
  if (!reached.empty()) {
    int best_reached = 0;
    for (const ToolTerms* row : reached) best_reached = std::max(best_reached, hits(*row));
    if (best_reached >= best_here) return from_reading(reading);
  }
  if (best_here < best_all) {
    Sourcing sourcing;
    sourcing.Declined = "S4 scope: the data is not this agent's to read";
    return sourcing;
  }
  if (best_here == 0) {
    std::string rest;
    for (int i = 0; i < count; ++i)
      if (!covered[i]) rest += (rest.empty() ? "" : " ") + said[i].Typed;
    if (!rest.empty()) {
      Selection read = ReadOne(turn, rest, context);
      if (read.IsNone()) {
        // The rest read as a noun phrase, behind the reading verb. The verb
        // matches a listing tool of its own: when no word of the rest
        // matched a term, nothing said names the data ("hello world total"),
        // and no tool is run for it. A slip the reading offers is a word of
        // the rest read as a term (the verb is typed right), so the tools it
        // offers stand.
        read = ReadOne(turn, host_->ReadingVerb() + " " + rest, context);
        if (!read.IsNone() && !Selector::Reader::OffersSlip(read) &&
            !reader_->ReadsOwnWord(turn.Table, rest, read, turn.Visible, turn.Agent))
          read = Selection{};
      }
      if (!read.IsNone()) {
        const Rows rows = Reached(turn, read);
        if (std::ranges::any_of(rows, [&](const ToolTerms* row) { return writes.contains(row->Name); })) {
          Sourcing sourcing;
          sourcing.Declined = "S3 write: " + Named(read) + " writes";
          return sourcing;
        }
        return from_reading(read);
      }
    }
    Sourcing sourcing;
    for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
      if (step->Kind == ToolStep && !writes.contains(step->Selection->Tool)) {
        sourcing.From = step->Index;
        break;
      }
    }
    return sourcing;
  }

  Rows candidates;
  for (const ToolTerms* row : turn.VisibleRows)
    if (hits(*row) == best_here) candidates.push_back(row);
  Rows remaining;
  for (const ToolTerms* row : candidates)
    if (!writes.contains(row->Name)) remaining.push_back(row);
  if (remaining.empty()) {
    std::string names;
    for (const ToolTerms* row : candidates) names += (names.empty() ? "" : " or ") + row->Name;
    Sourcing sourcing;
    sourcing.Declined = "S3 write: " + names + " writes";
    return sourcing;
  }
  const ToolTerms* source = remaining.front();
  if (remaining.size() > 1) {
    Rows used;
    for (const ToolTerms* row : remaining)
      if (std::ranges::any_of(steps, [&](const PlanItem& step) {
            return step.Kind == ToolStep && step.Selection->Tool == row->Name;
          }))
        used.push_back(row);
    if (used.size() != 1) {
      Selection asking;
      for (const ToolTerms* row : remaining) asking.Candidates.push_back(row->Name);
      asking.Question = QuestionFor(&asking);
      Sourcing sourcing;
      sourcing.Asking = std::move(asking);
      return sourcing;
    }
    source = used.front();
  }

  const std::string head = WordForms::Singular(Selector::Reader::NamedHead(*source));
  std::vector<bool> is_noun(said.size(), false);
  for (const int i : nouns) is_noun[static_cast<std::size_t>(i)] = true;
  std::string all;
  std::string reworded = host_->ReadingVerb();
  for (int i = 0; i < count; ++i) {
    all += (i == 0 ? "" : " ") + said[i].Typed;
    if (covered[i]) continue;
    const std::string& folded = said[i].Folded;
    const bool described_only = is_noun[static_cast<std::size_t>(i)] && !HasFormIn(folded, source->To) &&
                                !reader_->Verbal(folded) &&
                                (HasFormIn(folded, source->Describes) ||
                                 Selector::In(source->Describes, Stemmer::Stem(folded)));
    reworded += " " + (described_only ? head : said[i].Typed);
  }
  Selection first = Bound(turn, all, *source);
  Selection second = Bound(turn, reworded, *source);
  Selection bound = second.Arguments.size() > first.Arguments.size() ? std::move(second) : std::move(first);
  bound = FromContext(turn, bound, context);
  bound.Plan = Chain(turn, bound, context);
  bound.Question = QuestionFor(&bound);
  return SourceOf(bound, steps);
}

}  // namespace Session
}  // namespace kiv
