// Marking and binding one turn: a 40-word turn holding five values, read
// against a tool with ten required parameters. Target: at most 20 us per turn,
// named mark_and_bind_40_words_us.
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/figures.h"
#include "plan/selection/forms_memo.h"
#include "plan/selection/marks.h"
#include "plan/selection/reader.h"
#include "plan/selection/table_view.h"
#include "plan/selection/turn_facts.h"
#include "plan/selection/word_forms.h"
#include "plan/vocabulary/host_vocabulary.h"
#include "bench/tool_reading_terms.h"

namespace kiv {
namespace {

constexpr const char* kTurn =
    "hi there, could you please update the ticket ABC-1234 for customer acme so that it shows "
    "the new owner and the right priority, and set it in EUR since may 5 for the project called "
    "Apollo Mission today please thanks";

ToolTerms TenParameterTool() {
  ToolTerms tool;
  tool.Name = "update_ticket";
  tool.Does = {"change", "set", "update"};
  tool.To = {"customer", "project", "ticket", "tickets"};
  tool.Needs = {"ticketId", "customerId", "startDate", "currency", "name",
                "ownerName", "priorityCode", "scope", "dueDate", "pageSize"};
  tool.ToParts = {{"ticket", "tickets"}, {"customer"}, {"project"}};
  return tool;
}

struct Fixture : ToolReadingTerms {
  Fixture() : ToolReadingTerms(TenParameterTool()), view(reader, {&tool}, nullptr) {}
  // The view of the tool's row, made once as a warm plan call finds it kept
  // with the table: the segments of the names, which come from the
  // catalogue, are taken from it.
  const Selector::TableView view;
};

// One reading of the turn: its word forms are made once for all steps.
// Returns the number of values bound.
std::size_t MarkAndBind(const Fixture& fixture) {
  reading::FormsMemo memo(fixture.reader);
  const reading::FormsMemo::Using kept(fixture.reader, fixture.view.Segments);
  const Selector::Reader::Marks marks = fixture.reader.MarkReferences(
      kTurn, fixture.objects, fixture.declared, fixture.names, fixture.parameter_words, fixture.heads);
  std::vector<std::string> conjoined;
  std::vector<std::string> turn;
  for (auto& clause : Selector::Reader::Lexed(marks.Text, conjoined)) {
    turn.insert(turn.end(), clause.Tokens.begin(), clause.Tokens.end());
  }
  std::set<int> claimed;
  OrdinalMap<std::string> values;
  const auto missing =
      fixture.reader.Supply(fixture.tool, turn, fixture.actions, fixture.objects, claimed, &marks, &values);
  benchmark::DoNotOptimize(missing);
  return values.size();
}

// The five values of the turn must be bound, or the timing means nothing.
void CheckBound(benchmark::State& state, std::size_t bound) {
  if (bound < 5) state.SkipWithError("the turn's five values were not bound");
  state.SetItemsProcessed(state.iterations());
}

void BM_MarkAndBind(benchmark::State& state) {
  const Fixture fixture;
  std::size_t bound = 0;
  for (auto _ : state) bound = MarkAndBind(fixture);
  CheckBound(state, bound);
  state.counters["mark_and_bind_40_words_us"] = bench_figures::MicrosecondsEach(state);
}
BENCHMARK(BM_MarkAndBind)->Unit(benchmark::kMicrosecond);

// The same reading as a plan call makes it: under the call's own forms
// cache, so that the forms of the turn's words are made afresh, as no word a
// turn brought outlives its call.
void BM_MarkAndBindInACall(benchmark::State& state) {
  const Fixture fixture;
  std::size_t bound = 0;
  for (auto _ : state) {
    const reading::CallForms call(fixture.reader);
    bound = MarkAndBind(fixture);
  }
  CheckBound(state, bound);
}
BENCHMARK(BM_MarkAndBindInACall)->Unit(benchmark::kMicrosecond);

// The two halves apart: marking and lexing, then supply alone.
void BM_Mark(benchmark::State& state) {
  const Fixture fixture;
  for (auto _ : state) {
    const Selector::Reader::Marks marks =
        fixture.reader.MarkReferences(kTurn, fixture.objects, fixture.declared, fixture.names,
                                      fixture.parameter_words, fixture.heads);
    benchmark::DoNotOptimize(marks.Literals.data());
  }
}
BENCHMARK(BM_Mark)->Unit(benchmark::kMicrosecond);

// The turn marked once and lexed into one token list, as binding and supply
// receive it.
struct MarkedTurn {
  Selector::Reader::Marks marks;
  std::vector<std::string> turn;
};

MarkedTurn MarkAndLex(const Fixture& fixture) {
  MarkedTurn marked{fixture.reader.MarkReferences(kTurn, fixture.objects, fixture.declared, fixture.names,
                                                  fixture.parameter_words, fixture.heads),
                    {}};
  std::vector<std::string> conjoined;
  for (auto& clause : Selector::Reader::Lexed(marked.marks.Text, conjoined)) {
    marked.turn.insert(marked.turn.end(), clause.Tokens.begin(), clause.Tokens.end());
  }
  return marked;
}

void BM_Bind(benchmark::State& state) {
  const Fixture fixture;
  const auto [marks, turn] = MarkAndLex(fixture);
  for (auto _ : state) {
    // The facts of the turn made for the one tool, as a lone supply makes them.
    reading::FormsMemo memo(fixture.reader);
    reading::TurnFacts facts(fixture.reader, turn, fixture.actions, fixture.objects, &marks);
    std::set<int> claimed;
    OrdinalMap<std::string> values;
    benchmark::DoNotOptimize(fixture.reader.Bind(fixture.tool, facts, claimed, &values));
  }
}
BENCHMARK(BM_Bind)->Unit(benchmark::kMicrosecond);

void BM_Supply(benchmark::State& state) {
  const Fixture fixture;
  const auto [marks, turn] = MarkAndLex(fixture);
  for (auto _ : state) {
    std::set<int> claimed;
    OrdinalMap<std::string> values;
    benchmark::DoNotOptimize(
        fixture.reader.Supply(fixture.tool, turn, fixture.actions, fixture.objects, claimed, &marks, &values));
  }
}
BENCHMARK(BM_Supply)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kiv

BENCHMARK_MAIN();
