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
#include <utility>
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

// The pairs themselves: each benchmark iteration runs `ours()` and
// `theirs()`, each returning the seconds it timed, in alternating order, so
// that both see the same machine state; `agree()`, asked after each pair,
// ends the run when false. The benchmark's own time is ours' (manual time).
// Sets "x", the median of the pairs' ratios; returns each side's seconds,
// pair by pair.
template <class Ours, class Theirs, class Agree>
std::pair<std::vector<double>, std::vector<double>> pairs(benchmark::State& state, Ours ours, Theirs theirs,
                                                          Agree agree) {
  std::vector<double> a, b, ratio;
  bool first = true;
  for (auto _ : state) {
    double x = 0;
    double y = 0;
    if (first) {
      x = ours();
      y = theirs();
    } else {
      y = theirs();
      x = ours();
    }
    first = !first;
    if (!agree()) break;
    state.SetIterationTime(x);
    a.push_back(x);
    b.push_back(y);
    ratio.push_back(x / y);
  }
  state.counters["x"] = median(ratio);
  return {std::move(a), std::move(b)};
}

// Runs `library()` and `hand()` (each returning a checksum of what it read)
// in pairs; `elements` is the per-element divisor.
template <class Library, class Hand>
void alternate(benchmark::State& state, std::int64_t elements, Library library, Hand hand) {
  using Clock = std::chrono::steady_clock;
  std::uint64_t allocated = 0;
  std::int64_t a = 0;
  std::int64_t b = 0;
  const auto [lib, own] = pairs(
      state,
      [&] {
        const std::uint64_t before = allocations;
        const auto start = Clock::now();
        a = library();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        allocated += allocations - before;
        return seconds;
      },
      [&] {
        const auto start = Clock::now();
        b = hand();
        return std::chrono::duration<double>(Clock::now() - start).count();
      },
      [&] {
        if (a == b) return true;
        state.SkipWithError(("the two sides disagree: " + std::to_string(a) + " and " + std::to_string(b)).c_str());
        return false;
      });
  const double n = static_cast<double>(elements);
  state.counters["ns/elt"] = median(lib) * 1e9 / n;
  state.counters["hand ns/elt"] = median(own) * 1e9 / n;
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
