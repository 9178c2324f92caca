#include "plan/evaluation/harness_text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "plan/evaluation/bench_figures.h"
#include "plan/support/errors.h"
#include "plan/support/json.h"

namespace kiv::Harness {
namespace {

constexpr std::size_t kLabelWidth = 23;

[[noreturn]] void Refuse(std::string_view pointer, std::string_view expected) {
  throw Error(ErrorKind::kJsonReading, std::string(pointer) + ": expected " + std::string(expected));
}

std::int32_t LimitOf(const JsonValue& value, std::string_view pointer) {
  // integer() refuses a fraction, an exponent and anything beyond 64 bits;
  // the range check keeps the rest from wrapping into a 32-bit limit.
  const std::optional<std::int64_t> read = value.integer();
  if (!read || *read < 0 || *read > std::numeric_limits<std::int32_t>::max())
    Refuse(pointer, "an integer from 0 to 2147483647");
  return static_cast<std::int32_t>(*read);
}

}  // namespace

std::string Label(std::string_view label) {
  std::string field = "  ";
  field += label;
  if (label.size() < kLabelWidth) field.append(kLabelWidth - label.size(), ' ');
  return field + ": ";
}

std::string Percent(double percentage) {
  // Integers (2^52 and beyond) and non-finite values have no fraction to
  // round; fixed notation writes them exactly, with ".0".
  constexpr double kWhole = 4503599627370496.0;  // 2^52
  if (!(std::fabs(percentage) < kWhole)) return Bench::Number(percentage, 1) + "%";
  // |percentage| = m * 2^-k exactly, with m below 2^53 and k at least 1.
  int exponent = 0;
  const double fraction = std::frexp(std::fabs(percentage), &exponent);
  const auto m = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
  const int k = 53 - exponent;
  // Tenths: 10m / 2^k, its remainder told against the half 2^(k-1) exactly.
  // 10m stays below 2^57, so past k = 58 the value is under a twentieth and
  // rounds to 0.0.
  std::uint64_t tenths = 0;
  if (k <= 58) {
    const std::uint64_t scaled = m * 10;
    const std::uint64_t unit = std::uint64_t{1} << k;
    tenths = (scaled >> k) + ((scaled & (unit - 1)) >= unit / 2 ? 1 : 0);
  }
  std::string text = std::signbit(percentage) ? "-" : "";
  text += std::to_string(tenths / 10);
  text += '.';
  text += static_cast<char>('0' + tenths % 10);
  return text + "%";
}

std::string Shortest(double value) {
  std::array<char, 32> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  return std::string(buffer.data(), result.ptr);
}

std::string Joined(const std::vector<std::string>& entries, std::string_view separator) {
  std::string text;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i > 0) text += separator;
    text += entries[i];
  }
  return text;
}

std::int32_t ReadLimit(const JsonValue& object, std::string_view name) {
  const JsonValue* value = object.Find(name);
  if (value == nullptr) return 0;
  return LimitOf(*value, JsonPointerChild("", name));
}

std::optional<std::int32_t> ReadOptionalLimit(const JsonValue& object, std::string_view name) {
  const JsonValue* value = object.Find(name);
  if (value == nullptr || value->is_null()) return std::nullopt;
  return LimitOf(*value, JsonPointerChild("", name));
}

const JsonValue& BaselineRoot(const JsonDocument& document) {
  if (!document.root().is_object()) Refuse("", "an object");
  return document.root();
}

}  // namespace kiv::Harness
