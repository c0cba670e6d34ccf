// The stack switch where what it asks of the system is counted or made to
// fail: thread-local destructor registrations, reads of a thread's stack
// bounds. A program of its own, since it replaces pthread_getattr_np and
// __cxa_thread_atexit for the whole process (ThreadSanitizer calls the first
// as a thread starts, before the thread's state of its own exists).

#include <gtest/gtest.h>
#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <optional>
#include <string>
#include <thread>

#include "stack_fixtures.hpp"

// Counts the thread-local destructors registered in this program (the call
// the compiler makes at a thread_local's first use), then registers as usual.
extern "C" int __cxa_thread_atexit_impl(void (*)(void*), void*, void*);
namespace {
std::atomic<int> threadLocalDestructorsRegistered{0};
// How often the calling thread asked for its stack's bounds.
thread_local int boundsReads = 0;
// While set, the calling thread's asks fail, as when memory has run out.
thread_local bool boundsUnreadable = false;
}

// Counts the calls of this thread, then asks the C library.
extern "C" int pthread_getattr_np(pthread_t thread, pthread_attr_t* attr) noexcept {
  ++boundsReads;
  if (boundsUnreadable) return ENOMEM;
  using Real = int (*)(pthread_t, pthread_attr_t*);
  static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "pthread_getattr_np"));
  return real(thread, attr);
}
extern "C" int __cxa_thread_atexit(void (*destructor)(void*), void* object, void* dso) noexcept {
  threadLocalDestructorsRegistered.fetch_add(1);
  return __cxa_thread_atexit_impl(destructor, object, dso);
}

namespace {

using namespace stack_fixtures;
using depth_check::Stack;

TEST(StackRoomHooks, ForcingRegistersNoThreadLocalDestructor) {
  // A destructor registration allocates, and glibc ends the process when it
  // cannot: the stack switch must not need one.
  int registered = -1;
  std::thread t([&] {
    const int before = threadLocalDestructorsRegistered.load();
    descend(100'000, [] {});
    registered = threadLocalDestructorsRegistered.load() - before;
  });
  t.join();
  EXPECT_EQ(registered, 0);
}

// A thread whose first deep call runs on a fiber learns its own stack then,
// once: not again at every call that starts on the fiber.
TEST(StackRoomHooks, AThreadLearnsItsStackOnceWhenItStartsOnAFiber) {
  const std::string report = Layout().run([](const Layout& l) -> std::string {
    boundsReads = 0;  // a sanitizer's runtime reads them as the thread starts
    fiberReport = "fiber did not run";
    Fiber fiber(l.stackAt(Layout::kAboveAt, kFiberStack), kFiberStack, [] {
      for (int i = 0; i < 100; ++i) {
        if (chain(3).force() != 3) {
          fiberReport = "wrong value";
          return;
        }
      }
      fiberReport = "";
    });
    fiber.enter();
    if (!fiberReport.empty()) return fiberReport;
    return boundsReads <= 1 ? "" : std::to_string(boundsReads) + " reads of the stack's bounds";
  });
  EXPECT_EQ(report, "");
}

// A thread frees a deep chain where it has neither stack room nor a segment,
// then ends: the free needs neither, so the chain is gone before the thread
// goes on, whether or not the thread's stack is known and segments come
// back at its end.
TEST(StackRoomHooks, FreesWithoutRoomOrSegmentsAreDoneAtOnce) {
  struct Row {
    const char* name;
    bool boundsReadable;  // else its own stack is never known
    bool segmentsAtEnd;
  };
  const Row rows[] = {
      {"on its own stack, segments still failing", true, false},
      {"on its own stack, segments back", true, true},
      {"its stack's bounds unreadable, segments back", false, true},
      {"its stack's bounds unreadable, no segments", false, false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(depth_check::isolated(Stack::Default,
                                    [row]() -> std::string {
                                      const Int before = liveProbes;
                                      std::string inThread = "the thread did not run";
                                      std::thread t([&] {
                                        boundsUnreadable = !row.boundsReadable;
                                        std::optional<Lazy<Int>> top(chain(kDepth));
                                        basis::stack_detail::failSegmentsForTesting(true);
                                        if (row.boundsReadable) {
                                          basis::withStackRoom([] {});  // finds the thread's stack
                                          atStackEnd([&] { top.reset(); });
                                        } else {
                                          top.reset();
                                        }
                                        inThread = expectEq(liveProbes - before, 0);
                                        basis::stack_detail::failSegmentsForTesting(!row.segmentsAtEnd);
                                      });
                                      t.join();
                                      basis::stack_detail::failSegmentsForTesting(false);
                                      if (!inThread.empty()) return "not freed at once: " + inThread;
                                      return expectEq(liveProbes - before, 0);
                                    }),
              "")
        << row.name;
  }
}

}  // namespace
