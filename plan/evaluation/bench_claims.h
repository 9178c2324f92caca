// The benchmark's claims ("bars") about the system's own configurations,
// each marked met, missed or not assessed from the figures, with the
// evidence as detail lines. Comparative bars hold when the own configuration
// is not behind (or ahead of) every rival; zero bars hold when it lists no
// offending item. Claims never fail: a missing configuration or an
// unmeasured figure makes a bar "not assessed". Pure functions.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "plan/evaluation/bench_figures.h"

namespace kiv::Bench {

using Holds = std::function<bool(const Side& us, const Side& them)>;
using Miss = std::function<std::string(const Side& us, const Side& them)>;

std::vector<BenchBar> AuthoringBars(const std::vector<const Scored*>& scored);
std::vector<BenchBar> RequestBars(const std::vector<const Scored*>& scored,
                                  std::string_view own, std::string_view area);
BenchBar Against(std::string_view group, std::string_view key, std::string_view statement,
                 const Scored* ours, const std::vector<const Scored*>& rivals,
                 std::string_view ours_name, std::string_view rival_name, const Holds& holds,
                 const Miss& miss);
BenchBar Absolute(std::string_view group, std::string_view key, std::string_view statement,
                  const Scored* ours, std::string_view ours_name,
                  const std::vector<const Scored*>& all, std::string_view noun);
std::string Beyond(const Side& has, const Side& lacks, std::string_view key,
                   std::string_view phrase);
BenchBar NotAssessed(BenchBar bar, std::vector<std::string> why);

}  // namespace kiv::Bench
