#pragma once
// Timing the free of a long chain: each iteration builds one untimed, then
// times only dropping it.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <utility>

namespace free_timing {

// Builds `make(depth)` per iteration (depth is the benchmark's argument)
// outside the timing, then times its free; counts one item per link.
template <class Make>
void freeChain(benchmark::State& state, Make make) {
  const std::int64_t depth = state.range(0);
  for (auto _ : state) {
    state.PauseTiming();
    auto chain = make(depth);
    state.ResumeTiming();
    { auto gone = std::move(chain); }
  }
  state.SetItemsProcessed(state.iterations() * depth);
}

}  // namespace free_timing
