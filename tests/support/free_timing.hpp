#pragma once
// Timing the free of a long chain: each iteration builds one untimed, then
// times only dropping it. The heap is trimmed before each build: a chain
// built over the chunks an earlier one freed comes back from glibc's bins in
// another order, and its free then takes several times as long.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <utility>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "hand_loop.hpp"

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

// Times the free of `make(depth)` beside the free of `yardstick(depth)` in
// pairs, alternating which goes first, so that both see the same machine
// state: each chain is built untimed over a trimmed heap, then dropped
// alone. Counters: "ns/link" and "yardstick ns/link" (medians over the
// pairs) and "x", the median of the pairs' ratios. The benchmark's own time
// is the chain's free (manual time).
template <class Make, class Yardstick>
void freeChainsPaired(benchmark::State& state, Make make, Yardstick yardstick) {
  using Clock = std::chrono::steady_clock;
  const std::int64_t depth = state.range(0);
  const auto timedFree = [depth](auto& build) {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
    auto chain = build(depth);
    const auto start = Clock::now();
    { auto gone = std::move(chain); }
    return std::chrono::duration<double>(Clock::now() - start).count();
  };
  const auto [ours, theirs] = hand_loop::pairs(
      state, [&] { return timedFree(make); }, [&] { return timedFree(yardstick); }, [] { return true; });
  using hand_loop::median;
  const double n = static_cast<double>(depth);
  state.counters["ns/link"] = median(ours) * 1e9 / n;
  state.counters["yardstick ns/link"] = median(theirs) * 1e9 / n;
  state.SetItemsProcessed(state.iterations() * depth);
}

}  // namespace free_timing
