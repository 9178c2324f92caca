// Whether an observed answer is correct for a benchmark calculation:
// numbers within a tolerance, lists of numbers position by position, tables
// row by row (in or out of order, cells in any column order), anything else
// as text after light normalisation with ASCII letter case ignored. No number
// is read out of text. A wrong or malformed observed answer is never an
// error, only false. Pure functions; thread-safe.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "plan/evaluation/bench_corpus.h"

namespace kiv::Bench::Answers {

// `observed` is null when the run recorded no answer.
bool Correct(const Calculation& calculation, const JsonValue* observed);
// Trimmed of white space, then of trailing full stops, then of white space.
std::string Plain(std::string_view text);
bool SameNumber(const JsonValue& expected, const JsonValue& observed, double tolerance);
bool SameTable(const Calculation& calculation, const JsonValue& observed);
// A row's cells in canonical order.
std::vector<const JsonValue*> Values(const JsonValue& row);
bool SameRow(const std::vector<const JsonValue*>& expected,
             const std::vector<const JsonValue*>& observed, double tolerance);

}  // namespace kiv::Bench::Answers
