#include "runtime/rulebook/rounded_integer.h"

#include <cmath>
#include <limits>

namespace brenmoor {

std::optional<std::int32_t> rounded_int32(double number) {
  if (!std::isfinite(number)) return std::nullopt;
  const double rounded = std::round(number);  // halves go away from zero
  if (rounded < static_cast<double>(std::numeric_limits<std::int32_t>::min()) ||
      rounded > static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(rounded);
}

}  // namespace brenmoor
