// The stack switch where stacks are unusual or resources run out: chains
// freed at exit, a main thread whose bounds cannot be read from /proc or whose
// rlimit is lowered, user fibers and alternate signal stacks, thread exits and
// foreign exceptions crossing a segment, segments that cannot be mapped.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <ucontext.h>
#include <unistd.h>
#include <unwind.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "basis/functor.hpp"
#include "basis/lazy.hpp"
#include "basis/stack.hpp"
#include "depth_check.hpp"
#include "stack_fixtures.hpp"

namespace {

using namespace stack_fixtures;
using depth_check::Stack;

// Runs `child` in a forked process that ends through exit(0) when it
// returns, so that destructors of thread-locals and globals run; what it
// wrote to stdout and how it ended.
std::string exitingChild(void (*child)()) {
  int fds[2];
  if (pipe(fds) != 0) return "pipe failed";
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    dup2(fds[1], STDOUT_FILENO);
    close(fds[1]);
    alarm(120);
    child();
    std::exit(0);
  }
  close(fds[1]);
  std::string out = depth_check::detail::readAll(fds[0]);
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFSIGNALED(status)) out += std::string("[killed by signal ") + strsignal(WTERMSIG(status)) + "]";
  if (WIFEXITED(status) && WEXITSTATUS(status) != 0) out += "[exit status " + std::to_string(WEXITSTATUS(status)) + "]";
  return out;
}

Lazy<Int> heldByAGlobal;
thread_local Lazy<Int> heldByAThreadLocal;

// Holds an unforced deep chain in `held` until exit, after a deep force has
// made the thread keep segments; prints through buffered stdout.
void holdUntilExit(Lazy<Int>& held) {
  held = Lazy<Int>(0);  // constructed (and its destructor registered) first
  std::printf("forced %lld\n", static_cast<long long>(chain(kDepth).force()));
  held = chain(kDepth);
}

TEST(StackRoom, DeepChainsHeldByGlobalsAndThreadLocalsAreFreedAtExit) {
  const std::string want = "forced " + std::to_string(kDepth) + "\n";
  struct Row {
    const char* holder;
    void (*child)();
  };
  const Row rows[] = {
      {"a global", [] { holdUntilExit(heldByAGlobal); }},
      {"a thread_local of the main thread", [] { holdUntilExit(heldByAThreadLocal); }},
      {"a thread_local of another thread",
       [] {
         std::thread t([] { holdUntilExit(heldByAThreadLocal); });
         t.join();
       }},
  };
  for (const Row& row : rows) EXPECT_EQ(exitingChild(row.child), want) << row.holder;
}

// Leaves the process no free file descriptor, then forces a deep chain on
// the main thread; ends the process with 0 when the value was right.
void forceWithoutFileDescriptors() {
  rlimit files{};
  files.rlim_cur = files.rlim_max = 64;
  setrlimit(RLIMIT_NOFILE, &files);
  while (open("/dev/null", O_RDONLY) >= 0) {
  }
  _exit(chain(kDepth).force() == kDepth ? 0 : 1);
}

TEST(StackRoomDeathTest, MainThreadLearnsItsStackWithoutAFileDescriptor) {
  // pthread_getattr_np reads the main thread's bounds from /proc: with no
  // file descriptor left it fails. A fresh process, so that nothing has read
  // the bounds before.
  if (depth_check::kSanitized) {
    GTEST_SKIP() << "UndefinedBehaviorSanitizer's type checks need a file descriptor (a pipe)";
  }
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(forceWithoutFileDescriptors(), ::testing::ExitedWithCode(0), "");
}

TEST(StackRoom, MainThreadFollowsALoweredStackLimit) {
  EXPECT_EQ(depth_check::isolated(Stack::Default,
                                  []() -> std::string {
                                    if (chain(10).force() != 10) return "shallow force";
                                    rlimit stack{};
                                    getrlimit(RLIMIT_STACK, &stack);
                                    stack.rlim_cur = std::size_t{1} << 20;
                                    if (setrlimit(RLIMIT_STACK, &stack) != 0) return "setrlimit failed";
                                    return forceAndDrop();
                                  }),
            "");
}

std::string onFiberAt(const Layout& layout, std::size_t offset) {
  fiberReport = "fiber did not run";
  Fiber fiber(layout.stackAt(offset, kFiberStack), kFiberStack, [] { fiberReport = forceAndDrop(); });
  if (chain(10).force() != 10) return "shallow force";  // the thread's own stack is known
  fiber.enter();
  return fiberReport;
}

