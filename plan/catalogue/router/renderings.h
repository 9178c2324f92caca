// Report lines for a person reading the `kiv` tool's output: the ladder
// search (which rung holds, which ties, which was chosen, and notes on why
// a rung's figures may mislead), slip audits of term tables, and what the
// lexicon's guard words cost a term table in time and size. Lines carry no
// line end. Counts in slip and cost lines are grouped in threes with commas,
// and no number anywhere depends on the user's locale.
//
// Errors (kiv::Error, kArgument): a null ladder, audit list, guarded table
// or bare table, named "ladder", "audits", "guarded" or "bare" (the guarded
// table checked first). Re-entrant.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "plan/vocabulary/ladder_reports.h"
#include "plan/vocabulary/term_table.h"

namespace kiv {
namespace Verbs {

// A build time as the caller measured it.
using Duration = std::chrono::duration<double, std::milli>;

// The number with its thousands grouped by commas: 12,345.
std::string Grouped(std::int64_t count);

std::vector<std::string> RenderLadder(const LadderReport* ladder);
std::vector<std::string> RenderSlips(const std::vector<SlipAudit>* audits);

// Two lines: the time and size of the table built with the lexicon's guard
// words and without them, then how many guard words there are. A plain list
// of rows has no verbs, lemmas or table guards of its own.
std::vector<std::string> RenderTableCost(const TermTable* guarded, Duration withGuards, const TermTable* bare,
                                         Duration without);
std::vector<std::string> RenderTableCost(const std::vector<ToolTerms>* guarded, Duration withGuards,
                                         const std::vector<ToolTerms>* bare, Duration without);

// The whole milliseconds of a duration, cut toward zero; NaN gives 0 and a
// value at or beyond 2^63 the largest 64-bit count.
std::int64_t Milliseconds(Duration duration);

}  // namespace Verbs
}  // namespace kiv
