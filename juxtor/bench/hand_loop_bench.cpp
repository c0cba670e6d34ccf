// juxtor's element-wise jobs beside the hand loop a C++ user writes for the
// same result over std::vector, alternating in one process (see
// tests/support/hand_loop.hpp): padZip of two lists, zipWith and alignWith
// of two vectors, n and n/2 elements. The library's side builds its result
// and forces every element; the hand loop allocates its output each run.

#define HAND_LOOP_COUNT_ALLOCATIONS
#include "hand_loop.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include <basis/list.hpp>
#include <basis/vector.hpp>
#include <juxtor/juxtor.hpp>

namespace {

using Int = std::int64_t;

// Inputs for all three benchmarks: xs has n elements and ys has n/2, so each pair of inputs is
// uneven. For n=1000, xs is 1, 8, 15, … and ys is -3, 2, 7, … with 500 elements. The same values
// are also held as basis vectors and lists for the library calls.
struct Sides {
  std::vector<Int> xs, ys;
  basis::Vector<Int> xv, yv;
  basis::List<Int> xl, yl;
  explicit Sides(Int n) {
    for (Int i = 0; i < n; ++i) xs.push_back(i * 7 + 1);
    for (Int i = 0; i < n / 2; ++i) ys.push_back(i * 5 - 3);
    xv = basis::Vector<Int>::fromList(xs);
    yv = basis::Vector<Int>::fromList(ys);
    xl = basis::List<Int>::fromRange(xs);
    yl = basis::List<Int>::fromRange(ys);
  }
};

using PadPair = std::pair<std::optional<Int>, std::optional<Int>>;
// Weighs the left value three times so that swapping the sides changes the sum; an absent side
// counts as 0.
Int weighPad(const PadPair& p) { return 3 * p.first.value_or(0) + p.second.value_or(0); }

void BM_PadZipListsVsHand(benchmark::State& state) {
  const Sides s(state.range(0));
  // The count passed after state is the length of the result: max(n, n/2) = n here.
  hand_loop::alternate(
      state, state.range(0),
      [&] {
        Int sum = 0;
        for (const PadPair& p : juxtor::padZip(s.xl, s.yl)) sum += weighPad(p);
        return sum;
      },
      [&] {
        const std::size_t nx = s.xs.size();
        const std::size_t ny = s.ys.size();
        std::vector<PadPair> r;
        r.reserve(std::max(nx, ny));
        // Past the end of the shorter input, that side gets nullopt. For n=1000, positions
        // 500..999 hold (xs[i], nullopt), the same as padZip's This case.
        for (std::size_t i = 0; i < std::max(nx, ny); ++i) {
          r.emplace_back(i < nx ? std::optional<Int>(s.xs[i]) : std::nullopt,
                         i < ny ? std::optional<Int>(s.ys[i]) : std::nullopt);
        }
        Int sum = 0;
        for (const PadPair& p : r) sum += weighPad(p);
        // Keeps the output vector from being optimized away even though only its sum is returned.
        benchmark::DoNotOptimize(r.data());
        return sum;
      });
}

// Gives the same value as weigh's both-sides case, so both zip sides compute the same numbers.
constexpr auto combine = [](Int x, Int y) { return 3 * x + y; };

void BM_ZipWithVectorsVsHand(benchmark::State& state) {
  const Sides s(state.range(0));
  // The result length is min(n, n/2) = n/2, so half the range is passed.
  hand_loop::alternate(
      state, state.range(0) / 2,
      [&] {
        const auto r = juxtor::zipWith(combine, s.xv, s.yv);
        Int sum = 0;
        for (std::size_t i = 0; i < r.size(); ++i) sum += r.at(i);
        return sum;
      },
      [&] {
        const std::size_t n = std::min(s.xs.size(), s.ys.size());
        std::vector<Int> r;
        r.reserve(n);
        for (std::size_t i = 0; i < n; ++i) r.push_back(combine(s.xs[i], s.ys[i]));
        Int sum = 0;
        for (Int x : r) sum += x;
        benchmark::DoNotOptimize(r.data());
        return sum;
      });
}

using T = basis::These<Int, Int>;
// Folds This to 3x, That to y and These to 3x+y, matching the three branches of the hand loop
// below.
Int weigh(const T& t) {
  return t.fold([](Int x) { return 3 * x; }, [](Int y) { return y; }, [](Int x, Int y) { return 3 * x + y; });
}

void BM_AlignWithVectorsVsHand(benchmark::State& state) {
  const Sides s(state.range(0));
  hand_loop::alternate(
      state, state.range(0),
      [&] {
        const auto r = juxtor::alignWith(weigh, s.xv, s.yv);
        Int sum = 0;
        for (std::size_t i = 0; i < r.size(); ++i) sum += r.at(i);
        return sum;
      },
      [&] {
        const std::size_t nx = s.xs.size();
        const std::size_t ny = s.ys.size();
        std::vector<Int> r;
        r.reserve(std::max(nx, ny));
        for (std::size_t i = 0; i < std::max(nx, ny); ++i) {
          if (i < nx && i < ny) {
            r.push_back(3 * s.xs[i] + s.ys[i]);
          } else if (i < nx) {
            r.push_back(3 * s.xs[i]);
          } else {
            // This branch runs only when ys is the longer input, which never happens with these
            // inputs, but it keeps the loop complete.
            r.push_back(s.ys[i]);
          }
        }
        Int sum = 0;
        for (Int x : r) sum += x;
        benchmark::DoNotOptimize(r.data());
        return sum;
      });
}

// The CTest smoke run takes only the /1000 sizes.
void handSizes(benchmark::internal::Benchmark* b) {
  // UseManualTime tells Google Benchmark to report times set through SetIterationTime instead of
  // the loop's own wall clock.
  b->Arg(1'000)->Arg(100'000)->UseManualTime()->Unit(benchmark::kMicrosecond);
}
BENCHMARK(BM_PadZipListsVsHand)->Apply(handSizes);
BENCHMARK(BM_ZipWithVectorsVsHand)->Apply(handSizes);
BENCHMARK(BM_AlignWithVectorsVsHand)->Apply(handSizes);

}  // namespace