[[maybe_unused]] void onAltStack(int) { fiberReport = forceAndDrop(); }

TEST(StackRoom, DeepChainsOnStacksThatAreNotTheThreads) {
  const std::vector<depth_check::Case> cases = {
      {"a 256 KiB fiber above the thread's stack",
       [] { return Layout().run([](const Layout& l) { return onFiberAt(l, Layout::kAboveAt); }); }},
      {"a 256 KiB fiber below the thread's stack",
       [] { return Layout().run([](const Layout& l) { return onFiberAt(l, Layout::kBelowAt); }); }},
#ifndef BASIS_TSAN
      // ThreadSanitizer reports the allocations a handler makes (this one
      // deliberately), and cannot follow a user fiber that swaps away from
      // work on a segment (stack.hpp).
      {"a signal handler on a 64 KiB alternate stack above the thread's",
       [] {
         return Layout().run([](const Layout& l) -> std::string {
           if (chain(10).force() != 10) return "shallow force";
           stack_t ss{};
           ss.ss_sp = l.stackAt(Layout::kAboveAt, kAltStack);
           ss.ss_size = kAltStack;
           if (sigaltstack(&ss, nullptr) != 0) return "sigaltstack failed";
           struct sigaction sa {};
           sa.sa_handler = &onAltStack;
           sa.sa_flags = SA_ONSTACK;
           sigaction(SIGUSR1, &sa, nullptr);
           fiberReport = "handler did not run";
           pthread_kill(pthread_self(), SIGUSR1);
           return fiberReport;
         });
       }},
      {"the thread's own stack after a computation on a segment swapped back to it",
       []() -> std::string {
         static Fiber* fiber = nullptr;
         static bool suspended = false;
         void* p = mmap(nullptr, kFiberStack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
         if (p == MAP_FAILED) return "mmap failed";
         fiberReport = "fiber did not run";
         Fiber f(static_cast<char*>(p), kFiberStack, [] {
           // A computation on a segment (a fiber's stack is not known) that
           // hands control back to the thread in its middle.
           auto c = Lazy<Int>::defer([] {
             suspended = true;
             fiber->leave();
             return Int{5};
           });
           fiberReport = expectEq(Lazy<Int>::defer([c] { return c.force() + 1; }).force(), 6);
         });
         fiber = &f;
         if (chain(10).force() != 10) return "shallow force";
         f.enter();
         if (!suspended) return "computation did not swap back";
         const std::string here = forceAndDrop();
         if (!here.empty()) return "on the thread's stack: " + here;
         f.enter();
         if (!fiberReport.empty()) return "on the fiber: " + fiberReport;
         return forceAndDrop();
       }},
#endif
  };
  for (const depth_check::Case& c : cases) EXPECT_EQ(depth_check::isolated(Stack::Default, c.check), "") << c.name;
}

// A fiber whose computation swapped back to the thread from a segment, and
// which is then dropped (its stack unmapped) without being resumed or
// unwound: deep work on the thread afterwards touches nothing of its stack.
TEST(StackRoom, AFiberDroppedWhileItsComputationIsSuspendedOnASegment) {
  EXPECT_EQ(depth_check::isolated(Stack::Default,
                                  []() -> std::string {
                                    alarm(60);
                                    static Fiber* fiber = nullptr;
                                    static bool suspended = false;
                                    void* p = mmap(nullptr, kFiberStack, PROT_READ | PROT_WRITE,
                                                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
                                    if (p == MAP_FAILED) return "mmap failed";
                                    Fiber f(static_cast<char*>(p), kFiberStack, [] {
                                      auto c = Lazy<Int>::defer([] {
                                        suspended = true;
                                        fiber->leave();
                                        return Int{5};
                                      });
                                      (void)c.force();
                                    });
                                    fiber = &f;
                                    if (chain(10).force() != 10) return "shallow force";
                                    f.enter();
                                    if (!suspended) return "computation did not swap back";
                                    munmap(p, kFiberStack);
                                    return forceAndDrop();
                                  }),
            "");
}

// A thread ends inside work running on a segment: its exit value, or a
// report of what went wrong.
std::string endThreadOnSegment(void (*bottom)(), void* expected) {
  levelsUnwound = 0;
  static std::atomic<bool> bottomOnSegment{false};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, std::size_t{256} << 10);
  pthread_t thread;
  struct Run {
    void (*bottom)();
  } run{bottom};
  static Run* current = nullptr;
  current = &run;
  if (pthread_create(&thread, &attr, [](void*) -> void* {
        descend(20'000, [] {
          bottomOnSegment = !onOwnStack();
          current->bottom();
        });
        return nullptr;
      }, nullptr) != 0) {
    return "pthread_create failed";
  }
  pthread_attr_destroy(&attr);
  void* result = nullptr;
  pthread_join(thread, &result);
  if (!bottomOnSegment) return "the bottom did not run on a segment";
  if (result != expected) return "unexpected thread result";
  return expectEq(levelsUnwound, 20'000);
}

TEST(StackRoom, ThreadExitAndCancellationUnwindAcrossSegments) {
  const std::vector<depth_check::Case> cases = {
      {"pthread_exit",
       [] { return endThreadOnSegment([] { pthread_exit(reinterpret_cast<void*>(42)); }, reinterpret_cast<void*>(42)); }},
      {"pthread_cancel",
       [] {
         return endThreadOnSegment(
             [] {
               pthread_cancel(pthread_self());
#ifdef BASIS_ASAN
               // AddressSanitizer unpoisons the stack before a call that
               // does not return, not before a cancellation point: without
               // this it fails on the unwind's first landing pad, with or
               // without segments.
               __asan_handle_no_return();
#endif
               pthread_testcancel();
             },
             PTHREAD_CANCELED);
       }},
  };
  for (const depth_check::Case& c : cases) {
#ifdef BASIS_TSAN
    // ThreadSanitizer's own pthread_exit checks that no fiber of its
    // runtime is current, and work on a segment is one.
    if (std::string(c.name) == "pthread_exit") continue;
#endif
    EXPECT_EQ(depth_check::isolated(Stack::Default, c.check), "") << c.name;
  }
}

TEST(StackRoom, AForeignExceptionCrossesASegment) {
  EXPECT_EQ(depth_check::isolated(Stack::Small,
                                  []() -> std::string {
                                    try {
                                      descend(20'000, [] {
                                        auto* e = new _Unwind_Exception{};
                                        std::memcpy(&e->exception_class, "TESTFRGN", 8);
                                        e->exception_cleanup = [](_Unwind_Reason_Code, _Unwind_Exception* x) { delete x; };
                                        _Unwind_RaiseException(e);
                                        std::abort();  // no handler found
                                      });
                                      return "returned as if it succeeded";
                                    } catch (...) {
                                      if (std::current_exception()) return "caught as a C++ exception";
                                    }
                                    return "";
                                  }),
            "");
}

