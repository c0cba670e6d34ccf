// What freeing a long chain of unzip levels costs: the unzip of a list of a
// million pairs whose left side has been read to the end, so the unread
// right side keeps every level alive. Built untimed; only the free is timed.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <utility>

#include <basis/lazy_list.hpp>
#include <juxtor/juxtor.hpp>

#include "free_timing.hpp"

namespace {

using Int = std::int64_t;
using basis::List;

std::pair<List<Int>, List<Int>> unzipped(Int depth) {
  List<std::pair<Int, Int>> xs;
  for (Int i = 0; i < depth; ++i) xs = List<std::pair<Int, Int>>::cons(std::pair(i, -i), std::move(xs));
  auto halves = juxtor::unzip(xs);
  Int n = 0;
  List<Int> at = halves.first;
  while (auto u = at.uncons()) {
    List<Int> rest = u->second;
    at = std::move(rest);
    ++n;
  }
  benchmark::DoNotOptimize(n);
  return halves;
}

void BM_FreeUnzip(benchmark::State& state) { free_timing::freeChain(state, unzipped); }
BENCHMARK(BM_FreeUnzip)->Arg(1'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);

}  // namespace
