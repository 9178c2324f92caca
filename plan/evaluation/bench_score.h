// The head-to-head benchmark scorer: reads a corpus directory, any number
// of observations documents and a price table, turns every observed
// configuration into figures, derives the bars and renders the JSON and
// Markdown reports. It makes no model or network call; apart from reading
// the corpus directory (and its "prices.json" when no price text is given)
// it is a pure function of its inputs.
//
// Errors: every fault ends the scoring with kiv::Error (nothing is
// rendered): kFormat for the readers' and the scorer's own messages (a
// repeated run, a bad date, a figure that is not a finite number),
// kInputOutput, kJsonReading and kArgument as the readers raise them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plan/evaluation/bench_figures.h"

namespace kiv::Bench {

BenchReport Score(const std::string& corpus_directory, const std::vector<std::string>& observations,
                  const std::optional<std::string>& date,
                  const std::optional<std::string>& prices_json);

// Whether the text is a calendar date written YYYY-MM-DD.
bool ValidDate(std::string_view text);

std::string ResolveDate(const std::optional<std::string>& given, const OrdinalSet& recorded);

Scored ScoreAuthoring(std::string_view name, const std::vector<Run>& runs, const Corpus& corpus,
                      const Prices& prices);
Scored ScoreRequests(std::string_view name, const std::vector<Run>& runs, const Corpus& corpus,
                     const Prices& prices);

OrdinalSet Accepted(const RatchetCase& item);
OrdinalSet Named(const RatchetCase& item);

// Of a non-empty list sorted ascending.
double Median(const std::vector<double>& sorted);
double P95(const std::vector<double>& sorted);

}  // namespace kiv::Bench