// Levels of `descend` that no thread's stack holds: 100,000 need more than a
// main thread's 8 MiB (the deep table's depth under ThreadSanitizer, a
// hundredth, fits in it whole).
constexpr Int kPastAnyStack = std::max<Int>(kDepth, 100'000);

TEST(StackRoom, WithoutSegmentsDeepWorkFailsAsTheMachinerysAndDeepFreesComplete) {
  const std::vector<depth_check::Case> cases = {
      {"deep work throws MachineryExhausted, then runs",
       []() -> std::string {
         basis::stack_detail::failSegmentsForTesting(true);
         std::string report = "no exception";
         try {
           descend(kPastAnyStack, [] {});
         } catch (const basis::detail::MachineryExhausted&) {
           report = "";
         } catch (const std::bad_alloc&) {
           report = "a plain bad_alloc";
         }
         basis::stack_detail::failSegmentsForTesting(false);
         if (!report.empty()) return report;
         return expectEq(descend(kPastAnyStack, [] {}), kPastAnyStack);
       }},
      {"an unforced deep chain is freed",
       []() -> std::string {
         Lazy<Int> top = chain(kDepth);
         basis::stack_detail::failSegmentsForTesting(true);
         top = Lazy<Int>(0);
         basis::stack_detail::failSegmentsForTesting(false);
         return expectEq(liveProbes, 0);
       }},
      {"a shared function is freed where the stack has no room left",
       []() -> std::string {
         // A few maps of a function: each closure holds the one below it in
         // a counted cell.
         std::function<Int(const Int&)> f = [](const Int& x) { return x; };
         for (int i = 0; i < 8; ++i) {
           f = basis::Functor<basis::FunctionFrom<Int>>::fmap([](Int x) { return x + 1; }, f);
         }
         if (f(0) != 8) return "wrong value";
         basis::stack_detail::failSegmentsForTesting(true);
         atStackEnd([&] { f = nullptr; });
         basis::stack_detail::failSegmentsForTesting(false);
         return "";
       }},
  };
  EXPECT_EQ(depth_check::failuresOnEveryStack(cases), "");
}

}  // namespace
