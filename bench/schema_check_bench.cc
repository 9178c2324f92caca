// Cost of the argument-schema check as the tool check runs it on every call:
// normalise the catalogue tool's schema, then check the arguments, compiling
// the schema's patterns afresh (once each) for the call.
//
// The tool is a 20-property schema with 3 patterns and 3 formats; the
// arguments are a typical proposed call that passes. The pattern-compilation
// benchmark isolates the share of a check spent in RE2 compiling.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/json/json.h"
#include "runtime/schema/checker.h"
#include "runtime/schema/normalisation.h"
#include "runtime/schema/patterns.h"

namespace brenmoor {
namespace {

constexpr const char* kTool = R"({
  "name": "create_ticket",
  "input_schema": {
    "type": "object",
    "properties": {
      "project": {"type": "string", "pattern": "^[A-Z][A-Z0-9]{1,9}$"},
      "ticket_id": {"type": "string", "pattern": "^[A-Z]+-[0-9]+$"},
      "reporter": {"type": "string", "format": "email"},
      "assignee": {"type": "string", "format": "email"},
      "due": {"type": "string", "format": "date-time"},
      "title": {"type": "string", "minLength": 1, "maxLength": 200},
      "body": {"type": "string", "maxLength": 20000},
      "priority": {"enum": ["low", "normal", "high", "urgent"]},
      "severity": {"type": "integer", "minimum": 1, "maximum": 5},
      "estimate_hours": {"type": "number", "exclusiveMinimum": 0, "multipleOf": 0.25},
      "labels": {"type": "array", "items": {"type": "string", "pattern": "^[a-z][a-z0-9-]*$"}, "maxItems": 10},
      "watchers": {"type": "array", "items": {"type": "string"}, "maxItems": 50},
      "component": {"type": "string"},
      "version": {"type": "string"},
      "environment": {"enum": ["dev", "staging", "prod"]},
      "confidential": {"type": "boolean"},
      "parent": {"type": ["string", "null"]},
      "story_points": {"type": "integer", "minimum": 0},
      "customer": {"type": "object", "properties": {"name": {"type": "string"}, "tier": {"type": "string"}}},
      "notify": {"type": "boolean"}
    },
    "required": ["project", "title", "reporter"],
    "additionalProperties": false
  }
})";

constexpr const char* kArguments = R"({
  "project": "OPS",
  "ticket_id": "OPS-1432",
  "reporter": "ana.lopez@example.com",
  "assignee": "sam.reed@example.com",
  "due": "2026-12-18T17:00:00Z",
  "title": "Rotate the staging database credentials",
  "body": "The staging credentials expire on Friday. Rotate them and update the vault entry.",
  "priority": "high",
  "severity": 2,
  "estimate_hours": 1.5,
  "labels": ["security", "staging", "db"],
  "environment": "staging",
  "confidential": true,
  "customer": {"name": "Internal", "tier": "gold"}
})";

json_value parsed_or_die(const char* text) {
  json_parse_result result = parse_json(text);
  if (!result.ok()) std::abort();
  return std::move(result.value);
}

void BM_NormaliseAndCheck(benchmark::State& state) {
  const json_value tool = parsed_or_die(kTool);
  const json_value arguments = parsed_or_die(kArguments);
  std::vector<argument_finding> findings;
  bool partial = false;
  for (auto _ : state) {
    const json_value schema = input_schema_of(tool);
    if (!check_arguments(schema, arguments, findings, partial) || partial) std::abort();
    benchmark::DoNotOptimize(findings.data());
  }
}
BENCHMARK(BM_NormaliseAndCheck);

