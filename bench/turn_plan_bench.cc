// Planning a three-request turn ("list ..., then show ... and delete ...")
// on a 50-tool catalogue whose term table is built at L1, through the
// session facade as the plan road calls it. Target: at most 300 us per plan
// at -O2, named three_request_turn_l1_us. A second case plans the same turn in a conversation that holds
// values and a listing call's results.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/figures.h"

#include "plan/selection/reader.h"
#include "plan/session/session.h"
#include "plan/vocabulary/catalogue.h"
#include "plan/vocabulary/terms_at.h"

namespace kiv {
namespace {

constexpr const char* kThings[] = {"invoice", "customer", "order",   "ticket",   "payment",  "user",
                                   "report",  "meeting",  "file",    "document", "project",  "account",
                                   "refund",  "shipment", "contract", "lead",    "campaign"};
constexpr const char* kVerbs[] = {"get", "list", "create", "delete", "update", "close", "send", "archive"};

struct Fixture {
  TermTable table;
  std::vector<std::string> visible;
  OrdinalSet writes;
};

const Fixture& Fifty() {
  static const Fixture fixture = [] {
    Catalogue catalogue;
    std::vector<std::string> names;
    OrdinalSet writes;
    for (int i = 0; i < 50; ++i) {
      const std::string verb = kVerbs[i % 8];
      const std::string thing = kThings[(i * 7) % 17];
      ToolDeclaration tool;
      tool.Name = verb + "_" + (verb == "list" ? thing + "s" : thing) + (i >= 34 ? "_" + std::to_string(i) : "");
      tool.Action = verb;
      tool.Object = thing;
      tool.ObjectSegments = {verb == "list" ? thing + "s" : thing};
      tool.Description = verb + " a " + thing;
      if (verb != "list" && verb != "create") tool.RequiredParams = {thing + "_id"};
      names.push_back(tool.Name);
      if (verb != "get" && verb != "list") writes.insert(tool.Name);
      catalogue.Tools.push_back(std::move(tool));
    }
    catalogue.Visible["agent"] = names;
    return Fixture{Vocabulary::TermsAt(&catalogue, Rung::L1), names, writes};
  }();
  return fixture;
}

// The turn of the benchmarks.
constexpr const char* kTurn = "list the invoices, then get customer C-1042 and delete invoice INV-4411";

void BM_PlanThreeRequests(benchmark::State& state) {
  const Fixture& fixture = Fifty();
  for (auto _ : state) {
    TurnPlan plan = Session::Plan(&fixture.table, kTurn, &fixture.visible, nullptr, "agent", nullptr,
                                  &fixture.writes, true, nullptr, nullptr, true);
    if (plan.Steps.size() != 3 || plan.Outcome != "run") state.SkipWithError("the turn planned otherwise");
    benchmark::DoNotOptimize(plan);
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["three_request_turn_l1_us"] = bench_figures::MicrosecondsEach(state);
}
BENCHMARK(BM_PlanThreeRequests)->Unit(benchmark::kMicrosecond);

void BM_PlanThreeRequestsInConversation(benchmark::State& state) {
  const Fixture& fixture = Fifty();
  SessionContext context;
  for (int i = 0; i < 20; ++i)
    context.Values.push_back(ContextValue{"order_id", "O-" + std::to_string(i), "get_order", "typed"});
  context.ReturnedBy = "list_invoices";
  context.Returned = {"INV-1", "INV-2", "INV-3"};
  for (auto _ : state) {
    TurnPlan plan = Session::Plan(&fixture.table, kTurn, &fixture.visible, nullptr, "agent", &context,
                                  &fixture.writes, true, nullptr, nullptr, true);
    if (plan.Steps.size() != 3) state.SkipWithError("the turn planned otherwise");
    benchmark::DoNotOptimize(plan);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlanThreeRequestsInConversation)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kiv


namespace kiv {
namespace {

// The selector's three readings that any plan of the turn needs (one per
// request), without the planner: the floor under BM_PlanThreeRequests.
void BM_ThreeReadingsAlone(benchmark::State& state) {
  const Fixture& fixture = Fifty();
  const auto reader = HostVocabulary::Shared().Reader();
  for (auto _ : state) {
    for (const char* text : {"list the invoices,", "get customer C-1042", "delete invoice INV-4411"}) {
      Selection reading = reader->Select(fixture.table, text, fixture.visible, "agent");
      benchmark::DoNotOptimize(reading);
    }
  }
}
BENCHMARK(BM_ThreeReadingsAlone)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kiv

BENCHMARK_MAIN();
