// basis's element-wise jobs beside the hand loop a C++ user writes for the
// same result over std::vector, alternating in one process (see
// tests/support/hand_loop.hpp): a function mapped over a list, the result
// summed. The hand loop allocates its output each run.

#define HAND_LOOP_COUNT_ALLOCATIONS
#include "hand_loop.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

#include "basis/functor.hpp"
#include "basis/list.hpp"

namespace {

using Int = std::int64_t;

constexpr auto step = [](Int x) { return 3 * x + 1; };

void BM_FmapListVsHand(benchmark::State& state) {
  const Int n = state.range(0);
  std::vector<Int> xs;
  for (Int i = 0; i < n; ++i) xs.push_back(i * 7 + 1);
  const basis::List<Int> xl = basis::List<Int>::fromRange(xs);
  hand_loop::alternate(
      state, n,
      [&] {
        Int sum = 0;
        for (Int x : basis::Functor<basis::ListTag>::fmap(step, xl)) sum += x;
        return sum;
      },
      [&] {
        std::vector<Int> r;
        r.reserve(xs.size());
        for (Int x : xs) r.push_back(step(x));
        Int sum = 0;
        for (Int x : r) sum += x;
        benchmark::DoNotOptimize(r.data());
        return sum;
      });
}
BENCHMARK(BM_FmapListVsHand)->Arg(1'000)->Arg(100'000)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
