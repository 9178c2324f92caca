// A benchmark's named figure: the CPU time of one iteration in
// microseconds, reported as a counter a script can read by name.
#pragma once

#include <benchmark/benchmark.h>

namespace kiv::bench_figures {

inline benchmark::Counter MicrosecondsEach(const benchmark::State& state) {
  return benchmark::Counter(static_cast<double>(state.iterations()) / 1e6,
                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace kiv::bench_figures
