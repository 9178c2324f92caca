// The catalogue's share of every plan call: reading the request's
// "catalogue" into its records and turning them into the reader's
// declarations and visibility map, for catalogues of 100 to 1,600 tools
// (each with a description, parameters and an input schema) and 20 agents.
// Also the toolkit's indented write of the same document. Reports bytes of
// catalogue text per second; the time should grow linearly with the tools.
#include <benchmark/benchmark.h>

#include <string>

#include "plan/catalogue/catalogue_document.h"
#include "plan/catalogue/catalogue_of.h"
#include "plan/support/json.h"

namespace {

constexpr int kAgents = 20;

std::string CatalogueText(int tools) {
  std::string text = R"({"version":"1","tools":[)";
  for (int i = 0; i < tools; ++i) {
    const std::string n = std::to_string(i);
    if (i > 0) text += ",";
    text += R"({"name":"send_open_invoices_)" + n +
            R"(","title":"Send open invoices","description":"Sends the open invoices of a customer.",)"
            R"("read_only":false,"destructive":true,"required_params":["customer_id","due_date"],)"
            R"("params":[{"name":"customer_id","type":"string","required":true},)"
            R"({"name":"due_date","type":"datetime","required":true}],)"
            R"("input_schema":{"type":"object","properties":{"customer_id":{"type":"string"},)"
            R"("due_date":{"type":"string","format":"date-time"}},"required":["customer_id"]}})";
  }
  text += R"(],"agents":[)";
  for (int a = 0; a < kAgents; ++a) {
    if (a > 0) text += ",";
    text += R"({"name":"agent)" + std::to_string(a) + R"(","allowed_tools":[)";
    for (int i = a; i < tools; i += kAgents) {
      if (i != a) text += ",";
      text += "\"send_open_invoices_" + std::to_string(i) + "\"";
    }
    text += "]}";
  }
  text += R"(],"common_tools":["send_open_invoices_0"]})";
  return text;
}

void BM_ReadCatalogueForPlan(benchmark::State& state) {
  const std::string text = CatalogueText(static_cast<int>(state.range(0)));
  const kiv::JsonDocument request = kiv::JsonDocument::Parse(text);
  for (auto _ : state) {
    const kiv::ExtractedModel model = kiv::Extractor::ReadModelFrom(request.root(), "/catalogue");
    const kiv::Catalogue catalogue =
        kiv::Extractor::CatalogueOf(model.Tools, model.Agents, model.CommonTools, "/catalogue");
    if (catalogue.Tools.size() != static_cast<std::size_t>(state.range(0)))
      state.SkipWithError("wrong number of declarations");
    benchmark::DoNotOptimize(catalogue);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadCatalogueForPlan)->RangeMultiplier(4)->Range(100, 1600)->Unit(benchmark::kMicrosecond);

void BM_WriteCatalogueDocument(benchmark::State& state) {
  const std::string text = CatalogueText(static_cast<int>(state.range(0)));
  const kiv::ExtractedModel model = kiv::Extractor::ReadModelText(text, "bench");
  for (auto _ : state) {
    const std::string written = kiv::Extractor::Serialise(model);
    if (written.size() < text.size()) state.SkipWithError("document shorter than its input");
    benchmark::DoNotOptimize(written);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_WriteCatalogueDocument)->RangeMultiplier(4)->Range(100, 1600)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
