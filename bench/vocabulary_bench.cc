// Vocabulary file costs on the plan road and in the toolkit:
//  - a client vocabulary of 200 rows read, merged over the built-in English
//    vocabulary, validated and built (target: 1 ms or less);
//  - the canonical text and digest of the built-in vocabulary.
// Most of the time goes to parsing JSON and allocating small strings. On a
// virtual machine the first benchmark of a run can take several times longer
// when glibc trims the heap between iterations and page faults regrow it; run
// with GLIBC_TUNABLES=glibc.malloc.trim_threshold=268435456 to see the cost of
// a warm heap, as in a long-running host (about 0.6 ms for Parse here).
#include <string>

#include <benchmark/benchmark.h>

#include "plan/vocabulary/vocabulary_file.h"

namespace {

// 150 term rows and 50 phrase rows for a handful of agents, plus a few word
// additions, as a host's tuned vocabulary might hold.
std::string ClientOf200Rows() {
  std::string json = R"({"version":1,"settings":{"slips":true},"wanting":["crave"],"terms":[)";
  for (int i = 0; i < 150; ++i) {
    if (i > 0) json += ',';
    json += R"({"kind":")" + std::string(i % 3 == 0 ? "action" : "term") + R"(","from":"word)" +
            std::to_string(i) + R"(","to":"target)" + std::to_string(i % 40) + R"(","agent":"agent)" +
            std::to_string(i % 5) + R"(","evidence":"seen in feedback"})";
  }
  json += R"(],"phrases":[)";
  for (int i = 0; i < 50; ++i) {
    if (i > 0) json += ',';
    json += R"({"kind":"domain","phrase":"the phrase )" + std::to_string(i) +
            R"(","canonical":"canonical )" + std::to_string(i) + R"("})";
  }
  return json + "]}";
}

// The plan road: HostVocabulary::Parse merges over the built-in draft that
// is read and validated once per process.
void BM_ParseClientOf200Rows(benchmark::State& state) {
  const std::string client = ClientOf200Rows();
  (void)kiv::HostVocabulary::Shared();  // the once-made default is not part of the cost
  for (auto _ : state) {
    std::unique_ptr<kiv::HostVocabulary> vocabulary = kiv::HostVocabulary::Parse(client);
    if (vocabulary->Terms().size() != 150 || vocabulary->Phrases().size() != 50)
      state.SkipWithError("wrong vocabulary");
    benchmark::DoNotOptimize(vocabulary.get());
  }
  state.SetItemsProcessed(state.iterations() * 200);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(client.size()));
}
BENCHMARK(BM_ParseClientOf200Rows)->Unit(benchmark::kMicrosecond);

// The toolkit road: VocabularyFile::Load reads the built-in text as well.
void BM_LoadClientOf200RowsWithDefaultText(benchmark::State& state) {
  const std::string client = ClientOf200Rows();
  const std::string& defaults = kiv::HostVocabulary::DefaultText();
  for (auto _ : state) {
    std::unique_ptr<kiv::HostVocabulary> vocabulary = kiv::VocabularyFile::Load(defaults, client);
    if (vocabulary->Terms().size() != 150 || vocabulary->Phrases().size() != 50)
      state.SkipWithError("wrong vocabulary");
    benchmark::DoNotOptimize(vocabulary.get());
  }
  state.SetItemsProcessed(state.iterations() * 200);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(client.size() + defaults.size()));
}
BENCHMARK(BM_LoadClientOf200RowsWithDefaultText)->Unit(benchmark::kMicrosecond);

// Reading the 200-row text alone (JSON parse and the strict reader).
void BM_ReadClientOf200Rows(benchmark::State& state) {
  const std::string client = ClientOf200Rows();
  for (auto _ : state) benchmark::DoNotOptimize(kiv::VocabularyFile::Read(client, true));
}
BENCHMARK(BM_ReadClientOf200Rows)->Unit(benchmark::kMicrosecond);

void BM_CanonicalAndDigestOfBuiltIn(benchmark::State& state) {
  const kiv::HostVocabulary& shared = kiv::HostVocabulary::Shared();
  size_t bytes = 0;
  for (auto _ : state) {
    std::string canonical = kiv::VocabularyFile::Canonical(shared);
    std::string digest = kiv::VocabularyFile::DigestOf(canonical);
    if (digest.size() != 64) state.SkipWithError("wrong digest");
    bytes = canonical.size();
    benchmark::DoNotOptimize(digest.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_CanonicalAndDigestOfBuiltIn)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
