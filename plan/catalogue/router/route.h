// The router table and its route report. Router::Generate runs the ladder
// search over a catalogue, builds the term table at the chosen rung, reads
// every labelled probe against it, and writes the table as C# source that a
// host compiles into its own code (router_source.h); the route report says
// which rung was chosen, how many probes the table resolves, which it does
// not and what it answered instead, the chosen rung's collisions and the
// digests that tie the source to its inputs. Router::Analyse runs only the
// ladder search.
//
// Both run the search with one worker thread, so one set of inputs always
// gives the same source and report. Re-entrant; the options are only read.
//
// Errors (kiv::Error): null options are an argument error naming
// "options"; the ladder search's, the term table's and the source
// generator's errors pass unchanged.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plan/support/json_writer.h"
#include "plan/vocabulary/catalogue.h"
#include "plan/vocabulary/host_vocabulary.h"
#include "plan/vocabulary/ladder_reports.h"
#include "plan/vocabulary/lexicon.h"
#include "plan/vocabulary/rung.h"

namespace kiv {

struct RouteOptions {
  ::kiv::Catalogue Catalogue;
  // Null means the shared empty lexicon; the caller keeps it alive.
  const ::kiv::Lexicon* Lexicon = nullptr;
  std::string LexiconSha256;
  std::vector<Probe> Probes;
  std::string CatalogueSha256;
  // Written into the source as ToolkitVersion; null writes "".
  std::optional<std::string> GeneratorVersion = std::string("0.0.0-local");
  // Null means the shared English default.
  const HostVocabulary* Vocabulary = nullptr;
};

struct UnresolvedProbe {
  std::string Id;
  std::string Agent;
  std::string Query;
  std::string ExpectedTool;
  // The other tool, "ambiguous: a, b", "incomplete: x, y" or "none".
  std::string Answer;
};

struct RouteReport {
  std::string Version = "1";
  std::string Rung;
  int Resolved = 0;
  int Probes = 0;
  std::vector<Collision> Collisions;
  std::vector<UnresolvedProbe> Unresolved;
  std::string CatalogueSha256;
  std::string RouterSha256;
  std::string LexiconSha256;
  std::string VocabularySha256;
  bool TitlesWereNeeded = false;
  std::vector<RungReport> Ladder;

  // Resolved / Probes; 1 without probes. Computed on every read.
  double ResolveRate() const;
};

struct RouteResult {
  std::string Source;
  RouteReport Report;
  LadderReport Ladder;
};

// The report as JSON, members in their documented order ("resolve_rate"
// written from ResolveRate()).
void WriteJson(JsonWriter& writer, const UnresolvedProbe& probe);
void WriteJson(JsonWriter& writer, const RouteReport& report);
// A report document as WriteJson writes it; "resolve_rate" is not read,
// since the rate is always computed. Absent members keep their defaults;
// text that is not JSON or a member of the wrong type raises kJsonReading.
RouteReport ReadRouteReport(std::string_view json);

namespace Router {

LadderReport Analyse(const RouteOptions* options);
RouteResult Generate(const RouteOptions* options);

// Lower-case hexadecimal SHA-256 of the text's UTF-8 bytes; null counts as "".
std::string Sha256(std::optional<std::string_view> text);

// The term's rung name from the map; "L0" for a null map or a term it lacks.
std::string RungOf(const OrdinalMap<Rung>* rungs, std::string_view term);

// The answer an unresolved probe records for a selection.
std::string AnswerOf(bool resolved, const std::string& tool, const std::vector<std::string>& candidates,
                     const std::vector<std::string>& missing);

// A number as the reports write it: shortest round-trip digits, a full
// stop as decimal separator and "E" before an exponent, whatever the locale.
std::string Number(double value);

}  // namespace Router
}  // namespace kiv
