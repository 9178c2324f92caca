// The runtime's JSON layer and the entry on realistic requests: kiv_call for
// argument_digest on a small and a 100 KB value, and reader and canonical
// writer throughput on a catalogue-like document.
#include <cstring>
#include <string>

#include <benchmark/benchmark.h>

#include "brenmoor_runtime.h"
#include "runtime/json/call_arena.h"
#include "runtime/json/json.h"

namespace {

// The arguments of one typical tool call.
constexpr char kSmallRequest[] =
    R"({"value":{"to":"ops@example.com","subject":"Weekly report","attachments":["report.pdf"],"priority":1}})";

// A catalogue-like document of about `bytes` bytes: tools with names, flags,
// numbers, escaped descriptions and parameter lists.
std::string catalogue_text(std::size_t bytes) {
  // Whole tools are appended until the size reaches `bytes`, so the text overshoots by up to one
  // tool plus the closing "]}".
  std::string text = "{\"tools\":[";
  for (int i = 0; text.size() < bytes; ++i) {
    if (i > 0) text += ',';
    text += R"({"name":"tool_)" + std::to_string(i) +
            R"(","read_only":false,"destructive":)" + (i % 3 == 0 ? "true" : "false") +
            R"(,"description":"Sends the \"weekly\" report to\nthe team \u00e9t\u00e9 /)" +
            std::to_string(i) + R"(","cost":)" + std::to_string(i * 0.25) +
            R"(,"params":[{"name":"to","type":"string","required":true},)" +
            R"({"name":"count","type":"integer","minimum":0,"maximum":1000}]})";
  }
  text += "]}";
  return text;
}

std::string digest_request(std::size_t value_bytes) {
  // The catalogue text becomes the "value" member, so the request is a few bytes larger than
  // `value_bytes`.
  return "{\"value\":" + catalogue_text(value_bytes) + "}";
}

void check_ok(const char* reply, benchmark::State& state) {
  // The 21 characters compared are exactly {"ok":true,"result":", so the reply must be ok with a
  // string result.
  if (reply == nullptr || std::strncmp(reply, "{\"ok\":true,\"result\":\"", 21) != 0)
    state.SkipWithError("argument_digest did not answer ok");
}

void BM_KivCallArgumentDigestSmall(benchmark::State& state) {
  for (auto _ : state) {
    char* reply = kiv_call("argument_digest", kSmallRequest);
    check_ok(reply, state);
    kiv_free(reply);
  }
  // The size excludes the array's terminating NUL.
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(sizeof kSmallRequest - 1));
}
BENCHMARK(BM_KivCallArgumentDigestSmall);

void BM_KivCallArgumentDigest100KB(benchmark::State& state) {
  const std::string request = digest_request(100 * 1024);
  for (auto _ : state) {
    char* reply = kiv_call("argument_digest", request.c_str());
    check_ok(reply, state);
    kiv_free(reply);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(request.size()));
}
BENCHMARK(BM_KivCallArgumentDigest100KB);

void BM_KivCallVersion(benchmark::State& state) {
  for (auto _ : state) {
    // The version operation is called with a null request, which times the entry with no request
    // text.
    char* reply = kiv_call("version", nullptr);
    benchmark::DoNotOptimize(reply);
    kiv_free(reply);
  }
}
BENCHMARK(BM_KivCallVersion);

void BM_ParseJson(benchmark::State& state) {
  const std::string text = catalogue_text(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    // Read into a per-call arena, as the entry reads every request.
    brenmoor::call_arena arena;
    std::string error;
    const brenmoor::json_value* parsed = arena.read(text, error);
    if (parsed == nullptr) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(parsed);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
  state.counters["json_parse_MB_per_s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * static_cast<double>(text.size()) / 1e6,
      benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ParseJson)->Arg(4 * 1024)->Arg(100 * 1024)->Arg(1024 * 1024);

void BM_CanonicalText(benchmark::State& state) {
  const std::string text = catalogue_text(static_cast<std::size_t>(state.range(0)));
  // The document is parsed once outside the loop, so only canonical writing is timed.
  const brenmoor::json_value value = brenmoor::parse_json(text).value;
  std::size_t written = 0;
  for (auto _ : state) {
    std::string canonical = brenmoor::canonical_text(value);
    written = canonical.size();
    benchmark::DoNotOptimize(canonical.data());
  }
  // `written` comes from the last iteration; each iteration writes the same value, so the size is
  // the same for all.
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(written));
  state.counters["canonical_write_MB_per_s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * static_cast<double>(written) / 1e6,
      benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CanonicalText)->Arg(4 * 1024)->Arg(100 * 1024)->Arg(1024 * 1024);

// An object of 200,000 members: the duplicate-name check must stay linear.
void BM_ParseWideObject(benchmark::State& state) {
  std::string text = "{";
  // The names m0 to m199999 are distinct; with "last" appended, 200,001 members are expected,
  // which the loop checks.
  for (int i = 0; i < 200000; ++i) text += "\"m" + std::to_string(i) + "\":" + std::to_string(i) + ",";
  text += "\"last\":0}";
  for (auto _ : state) {
    brenmoor::json_parse_result parsed = brenmoor::parse_json(text);
    if (parsed.value.members.size() != 200001) state.SkipWithError("wide object misread");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ParseWideObject)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
