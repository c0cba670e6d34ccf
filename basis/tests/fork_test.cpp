// Forked children of a program that forces deferred values: whichever thread
// forked, and whatever the other threads were doing (forcing, freeing,
// switching stacks), the child forces, frees and forces deep as its parent
// does, and a cell that a thread absent from the child was computing is
// computed by the child's force.

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "basis/lazy.hpp"
#include "depth_check.hpp"
#include "probes.hpp"

namespace {

using basis::Lazy;
using depth_check::Stack;
using Int = std::int64_t;
using Clock = std::chrono::steady_clock;

Lazy<Int> chain(Int depth) {
  Lazy<Int> c(0);
  for (Int i = 0; i < depth; ++i) {
    c = Lazy<Int>::defer([below = std::move(c)] { return below.force() + 1; });
  }
  return c;
}

// Forks; the child runs `child` with a watchdog and ends with what it
// returns. What ended the child: "" for a clean exit.
std::string inChild(const std::function<int()>& child, unsigned seconds = 30) {
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) return "fork failed";
  if (pid == 0) {
    alarm(seconds);
    std::_Exit(child());
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return "waitpid failed";
  if (WIFSIGNALED(status)) return std::string("child killed by signal ") + strsignal(WTERMSIG(status));
  if (WEXITSTATUS(status) != 0) return "child exit status " + std::to_string(WEXITSTATUS(status));
  return "";
}

// What a child and its parent time: shallow forces, then a deep chain forced
// and freed. Seconds, the better of two runs; negative on a wrong value. A
// fifth of the work under the sanitizers, whose forces are ten times slower:
// the chain (30 MB of their frames) still runs on segments, and the runs
// still take a tenth of a second or more.
double timedWork() {
  constexpr Int kForces = depth_check::kSanitized ? 40'000 : 200'000;
  constexpr Int kDepth = depth_check::kSanitized ? 20'000 : 100'000;
  double best = 1e9;
  for (int run = 0; run < 2; ++run) {
    const auto start = Clock::now();
    for (Int i = 0; i < kForces; ++i) {
      if (Lazy<Int>::defer([i] { return i; }).force() != i) return -1;
    }
    Lazy<Int> deep = chain(kDepth);
    if (deep.force() != kDepth) return -1;
    deep = Lazy<Int>(0);
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
  }
  return best;
}

// Whether the calling frame has room on the stack it is known to be on.
__attribute__((noinline)) bool roomHere() { return basis::stack_detail::hasRoom(); }

// Forks from the calling thread: the child's time for the work against the
// parent's, measured after the child's, on the same thread. `ownStack`: the
// thread has room on its own stack (as a thread of its own does; the main
// thread may have too little mapped). A child that is slow in one round may
// have shared its cores with other programs, so a child is slow only when it
// is slow in each of three rounds; a wrong value or a child that ends badly
// fails at once.
std::string childKeepsPace(bool ownStack) {
  static constexpr std::string_view kSlow = "the child took ";
  const auto round = [ownStack]() -> std::string {
    int fds[2];
    if (pipe(fds) != 0) return "pipe failed";
    struct Result {
      double seconds;
      bool room;
    } result{-1, false};
    const std::string ended = inChild([&] {
      const Result r{timedWork(), roomHere()};
      return write(fds[1], &r, sizeof r) == static_cast<ssize_t>(sizeof r) ? 0 : 1;
    });
    const bool read = ::read(fds[0], &result, sizeof result) == static_cast<ssize_t>(sizeof result);
    close(fds[0]);
    close(fds[1]);
    if (!ended.empty()) return ended;
    if (!read || result.seconds < 0) return "the child's work went wrong";
    if (ownStack && !result.room) return "the child's thread finds no room on its own stack";
    const double parent = timedWork();
    if (parent < 0) return "the parent's work went wrong";
    if (result.seconds <= 3 * parent + 0.02) return "";
    return std::string(kSlow) + std::to_string(result.seconds) + " s, the parent " + std::to_string(parent) + " s";
  };
  return probes::inAnyOfRounds(3, round, [](const std::string& r) { return r.starts_with(kSlow); });
}

TEST(Fork, AChildOfAnyThreadForcesFreesAndGoesDeepAsFastAsItsParent) {
#ifdef BASIS_TSAN
  GTEST_SKIP() << "ThreadSanitizer restricts what a child forked from a multi-threaded process may do";
#endif
  struct Case {
    const char* forker;
    bool ownThread;
    bool forcedBefore;
  };
  const std::vector<Case> cases = {
      {"the main thread, after forcing", false, true},
      {"a thread that has not forced yet", true, false},
      {"a thread that has forced", true, true},
  };
  for (const Case& c : cases) {
    const std::string report = depth_check::isolated(Stack::Default, [&]() -> std::string {
      alarm(120);
      auto run = [&]() -> std::string {
        if (c.forcedBefore && chain(10).force() != 10) return "shallow force";
        return childKeepsPace(c.ownThread);
      };
      if (!c.ownThread) return run();
      std::string r;
      std::thread t([&] { r = run(); });
      t.join();
      return r;
    });
    EXPECT_EQ(report, "") << c.forker;
  }
}

// The bottom of a chain whose computation, in the parent, waits until it is
// released: a thread forcing the top holds every cell of the chain running.
std::atomic<bool> released{false};
std::atomic<bool> started{false};
std::atomic<int> runs{0};

Lazy<Int> heldChain(Int depth) {
  Lazy<Int> c = Lazy<Int>::defer([] {
    ++runs;
    started = true;
    while (!released) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return Int{0};
  });
  for (Int i = 0; i < depth; ++i) {
    c = Lazy<Int>::defer([below = std::move(c)] { return below.force() + 1; });
  }
  return c;
}

TEST(Fork, ACellAnotherThreadWasComputingIsComputedByTheChildsForce) {
#ifdef BASIS_TSAN
  GTEST_SKIP() << "ThreadSanitizer ends a child of a multi-threaded process that starts a thread";
#endif
  for (const Int depth : {Int{0}, Int{100'000}}) {
    const std::string report = depth_check::isolated(Stack::Default, [depth]() -> std::string {
      alarm(60);
      Lazy<Int> top = heldChain(depth);
      Int forced = -1;
      std::thread computing([&] { forced = top.force(); });
      while (!started) std::this_thread::yield();
      // In the child, two threads force the top: one takes the interrupted
      // run over and the other waits for it; the bottom runs once.
      std::string r = inChild([&] {
        released = true;
        runs = 0;
        Int other = -1;
        std::thread waiter([&] { other = top.force(); });
        const Int mine = top.force();
        waiter.join();
        if (mine != depth || other != depth) return 1;
        return runs == 1 ? 0 : 2;
      });
      released = true;
      computing.join();
      if (r.empty() && forced != depth) r = "the parent's force gave a wrong value";
      return r;
    });
    EXPECT_EQ(report, "") << "a chain of " << depth << " cells above the one computing";
  }
}

// Minor page faults of the calling thread so far.
long threadFaults() {
  rusage u{};
  getrusage(RUSAGE_THREAD, &u);
  return u.ru_minflt;
}

// Forces a shallow cell on a thread with a stack too small for any room of
// its own: every force switches to a segment, through the pool's lock.
void* switchUntilStopped(void* stop) {
  auto& flag = *static_cast<std::atomic<bool>*>(stop);
  for (Int i = 0; !flag; ++i) {
    if (Lazy<Int>::defer([i] { return i; }).force() != i) std::abort();
  }
  return nullptr;
}

// A cell as a fork leaves it when the fork comes between a thread's claim of
// its run and the naming of that thread as its owner: Running, with no owner.
class ClaimedButUnnamed final : public basis::detail::LazyCell<Int> {
 public:
  ClaimedButUnnamed() : LazyCell(&kOps) { state_.store(State::Running); }

 private:
  static Int compute(LazyCell*) { return 42; }
  static void dropComputation(LazyCell*) noexcept {}
  static void free(LazyCell* cell) noexcept { delete static_cast<ClaimedButUnnamed*>(cell); }
  static constexpr Ops kOps{&compute, &dropComputation, &free};
};

TEST(Fork, ARunClaimedButNotYetNamedAtTheForkIsComputedByTheChildsForce) {
  ASSERT_EQ(Lazy<Int>::defer([] { return Int{1}; }).force(), 1);  // this process has a forcing thread
  const std::string ended = inChild(
      [] {
        basis::Ref<ClaimedButUnnamed> cell(new ClaimedButUnnamed);
        return cell->force() == 42 ? 0 : 1;
      },
      10);
  EXPECT_EQ(ended, "");
}

// The same on a processor other threads keep busy: each yield of the wait
// before the takeover may cost a whole time slice, so the wait is bounded in
// time, not in yields (a thousand slices made a loaded machine's child wait
// for seconds). Other programs on that processor may hold it for a while
// too, so the takeover is slow only when it is slow in each of three
// rounds, each in a fresh child; a wrong value fails at once.
TEST(Fork, AnUnnamedRunIsTakenOverPromptlyOnABusyProcessor) {
#ifdef BASIS_TSAN
  GTEST_SKIP() << "ThreadSanitizer ends a child of a multi-threaded process that starts a thread";
#endif
  ASSERT_EQ(Lazy<Int>::defer([] { return Int{1}; }).force(), 1);  // this process has a forcing thread
  const auto takeOver = [] {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    if (sched_setaffinity(0, sizeof one, &one) != 0) return 3;  // the busy threads share this processor
    std::atomic<bool> stop{false};
    std::vector<std::thread> busy;
    for (int i = 0; i < 3; ++i) {
      busy.emplace_back([&stop] {
        while (!stop.load(std::memory_order_relaxed)) {
        }
      });
    }
    const auto start = std::chrono::steady_clock::now();
    basis::Ref<ClaimedButUnnamed> cell(new ClaimedButUnnamed);
    const bool right = cell->force() == 42;
    const auto took = std::chrono::steady_clock::now() - start;
    stop = true;
    for (auto& t : busy) t.join();
    if (!right) return 1;
    return took < std::chrono::milliseconds(500) ? 0 : 2;
  };
  // Exit status 2: the takeover took 500 ms or more.
  EXPECT_EQ(probes::inAnyOfRounds(
                3, [&] { return inChild(takeOver); }, [](const std::string& r) { return r == "child exit status 2"; }),
            "");
}

TEST(Fork, ChildrenForkedWhileOtherThreadsForceFreeAndSwitchWorkAsTheirParent) {
  if (depth_check::kSanitized) {
    GTEST_SKIP() << "the sanitizers' allocators take no lock across fork: a child forked while another "
                    "thread allocates may wait in malloc for ever";
  }
  const std::string report = depth_check::isolated(Stack::Default, []() -> std::string {
    alarm(120);
    std::atomic<bool> stop{false};
    std::vector<pthread_t> switching(4);
    pthread_attr_t small;
    pthread_attr_init(&small);
    pthread_attr_setstacksize(&small, std::size_t{64} << 10);
    for (pthread_t& t : switching) {
      if (pthread_create(&t, &small, &switchUntilStopped, &stop) != 0) return "pthread_create failed";
    }
    pthread_attr_destroy(&small);
    std::vector<std::thread> others;
    for (int i = 0; i < 2; ++i) {
      others.emplace_back([&] {
        while (!stop) {
          if (chain(20'000).force() != 20'000) std::abort();
        }
      });
    }
    // Two threads forcing the same cells: one computes, the other waits.
    std::mutex sharedLock;
    Lazy<Int> shared(0);
    others.emplace_back([&] {
      for (Int n = 0; !stop; ++n) {
        Lazy<Int> next = Lazy<Int>::defer([n] {
          volatile Int spin = 0;
          for (int i = 0; i < 20'000; ++i) spin = spin + 1;
          return n;
        });
        {
          std::lock_guard lock(sharedLock);
          shared = next;
        }
        if (next.force() != n) std::abort();
      }
    });
    others.emplace_back([&] {
      while (!stop) {
        Lazy<Int> seen(0);
        {
          std::lock_guard lock(sharedLock);
          seen = shared;
        }
        seen.force();
      }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::string failures;
    for (int i = 0; i < 10 && failures.empty(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(15));
      failures = inChild([&] {
        // The lock is the test's own: a thread absent here may hold it.
        if (sharedLock.try_lock()) {
          Lazy<Int> seen = shared;
          sharedLock.unlock();
          seen.force();  // perhaps a cell a thread of the parent was computing
        }
        for (Int k = 0; k < 10'000; ++k) {
          if (Lazy<Int>::defer([k] { return k; }).force() != k) return 1;
        }
        Lazy<Int> first = chain(50'000);
        long before = threadFaults();
        if (first.force() != 50'000) return 2;
        const long firstFaults = threadFaults() - before;
        // The segments went back to the pool: the same force again maps
        // none and takes no page fault (a sanitizer's runtime takes a few
        // of its own).
        Lazy<Int> again = chain(50'000);
        before = threadFaults();
        if (again.force() != 50'000) return 3;
        const long faults = threadFaults() - before;
        return faults <= 16 || (depth_check::kSanitized && faults * 4 <= firstFaults) ? 0 : 4;
      });
      if (!failures.empty()) failures = "fork " + std::to_string(i) + ": " + failures;
    }
    stop = true;
    for (pthread_t t : switching) pthread_join(t, nullptr);
    for (std::thread& t : others) t.join();
    return failures;
  });
  EXPECT_EQ(report, "");
}

}  // namespace
