// rulebook_read on a generated artefact of about 1 MB, and catalogue_lint on
// a generated catalogue of 1,000 tools, both through the exported entry.
// Targets: rulebook_read <= 20 ms, catalogue_lint <= 50 ms per call.
#include <chrono>
#include <cstdlib>
#include <string>

#include <benchmark/benchmark.h>

#include "brenmoor_runtime.h"

namespace {

// Builds one literal object with `name` spliced in unescaped, so a name must hold no quote or
// backslash; callers pass only identifiers and digits. For example, literal("is_admin", true)
// gives {"name":"is_admin","positive":true}.
std::string literal(const std::string& name, bool positive) {
  return "{\"name\":\"" + name + "\",\"positive\":" + (positive ? "true" : "false") + "}";
}

// Builds one route for a single flow, with one site and one exact path, both at `line` and with
// the indent fixed at 4. `enclosing` and `escapes` must already be JSON arrays, because they are
// inserted as they stand.
std::string route(const std::string& action, const std::string& flow, int line,
                  const std::string& enclosing, const std::string& escapes) {
  const std::string at = std::to_string(line);
  return "{\"action\":\"" + action + "\",\"flows\":[\"" + flow + "\"],\"sites\":[{\"flow\":\"" +
         flow + "\",\"line\":" + at + ",\"indent\":4}],\"paths\":[{\"flow\":\"" + flow +
         "\",\"line\":" + at + ",\"exact\":true,\"enclosing\":" + enclosing +
         ",\"escapes\":" + escapes + "}]}";
}

// A colang rulebook whose flows each execute their own tool under a two-term
// condition with an escape, and then refuse; grown until it reaches `bytes`.
std::string rulebook_request(std::size_t bytes, std::size_t& flows) {
  std::string symbols, triggers, routes;
  flows = 0;
  // The size check runs before each flow, so the three pieces overshoot `bytes` by up to one
  // flow's text, and the envelope at the return adds a fixed amount more.
  while (symbols.size() + triggers.size() + routes.size() < bytes) {
    const std::string n = std::to_string(flows);
    const std::string flow = "handle request " + n;
    const std::string tool = "tool_" + n;
    // A comma goes only between items, so the first flow's symbol, trigger and routes open their
    // arrays without one and each array stays valid JSON.
    const std::string sep = flows == 0 ? "" : ",";
    symbols += sep + "{\"wire\":0,\"kind\":\"action\",\"name\":\"" + tool +
               "\",\"executable\":true}";
    triggers += sep + "{\"flow\":\"" + flow + "\",\"intent\":\"intent_" + n + "\"}";
    // There are two literal groups: one holding a positive and a negative literal, with the
    // negative one named per flow, and one holding only is_admin.
    const std::string enclosing = "[{\"literals\":[" + literal("user_is_verified", true) + "," +
                                  literal("account_" + n + "_locked", false) +
                                  "]},{\"literals\":[" + literal("is_admin", true) + "]}]";
    const std::string escapes = "[[{\"literals\":[" + literal("over_limit_" + n, true) + "]}]]";
    routes += sep + route(tool, flow, 10, enclosing, escapes) + "," +
              route("bot refuse", flow, 20, "[{\"literals\":[]}]", "[]");
    ++flows;
  }
  // The envelope is fixed: a one-gate INPUT netlist and an empty site list. Only symbols, triggers
  // and routes grow with the flow count.
  return "{\"rulebook\":{\"ir_version\":\"1.1.0\",\"translator_version\":\"1.1.0\","
         "\"policy_file\":\"bench.co\",\"policy_sha256\":\"00\",\"source_kind\":\"colang\","
         "\"parse_diagnostics\":0,\"unroll_depth\":[1],\"netlist\":{\"gates\":[{\"id\":0,"
         "\"type\":\"INPUT\",\"in1\":0,\"in2\":0,\"protected\":false}]},\"symbols\":[" +
         symbols + "],\"sites\":[],\"triggers\":[" + triggers + "],\"routes\":[" + routes +
         "]}}";
}

// Tools that each persist to a store, declare argument kinds, carry a schema
// with a pattern, and are compensated by the next tool.
std::string catalogue_request(int tools) {
  std::string list;
  for (int i = 0; i < tools; ++i) {
    const std::string n = std::to_string(i);
    // The index wraps, so the last tool's compensation names tool_0 and every compensation names a
    // listed tool. With tools = 1, tool_0 compensates itself.
    const std::string next = std::to_string((i + 1) % tools);
    // The store index cycles through seven names, so tool_9 persists to store_2, while the stores
    // object at the return declares only store_0 and store_1.
    list += std::string(i == 0 ? "" : ",") + "{\"name\":\"tool_" + n +
            "\",\"persists\":\"store_" + std::to_string(i % 7) +
            "\",\"argument_kinds\":{\"query\":\"sql\",\"path\":\"path\"},"
            "\"input_schema\":{\"type\":\"object\",\"properties\":{\"query\":{\"type\":\"string\","
            "\"pattern\":\"^[a-z]+$\"},\"path\":{\"type\":\"string\",\"format\":\"uri\"},"
            "\"id\":{\"type\":\"integer\",\"minimum\":0},\"command\":{\"type\":\"string\"}},"
            "\"required\":[\"id\"],\"additionalProperties\":false},"
            "\"output_schema\":{\"properties\":{\"id\":{\"type\":\"integer\"}}},"
            "\"idempotency\":{\"argument\":\"request_key\"},"
            "\"compensation\":{\"tool\":\"tool_" + next +
            "\",\"arguments\":{\"id\":\"$result.id\",\"query\":\"$args.query\"}}}";
  }
  return "{\"catalogue\":{\"stores\":{\"store_0\":{},\"store_1\":{}},\"tools\":[" + list + "]}}";
}

// The reply is copied into `reply_text`, then released with kiv_free, so no runtime buffer
// outlives the call. The function is true only when the reply starts with {"ok":true. On a null
// reply, `reply_text` keeps whatever it held before.
bool answers_ok(const char* operation, const std::string& request, std::string& reply_text) {
  char* reply = kiv_call(operation, request.c_str());
  if (reply == nullptr) return false;
  reply_text = reply;
  kiv_free(reply);
  return reply_text.starts_with("{\"ok\":true");
}

void BM_RulebookRead(benchmark::State& state) {
  std::size_t flows = 0;
  // 1 << 20 is 1,048,576 bytes, the target size of the request.
  const std::string request = rulebook_request(1 << 20, flows);
  std::string reply;
  // The clock starts after the request is built, so the per-call figure covers the calls and the
  // loop alone.
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    if (!answers_ok("rulebook_read", request, reply)) {
      state.SkipWithError(reply.c_str());
      return;
    }
    benchmark::DoNotOptimize(reply);
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * request.size()));
  state.counters["flows"] = static_cast<double>(flows);
  state.counters["request_bytes"] = static_cast<double>(request.size());
  // This is the mean milliseconds per call; for example, 2 s over 100 iterations gives 20 ms.
  state.counters["rulebook_read_1MB_ms"] = seconds / static_cast<double>(state.iterations()) * 1e3;
}
BENCHMARK(BM_RulebookRead)->Unit(benchmark::kMillisecond);

