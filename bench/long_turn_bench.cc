// Reading long pasted turns: each benchmark doubles the turn, and the time
// must at most about double with it. Target: a 40,000-byte turn is read
// (marked, cut into clauses, bound and supplied against a ten-parameter
// tool) in under 20 ms.
#include <set>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "plan/selection/forms_memo.h"
#include "plan/selection/marks.h"
#include "plan/selection/reader.h"
#include "plan/selection/word_forms.h"
#include "plan/vocabulary/host_vocabulary.h"
#include "bench/tool_reading_terms.h"

namespace kiv {
namespace {

// A word of lower-case letters, different for every n.
std::string DistinctWord(int n) {
  // Builds the letters of n in base 26, least significant first, after a leading "w": n=0 gives
  // "wa", n=27 gives "wbb". Leaving out leading zeros keeps every n's word different, and the
  // do-while still writes one letter when n is 0.
  std::string word = "w";
  do {
    word += static_cast<char>('a' + n % 26);
    n /= 26;
  } while (n > 0);
  return word;
}

// The tool read in every benchmark below: ten parameter names in Needs, and ToParts grouping
// "ticket" with "tickets".
ToolTerms TenParameterTool() {
  ToolTerms tool;
  tool.Name = "update_ticket";
  tool.Does = {"change", "set", "update", "delete"};
  tool.To = {"customer", "project", "ticket", "tickets", "file"};
  tool.Needs = {"ticketId", "customerId", "startDate", "currency", "name",
                "ownerName", "priorityCode", "scope", "dueDate", "deleteAll"};
  tool.ToParts = {{"ticket", "tickets"}, {"customer"}, {"project"}};
  return tool;
}

// What the turn parser prepares for the tools being read.
struct Terms : ToolReadingTerms {
  // Built once per benchmark, before the timing loop, so building the tool's terms is never timed.
  Terms() : ToolReadingTerms(TenParameterTool()) {}
};

// A pasted turn of about `bytes` bytes: requests with references, dates,
// names and currencies, long runs joined by "and", and runs of function
// words and repeated actions.
std::string LongTurn(std::size_t bytes) {
  std::string text;
  // Whole segments are appended until the size is reached, so the text can run past `bytes` by up
  // to one segment.
  for (int i = 0; text.size() < bytes; ++i) {
    const std::string n = std::to_string(i);
    // The words 3i, 3i+1 and 3i+2 give each segment conjoined words that no other segment repeats.
    text += "please update the ticket ABC-" + n + " for customer " + DistinctWord(i) +
            " and set it in EUR since may 5 for the project called Apollo Mission, then delete " +
            DistinctWord(3 * i) + " and " + DistinctWord(3 * i + 1) + " and " + DistinctWord(3 * i + 2) +
            " file delete delete all all all " + DistinctWord(i + 7) + "; ";
  }
  return text;
}

void BM_ReadLongTurn(benchmark::State& state) {
  const Terms terms;
  const std::string utterance = LongTurn(static_cast<std::size_t>(state.range(0)));
  std::size_t clauses = 0;
  for (auto _ : state) {
    // A new memo each iteration, so no iteration reuses one built in an earlier one.
    reading::FormsMemo memo(terms.reader);
    // Clauses are cut from the marked text, not from the raw utterance, so marking has to come
    // first.
    const Selector::Reader::Marks marks = terms.reader.MarkReferences(
        utterance, terms.objects, terms.declared, terms.names, terms.parameter_words, terms.heads);
    const auto read = terms.reader.Clauses(marks.Text, &terms.actions, &terms.objects);
    std::vector<std::string> turn;
    // The clauses' tokens are joined in clause order into the one turn that Supply reads.
    for (const auto& clause : read) turn.insert(turn.end(), clause.Tokens.begin(), clause.Tokens.end());
    // Fresh each iteration, so nothing Supply is given carries over to the next iteration.
    std::set<int> claimed;
    OrdinalMap<std::string> values;
    benchmark::DoNotOptimize(
        terms.reader.Supply(terms.tool, turn, terms.actions, terms.objects, claimed, &marks, &values));
    // Only the last iteration's count is kept; it is checked after the loop, outside the timing.
    clauses = read.size();
  }
  if (clauses == 0) state.SkipWithError("the turn was read as no clause");
  // Counting iterations times the utterance's length lets the report give a throughput in bytes.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(utterance.size()));
}
BENCHMARK(BM_ReadLongTurn)->Arg(10000)->Arg(20000)->Arg(40000)->Arg(80000)->Unit(benchmark::kMillisecond);

// The three shapes that once grew with the square of the turn, in words.

void BM_RejoinConjoined(benchmark::State& state) {
  const Terms terms;
  std::string utterance = "delete";
  // With range 3 this gives "delete wa and wb and wc": one action and a run of conjoined words,
  // none of them in `objects`.
  for (int i = 0; i < state.range(0); ++i) utterance += (i == 0 ? " " : " and ") + DistinctWord(i);
  const OrdinalSet objects{"file"};
  for (auto _ : state) {
    const auto clauses = terms.reader.Clauses(utterance, &terms.actions, &objects);
    // The run must come back as a single clause, or the timing does not measure rejoining.
    if (clauses.size() != 1) state.SkipWithError("the conjoined words were not rejoined");
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RejoinConjoined)->Arg(4000)->Arg(8000)->Arg(16000)->Arg(32000)->Unit(benchmark::kMillisecond);

void BM_HeadOfRepeatedActions(benchmark::State& state) {
  const Terms terms;
  std::vector<std::string> tokens{"file"};
  // "file" followed by range(0) copies of "delete", so the tokens hold range(0)+1 entries.
  tokens.resize(static_cast<std::size_t>(state.range(0)) + 1, "delete");
  const OrdinalSet objects{"file"};
  for (auto _ : state) {
    const int head = terms.reader.Head(tokens, &objects, &terms.actions, nullptr);
    // The head must span every token; stopping earlier would time a shorter walk.
    if (head != static_cast<int>(tokens.size())) state.SkipWithError("the head ended early");
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_HeadOfRepeatedActions)->Arg(4000)->Arg(8000)->Arg(16000)->Arg(32000)->Unit(benchmark::kMillisecond);

void BM_SupplyOverDistinctWords(benchmark::State& state) {
  const Terms terms;
  std::string utterance = "delete file";
  for (int i = 0; i < state.range(0); ++i) utterance += ' ' + DistinctWord(i);
  utterance += " all all all x";
  // Marking and lexing are done once, before the loop, so only Supply is timed.
  const Selector::Reader::Marks marks = terms.reader.MarkReferences(
      utterance, terms.objects, terms.declared, terms.names, terms.parameter_words, terms.heads);
  std::vector<std::string> conjoined, turn;
  // `conjoined` is an output buffer that Lexed fills; it is not read afterwards.
  for (const auto& clause : Selector::Reader::Lexed(marks.Text, conjoined)) {
    turn.insert(turn.end(), clause.Tokens.begin(), clause.Tokens.end());
  }
  for (auto _ : state) {
    std::set<int> claimed;
    benchmark::DoNotOptimize(
        terms.reader.Supply(terms.tool, turn, terms.actions, terms.objects, claimed, &marks, nullptr));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SupplyOverDistinctWords)->Arg(4000)->Arg(8000)->Arg(16000)->Arg(32000)->Unit(benchmark::kMillisecond);

void BM_SupplyOverFunctionWords(benchmark::State& state) {
  const Terms terms;
  // range(0) copies of "all", then one "x", supplied with no marks and no values map.
  std::vector<std::string> turn(static_cast<std::size_t>(state.range(0)), "all");
  turn.emplace_back("x");
  for (auto _ : state) {
    std::set<int> claimed;
    benchmark::DoNotOptimize(
        terms.reader.Supply(terms.tool, turn, terms.actions, terms.objects, claimed, nullptr, nullptr));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SupplyOverFunctionWords)->Arg(4000)->Arg(8000)->Arg(16000)->Arg(32000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kiv

BENCHMARK_MAIN();
