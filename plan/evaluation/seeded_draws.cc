/*
 * Implements the subtractive generator declared in the header. The constructor takes the magnitude
 * of the seed's low 32 bits, scatters 55 entries into state_[1..55], then stirs them in four
 * passes. Next subtracts the entry 21 slots further on from the entry at i_ and stores the
 * difference back. Unit scales Next, Below truncates Unit, and Pick indexes a sorted copy with
 * Below, so every draw comes from one sequence.
 */
#include "plan/evaluation/seeded_draws.h"

#include <algorithm>
#include <limits>

#include "plan/support/text.h"

namespace kiv {
namespace {

constexpr std::int32_t kStart = 161803398;

// a - b and a + b wrapped to 32 bits.
std::int32_t Minus(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
std::int32_t Plus(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

}  // namespace

SeededDraws::SeededDraws(std::int64_t seed) {
  const auto x = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(seed)));
  // -2^31 has no 32-bit magnitude, so it maps to kModulus. That is why -2^31 and 2^31 - 1 share a
  // sequence.
  const std::int32_t d = x == std::numeric_limits<std::int32_t>::min() ? kModulus : (x < 0 ? -x : x);
  std::int32_t mj = Minus(kStart, d);
  state_[55] = mj;
  std::int32_t mk = 1;
  int k = 0;
  // Stepping k by 21 modulo 55 visits 1 to 54 once each over the 54 steps, because 21 and 55 share
  // no factor. state_[0] is never written or read.
  for (int n = 0; n < 54; ++n) {
    k += 21;
    if (k >= 55) k -= 55;
    state_[k] = mk;
    mk = Minus(mj, mk);
    if (mk < 0) mk = Plus(mk, kModulus);
    mj = state_[k];
  }
  for (int pass = 0; pass < 4; ++pass) {
    for (int p = 1; p <= 55; ++p) {
      int q = p + 30;
      if (q >= 55) q -= 55;
      // q + 1 is p + 31 wrapped into 1..55. For example, p = 25 gives q = 0 and reads state_[1],
      // and p = 30 gives q = 5 and reads state_[6].
      state_[p] = Minus(state_[p], state_[q + 1]);
      if (state_[p] < 0) state_[p] = Plus(state_[p], kModulus);
    }
  }
}

std::int32_t SeededDraws::Next() {
  // Both indices cycle through 1..55. Starting from 0 and 21, the first draw subtracts state_[22]
  // from state_[1], and the gap of 21 holds from then on.
  if (++i_ >= 56) i_ = 1;
  if (++j_ >= 56) j_ = 1;
  std::int32_t v = Minus(state_[i_], state_[j_]);
  if (v == kModulus) {
    v = kModulus - 1;
  } else if (v < 0) {
    v = Plus(v, kModulus);
  }
  state_[i_] = v;
  return v;
}

double SeededDraws::Unit() {
  constexpr double kReciprocal = 1.0 / kModulus;
  return Next() * kReciprocal;
}

// For example, a Unit of 0.73 with n = 10 gives 7. The result lies in [0, n) because Unit stays
// below 1.
int SeededDraws::Below(int n) { return static_cast<int>(Unit() * n); }

std::string SeededDraws::Pick(std::span<const std::string> from) {
  if (from.empty()) return std::string();
  // The pick works on a sorted copy, so it depends only on which entries are given, not on the
  // caller's order.
  std::vector<std::string> sorted(from.begin(), from.end());
  SortOrdinal(sorted);
  return sorted[static_cast<std::size_t>(Below(static_cast<int>(sorted.size())))];
}

std::string SeededDraws::Pick(std::span<const std::string_view> from) {
  const std::vector<std::string> texts(from.begin(), from.end());
  return Pick(std::span<const std::string>(texts));
}

}  // namespace kiv
