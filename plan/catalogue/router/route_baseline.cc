/*
 * Compares a route report against a committed baseline, and builds, writes and reads baselines.
 * Collisions are matched by RouteBaseline::KeyOf, which ignores which tool of a pair was named
 * first. ByKey orders collisions by that key, so baselines and new-collision findings come out in
 * one stable order, and KeysOf gives the sets that the check looks keys up in. CheckBaseline adds
 * findings in a fixed order: rung, then rate, then new collisions. Collisions found only in the
 * baseline are listed apart and never make the check fail.
 */
#include "plan/catalogue/router/route_baseline.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "plan/support/errors.h"
#include "plan/support/json.h"
#include "plan/support/text.h"

namespace kiv {

namespace {

// Both public entry points come through here, so a null report raises a named argument error
// instead of being dereferenced.
const RouteReport& Required(const RouteReport* report) {
  if (report == nullptr) throw Error(ErrorKind::kArgument, "report: the route report is missing");
  return *report;
}

// The collisions sorted by key, each with its key.
std::vector<std::pair<std::string, const Collision*>> ByKey(const std::vector<Collision>& collisions) {
  std::vector<std::pair<std::string, const Collision*>> keyed;
  keyed.reserve(collisions.size());
  for (const Collision& collision : collisions) keyed.emplace_back(RouteBaseline::KeyOf(&collision), &collision);
  // The sort is stable, so collisions with equal keys, such as one pair reported both ways round,
  // keep their input order.
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return OrdinalLess{}(a.first, b.first); });
  return keyed;
}

OrdinalSet KeysOf(const std::vector<Collision>& collisions) {
  OrdinalSet keys;
  for (const Collision& collision : collisions) keys.insert(RouteBaseline::KeyOf(&collision));
  return keys;
}

// An absent or JSON null member yields the fallback; any other value that is not a string raises
// kJsonReading naming the member.
std::string Text(const JsonValue& root, std::string_view name, std::string fallback) {
  const JsonValue* value = root.Find(name);
  if (value == nullptr || value->is_null()) return fallback;
  if (!value->is_string()) {
    throw Error(ErrorKind::kJsonReading, "baseline: '" + std::string(name) + "' is not a string");
  }
  return value->string();
}

}  // namespace

std::string RouteBaseline::KeyOf(const Collision* collision) {
  if (collision == nullptr) throw Error(ErrorKind::kArgument, "collision: the collision is missing");
  // inOrder is true when First sorts before Second or equals it. Example: agent "a", First "z",
  // Second "b" gives "a", NUL, "b", NUL, "z", which is the same key as First "b", Second "z".
  const bool inOrder = !OrdinalLess{}(collision->Second, collision->First);
  const std::string& smaller = inOrder ? collision->First : collision->Second;
  const std::string& larger = inOrder ? collision->Second : collision->First;
  std::string key = collision->Agent;
  key += '\0';
  key += smaller;
  key += '\0';
  key += larger;
  return key;
}

std::string BaselineResult::ToString() const {
  if (Findings.empty()) return "the baseline holds";
  std::string text;
  // The messages are joined with a line feed between each pair and none after the last.
  for (std::size_t i = 0; i < Findings.size(); ++i) text += (i > 0 ? "\n" : "") + Findings[i].Message;
  return text;
}

void WriteJson(JsonWriter& writer, const RouteBaseline& baseline) {
  writer.BeginObject();
  writer.Key("version").String(baseline.Version);
  writer.Key("rung").String(baseline.Rung);
  // Raw writes the digits from Router::Number unquoted, so the rate reads back as a JSON number.
  writer.Key("resolve_rate").Raw(Router::Number(baseline.ResolveRate));
  writer.Key("collisions").BeginArray();
  for (const Collision& collision : baseline.Collisions) WriteJson(writer, collision);
  writer.EndArray();
  writer.EndObject();
}

RouteBaseline ReadBaseline(std::string_view json) {
  const JsonDocument document = JsonDocument::Parse(json);
  const JsonValue& root = document.root();
  if (!root.is_object()) throw Error(ErrorKind::kJsonReading, "baseline: the document is not an object");
  RouteBaseline baseline;
  // The version keeps its default "1" when the member is absent, while an absent rung reads as
  // empty, which CheckBaseline treats as no rung to compare.
  baseline.Version = Text(root, "version", baseline.Version);
  baseline.Rung = Text(root, "rung", "");
  if (const JsonValue* rate = root.Find("resolve_rate"); rate != nullptr && !rate->is_null()) {
    // A rate that is present must be a finite number; an absent or null rate leaves ResolveRate at
    // 0.
    if (!rate->is_number() || !std::isfinite(rate->number()))
      throw Error(ErrorKind::kJsonReading, "baseline: 'resolve_rate' is not a number");
    baseline.ResolveRate = rate->number();
  }
  if (const JsonValue* list = root.Find("collisions"); list != nullptr && !list->is_null()) {
    if (!list->is_array()) throw Error(ErrorKind::kJsonReading, "baseline: 'collisions' is not an array");
    for (const JsonValue& item : list->items()) {
      if (!item.is_object()) throw Error(ErrorKind::kJsonReading, "baseline: a collision is not an object");
      Collision collision;
      collision.Agent = Text(item, "agent", "");
      collision.First = Text(item, "first", "");
      collision.Second = Text(item, "second", "");
      if (const JsonValue* shared = item.Find("shared_terms"); shared != nullptr && shared->is_array()) {
        for (const JsonValue& term : shared->items()) {
          if (!term.is_string()) throw Error(ErrorKind::kJsonReading, "baseline: a shared term is not a string");
          collision.SharedTerms.push_back(term.string());
        }
      }
      baseline.Collisions.push_back(std::move(collision));
    }
  }
  return baseline;
}

