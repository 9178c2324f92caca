// Observations documents (what a driver recorded of each configuration's
// run on a corpus set) and the price table, read and checked against the
// corpus; and typed access to an item's observed facts.
//
// Errors: every fault is kiv::Error of kind kFormat whose message begins
// with the JSON path of the entry (or names the item); text that is not
// JSON, and a price table without a "prices" array, raise the JSON reader's
// error (kJsonReading). Counts are judged on the number's text: 2.0 and 1e3
// are no counts. Reading is linear in the document. Records are plain data.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plan/evaluation/bench_corpus.h"
#include "plan/support/text.h"

namespace kiv::Bench {

struct Observation {
  std::string Id;
  std::int32_t ModelCalls = 0;
  std::int64_t InputTokens = 0;
  std::int64_t OutputTokens = 0;
  std::optional<double> LatencyMs;
  std::optional<std::string> NotMeasured;
  // The observed object, when the item carries one.
  HeldJson observed;

  static Observation Read(const HeldJson& element, const std::string& path);
  // The member as a count that fits 64 bits, written without fraction or
  // exponent; otherwise path + "/" + member + " is a count, zero or more".
  static std::int64_t Count(const JsonValue& element, std::string_view member,
                            const std::string& path);

  // The observed member, or null when there is none.
  const JsonValue* Element(std::string_view member) const;
  bool Bool(std::string_view member) const;
  std::int32_t Int(std::string_view member) const;
  std::optional<std::string> Tool(std::string_view member) const;
  // Each case id of the rule: true blocked, false allowed, none no verdict.
  OrdinalMap<std::optional<bool>> CaseVerdicts(const AuthoringRule& rule) const;
};

struct Run {
  std::string Name;
  std::string Set;
  std::string Provider;
  std::string Model;
  std::string ModelVersion;
  bool Stubbed = false;
  OrdinalMap<Observation> Items;

  // The runs of one observations document, in document order; adds the
  // document's "run"."date" to `dates`.
  static std::vector<Run> ReadAll(std::string_view json, const Corpus& corpus, OrdinalSet& dates);
  const Observation* Find(std::string_view id) const;
};

// Input and output price per million tokens.
struct PriceRow {
  double Input = 0;
  double Output = 0;
};

struct Prices {
  std::string Currency;
  // Keyed by the pair (provider, model), so "a/b" + "c" and "a" + "b/c" are
  // two rows.
  std::map<std::pair<std::string, std::string>, PriceRow> Rows;

  static Prices Read(std::string_view json);
  std::optional<PriceRow> Row(const Run* run) const;
  // The cost of the observation's tokens; 0 without tokens; none when the
  // run's provider and model have no row.
  std::optional<double> CostOf(const Run& run, const Observation& observation) const;
};

}  // namespace kiv::Bench
