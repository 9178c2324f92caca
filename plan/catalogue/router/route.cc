/*
 * Generates a router and reads and writes its route report. Generate runs the ladder search,
 * builds the term table at the chosen rung and puts each probe through the host vocabulary's
 * reader. It counts probes that reach their expected tool and records the rest with an answer
 * text, then emits the router source and hashes it. The report reader treats an absent or null
 * member as its default but throws on a member of the wrong type. The writer emits every field
 * plus a resolve_rate computed from the counts. Analyse runs only the search, with the same
 * lexicon and vocabulary defaults as Generate.
 */
#include "plan/catalogue/router/route.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <string>
#include <unordered_map>
#include <vector>

#include "plan/catalogue/router.h"
#include "plan/catalogue/router/router_source.h"
#include "plan/selection/ladder_search.h"
#include "plan/selection/reader.h"
#include "plan/support/errors.h"
#include "plan/support/json.h"
#include "plan/support/sha256.h"
#include "plan/vocabulary/terms_at.h"
#include "plan/vocabulary/vocabulary_file.h"

namespace kiv {

namespace {

const RouteOptions& Required(const RouteOptions* options) {
  if (options == nullptr) throw Error(ErrorKind::kArgument, "options: the route options are missing");
  return *options;
}

// The search always runs on one thread here. An empty lexicon tells the search that no lexicon was
// given.
LadderReport Search(const RouteOptions& options, const Lexicon& lexicon, const HostVocabulary& vocabulary) {
  return Vocabulary::SearchWith(options.Catalogue, options.Probes, lexicon.IsEmpty(), options.LexiconSha256, 1,
                                &vocabulary, [&](Rung rung) {
                                  return Vocabulary::TermsAt(&options.Catalogue, rung, &lexicon, &vocabulary);
                                });
}

std::string Joined(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& word : words) out += (out.empty() ? "" : ", ") + word;
  return out;
}

// Throws kJsonReading, naming the member and the type it should have held.
[[noreturn]] void WrongType(std::string_view name, std::string_view wanted) {
  throw Error(ErrorKind::kJsonReading, "route report: '" + std::string(name) + "' is not " + std::string(wanted));
}

// Absent and null members both come back as nullptr, so a null is read as the member's default.
const JsonValue* Member(const JsonValue& object, std::string_view name) {
  const JsonValue* value = object.Find(name);
  return value == nullptr || value->is_null() ? nullptr : value;
}

std::string TextOf(const JsonValue& object, std::string_view name, std::string fallback = {}) {
  const JsonValue* value = Member(object, name);
  if (value == nullptr) return fallback;
  if (!value->is_string()) WrongType(name, "a string");
  return value->string();
}

// An absent member gives 0. A non-integer, or a value outside 32 bits such as 3000000000, throws.
int IntOf(const JsonValue& object, std::string_view name) {
  const JsonValue* value = Member(object, name);
  if (value == nullptr) return 0;
  const std::optional<std::int64_t> number = value->integer();
  if (!number || *number < INT32_MIN || *number > INT32_MAX) WrongType(name, "a 32-bit integer");
  return static_cast<int>(*number);
}

bool BoolOf(const JsonValue& object, std::string_view name) {
  const JsonValue* value = Member(object, name);
  if (value == nullptr) return false;
  if (!value->is_boolean()) WrongType(name, "a boolean");
  return value->boolean();
}

const std::vector<JsonValue>& ItemsOf(const JsonValue& object, std::string_view name) {
  // The static empty list lets an absent member be returned by reference without a dangling
  // temporary.
  static const std::vector<JsonValue> kNone;
  const JsonValue* value = Member(object, name);
  if (value == nullptr) return kNone;
  if (!value->is_array()) WrongType(name, "an array");
  return value->items();
}

// Any missing field of a collision is read as an empty string, and a missing shared_terms list as
// no terms.
Collision CollisionOf(const JsonValue& item) {
  if (!item.is_object()) WrongType("collisions", "a list of objects");
  Collision collision{TextOf(item, "agent"), TextOf(item, "first"), TextOf(item, "second"), {}};
  for (const JsonValue& term : ItemsOf(item, "shared_terms")) {
    if (!term.is_string()) WrongType("shared_terms", "a list of strings");
    collision.SharedTerms.push_back(term.string());
  }
  return collision;
}

}  // namespace