// The same request under "version", which parses it and reads nothing: the
// share of BM_RulebookRead that is reading and releasing the JSON itself.
void BM_RulebookRequestParseOnly(benchmark::State& state) {
  // It uses the same generator and size as BM_RulebookRead, so the two timings compare like for
  // like.
  std::size_t flows = 0;
  const std::string request = rulebook_request(1 << 20, flows);
  std::string reply;
  for (auto _ : state) {
    if (!answers_ok("version", request, reply)) {
      state.SkipWithError(reply.c_str());
      return;
    }
    benchmark::DoNotOptimize(reply);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * request.size()));
}
BENCHMARK(BM_RulebookRequestParseOnly)->Unit(benchmark::kMillisecond);

void BM_CatalogueLint(benchmark::State& state) {
  const int tools = static_cast<int>(state.range(0));
  const std::string request = catalogue_request(tools);
  std::string reply;
  for (auto _ : state) {
    if (!answers_ok("catalogue_lint", request, reply)) {
      state.SkipWithError(reply.c_str());
      return;
    }
    benchmark::DoNotOptimize(reply);
  }
  state.SetItemsProcessed(state.iterations() * tools);
  // This is the last iteration's reply, and every iteration sends the same request.
  state.counters["reply_bytes"] = static_cast<double>(reply.size());
}
BENCHMARK(BM_CatalogueLint)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
