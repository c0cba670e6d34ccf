#pragma once
// Timing the free of a long chain: each iteration builds one untimed, then
// times only dropping it. The heap is trimmed before each build: a chain
// built over the chunks an earlier one freed comes back from glibc's bins in
// another order, and its free then takes several times as long.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <utility>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace free_timing {

// Builds `make(depth)` per iteration (depth is the benchmark's argument)
// outside the timing, then times its free; counts one item per link.
template <class Make>
void freeChain(benchmark::State& state, Make make) {
  const std::int64_t depth = state.range(0);
  for (auto _ : state) {
    state.PauseTiming();
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
    auto chain = make(depth);
    state.ResumeTiming();
    { auto gone = std::move(chain); }
  }
  state.SetItemsProcessed(state.iterations() * depth);
}

}  // namespace free_timing
