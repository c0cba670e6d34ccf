// Folding a long list-shaped Fix: the strict fold's own-stack walk against a
// hand-written loop over the same layers, and the refold that builds none;
// and both beside their hand loops alternating in one process (see
// tests/support/hand_loop.hpp).
#include <benchmark/benchmark.h>

#define HAND_LOOP_COUNT_ALLOCATIONS
#include "hand_loop.hpp"

#include <cstdint>
#include <optional>
#include <utility>

#include <knotloom/knotloom.hpp>

#include "list_layer.hpp"

namespace {

std::int64_t sumAlg(const ListLayer<std::int64_t>& l) { return l ? l->first + l->second : 0; }

ListLayer<std::int64_t> countDown(std::int64_t n) {
  if (n == 0) return std::nullopt;
  return std::pair(n, n - 1);
}

void BM_FoldFix(benchmark::State& state) {
  const List xs = build(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(knotloom::foldFix(sumAlg, xs));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_PlainLoop(benchmark::State& state) {
  const List xs = build(state.range(0));
  for (auto _ : state) {
    std::int64_t sum = 0;
    for (const List* at = &xs; const auto& layer = at->unFix();) {
      if (!layer) break;
      sum += layer->first;
      at = &layer->second;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_Refold(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(
        knotloom::refold<knotloom::Infer, ListTag>(sumAlg, countDown, state.range(0)));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The fold beside the hand walk of the same layers.
void BM_FoldFixVsHand(benchmark::State& state) {
  const List xs = build(state.range(0));
  hand_loop::alternate(
      state, state.range(0), [&] { return knotloom::foldFix(sumAlg, xs); },
      [&] {
        std::int64_t sum = 0;
        for (const List* at = &xs; const auto& layer = at->unFix();) {
          if (!layer) break;
          sum += layer->first;
          at = &layer->second;
        }
        return sum;
      });
}

// The refold beside the hand sum of the same numbers.
void BM_RefoldVsHand(benchmark::State& state) {
  const std::int64_t n = state.range(0);
  hand_loop::alternate(
      state, n, [&] { return knotloom::refold<knotloom::Infer, ListTag>(sumAlg, countDown, n); },
      [&] {
        std::int64_t sum = 0;
        for (std::int64_t i = n; i > 0; --i) {
          benchmark::DoNotOptimize(i);
          sum += i;
        }
        return sum;
      });
}

BENCHMARK(BM_FoldFix)->Arg(1'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainLoop)->Arg(1'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Refold)->Arg(1'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FoldFixVsHand)->Arg(1'000)->Arg(100'000)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RefoldVsHand)->Arg(1'000)->Arg(100'000)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
