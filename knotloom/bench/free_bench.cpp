// What freeing a long Fix, Mu or Nu costs, a million layers deep: a list-shaped
// Fix, a chain of wrapMu layers and a chain of wrapNu layers. Each is built
// untimed; only its free is timed.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <utility>

#include <knotloom/knotloom.hpp>

#include "free_timing.hpp"
#include "list_layer.hpp"

namespace {

using Int = std::int64_t;

ListLayer<Int> countDown(Int n) {
  if (n == 0) return std::nullopt;
  return std::pair(n, n - 1);
}

knotloom::Mu<ListTag> muList(Int n) {
  using M = knotloom::Mu<ListTag>;
  M m = knotloom::unfoldMu<ListTag>(countDown, Int{0});
  for (Int i = 0; i < n; ++i) m = knotloom::wrapMu<ListTag>(ListLayer<M>(std::pair(i, std::move(m))));
  return m;
}

knotloom::Nu<ListTag> nuList(Int n) {
  using N = knotloom::Nu<ListTag>;
  N m = knotloom::unfoldNu<ListTag>(countDown, Int{0});
  for (Int i = 0; i < n; ++i) m = knotloom::wrapNu<ListTag>(ListLayer<N>(std::pair(i, std::move(m))));
  return m;
}

using free_timing::freeChain;

void BM_FreeFix(benchmark::State& state) { freeChain(state, build); }
void BM_FreeMu(benchmark::State& state) { freeChain(state, muList); }
void BM_FreeNu(benchmark::State& state) { freeChain(state, nuList); }

BENCHMARK(BM_FreeFix)->Arg(1'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FreeMu)->Arg(1'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FreeNu)->Arg(1'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);

}  // namespace
