// The benchmark's value records: a figure (a ratio of counts, a number with
// a unit, or the statement that it was not measured or not priced, which is
// never printed as zero), a scored configuration, one side of a comparison,
// a bar (one claim with its verdict) and the scorer's result.
//
// Numbers are written by std::to_chars in fixed notation with a full stop,
// never through a locale. Number figures round halves away from zero, and so
// do ratio percentages ("1/16 (6.3%)").
//
// Errors: Number with more than 15 places raises kArgument ("digits");
// Scored::Of of a key never added raises kInvalidOperation. Plain records,
// only read once built.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "plan/evaluation/bench_observations.h"
#include "plan/support/text.h"

namespace kiv {

class IndentedJsonWriter;

namespace Bench {

// Most decimal places a number figure prints.
inline constexpr int kMaxPlaces = 15;

struct Figure {
  std::string Status = "measured";
  std::optional<std::string> Reason;
  std::int32_t Count = 0;
  std::int32_t Total = 0;
  bool IsRatio = false;
  double Value = 0;
  std::int32_t Places = 0;
  std::optional<std::string> Unit;
  double Raw = 0;

  bool Measured() const { return Status == "measured"; }

  static Figure Ratio(std::int32_t count, std::int32_t total);
  static Figure Number(double value, std::int32_t places, std::optional<std::string> unit);
  static Figure Unmeasured(std::string reason);
  static Figure Unpriced(const Run* run);

  void Write(IndentedJsonWriter& writer) const;
  std::string Cell() const;
};

// The value in fixed-point notation with exactly `places` decimals.
std::string Number(double value, int places);
// `value` rounded to `places` decimals, halves away from zero; values of
// magnitude 10^16 or more are returned unchanged.
double RoundAway(double value, int places);
std::string Cell(const Figure& figure);

struct NamedFigure {
  std::string Key;
  std::string Label;
  Bench::Figure Figure;
};

struct Scored {
  std::string Name;
  std::string Group;
  std::vector<Run> Runs;
  std::vector<NamedFigure> Figures;
  OrdinalMap<OrdinalSet> Ids;
  OrdinalMap<std::int32_t> Calls;

  void Add(std::string key, std::string label, Bench::Figure figure);
  const Bench::Figure& Of(std::string_view key) const;
};

struct Side {
  const Scored* Source = nullptr;
  std::string Name;
  std::int32_t Count = 0;
  std::int32_t Total = 0;
  double Value = 0;

  Side(const Scored& source, std::string_view key);
  const Bench::Figure& Of(std::string_view key) const { return Source->Of(key); }
};

}  // namespace Bench

struct BenchBar {
  std::string Group;
  std::string Name;
  std::string Statement;
  std::string Status;
  // An absent detail prints as nothing.
  std::vector<std::optional<std::string>> Details;
};

struct BenchReport {
  std::string Date;
  std::string Json;
  std::string Markdown;
  std::vector<BenchBar> Bars;
};

}  // namespace kiv
