// What freeing a long Fix, Mu or Nu costs, a million layers deep: a list-shaped
// Fix, a chain of wrapMu layers and a chain of wrapNu layers. Each is built
// untimed; only its free is timed.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <utility>

#include <knotloom/knotloom.hpp>

#include "free_timing.hpp"

namespace {

// The list layer: nothing, or an element and one child.
template <class A>
using FreeLayer = std::optional<std::pair<std::int64_t, A>>;

struct FreeTag {
  template <class A>
  using apply = FreeLayer<A>;
};

}  // namespace

template <>
struct basis::Functor<::FreeTag> : basis::FunctorDefaults<::FreeTag> {
  template <class Fn, class A>
  static FreeLayer<basis::Mapped<Fn, A>> fmap(Fn f, const FreeLayer<A>& l) {
    if (!l) return std::nullopt;
    return std::pair<std::int64_t, basis::Mapped<Fn, A>>(l->first, f(l->second));
  }
};

namespace {

using Int = std::int64_t;

knotloom::Fix<FreeTag> fixList(Int n) {
  using X = knotloom::Fix<FreeTag>;
  X xs{FreeLayer<X>()};
  for (Int i = 0; i < n; ++i) xs = X(FreeLayer<X>(std::pair(i, std::move(xs))));
  return xs;
}

FreeLayer<Int> countDown(Int n) {
  if (n == 0) return std::nullopt;
  return std::pair(n, n - 1);
}

knotloom::Mu<FreeTag> muList(Int n) {
  using M = knotloom::Mu<FreeTag>;
  M m = knotloom::unfoldMu<FreeTag>(countDown, Int{0});
  for (Int i = 0; i < n; ++i) m = knotloom::wrapMu<FreeTag>(FreeLayer<M>(std::pair(i, std::move(m))));
  return m;
}

knotloom::Nu<FreeTag> nuList(Int n) {
  using N = knotloom::Nu<FreeTag>;
  N m = knotloom::unfoldNu<FreeTag>(countDown, Int{0});
  for (Int i = 0; i < n; ++i) m = knotloom::wrapNu<FreeTag>(FreeLayer<N>(std::pair(i, std::move(m))));
  return m;
}

using free_timing::freeChain;

void BM_FreeFix(benchmark::State& state) { freeChain(state, fixList); }
void BM_FreeMu(benchmark::State& state) { freeChain(state, muList); }
void BM_FreeNu(benchmark::State& state) { freeChain(state, nuList); }

BENCHMARK(BM_FreeFix)->Arg(1'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FreeMu)->Arg(1'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FreeNu)->Arg(1'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);

}  // namespace
