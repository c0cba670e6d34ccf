#pragma once
// A job of the libraries beside the loop a C++ user writes by hand for it,
// measured in one process: each benchmark iteration is a pair of runs, the
// library's side and the hand loop, in alternating order, so that both see
// the same machine state; the figures are medians over the pairs, the ratio
// the median of the pairs' ratios. Each side builds its result, reads every
// element (forcing what is deferred) and drops it. Allocations are counted by
// the replacement operator new that one file of the program defines with
// HAND_LOOP_COUNT_ALLOCATIONS.
//
// Counters: "ns/elt" (the library's side), "hand ns/elt", "x" (library /
// hand loop), "allocs/elt" (the library's side, per element). The
// benchmark's own time is the library's side (manual time).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

namespace hand_loop {

// Allocations made through operator new in this program so far (counted
// where the replacement is defined; on the benchmark's thread only).
inline thread_local std::uint64_t allocations = 0;

inline double median(std::vector<double> xs) {
  std::sort(xs.begin(), xs.end());
  const std::size_t n = xs.size();
  return n == 0 ? 0 : n % 2 == 1 ? xs[n / 2] : (xs[n / 2 - 1] + xs[n / 2]) / 2;
}

// Runs `library()` and `hand()` (each returning a checksum of what it read)
// in pairs; `elements` is the per-element divisor.
template <class Library, class Hand>
void alternate(benchmark::State& state, std::int64_t elements, Library library, Hand hand) {
  using Clock = std::chrono::steady_clock;
  std::vector<double> lib, own, ratio;
  std::uint64_t allocated = 0;
  bool first = true;
  for (auto _ : state) {
    double libSeconds = 0;
    double handSeconds = 0;
    std::int64_t a = 0;
    std::int64_t b = 0;
    const auto runLibrary = [&] {
      const std::uint64_t before = allocations;
      const auto start = Clock::now();
      a = library();
      libSeconds = std::chrono::duration<double>(Clock::now() - start).count();
      allocated += allocations - before;
    };
    const auto runHand = [&] {
      const auto start = Clock::now();
      b = hand();
      handSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    };
    if (first) {
      runLibrary();
      runHand();
    } else {
      runHand();
      runLibrary();
    }
    first = !first;
    if (a != b) {
      state.SkipWithError(("the two sides disagree: " + std::to_string(a) + " and " + std::to_string(b)).c_str());
      break;
    }
    state.SetIterationTime(libSeconds);
    lib.push_back(libSeconds);
    own.push_back(handSeconds);
    ratio.push_back(libSeconds / handSeconds);
  }
  const double n = static_cast<double>(elements);
  state.counters["ns/elt"] = median(lib) * 1e9 / n;
  state.counters["hand ns/elt"] = median(own) * 1e9 / n;
  state.counters["x"] = median(ratio);
  state.counters["allocs/elt"] =
      static_cast<double>(allocated) / (static_cast<double>(std::max<std::size_t>(lib.size(), 1)) * n);
}

}  // namespace hand_loop

#ifdef HAND_LOOP_COUNT_ALLOCATIONS
// g++ takes the replacement's free for a mismatch with the operator new it
// replaces.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(std::size_t size) {
  ++hand_loop::allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#endif