namespace Router {

std::string Percent(double rate) {
  // A non-finite rate prints as 0.0%. Example: 0.9 becomes 90 and is written with one fixed
  // decimal as "90.0%".
  const double percent = std::isfinite(rate) ? rate * 100.0 : 0.0;
  char buffer[64];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, percent, std::chars_format::fixed, 1).ptr;
  return std::string(buffer, end) + "%";
}

BaselineResult CheckBaseline(const RouteReport* report, const RouteBaseline* baseline) {
  const RouteReport& given = Required(report);
  BaselineResult result;
  if (baseline == nullptr) {
    result.Findings.push_back({std::string(BaselineFinding::kAbsent),
                               "no baseline was given, so nothing was compared. Commit this run's report as the "
                               "baseline to gate the next one."});
    return result;
  }
  // An empty baseline rung skips this comparison, so a baseline read without a "rung" member never
  // reports that the rung moved.
  if (!baseline->Rung.empty() && baseline->Rung != given.Rung) {
    result.Findings.push_back(
        {std::string(BaselineFinding::kRungMoved),
         "the search chose " + given.Rung + " and the baseline records " + baseline->Rung +
             ". A rung is a reading of the whole catalogue, so this is the first thing to explain and everything "
             "below it may be a consequence."});
  }
  // The test is strictly less, so an equal rate passes. Example: a baseline of 0.9 and a report
  // resolving 7 of 8 probes (0.875) gives "fell from 90.0% to 87.5%".
  if (given.ResolveRate() < baseline->ResolveRate) {
    std::vector<std::string> stopped;
    stopped.reserve(given.Unresolved.size());
    // Lists every probe the new report leaves unresolved, each as agent/tool: "query" -> answer,
    // sorted ordinally and joined with "; ".
    for (const UnresolvedProbe& probe : given.Unresolved) {
      stopped.push_back(probe.Agent + "/" + probe.ExpectedTool + ": \"" + probe.Query + "\" -> " + probe.Answer);
    }
    SortOrdinal(stopped);
    std::string list;
    for (std::size_t i = 0; i < stopped.size(); ++i) list += (i > 0 ? "; " : "") + stopped[i];
    result.Findings.push_back({std::string(BaselineFinding::kRateFell),
                               "the resolve rate fell from " + Percent(baseline->ResolveRate) + " to " +
                                   Percent(given.ResolveRate()) + ". The probes that stopped resolving: " + list});
  }
  const OrdinalSet known = KeysOf(baseline->Collisions);
  // Walking in key order makes the new-collision findings deterministic. Each report collision
  // whose key the baseline lacks becomes a finding, with its shared terms separated by spaces, and
  // is also copied into NewCollisions.
  for (const auto& [key, collision] : ByKey(given.Collisions)) {
    if (known.contains(key)) continue;
    result.NewCollisions.push_back(*collision);
    std::string terms;
    for (std::size_t i = 0; i < collision->SharedTerms.size(); ++i) {
      terms += (i > 0 ? " " : "") + collision->SharedTerms[i];
    }
    result.Findings.push_back({std::string(BaselineFinding::kNewCollision),
                               collision->Agent + " cannot tell " + collision->First + " from " +
                                   collision->Second + ", and the baseline does not record it. They collide on: " +
                                   terms});
  }
  const OrdinalSet current = KeysOf(given.Collisions);
  // Baseline collisions that are absent from the report only go into ResolvedCollisions and add no
  // finding, so Passed is not affected.
  for (const auto& [key, collision] : ByKey(baseline->Collisions)) {
    if (!current.contains(key)) result.ResolvedCollisions.push_back(*collision);
  }
  return result;
}

RouteBaseline BaselineOf(const RouteReport* report) {
  const RouteReport& given = Required(report);
  RouteBaseline baseline;
  baseline.Rung = given.Rung;
  baseline.ResolveRate = given.ResolveRate();
  // The collisions are stored in key order, as RouteBaseline documents, and Version keeps its
  // default "1".
  for (const auto& [key, collision] : ByKey(given.Collisions)) baseline.Collisions.push_back(*collision);
  return baseline;
}

}  // namespace Router
}  // namespace kiv
