// Route baselines: the committed summary of an accepted route report (its
// rung, resolve rate and collisions), and the check of a new report against
// it. Every regression is a finding with a slug and a message: the rung
// moved, the resolve rate fell (with the probes that stopped resolving), a
// new collision appeared (with the terms the two tools share). Collisions
// that went away are listed, never findings. A build gate passes when the
// check has no findings.
//
// Errors (kiv::Error, kArgument): a null report or collision, named; a
// baseline document that is not one (ReadBaseline), kJsonReading. A check
// never fails otherwise. Re-entrant.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "plan/catalogue/router/route.h"

namespace kiv {

struct RouteBaseline {
  std::string Version = "1";
  std::string Rung;
  double ResolveRate = 0;
  // In key order.
  std::vector<Collision> Collisions;

  // The agent, NUL, the ordinally smaller tool name, NUL, the larger: one
  // key for a pair reported either way round.
  static std::string KeyOf(const Collision* collision);
};

struct BaselineFinding {
  static constexpr std::string_view kAbsent = "route_baseline_absent";
  static constexpr std::string_view kRungMoved = "route_rung_moved";
  static constexpr std::string_view kRateFell = "route_resolve_rate_fell";
  static constexpr std::string_view kNewCollision = "route_new_collision";

  std::string Slug;
  std::string Message;
  const std::string& ToString() const { return Message; }
};

struct BaselineResult {
  std::vector<BaselineFinding> Findings;
  std::vector<Collision> NewCollisions;
  std::vector<Collision> ResolvedCollisions;

  bool Passed() const { return Findings.empty(); }
  // "the baseline holds", or the messages joined with line feeds.
  std::string ToString() const;
};

// The baseline as JSON, members in order; the rate as Router::Number.
void WriteJson(JsonWriter& writer, const RouteBaseline& baseline);
// A baseline document: "rung" and "resolve_rate" as written, absent
// members at their defaults.
RouteBaseline ReadBaseline(std::string_view json);

namespace Router {

// A null baseline gives the one finding route_baseline_absent.
BaselineResult CheckBaseline(const RouteReport* report, const RouteBaseline* baseline);
RouteBaseline BaselineOf(const RouteReport* report);
// The rate times 100, one decimal, a full stop and "%": 87.5%.
std::string Percent(double rate);

}  // namespace Router
}  // namespace kiv
