// Comparing, ordering, hashing, printing and evaluating a long list-shaped
// Fix, through its layer's lifted interfaces.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include <basis/basis.hpp>
#include <knotloom/knotloom.hpp>

#include "list_layer.hpp"

template <>
struct basis::Eq1<::ListTag> {
  template <class Eq, class A, class B>
  static bool liftEq(const Eq& eq, const ListLayer<A>& x, const ListLayer<B>& y) {
    // When either layer is empty, they are equal only if both are.
    if (!x || !y) return !x && !y;
    return x->first == y->first && eq(x->second, y->second);
  }
};
template <>
struct basis::Ord1<::ListTag> {
  template <class Cmp, class A, class B>
  static basis::Ordering liftCompare(const Cmp& cmp, const ListLayer<A>& x, const ListLayer<B>& y) {
    // An empty layer sorts before a non-empty one.
    if (!x || !y) return !x ? (!y ? basis::EQ : basis::LT) : basis::GT;
    if (x->first != y->first) return x->first < y->first ? basis::LT : basis::GT;
    // Elements tie, so the order comes from the children, compared through cmp.
    return cmp(x->second, y->second);
  }
};
template <>
struct basis::Hashable1<::ListTag> {
  template <class H, class A>
  static std::int64_t liftHashWithSalt(const H& h, std::int64_t s, const ListLayer<A>& l) {
    if (!l) return basis::hashWithSalt(s, std::int64_t{0});
    // The element is mixed into the salt first, and that salt is then used for the child through
    // h, so each layer's hash depends on all the layers outside it.
    return h(basis::hashWithSalt(s, l->first), l->second);
  }
};
template <>
struct basis::Show1<::ListTag> : basis::Show1Defaults<::ListTag> {
  template <class SP, class SL, class A>
  static void liftShowsPrec(const SP& sp, const SL&, int d, const ListLayer<A>& l, std::string& out) {
    if (!l) {
      out += "Nil";
      return;
    }
    basis::showParen(d > 10, out, [&](std::string& o) {
      o += "Cons ";
      basis::showsPrec(11, l->first, o);
      o += ' ';
      sp(11, l->second, o);
    });
  }
};
template <>
struct basis::NFData1<::ListTag> {
  template <class R, class A>
  static void liftRnf(const R& r, const ListLayer<A>& l) {
    // Only the child is passed to r; the int64 element is already a plain value.
    if (l) r(l->second);
  }
};

namespace {

// Two separate builds of equal lists, so the comparison walks both chains all the way to their
// ends.
void BM_FixEqual(benchmark::State& state) {
  const List a = build(state.range(0));
  const List b = build(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(a == b);
}
void BM_FixCompare(benchmark::State& state) {
  const List a = build(state.range(0));
  const List b = build(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(basis::compare(a, b));
}
void BM_FixHash(benchmark::State& state) {
  const List a = build(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(basis::hashWithSalt(1, a));
}
void BM_FixShow(benchmark::State& state) {
  const List a = build(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(basis::show(a));
}
void BM_FixRnf(benchmark::State& state) {
  const List a = build(state.range(0));
  // rnf returns nothing, so ClobberMemory is what keeps each iteration's work from being removed.
  for (auto _ : state) {
    basis::rnf(a);
    benchmark::ClobberMemory();
  }
}

// Each benchmark runs at 1,000 and 1,000,000 layers.
BENCHMARK(BM_FixEqual)->Arg(1'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FixCompare)->Arg(1'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FixHash)->Arg(1'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FixShow)->Arg(1'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FixRnf)->Arg(1'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);

}  // namespace
