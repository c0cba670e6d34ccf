// Every way the stack a computation runs on can end: a thread ended from a
// computation forced inside a catch handler, a coroutine dropped while its
// computation is suspended, an exception of another language passing through
// forces of any depth. The thread or the caller goes on as it would without
// the library, the cells on the way stay pending for later forces, and the
// thread's exception count stays right.

#include <pthread.h>
#include <unistd.h>
#include <unwind.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <boost/coroutine2/coroutine.hpp>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "basis/lazy.hpp"
#include "basis/stack.hpp"
#include "depth_check.hpp"
#include "stack_probes.hpp"

#ifdef BASIS_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace {

using basis::Lazy;
using depth_check::expectEq;
using Int = std::int64_t;

// An unwind is caught and passed on by every cell on its way up (and under
// AddressSanitizer each pass clears the shadow of the stack it is on): the
// deep chains are a tenth of a deep table's depth, never under 10,000, which
// on a thread without room of its own (every force on a segment) still run
// through three segments or more.
constexpr Int kDepth = std::max<Int>(depth_check::kDeepTable / 10, 10'000);
// On the main thread, whose own stack first holds tens of thousands of
// levels, a quarter of a deep table's depth: five segments or more beyond it.
constexpr Int kMainDepth = std::max<Int>(depth_check::kDeepTable / 4, 10'000);

// Ends the forked child that runs a check when it has not finished in time.
void watchdog(unsigned seconds) { alarm(seconds); }

// `depth` cells over `bottom`, each adding one to the one below.
Lazy<Int> chainOver(Lazy<Int> bottom, Int depth) {
  Lazy<Int> c = std::move(bottom);
  for (Int i = 0; i < depth; ++i) c = Lazy<Int>::defer([below = std::move(c)] { return below.force() + 1; });
  return c;
}


// ---- A thread ended inside a catch handler ----

// Set on the thread that is to end: computations end only that one.
thread_local bool endsHere = false;
std::atomic<bool> endedOnSegment{false};

struct Ending {
  const char* name;
  void (*end)();
  void* result;  // what pthread_join reports
};

const Ending kEndings[] = {
    {"pthread_exit", [] { pthread_exit(reinterpret_cast<void*>(42)); }, reinterpret_cast<void*>(42)},
    {"pthread_cancel",
     [] {
       pthread_cancel(pthread_self());
#ifdef BASIS_ASAN
       // AddressSanitizer unpoisons the stack before a call that does not
       // return, not before a cancellation point.
       __asan_handle_no_return();
#endif
       pthread_testcancel();
     },
     PTHREAD_CANCELED},
};
const Ending* ending = nullptr;

void endTheThread() {
  endedOnSegment = !stack_probes::onOwnStack();
  ending->end();
}

// `depth` nested calls through withStackRoom, no cell among them; ends the
// thread at the bottom.
Int descendAndEnd(Int depth) {
  if (depth == 0) {
    endTheThread();
    return 0;
  }
  return basis::withStackRoom([depth] { return descendAndEnd(depth - 1); }) + 1;
}

struct Where {
  const char* name;
  Int depth;              // of the chain of cells; 0 for work with no cell
  bool onSegment;         // where the thread ends
  std::size_t stackSize;  // of the thread
};

const Where kWheres[] = {
    {"a shallow cell", 1, false, std::size_t{4} << 20},
    {"a deep chain of cells", kDepth, true, std::size_t{256} << 10},
    {"deep work through withStackRoom, no cell", 0, true, std::size_t{256} << 10},
};

// Runs on a thread of its own: inside a catch handler, forces `top` (or
// descends without a cell), whose work ends the thread.
std::string endInsideAHandler(const Ending& e, const Where& w) {
  ending = &e;
  endedOnSegment = false;
  const Lazy<Int> bottom = Lazy<Int>::defer([] {
    if (endsHere) endTheThread();
    return Int{0};
  });
  const Lazy<Int> top = chainOver(bottom, w.depth - 1);
  struct Run {
    const Lazy<Int>* top;
    bool withCell;
    std::atomic<bool> returned{false};
  } run{&top, w.depth > 0};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, w.stackSize);
  pthread_t thread;
  const int rc = pthread_create(&thread, &attr, [](void* p) -> void* {
        auto* r = static_cast<Run*>(p);
        endsHere = true;
        try {
          throw std::runtime_error("being handled");
        } catch (const std::exception&) {
          if (r->withCell) {
            (void)r->top->force();
          } else {
            (void)descendAndEnd(20'000);
          }
        }
        r->returned = true;
        return nullptr;
      }, &run);
  pthread_attr_destroy(&attr);
  if (rc != 0) return "pthread_create failed";
  void* result = nullptr;
  pthread_join(thread, &result);
  if (run.returned) return "the thread returned";
  if (result != e.result) return "the thread's result is not its exit value";
  if (endedOnSegment != w.onSegment) return w.onSegment ? "did not end on a segment" : "ended on a segment";
  if (w.depth == 0) return "";
  Int value = -1;
  std::thread other([&] { value = top.force(); });
  other.join();
  return expectEq(value, w.depth - 1);
}

TEST(ForceUnwind, AThreadEndedFromInsideACatchHandlerEndsCleanly) {
  for (const Ending& e : kEndings) {
    for (const Where& w : kWheres) {
#ifdef BASIS_TSAN
      // ThreadSanitizer's own pthread_exit checks that no fiber of its
      // runtime is current, and work on a segment is one.
      if (w.onSegment && e.result != PTHREAD_CANCELED) continue;
#endif
      const std::string report = depth_check::isolated(depth_check::Stack::Default, [&]() -> std::string {
        watchdog(120);
        return endInsideAHandler(e, w);
      });
      EXPECT_EQ(report, "") << e.name << " in " << w.name;
    }
  }
}

// ---- A coroutine dropped while its computation is suspended ----

using Coroutine = boost::coroutines2::coroutine<int>;
// While set, the bottom computation yields through it before it returns.
Coroutine::push_type* sink = nullptr;

struct Later {
  const char* name;
  // Forces `top` after the first generator was dropped; its value, or -1.
  Int (*force)(const Lazy<Int>& top);
};

const Later kLaters[] = {
    {"on another thread",
     [](const Lazy<Int>& top) {
       Int value = -1;
       std::thread t([&] {
         try {
           value = top.force();
         } catch (...) {
         }
       });
       t.join();
       return value;
     }},
    {"inside a second generator",
     [](const Lazy<Int>& top) {
       Coroutine::pull_type generator([&](Coroutine::push_type& out) { out(static_cast<int>(top.force())); });
       return generator ? Int{generator.get()} : Int{-1};
     }},
};

TEST(ForceUnwind, ADroppedCoroutineLeavesItsCellsPending) {
#ifdef BASIS_ASAN
  GTEST_SKIP() << "Boost.Context as packaged does not announce its stack switches to AddressSanitizer, "
                  "which then reports its own stale stack poisoning";
#endif
  for (const Int depth : {Int{1}, Int{1'000}, kDepth}) {
    for (const Later& later : kLaters) {
      const std::string report = depth_check::isolated(depth_check::Stack::Default, [&]() -> std::string {
        watchdog(120);
        int runs = 0;
        const Lazy<Int> bottom = Lazy<Int>::defer([&runs] {
          ++runs;
          if (sink != nullptr) (*sink)(1);
          return Int{0};
        });
        const Lazy<Int> top = chainOver(bottom, depth - 1);
        {
          Coroutine::pull_type generator([&](Coroutine::push_type& out) {
            sink = &out;
            (void)top.force();
          });
          if (!generator || generator.get() != 1) return "the generator yielded nothing";
        }  // dropped in the middle of the computation
        sink = nullptr;
        if (top.isEvaluated() || bottom.isEvaluated()) return "evaluated by a dropped run";
        if (std::string e = expectEq(later.force(top), depth - 1); !e.empty()) return e;
        return expectEq(runs, 2);
      });
      EXPECT_EQ(report, "") << "depth " << depth << ", a later force " << later.name;
    }
  }
}

// ---- An exception of another language ----


TEST(ForceUnwind, AForeignExceptionThroughForcesOfAnyDepthLeavesNoUncaughtException) {
  // One thread, one depth after another: a wrong count would add up.
  const std::string report = depth_check::isolated(depth_check::Stack::Default, []() -> std::string {
    watchdog(120);
    std::string failures;
    for (const Int depth : {Int{0}, Int{1}, Int{1'000}, kMainDepth}) {
      bool raise = true;
      const Lazy<Int> bottom = Lazy<Int>::defer([&raise] {
        if (raise) stack_probes::raiseForeign();
        return Int{0};
      });
      const Lazy<Int> top = chainOver(bottom, depth);
      bool caught = false;
      try {
        (void)top.force();
      } catch (...) {
        caught = !std::current_exception();
      }
      const std::string at = " at depth " + std::to_string(depth) + "; ";
      if (!caught) failures += "not caught as itself" + at;
      if (const int n = std::uncaught_exceptions(); n != 0) {
        failures += std::to_string(n) + " uncaught exceptions" + at;
      }
      raise = false;
      if (std::string e = expectEq(top.force(), depth); !e.empty()) failures += e + at;
    }
    return failures;
  });
  EXPECT_EQ(report, "");
}

}  // namespace