// The row "schema check, 20 properties, 3 patterns": the check as a tool
// check runs it, with patterns seen before (the thread's store has them)
// and seen for the first time (each iteration a schema whose patterns differ
// in text, more of them than the store keeps).
void BM_SchemaCheckRow(benchmark::State& state) {
  const bool first_time = state.range(0) != 0;
  constexpr int kVariants = 1024;
  std::vector<json_value> tools;
  for (int i = 0; i < (first_time ? kVariants : 1); ++i) {
    std::string text = kTool;
    // A distinct but equivalent text for every pattern: a group that
    // matches only the empty string, right after the anchor.
    const std::string group = first_time ? "(?:x" + std::to_string(i) + "){0}" : "";
    for (std::size_t at = text.find("\"pattern\": \"^"); at != std::string::npos;
         at = text.find("\"pattern\": \"^", at + 1))
      text.insert(at + 14, group);
    tools.push_back(parsed_or_die(text.c_str()));
  }
  const json_value arguments = parsed_or_die(kArguments);
  std::vector<argument_finding> findings;
  bool partial = false;
  std::size_t next = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    const json_value schema = input_schema_of(tools[next]);
    next = (next + 1) % tools.size();
    if (!check_arguments(schema, arguments, findings, partial) || partial) std::abort();
    benchmark::DoNotOptimize(findings.data());
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  state.counters[first_time ? "schema_check_first_time_us" : "schema_check_seen_before_us"] =
      seconds / static_cast<double>(state.iterations()) * 1e6;
}
BENCHMARK(BM_SchemaCheckRow)->ArgName("first_time")->Arg(0)->Arg(1);

void BM_CheckOnly(benchmark::State& state) {
  const json_value schema = input_schema_of(parsed_or_die(kTool));
  const json_value arguments = parsed_or_die(kArguments);
  std::vector<argument_finding> findings;
  bool partial = false;
  for (auto _ : state) {
    if (!check_arguments(schema, arguments, findings, partial) || partial) std::abort();
    benchmark::DoNotOptimize(findings.data());
  }
}
BENCHMARK(BM_CheckOnly);

void BM_NormaliseOnly(benchmark::State& state) {
  const json_value tool = parsed_or_die(kTool);
  for (auto _ : state) {
    json_value schema = input_schema_of(tool);
    benchmark::DoNotOptimize(schema.members.data());
  }
}
BENCHMARK(BM_NormaliseOnly);

// The three patterns compiled once each, as one check compiles them.
void BM_PatternCompilationPerCheck(benchmark::State& state) {
  const std::vector<std::string> patterns = {"^[A-Z][A-Z0-9]{1,9}$", "^[A-Z]+-[0-9]+$",
                                             "^[a-z][a-z0-9-]*$"};
  for (auto _ : state) {
    pattern_cache cache;
    for (const std::string& pattern : patterns) {
      if (cache.find(pattern) == nullptr) std::abort();
    }
    benchmark::DoNotOptimize(cache.size());
  }
}
BENCHMARK(BM_PatternCompilationPerCheck);

// The same schema given as catalogue "params" (no patterns): normalisation
// builds the schema, then the check runs.
void BM_ParamsToolNormaliseAndCheck(benchmark::State& state) {
  const json_value tool = parsed_or_die(R"({"params": [
    {"name": "project", "type": "string", "required": true},
    {"name": "due", "type": "datetime"},
    {"name": "ticket", "type": "guid"},
    {"name": "severity", "type": "integer"},
    {"name": "estimate", "type": "decimal"},
    {"name": "notify", "type": "boolean"},
    {"name": "labels", "type": "string", "is_array": true},
    {"name": "priority", "type": "string", "enum_values": ["low", "normal", "high"]}]})");
  const json_value arguments = parsed_or_die(R"({"project": "OPS", "due": "2026-12-18T17:00:00Z",
    "ticket": "0123abcd-ef01-4567-89ab-cdef01234567", "severity": 2, "estimate": 1.5,
    "notify": true, "labels": ["a", "b"], "priority": "high"})");
  std::vector<argument_finding> findings;
  bool partial = false;
  for (auto _ : state) {
    const json_value schema = input_schema_of(tool);
    if (!check_arguments(schema, arguments, findings, partial) || partial) std::abort();
    benchmark::DoNotOptimize(findings.data());
  }
}
BENCHMARK(BM_ParamsToolNormaliseAndCheck);

}  // namespace
}  // namespace brenmoor

BENCHMARK_MAIN();
