/*
 * Builds the benchmark's figures and renders them as JSON objects or table cells. A Figure comes
 * from one of four factories. Write and Cell branch on Status and IsRatio and print numbers
 * through Number after RoundAway. Scored finds figures by key for Side, which copies the count,
 * total and unrounded Raw value.
 */
#include "plan/evaluation/bench_figures.h"

#include <charconv>
#include <cmath>

#include "plan/catalogue/indented_writer.h"
#include "plan/support/errors.h"

namespace kiv::Bench {
namespace {

// The largest double below one half: adding it and cutting the fraction
// rounds halves away from zero without carrying values just below a half.
constexpr double kBelowHalf = 0.49999999999999994;
// At or beyond this magnitude a double has no fraction left to round.
constexpr double kRoundLimit = 1e16;

}  // namespace

double RoundAway(double value, int places) {
  // The negated test also returns NaN unchanged.
  if (!(std::fabs(value) < kRoundLimit)) return value;
  const double scale = std::pow(10.0, places);
  const double product = value * scale;
  // Adding just under one half before truncating rounds halves away from zero: 2.5 becomes 3 and
  // -2.5 becomes -3. 0.49999999999999994 sums to 0.9999999999999999 and truncates to 0 instead of
  // carrying to 1.
  return std::trunc(product + std::copysign(kBelowHalf, product)) / scale;
}

std::string Number(double value, int places) {
  // 309 digits before the point at most, a sign, a point and 15 places.
  char buffer[400];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, places);
  // A failed conversion gives an empty string.
  if (result.ec != std::errc()) return std::string();
  return std::string(buffer, result.ptr);
}

std::string Cell(const Figure& figure) { return figure.Cell(); }

Figure Figure::Ratio(std::int32_t count, std::int32_t total) {
  Figure figure;
  figure.Count = count;
  figure.Total = total;
  figure.IsRatio = true;
  // Value and Raw hold the count, so a Side reads it like any number.
  figure.Value = figure.Raw = count;
  return figure;
}

Figure Figure::Number(double value, std::int32_t places, std::optional<std::string> unit) {
  if (places < 0 || places > kMaxPlaces)
    throw Error(ErrorKind::kArgument, "digits: a number figure prints 0 to 15 places");
  Figure figure;
  figure.Raw = value;
  // Value is rounded once here; Raw keeps the input as given.
  figure.Value = RoundAway(value, places);
  figure.Places = places;
  figure.Unit = std::move(unit);
  return figure;
}

Figure Figure::Unmeasured(std::string reason) {
  Figure figure;
  figure.Status = "unmeasured";
  figure.Reason = std::move(reason);
  return figure;
}

Figure Figure::Unpriced(const Run* run) {
  Figure figure;
  figure.Status = "unpriced";
  figure.Reason = run == nullptr ? std::string("no price row")
                                 : "no price row for " + run->Provider + "/" + run->Model;
  return figure;
}

void Figure::Write(IndentedJsonWriter& writer) const {
  writer.BeginObject().Key("status").String(Status);
  if (!Measured()) {
    writer.Key("reason");
    if (Reason)
      writer.String(*Reason);
    else
      writer.Null();
  } else if (IsRatio) {
    writer.Key("count").Int(Count).Key("of").Int(Total);
  } else {
    writer.Key("value");
    // Written as raw JSON text so the value keeps exactly the printed places; 0.5 with two places
    // appears as 0.50.
    writer.Json(Bench::Number(Value, Places));
    if (Unit) writer.Key("unit").String(*Unit);
  }
  writer.EndObject();
}

std::string Figure::Cell() const {
  if (!Measured()) return Status + ": " + Reason.value_or("");
  if (IsRatio) {
    // A total of zero gives 0%, as in "0/0 (0.0%)". One of 16 gives 6.25, rounded to 6.3.
    const double share = Total == 0 ? 0.0 : static_cast<double>(Count) * 100.0 / Total;
    return std::to_string(Count) + "/" + std::to_string(Total) + " (" +
           Bench::Number(RoundAway(share, 1), 1) + "%)";
  }
  std::string text = Bench::Number(Value, Places);
  if (Unit) text += " " + *Unit;
  return text;
}

void Scored::Add(std::string key, std::string label, Bench::Figure figure) {
  Figures.push_back(NamedFigure{std::move(key), std::move(label), std::move(figure)});
}

// Linear search: when a key was added twice, the first figure wins.
const Figure& Scored::Of(std::string_view key) const {
  for (const NamedFigure& entry : Figures)
    if (entry.Key == key) return entry.Figure;
  throw Error(ErrorKind::kInvalidOperation,
              "configuration " + Name + " has no figure " + std::string(key));
}

// `source` must outlive this Side, which keeps a pointer to it. A missing key raises
// kInvalidOperation here.
Side::Side(const Scored& source, std::string_view key) : Source(&source), Name(source.Name) {
  const Bench::Figure& figure = source.Of(key);
  Count = figure.Count;
  Total = figure.Total;
  Value = figure.Raw;
}

}  // namespace kiv::Bench
