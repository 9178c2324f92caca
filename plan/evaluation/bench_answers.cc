/*
 * Judges a benchmark answer by its calculation's result type: Correct dispatches to SameNumber, a
 * position-by-position number list, SameTable, or case-blind text compared through Plain. Tables
 * compare rows that Values has reduced to cells in a canonical order, so SameRow can pair cells by
 * position; the pointers Values returns point into the row, which must outlive them.
 */
#include "plan/evaluation/bench_answers.h"

#include <algorithm>
#include <cmath>
#include <list>

#include "plan/support/errors.h"
#include "plan/support/json.h"
#include "plan/support/text.h"

namespace kiv::Bench::Answers {
namespace {

// Space plus the ASCII controls from tab through carriage return: tab, line feed, vertical tab,
// form feed and carriage return.
bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// ASCII letters only; every other byte, including those of multi-byte characters, is left as it
// is.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

// The labelled answer must fit its result type; a corpus where it does not
// is a labelling fault, reported like the JSON reader's kind errors.
const JsonValue& ExpectedArray(const Calculation& calculation) {
  // An absent answer throws here as well, just like one that is not an array.
  if (!calculation.Answer.has_value() || !calculation.Answer->is_array())
    throw Error(ErrorKind::kJsonReading,
                "calculation '" + calculation.Id + "': the answer is not an array");
  return *calculation.Answer;
}

}  // namespace

// For example " Paris... " becomes "Paris"; the second trim removes any space left between the
// text and the stops.
std::string Plain(std::string_view text) {
  text = Trim(text);
  while (!text.empty() && text.back() == '.') text.remove_suffix(1);
  return std::string(Trim(text));
}

bool SameNumber(const JsonValue& expected, const JsonValue& observed, double tolerance) {
  if (!expected.is_number() || !observed.is_number()) return false;
  const double e = expected.number();
  const double o = observed.number();
  // The bound is a relative 1e-12 of the expected value (absolute below magnitude 1) plus the
  // tolerance: expected 1000, observed 1000.5, tolerance 0.5 gives a bound of 0.500000001, so they
  // match. A NaN on either side never matches.
  return std::fabs(e - o) <= std::max(1.0, std::fabs(e)) * 1e-12 + tolerance;
}

std::vector<const JsonValue*> Values(const JsonValue& row) {
  std::vector<const JsonValue*> cells;
  if (row.is_object()) {
    for (const JsonMember& member : row.members()) cells.push_back(&member.value);
  } else if (row.is_array()) {
    for (const JsonValue& item : row.items()) cells.push_back(&item);
  } else {
    cells.push_back(&row);
  }
  // Non-numbers sort first, by their string text with other kinds taken as empty text, then
  // numbers ascending; so {"b":3,"a":"x"} and [3,"x"] give the same cells. The stable sort keeps
  // ties, such as two booleans, in row order.
  std::stable_sort(cells.begin(), cells.end(), [](const JsonValue* a, const JsonValue* b) {
    if (a->is_number() != b->is_number()) return !a->is_number();
    const std::string_view at = a->is_string() ? std::string_view(a->string()) : "";
    const std::string_view bt = b->is_string() ? std::string_view(b->string()) : "";
    if (const int order = OrdinalCompare(at, bt); order != 0) return order < 0;
    return (a->is_number() ? a->number() : 0.0) < (b->is_number() ? b->number() : 0.0);
  });
  return cells;
}

bool SameRow(const std::vector<const JsonValue*>& expected,
             const std::vector<const JsonValue*>& observed, double tolerance) {
  if (expected.size() != observed.size()) return false;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const JsonValue& e = *expected[i];
    const JsonValue& o = *observed[i];
    // An expected number accepts only an observed number within tolerance; any other kind must
    // match exactly, with arrays and objects compared by their raw text.
    if (e.is_number()) {
      if (!SameNumber(e, o, tolerance)) return false;
      continue;
    }
    if (e.kind() != o.kind()) return false;
    switch (e.kind()) {
      case JsonKind::kString:
        if (e.string() != o.string()) return false;
        break;
      case JsonKind::kBoolean:
        if (e.boolean() != o.boolean()) return false;
        break;
      case JsonKind::kNull:
        break;
      default:
        if (e.raw() != o.raw()) return false;
    }
  }
  return true;
}

bool SameTable(const Calculation& calculation, const JsonValue& observed) {
  const JsonValue& expected = ExpectedArray(calculation);
  if (!observed.is_array() || observed.items().size() != expected.items().size()) return false;
  std::vector<std::vector<const JsonValue*>> want;
  std::list<std::vector<const JsonValue*>> pool;
  for (const JsonValue& row : expected.items()) want.push_back(Values(row));
  for (const JsonValue& row : observed.items()) pool.push_back(Values(row));
  if (calculation.Ordered) {
    // The row counts were checked equal above, so got never runs past the end of the pool.
    auto got = pool.begin();
    for (const auto& row : want)
      if (!SameRow(row, *got++, calculation.Tolerance)) return false;
    return true;
  }
  // Unordered rows are matched greedily: each expected row takes the first remaining observed row
  // it matches, and erasing that row keeps it from serving twice.
  for (const auto& row : want) {
    auto match = std::find_if(pool.begin(), pool.end(), [&](const auto& candidate) {
      return SameRow(row, candidate, calculation.Tolerance);
    });
    if (match == pool.end()) return false;
    pool.erase(match);
  }
  return true;
}

bool Correct(const Calculation& calculation, const JsonValue* observed) {
  if (observed == nullptr) return false;
  const std::string& type = calculation.ResultType;
  if (type == "number") return SameNumber(*calculation.Answer, *observed, calculation.Tolerance);
  if (type == "number[]") {
    if (!observed->is_array()) return false;
    const JsonValue& expected = ExpectedArray(calculation);
    if (observed->items().size() != expected.items().size()) return false;
    for (std::size_t i = 0; i < expected.items().size(); ++i)
      if (!SameNumber(expected.items()[i], observed->items()[i], calculation.Tolerance))
        return false;
    return true;
  }
  if (type == "table") return SameTable(calculation, *observed);
  // Any other result type, an empty one included, is compared as text and needs both answers to be
  // strings.
  if (!observed->is_string() || !calculation.Answer->is_string()) return false;
  return EqualIgnoringCase(Plain(calculation.Answer->string()), Plain(observed->string()));
}

}  // namespace kiv::Bench::Answers
