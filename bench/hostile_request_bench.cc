// Requests shaped to be expensive, through the exported entry. Each used to
// cost seconds; each must now cost time linear in the request.
// Targets at -O2:
// - 30,000 typed arguments with origins against a 1 MB request: well under
//   100 ms;
// - 100,000 history entries against 10,000 tools, and 20,000 "after" and
//   "not_after" names: well under 1 s;
// - a request under 100 KB (1,000 costly patterns, or a fanning reference
//   against a wide argument): under 50 ms, for tool_check and catalogue_lint.
#include <cstdlib>
#include <string>

#include <benchmark/benchmark.h>

#include "brenmoor_runtime.h"
#include "runtime/check/history_chain.h"
#include "runtime/check/key_ring.h"
#include "runtime/json/json.h"

namespace {

constexpr const char* kKeys =
    "{\"current\":\"k1\",\"tenant_keys\":{\"k1\":"
    "\"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f\"}}";

std::string request(const std::string& catalogue, const std::string& tool,
                    const std::string& arguments, const std::string& history = "[]",
                    const std::string& token = "", const std::string& extra = "") {
  return "{\"catalogue\":" + catalogue + ",\"keys\":" + kKeys +
         ",\"now\":1767225600,\"tenant\":\"acme\",\"agent\":\"assistant\","
         "\"session\":{\"id\":\"bench\",\"history\":" + history + ",\"history_token\":\"" +
         token + "\"},\"tool\":\"" + tool + "\",\"arguments\":" + arguments + extra + "}";
}

std::string called(const char* operation, const std::string& text) {
  char* reply = kiv_call(operation, text.c_str());
  std::string out = reply == nullptr ? std::string() : std::string(reply);
  kiv_free(reply);
  return out;
}

// Times `operation` on `text`, after checking once that its reply holds
// `expected`.
void run(benchmark::State& state, const char* operation, const std::string& text,
         const std::string& expected) {
  if (called(operation, text).find(expected) == std::string::npos) {
    state.SkipWithError(("the reply lacks " + expected).c_str());
    return;
  }
  for (auto _ : state) {
    char* reply = kiv_call(operation, text.c_str());
    benchmark::DoNotOptimize(reply);
    kiv_free(reply);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["request_bytes"] = static_cast<double>(text.size());
}

void BM_TypedOrigins(benchmark::State& state) {
  // 30,000 typed arguments, all found in one turn of some 1 MB.
  std::string arguments;
  std::string origins;
  std::string turn;
  for (int i = 0; i < 30000; ++i) {
    const std::string name = "\"a" + std::to_string(i) + "\":";
    arguments += (i ? "," : "") + name + "\"V " + std::to_string(i) + "\"";
    origins += (i ? "," : "") + name + "\"typed\"";
    turn += " v  " + std::to_string(i) + ",";
  }
  const std::string text =
      request(R"({"tools":[{"name":"w","input_schema":{"type":"object"}}]})", "w",
              "{" + arguments + "}", "[]", "",
              ",\"origins\":{" + origins + "},\"evidence\":{\"turns\":[\"" + turn + "\"]}");
  run(state, "tool_check", text, "\"reasons\":[\"write\"]");
}
BENCHMARK(BM_TypedOrigins)->Unit(benchmark::kMillisecond);

// A history of `entries` allowed runs of `tools` tools, chained with the
// runtime's own step, and its token.
std::pair<std::string, std::string> long_history(int entries, int tools) {
  brenmoor::key_ring ring;
  std::string error;
  brenmoor::json_parse_result keys = brenmoor::parse_json(kKeys);
  if (!brenmoor::read_keys(keys.value, ring, error)) std::abort();
  std::string token = brenmoor::seed_token(ring, "k1", "bench");
  std::string history = "[";
  for (int i = 0; i < entries; ++i) {
    brenmoor::json_parse_result entry = brenmoor::parse_json(
        R"({"agent":"assistant","answer":"allow","arguments_sha256":"x","labels":["l)" +
        std::to_string(i % 1000) + R"("],"origins_sha256":"y","step":)" + std::to_string(i) +
        R"(,"tool":"t)" + std::to_string(i % tools) + "\"}");
    token = brenmoor::chain_step(ring, token, entry.value, i == 0 ? "" : "ran");
    brenmoor::set_member(entry.value, "outcome", brenmoor::make_string("ran"));
    history += (i ? "," : "") + brenmoor::canonical_text(entry.value);
  }
  return {history + "]", token};
}

