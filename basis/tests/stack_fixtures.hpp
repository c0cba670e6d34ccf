#pragma once
// What the stack switch's tests share: chains of deferred values that count
// their live cells, nested calls through withStackRoom, user fibers and a
// thread whose stack lies between user stacks.

#include <pthread.h>
#include <sys/mman.h>
#include <ucontext.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "basis/lazy.hpp"
#include "basis/stack.hpp"
#include "depth_check.hpp"
#include "stack_probes.hpp"

#ifdef BASIS_ASAN
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#endif
#ifdef BASIS_TSAN
#include <sanitizer/tsan_interface.h>
#endif

namespace stack_fixtures {

using stack_probes::atStackEnd;
using stack_probes::onOwnStack;

using basis::Lazy;
using depth_check::expectEq;
using Int = std::int64_t;

inline constexpr Int kDepth = depth_check::kDeepTable;

// Live cells of the chains below: each cell's computation holds one probe.
inline std::atomic<Int> liveProbes{0};
struct Probe {
  Probe() noexcept { ++liveProbes; }
  Probe(const Probe&) noexcept { ++liveProbes; }
  ~Probe() { --liveProbes; }
};

inline Lazy<Int> chain(Int depth) {
  Lazy<Int> c(0);
  for (Int i = 0; i < depth; ++i) {
    c = Lazy<Int>::defer([below = std::move(c), p = Probe()] { return below.force() + 1; });
  }
  return c;
}

// Forces a deep chain and frees another one unforced: what a check reports.
inline std::string forceAndDrop() {
  std::string report = expectEq(chain(kDepth).force(), kDepth);
  chain(kDepth);
  if (report.empty() && liveProbes != 0) report = std::to_string(liveProbes.load()) + " cells not freed";
  return report;
}

// `depth` nested calls, each through withStackRoom, with one object per level
// whose destructor counts; `bottom` runs at the bottom.
inline std::atomic<Int> levelsUnwound{0};
struct Level {
  ~Level() { ++levelsUnwound; }
};
inline Int descend(Int depth, void (*bottom)()) {
  if (depth == 0) {
    bottom();
    return 0;
  }
  Level level;
  return basis::withStackRoom([&] { return descend(depth - 1, bottom); }) + 1;
}


// A ucontext fiber on a stack of the caller's, whose switches are announced
// to AddressSanitizer and ThreadSanitizer as the library announces its own.
struct Fiber {
  ucontext_t context{};
  ucontext_t back{};
  char* low;
  std::size_t size;
  void (*body)();
#ifdef BASIS_ASAN
  const void* backBottom = nullptr;
  std::size_t backSize = 0;
#endif
#ifdef BASIS_TSAN
  void* tsanFiber = __tsan_create_fiber(0);
  void* tsanBack = nullptr;
#endif

  static inline Fiber* current = nullptr;

  Fiber(char* stackLow, std::size_t stackSize, void (*run)()) : low(stackLow), size(stackSize), body(run) {
    getcontext(&context);
    context.uc_stack.ss_sp = low;
    context.uc_stack.ss_size = size;
    context.uc_link = &back;
    makecontext(&context, &entry, 0);
  }
#ifdef BASIS_TSAN
  ~Fiber() { __tsan_destroy_fiber(tsanFiber); }
#endif
  Fiber(const Fiber&) = delete;
  Fiber& operator=(const Fiber&) = delete;

  static void entry() {
    Fiber* f = current;
#ifdef BASIS_ASAN
    __sanitizer_finish_switch_fiber(nullptr, &f->backBottom, &f->backSize);
#endif
    f->body();
#ifdef BASIS_ASAN
    __sanitizer_start_switch_fiber(nullptr, f->backBottom, f->backSize);
#endif
#ifdef BASIS_TSAN
    __tsan_switch_to_fiber(f->tsanBack, 0);
#endif
  }

  // Runs the fiber until it ends or swaps out.
  void enter() {
    current = this;
#ifdef BASIS_ASAN
    void* fake = nullptr;
    __sanitizer_start_switch_fiber(&fake, low, size);
#endif
#ifdef BASIS_TSAN
    tsanBack = __tsan_get_current_fiber();
    __tsan_switch_to_fiber(tsanFiber, 0);
#endif
    swapcontext(&back, &context);
#ifdef BASIS_ASAN
    __sanitizer_finish_switch_fiber(fake, nullptr, nullptr);
#endif
  }

  // From inside the fiber: back to whoever entered it; returns when it is
  // entered again.
  void leave() {
#ifdef BASIS_ASAN
    void* fake = nullptr;
    __sanitizer_start_switch_fiber(&fake, backBottom, backSize);
#endif
#ifdef BASIS_TSAN
    __tsan_switch_to_fiber(tsanBack, 0);
#endif
    swapcontext(&context, &back);
#ifdef BASIS_ASAN
    __sanitizer_finish_switch_fiber(fake, &backBottom, &backSize);
#endif
  }
};

inline constexpr std::size_t kFiberStack = std::size_t{256} << 10;
inline constexpr std::size_t kAltStack = std::size_t{64} << 10;
// What the work on a fiber or an alternate stack found.
inline std::string fiberReport;

// A thread whose 8 MiB stack lies in the middle of a reserved region, with
// room for user stacks mapped just below and just above it.
struct Layout {
  static constexpr std::size_t kRegion = std::size_t{64} << 20;
  static constexpr std::size_t kThreadStackAt = std::size_t{24} << 20;
  static constexpr std::size_t kThreadStack = std::size_t{8} << 20;
  static constexpr std::size_t kBelowAt = std::size_t{8} << 20;
  static constexpr std::size_t kAboveAt = std::size_t{48} << 20;
  char* region = nullptr;

  // A read-write stack of `size` bytes at `offset` (inaccessible pages around it).
  char* stackAt(std::size_t offset, std::size_t size) const {
    mprotect(region + offset, size, PROT_READ | PROT_WRITE);
    return region + offset;
  }

  // Runs `check` on the thread; its report.
  std::string run(std::string (*check)(const Layout&)) {
    void* p = mmap(nullptr, kRegion, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) return "mmap failed";
    region = static_cast<char*>(p);
    struct Call {
      const Layout* layout;
      std::string (*check)(const Layout&);
      std::string report;
    } call{this, check, {}};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstack(&attr, stackAt(kThreadStackAt, kThreadStack), kThreadStack);
    pthread_t thread;
    if (pthread_create(&thread, &attr, [](void* c) -> void* {
          auto* k = static_cast<Call*>(c);
          k->report = k->check(*k->layout);
          return nullptr;
        }, &call) != 0) {
      return "pthread_create failed";
    }
    pthread_attr_destroy(&attr);
    pthread_join(thread, nullptr);
    return call.report;
  }
};


}  // namespace stack_fixtures
