// What a deep force costs on stack segments against a native stack deep
// enough for it: a chain of 10^7 cells forced again and again on a thread
// with the default stack (the work runs on segments from the pool, whose
// pages past the budget go back to the kernel as each force returns, and
// come back as the next one writes them) and on a thread whose own stack is
// 4 GiB (no segment), one after another; and on segments again with an idle
// pause before each force. Each thread forces one chain first, untimed, so
// that what follows is the steady state: the segments mapped and pooled, the
// native stack's pages touched. "faults" is minor page faults per force.
//
// Long (a few seconds a run): the smoke run of the suite leaves it out.

#include <benchmark/benchmark.h>
#include <pthread.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "basis/lazy.hpp"

namespace {

using basis::Lazy;
using Int = std::int64_t;

Lazy<Int> chain(Int depth) {
  Lazy<Int> c(0);
  for (Int i = 0; i < depth; ++i) {
    c = Lazy<Int>::defer([below = std::move(c)] { return below.force() + 1; });
  }
  return c;
}

// Minor page faults of the calling thread so far.
double threadFaults() {
  rusage u{};
  getrusage(RUSAGE_THREAD, &u);
  return static_cast<double>(u.ru_minflt);
}

struct Run {
  benchmark::State* state;
  Int depth;
  bool pause;  // an idle second and a half before each force
};

void* forceRepeatedly(void* p) {
  auto& run = *static_cast<Run*>(p);
  benchmark::State& state = *run.state;
  // The chains are built first, and the first one forced untimed: the
  // forces then follow one another, as a program forcing deep again and
  // again would, without the seconds it takes to build a chain between them.
  std::vector<Lazy<Int>> chains;
  for (benchmark::IterationCount i = 0; i <= state.max_iterations; ++i) chains.push_back(chain(run.depth));
  chains[0].force();
  double faults = 0;
  std::size_t next = 1;
  for (auto _ : state) {
    const Lazy<Int>& top = chains[next++];
    if (run.pause) {
      state.PauseTiming();
      std::this_thread::sleep_for(std::chrono::milliseconds(1500));
      state.ResumeTiming();
    }
    const double before = threadFaults();
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(top.force());
    const auto end = std::chrono::steady_clock::now();
    faults += threadFaults() - before;
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
  state.SetItemsProcessed(state.iterations() * run.depth);
  state.counters["faults"] = benchmark::Counter(faults, benchmark::Counter::kAvgIterations);
  return nullptr;
}

// Arg 0: a thread with the default stack; arg 1: a thread with a 4 GiB
// stack; arg 2: a thread with the default stack that idles before each force.
void BM_RepeatedDeepForce(benchmark::State& state) {
  Run run{&state, 10'000'000, state.range(0) == 2};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  if (state.range(0) == 1) pthread_attr_setstacksize(&attr, std::size_t{4} << 30);
  pthread_t thread;
  if (pthread_create(&thread, &attr, &forceRepeatedly, &run) != 0) {
    state.SkipWithError("pthread_create failed");
  } else {
    pthread_join(thread, nullptr);
  }
  pthread_attr_destroy(&attr);
}
BENCHMARK(BM_RepeatedDeepForce)
    ->ArgName("stack")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