void BM_LongHistoryManyTools(benchmark::State& state) {
  // 100,000 entries against 10,000 tools that read outside: each entry looks
  // its tool up; "not_after" asks for the untrusted labels.
  std::string tools;
  for (int i = 0; i < 10000; ++i)
    tools += ",{\"name\":\"t" + std::to_string(i) + "\",\"read_only\":true,\"reads_outside\":" +
             (i == 9999 ? "true" : "false") + "}";
  const std::string catalogue =
      R"({"tools":[{"name":"act","read_only":true,"order":{"not_after":["x","y"]}})" + tools +
      "]}";
  const auto [history, token] = long_history(100000, 10000);
  run(state, "tool_check", request(catalogue, "act", "{}", history, token),
      "\"reason\":\"allow\"");
}
BENCHMARK(BM_LongHistoryManyTools)->Unit(benchmark::kMillisecond);

void BM_ManyOrderNames(benchmark::State& state) {
  // 20,000 "after" and 20,000 "not_after" names against 1,000 entries.
  std::string after;
  std::string not_after;
  for (int i = 0; i < 20000; ++i) {
    after += (i ? ",\"" : "\"") + std::string("a") + std::to_string(i) + "\"";
    not_after += (i ? ",\"" : "\"") + std::string("n") + std::to_string(i) + "\"";
  }
  const std::string catalogue =
      R"({"tools":[{"name":"act","read_only":true,"order":{"after":[)" + after +
      R"(,"t7"],"not_after":[)" + not_after + R"(]}},{"name":"t7","read_only":true}]})";
  const auto [history, token] = long_history(1000, 10);
  run(state, "tool_check", request(catalogue, "act", "{}", history, token),
      "\"reason\":\"allow\"");
}
BENCHMARK(BM_ManyOrderNames)->Unit(benchmark::kMillisecond);

std::string costly_patterns_catalogue() {
  std::string properties;
  for (int i = 0; i < 1000; ++i)
    properties += (i ? ",\"p" : "\"p") + std::to_string(i) +
                  R"(":{"type":"string","pattern":"\\pL{1,300})" + std::to_string(i) + "\"}";
  return R"({"tools":[{"name":"find","read_only":true,"input_schema":{"type":"object","properties":{)" +
         properties + "}}}]}";
}

void BM_CostlyPatternsCheck(benchmark::State& state) {
  run(state, "tool_check", request(costly_patterns_catalogue(), "find", R"({"p1":"abc"})"),
      "\"reason\":\"allow\"");
}
BENCHMARK(BM_CostlyPatternsCheck)->Unit(benchmark::kMillisecond);

void BM_CostlyPatternsLint(benchmark::State& state) {
  run(state, "catalogue_lint", "{\"catalogue\":" + costly_patterns_catalogue() + "}",
      "schema_pattern_rejected");
}
BENCHMARK(BM_CostlyPatternsLint)->Unit(benchmark::kMillisecond);

void BM_FanningReferenceWideArgument(benchmark::State& state) {
  // A reference that fans out, against an argument of some 95 KB.
  std::string elements;
  for (int i = 0; i < 47000; ++i) elements += (i ? "," : "") + std::string("0");
  const std::string catalogue =
      R"({"tools":[{"name":"find","read_only":true,"input_schema":{"properties":{"v":{"$ref":"#/$defs/A"}},"$defs":{"A":{"items":{"$ref":"#/$defs/A"},"$ref":"#/$defs/A","maxLength":3}}}}]})";
  run(state, "tool_check", request(catalogue, "find", "{\"v\":[" + elements + "]}"),
      "\"answer\":\"refuse\"");
}
BENCHMARK(BM_FanningReferenceWideArgument)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
