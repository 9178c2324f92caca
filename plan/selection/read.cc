// Reading a turn: the rows the agent may see, the parsed turn, every request
// clause read in order, and the evidence kept for the answer as a whole.
// The cascade that narrows the candidates is cascade.cc.
#include <algorithm>

#include "plan/selection/forms_memo.h"
#include "plan/selection/read_state.h"
#include "plan/selection/table_view.h"
#include "plan/selection/word_forms.h"
#include "plan/selection/word_tests.h"

namespace kiv::Selector {

namespace {

// The number of related tools an answer names; the rest are counted.
constexpr std::size_t kRelatedShown = 8;

// True when any term appears in words; an empty term list never meets.
bool Meets(const std::vector<std::string>& terms, const OrdinalSet& words) {
  return std::any_of(terms.begin(), terms.end(), [&](const std::string& term) { return words.contains(term); });
}

// Collects the rows' names, sorting with OrdinalLess only when they are not already in order;
// duplicate names are kept.
std::vector<std::string> SortedNames(const Reader::Rows& rows) {
  std::vector<std::string> names;
  names.reserve(rows.size());
  for (const ToolTerms* row : rows) names.push_back(row->Name);
  // A reading view's rows stand in name order already.
  if (!std::is_sorted(names.begin(), names.end(), OrdinalLess{})) std::sort(names.begin(), names.end(), OrdinalLess{});
  return names;
}

}  // namespace

// Sets Axis only when exactly one axis was reached; with none or several, Axis is cleared and
// Related and RelatedMore are left as they were. For the "action" axis a row's Does terms are
// tested against actions; any other axis tests its To terms against objects.
void Reader::Witnessed(Selection& answer, const Rows& reading, const OrdinalSet& axes, const OrdinalSet& actions,
                       const OrdinalSet& objects) {
  answer.Axis = axes.size() == 1 ? *axes.begin() : std::string();
  if (answer.Axis.empty()) return;
  Rows related;
  for (const ToolTerms* row : reading) {
    if (answer.Axis == "action" ? Meets(row->Does, actions) : Meets(row->To, objects)) related.push_back(row);
  }
  std::vector<std::string> names = SortedNames(related);
  // With 11 related names, RelatedMore becomes 3 and Related keeps the first 8 in sorted order.
  answer.RelatedMore = names.size() > kRelatedShown ? static_cast<int>(names.size() - kRelatedShown) : 0;
  if (names.size() > kRelatedShown) names.resize(kRelatedShown);
  answer.Related = std::move(names);
}

Selection Reader::Read(const Table& table, std::string_view utterance, std::span<const std::string> visible,
                       bool slips, bool english) const {
  reading::FormsMemo memo(*this);
  reading::ReadState state(*this);

  std::shared_ptr<const TableView> view = Viewed(table, visible, ViewOf::Reading);
  const auto steady = SteadySets(*this, *view);
  state.reading = view->Rows;
  state.joiners = view->Joiners;
  state.parsed = Parse(std::move(view), utterance, english, slips);
  const reading::FormsMemo::Using kept(*this, state.parsed.View->Segments);
  state.answer.Rewrites = state.parsed.Rewrites;
  state.answer.Relating = state.parsed.Relating;
  state.answer.UnreadSlip = state.parsed.UnreadSlip;
  state.answer.Slips = state.parsed.Slips;
  // Without table terms, lemmas keeps the value ReadState gave it.
  if (table.Terms != nullptr) state.lemmas = &table.Terms->VerbLemmas();

  // The whole turn's tokens are gathered before any clause is read, so every ReadClause call sees
  // the full turn.
  for (const Clause& clause : state.parsed.Clauses) {
    state.turn.insert(state.turn.end(), clause.Tokens.begin(), clause.Tokens.end());
  }

  // A verb the reader put before the turn opens the first clause.
  const PutVerb* const verb = PutVerb::For(*this);
  // Zero when no verb was put or the turn has no clauses; only the first clause can carry it.
  const std::size_t put =
      verb == nullptr || state.parsed.Clauses.empty() ? 0 : verb->Opening(state.parsed.Clauses.front().Tokens);
  for (const Clause& clause : state.parsed.Clauses) {
    // The first clause is recognised by address, so a later clause with equal tokens still gets 0.
    state.putVerb = &clause == &state.parsed.Clauses.front() ? static_cast<int>(put) : 0;
    // Clauses not judged to be requests add nothing to the state.
    if (IsRequest(clause, state.parsed.DeclaredTerms(), &state.parsed.ActionTerms(), state.lemmas)) {
      reading::ReadClause(state, clause);
    }
  }

  Selection& answer = state.answer;
  answer.Verbal = state.verbal;
  answer.GenericVerb = state.genericVerb;
  Witnessed(answer, state.reading, state.reachedAxes, state.reachedActions, state.reachedObjects);
  // Doubted-verb evidence is copied only when no single axis was witnessed.
  if (answer.Axis.empty() && !state.doubtedVerb.empty()) {
    answer.DoubtedVerb = state.doubtedVerb;
    answer.DoubtedThing = state.doubtedThing;
    Rows doubted;
    for (const ToolTerms* row : state.reading) {
      if (Meets(row->To, state.doubtedObjects)) doubted.push_back(row);
    }
    answer.DoubtedTools = SortedNames(doubted);
  }
  // Without an axis, every row the reader may see is offered.
  if (answer.Axis.empty()) answer.Offered = SortedNames(state.reading);
  return reading::Decide(state);
}

}  // namespace kiv::Selector
