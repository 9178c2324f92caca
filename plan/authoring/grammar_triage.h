// Grammar triage across tenants.
//
// Grammar reports of many tenants are pooled outside the library into one
// count per shape. The triage keeps the shapes that enough tenants share,
// writes up to three synthetic turns for each (fixed sample words in place
// of the placeholders, kept only when they reduce to that very shape),
// records how the current reader reads them, and offers a parity suite (a
// probe document of the synthetic turns) per shape. After a release of the
// reader, ShippedSince finds the earlier entries whose synthetic turns are
// now all read differently, and ShippedFile / ReleaseNote record them.
//
// Documents are canonical JSON (VocabularyMiner::Canonical) and one line
// feed. Every call builds its own reading and keeps nothing; calls may run
// on several threads. Errors: missing inputs or catalogue are an argument
// error naming "inputs"; outside documents that are not what they should be
// are format errors beginning with the offending entry's JSON pointer.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plan/authoring/json_node.h"
#include "plan/authoring/miner_reading.h"

namespace kiv {

// One shape pooled across tenants (the caller's).
struct PooledShape {
  std::string Shape;
  std::int32_t Tenants = 0;
  std::int32_t Reports = 0;
  std::int32_t Turns = 0;
};

// One triaged shape.
struct TriageEntry {
  std::string Shape;
  // The first 12 hexadecimal digits of the shape's SHA-256.
  std::string Digest;
  std::int32_t Tenants = 0;
  std::int32_t Reports = 0;
  std::int32_t Turns = 0;
  std::vector<std::string> Synthetic;  // at most TurnsPerShape
  std::vector<std::string> Readings;   // one per synthetic turn
  std::string Verdict;
  std::string DecidedBy;
  std::string Tool;
};

// A triage file read back.
struct TriageFile {
  std::optional<std::string> Agent;
  std::vector<TriageEntry> Entries;
};

namespace GrammarTriage {

inline constexpr std::string_view Schema = "kiv-grammar-triage/1";
inline constexpr std::int32_t DefaultMinTenants = 2;
inline constexpr std::size_t TurnsPerShape = 3;
inline constexpr std::string_view EmptyVocabulary = "{\"version\": 1}";
// The sample words that stand in for placeholders, by variant modulo 3.
inline constexpr std::array<std::string_view, 3> Values = {"acme", "northwind", "fabrikam"};
inline constexpr std::array<std::string_view, 3> Identifiers = {"ref_7", "p9", "inv_204"};
inline constexpr std::array<std::string_view, 3> Dates = {"today", "march", "yesterday"};
inline constexpr std::array<std::string_view, 3> Numbers = {"42", "7", "1200"};
inline constexpr std::array<std::string_view, 3> Unknown = {"zorbel", "quillon", "vashet"};

// The shapes that at least max(1, min_tenants) tenants reported, made
// concrete and read, most widely shared first (tenants, reports, turns
// descending, then shape in ordinal order).
std::vector<TriageEntry> Triage(const std::vector<PooledShape>& pooled, const MinerInputs* inputs,
                                std::optional<std::string_view> agent, std::int32_t min_tenants);

// The triage file of the entries in their order; `model` is the catalogue
// document the parity suites carry (null: none).
std::string File(const std::vector<TriageEntry>& entries, const JsonNode* model,
                 std::optional<std::string_view> agent);

// The entry's parity suite: its synthetic turns as probes at L3.
JsonNode ParitySuite(const TriageEntry& entry, const JsonNode* model, std::optional<std::string_view> agent);

// The earlier entries whose every synthetic turn is now read to another
// shape or another reading, in their order.
std::vector<TriageEntry> ShippedSince(const std::vector<TriageEntry>& previous, const MinerInputs* inputs,
                                      std::optional<std::string_view> agent);

// The record of what shipped in a release (null release: none given).
std::string ShippedFile(const std::vector<TriageEntry>& shipped, std::optional<std::string_view> release);

// "Reader <release>: turns of the shape `<shape>` are now read (reported by
// <n> customer(s); triage <digest>)."
std::string ReleaseNote(const TriageEntry& entry, std::string_view release);

// Pooled shapes from a JSON array of objects with "shape", "tenants",
// "reports" and "turns". A count that is not an integer from 0 to
// 2,147,483,647, or a shape token outside the grammar alphabet, is a format
// error beginning with the entry's pointer ("/3/tenants: ...").
std::vector<PooledShape> ReadPooled(std::string_view json);

// A triage file, read strictly: its schema, alphabet digest and every
// member of every entry must be as File writes them; an entry's digest that
// is not 12 lower-case hexadecimal digits is a format error naming its
// pointer ("/entries/0/digest: ...").
TriageFile ReadFile(std::string_view json);

}  // namespace GrammarTriage
}  // namespace kiv
