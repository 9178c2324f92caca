// The seeded draws of generated probe corpora: Knuth's subtractive generator
// (56-entry state, modulus 2^31 - 1), seeded from the low 32 bits of a 64-bit
// seed read as a signed 32-bit number, and the draws made from its values.
// Its sequence is part of the corpus format: the same seed must give the same
// values on every machine, so every step is written out here and all
// arithmetic wraps in 32 bits (done in unsigned arithmetic, since signed
// overflow is undefined in C++; large seeds do overflow).
//
// A generator belongs to one build on one thread; there is no shared state.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kiv {

class SeededDraws {
 public:
  // The modulus: 2^31 - 1.
  static constexpr std::int32_t kModulus = 2147483647;

  // Seeds 5 and 5 + 2^32 give one sequence, and so do 5 and -5, and -2^31
  // and 2^31 - 1.
  explicit SeededDraws(std::int64_t seed);

  // The next value, 0 <= v < 2^31 - 1.
  std::int32_t Next();
  // The next value times 1 / (2^31 - 1), the reciprocal taken first.
  double Unit();
  // Unit() times n, truncated.
  int Below(int n);

  // The empty string without a draw for an empty list; otherwise the entry
  // at Below(count) of the list sorted stably in ordinal order (a list of
  // one entry still draws).
  std::string Pick(std::span<const std::string> from);
  std::string Pick(std::span<const std::string_view> from);

 private:
  std::array<std::int32_t, 56> state_{};  // state_[1] to state_[55]
  int i_ = 0;
  int j_ = 21;
};

}  // namespace kiv
