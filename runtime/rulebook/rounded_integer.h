// Rounding of JSON numbers to the signed 32-bit integers that the artefact
// format holds.
#pragma once

#include <cstdint>
#include <optional>

namespace brenmoor {

// Rounds half away from zero (2.5 -> 3, -2.5 -> -3). Gives nothing when the
// number is not finite or its rounded value lies outside the 32-bit range,
// so a hostile document can never reach an undefined conversion.
[[nodiscard]] std::optional<std::int32_t> rounded_int32(double number);

}  // namespace brenmoor
