// Scripted dialogues: 100 four-turn conversations played over the 50-tool
// office catalogue's term table at L3 (built from the shipped lexicon before
// timing): a read, a write whose value a chain supplies and that waits for a
// yes, the yes, and a turn split into two instructions. Target: under 0.5 s
// per play of all 100 at -O2.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/shipped_fixture.h"
#include "plan/catalogue/router.h"
#include "plan/catalogue/router/intents_verbs.h"
#include "plan/evaluation/dialogues.h"
#include "plan/vocabulary/terms_at.h"
#include "tests/plan/vocabulary/ladder_fixture.h"

namespace {

std::vector<kiv::DialogueCase> Cases() {
  std::vector<kiv::DialogueCase> cases;
  for (int i = 0; i < 100; ++i) {
    const std::string n = std::to_string(i);
    kiv::DialogueCase played;
    played.Id = "d-" + n;
    played.Agent = "office";
    played.Turns = {"list the invoices", "pay the invoice", "yes please",
                    "close ticket t-" + n + " and then export report r-" + n + " as pdf"};
    played.Results["list_invoices()"] = {"i-" + n};
    played.Expect = {{"list_invoices", {}},
                     {"pay_invoice", {{"invoice_id", "i-" + n}}},
                     {"close_ticket", {{"ticket_id", "t-" + n}}}};
    cases.push_back(std::move(played));
  }
  return cases;
}

void BM_PlayHundredFourTurnDialogues(benchmark::State& state) {
  const kiv::LexiconSource lexicon =
      kiv::LexiconSource::Load(kiv::bench_fixture::ShippedPath());
  if (!lexicon.Lexicon) {
    state.SkipWithError("no shipped lexicon in this build");
    return;
  }
  const kiv::Catalogue catalogue = kiv::testing_fixture::FiftyToolCatalogue();
  const kiv::TermTable table = kiv::Vocabulary::TermsAt(&catalogue, kiv::Rung::L3, &lexicon.Words());
  const kiv::VisibleToFunction visible_to = [&catalogue](std::string_view agent) {
    return kiv::Router::VisibleTo(&catalogue, agent);
  };
  const kiv::OrdinalSet writes = {"pay_invoice", "close_ticket", "export_report", "send_email"};
  const std::vector<kiv::DialogueCase> cases = Cases();
  kiv::DialogueReport report;
  for (auto _ : state) {
    report = kiv::Dialogues::Play(&table, &visible_to, &cases, &writes, nullptr, 3);
    if (report.Cases != 100) state.SkipWithError("cases missing");
    benchmark::DoNotOptimize(report);
  }
  state.SetItemsProcessed(state.iterations() * 100);
  state.counters["right"] = report.Right;
  state.counters["plan_calls"] = report.PlanCalls;
}
BENCHMARK(BM_PlayHundredFourTurnDialogues)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
