// What freeing a long chain costs, a million links deep, for each kind of
// shared structure basis builds: unforced deferred cells, a lazy
// list, a chain of function maps (closures holding the functions below) and
// a nested expression. Each chain is built untimed; only its free is timed.

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <functional>
#include <list>
#include <utility>
#include <vector>

#include "basis/expr.hpp"
#include "basis/functor.hpp"
#include "basis/lazy.hpp"
#include "basis/lazy_list.hpp"
#include "free_timing.hpp"

namespace {

using basis::Lazy;
using Int = std::int64_t;

Lazy<Int> cells(Int depth) {
  Lazy<Int> c(0);
  for (Int i = 0; i < depth; ++i) c = Lazy<Int>::defer([below = std::move(c)] { return below.force() + 1; });
  return c;
}

basis::List<Int> list(Int depth) {
  basis::List<Int> xs;
  for (Int i = 0; i < depth; ++i) xs = basis::List<Int>::cons(Lazy<Int>(i), std::move(xs));
  return xs;
}

std::function<Int(const Int&)> maps(Int depth) {
  std::function<Int(const Int&)> f = [](const Int& e) { return e; };
  for (Int i = 0; i < depth; ++i) f = basis::Functor<basis::FunctionFrom<Int>>::fmap([](Int v) { return v + 1; }, f);
  return f;
}

basis::expr::Exp apps(Int depth) {
  using namespace basis::expr;
  const Name x = mkNameG_v("main", "Main", "x");
  const Name f = mkNameG_v("main", "Main", "f");
  Exp e = VarE(x);
  for (Int i = 0; i < depth; ++i) e = AppE(VarE(f), std::move(e));
  return e;
}

// The yardstick: a std::list of as many elements, destroyed.
std::list<Int> stdList(Int depth) {
  std::list<Int> xs;
  for (Int i = 0; i < depth; ++i) xs.push_front(i);
  return xs;
}

// The same list with a cell's size: its nodes take the 64-byte chunk a
// deferred cell takes, so the two walk as much memory.
std::list<std::array<Int, 5>> stdListOfCellSize(Int depth) {
  std::list<std::array<Int, 5>> xs;
  for (Int i = 0; i < depth; ++i) xs.push_front({i});
  return xs;
}

using free_timing::freeChain;
using free_timing::freeChainsPaired;

void BM_FreeCells(benchmark::State& state) { freeChain(state, cells); }
void BM_FreeList(benchmark::State& state) { freeChain(state, list); }
void BM_FreeMaps(benchmark::State& state) { freeChain(state, maps); }
void BM_FreeExp(benchmark::State& state) { freeChain(state, apps); }
void BM_FreeStdList(benchmark::State& state) { freeChain(state, stdList); }
void BM_FreeStdListOfCellSize(benchmark::State& state) { freeChain(state, stdListOfCellSize); }
// The chains beside the yardstick, in pairs in one process ("x").
void BM_FreeCellsVsStdList(benchmark::State& state) { freeChainsPaired(state, cells, stdList); }
void BM_FreeListVsStdList(benchmark::State& state) { freeChainsPaired(state, list, stdList); }

BENCHMARK(BM_FreeCells)->Arg(1'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FreeList)->Arg(1'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FreeMaps)->Arg(1'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FreeExp)->Arg(1'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FreeStdList)->Arg(1'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FreeStdListOfCellSize)->Arg(1'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FreeCellsVsStdList)->Arg(1'000'000)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FreeListVsStdList)->Arg(1'000'000)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