// Parse errors from JsonDocument pass unchanged. The version keeps its default when absent. The
// resolve_rate member is never read, because ResolveRate recomputes it from resolved and probes.
RouteReport ReadRouteReport(std::string_view json) {
  const JsonDocument document = JsonDocument::Parse(json);
  const JsonValue& root = document.root();
  if (!root.is_object()) WrongType("the document", "an object");
  RouteReport report;
  report.Version = TextOf(root, "version", report.Version);
  report.Rung = TextOf(root, "rung");
  report.Resolved = IntOf(root, "resolved");
  report.Probes = IntOf(root, "probes");
  for (const JsonValue& item : ItemsOf(root, "collisions")) report.Collisions.push_back(CollisionOf(item));
  for (const JsonValue& item : ItemsOf(root, "unresolved")) {
    if (!item.is_object()) WrongType("unresolved", "a list of objects");
    report.Unresolved.push_back({TextOf(item, "id"), TextOf(item, "agent"), TextOf(item, "query"),
                                 TextOf(item, "expected_tool"), TextOf(item, "answer")});
  }
  report.CatalogueSha256 = TextOf(root, "catalogue_sha256");
  report.RouterSha256 = TextOf(root, "router_sha256");
  report.LexiconSha256 = TextOf(root, "lexicon_sha256");
  report.VocabularySha256 = TextOf(root, "vocabulary_sha256");
  report.TitlesWereNeeded = BoolOf(root, "titles_were_needed");
  for (const JsonValue& item : ItemsOf(root, "ladder")) {
    if (!item.is_object()) WrongType("ladder", "a list of objects");
    RungReport rung;
    rung.Rung = TextOf(item, "rung");
    rung.Holds = BoolOf(item, "holds");
    for (const JsonValue& collision : ItemsOf(item, "collisions")) rung.Collisions.push_back(CollisionOf(collision));
    rung.Score = IntOf(item, "score");
    rung.Probes = IntOf(item, "probes");
    rung.Terms = IntOf(item, "terms");
    report.Ladder.push_back(std::move(rung));
  }
  return report;
}

// Zero probes count as a full rate of 1.0; otherwise, for example, 3 resolved of 4 gives 0.75.
double RouteReport::ResolveRate() const {
  return Probes == 0 ? 1.0 : static_cast<double>(Resolved) / static_cast<double>(Probes);
}

void WriteJson(JsonWriter& writer, const UnresolvedProbe& probe) {
  writer.BeginObject();
  writer.Key("id").String(probe.Id);
  writer.Key("agent").String(probe.Agent);
  writer.Key("query").String(probe.Query);
  writer.Key("expected_tool").String(probe.ExpectedTool);
  writer.Key("answer").String(probe.Answer);
  writer.EndObject();
}

void WriteJson(JsonWriter& writer, const RouteReport& report) {
  writer.BeginObject();
  writer.Key("version").String(report.Version);
  writer.Key("rung").String(report.Rung);
  writer.Key("resolved").Int(report.Resolved);
  writer.Key("probes").Int(report.Probes);
  // The rate is written raw through Router::Number, so a non-finite value still yields valid JSON.
  writer.Key("resolve_rate").Raw(Router::Number(report.ResolveRate()));
  writer.Key("collisions").BeginArray();
  for (const Collision& collision : report.Collisions) WriteJson(writer, collision);
  writer.EndArray();
  writer.Key("unresolved").BeginArray();
  for (const UnresolvedProbe& probe : report.Unresolved) WriteJson(writer, probe);
  writer.EndArray();
  writer.Key("catalogue_sha256").String(report.CatalogueSha256);
  writer.Key("router_sha256").String(report.RouterSha256);
  writer.Key("lexicon_sha256").String(report.LexiconSha256);
  writer.Key("vocabulary_sha256").String(report.VocabularySha256);
  writer.Key("titles_were_needed").Bool(report.TitlesWereNeeded);
  writer.Key("ladder").BeginArray();
  for (const RungReport& rung : report.Ladder) WriteJson(writer, rung);
  writer.EndArray();
  writer.EndObject();
}

namespace Router {

std::string Number(double value) {
  // Non-finite values become "0". to_chars gives the shortest form that reads back to the same
  // double, and its exponent is upper-cased, so 1e-07 becomes "1E-07".
  if (!std::isfinite(value)) return "0";
  char buffer[64];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  std::string text(buffer, end);
  for (char& c : text)
    if (c == 'e') c = 'E';
  return text;
}

// An absent text is hashed as the empty string.
std::string Sha256(std::optional<std::string_view> text) { return Sha256Hex(text.value_or(std::string_view())); }

// A null map, or a term the map lacks, both give L0's name.
std::string RungOf(const OrdinalMap<Rung>* rungs, std::string_view term) {
  if (rungs != nullptr) {
    const auto found = rungs->find(term);
    if (found != rungs->end()) return std::string(NameOf(found->second));
  }
  return std::string(NameOf(Rung::L0));
}

// The checks run in order: the tool when resolved, then two or more candidates as "ambiguous",
// then missing entities as "incomplete", and otherwise "none". A single unresolved candidate with
// nothing missing therefore reads "none".
std::string AnswerOf(bool resolved, const std::string& tool, const std::vector<std::string>& candidates,
                     const std::vector<std::string>& missing) {
  if (resolved) return tool;
  if (candidates.size() >= 2) return "ambiguous: " + Joined(candidates);
  if (!missing.empty()) return "incomplete: " + Joined(missing);
  return "none";
}

LadderReport Analyse(const RouteOptions* options) {
  const RouteOptions& given = Required(options);
  const Lexicon& lexicon = given.Lexicon != nullptr ? *given.Lexicon : Lexicon::Empty();
  const HostVocabulary& vocabulary = given.Vocabulary != nullptr ? *given.Vocabulary : HostVocabulary::Shared();
  return Search(given, lexicon, vocabulary);
}

RouteResult Generate(const RouteOptions* options) {
  const RouteOptions& given = Required(options);
  const Lexicon& lexicon = given.Lexicon != nullptr ? *given.Lexicon : Lexicon::Empty();
  const HostVocabulary& vocabulary = given.Vocabulary != nullptr ? *given.Vocabulary : HostVocabulary::Shared();

  RouteResult result;
  result.Ladder = Search(given, lexicon, vocabulary);
  // A chosen name that does not parse builds L0's table, while report.Rung below keeps the chosen
  // name as given.
  const Rung rung = RungNamed(result.Ladder.Chosen).value_or(Rung::L0);
  // TermsAt already gives its rows in ordinal order of name (a stable order).
  const TermTable table = Vocabulary::TermsAt(&given.Catalogue, rung, &lexicon, &vocabulary);

  RouteReport& report = result.Report;
  report.Rung = result.Ladder.Chosen;
  report.Probes = static_cast<int>(given.Probes.size());
  report.CatalogueSha256 = given.CatalogueSha256;
  report.LexiconSha256 = given.LexiconSha256;
  // The vocabulary digest is taken over its canonical form, so two vocabularies that canonicalise
  // alike share a digest.
  report.VocabularySha256 = VocabularyFile::DigestOf(VocabularyFile::Canonical(vocabulary));
  report.TitlesWereNeeded = result.Ladder.TitlesWereNeeded;
  report.Ladder = result.Ladder.Rungs;
  // Only the chosen rung's collisions are copied; if no searched rung bears that name, the report
  // lists none.
  for (const RungReport& searched : result.Ladder.Rungs) {
    if (searched.Rung == report.Rung) {
      report.Collisions = searched.Collisions;
      break;
    }
  }

  const auto reader = vocabulary.Reader();
  // Each agent's tools, sorted once for all its probes.
  std::unordered_map<std::string, std::vector<std::string>> visible_to;
  // Each agent's visible tools are computed on its first probe and reused for the rest.
  for (const Probe& probe : given.Probes) {
    auto known = visible_to.find(probe.Agent);
    if (known == visible_to.end())
      known = visible_to.emplace(probe.Agent, VisibleTo(&given.Catalogue, probe.Agent)).first;
    const std::vector<std::string>& visible = known->second;
    const Selection answer = reader->Select(table, probe.Query, visible, probe.Agent);
    // A probe counts only when resolved to its expected tool. A resolution to another tool is
    // recorded as unresolved, with that tool's name as the answer.
    if (answer.IsResolved() && answer.Tool == probe.ExpectedTool) {
      ++report.Resolved;
      continue;
    }
    report.Unresolved.push_back({probe.Id, probe.Agent, probe.Query, probe.ExpectedTool,
                                 AnswerOf(answer.IsResolved(), answer.Tool, answer.Candidates, answer.Missing)});
  }

  // The router is emitted from the same table the probes were scored against, and its digest
  // covers the emitted source.
  result.Source = Emit(table, report.Rung, given, report.VocabularySha256);
  report.RouterSha256 = Sha256(result.Source);
  return result;
}

}  // namespace Router
}  // namespace kiv
