// The process a deep force leaves behind: no thread of the library's own
// (the process stays single-threaded, so a sandbox that forbids threads and
// a call that needs a single thread both work), mappings that stay flat
// however many threads switch stacks at once, and a pool that gives its
// memory back when asked.

#include <gtest/gtest.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "basis/lazy.hpp"
#include "basis/stack.hpp"
#include "depth_check.hpp"

namespace segment_pool_test {
namespace {

using basis::Lazy;
using depth_check::Stack;
using Int = std::int64_t;

#ifdef BASIS_TSAN
constexpr bool kThreadSanitized = true;
#else
constexpr bool kThreadSanitized = false;
#endif

// A tenth of the depth under the sanitizers.
constexpr Int kDeep = depth_check::kSanitized ? 100'000 : 1'000'000;

// Builds `depth` deferred cells over a plain cell holding 0, each adding 1 to the force of the one
// below, so chain(3) forced gives 3. Forcing the top recurses through every cell, which is what
// needs stack beyond the caller's. The chain is returned unforced, so each caller can count or
// filter before the deep work starts.
Lazy<Int> chain(Int depth) {
  Lazy<Int> c(0);
  for (Int i = 0; i < depth; ++i) {
    // The previous top is moved into the new cell's lambda, so each cell owns the one below it and
    // the whole chain hangs from the returned top.
    c = Lazy<Int>::defer([below = std::move(c)] { return below.force() + 1; });
  }
  return c;
}

// /proc/self/task has one entry per thread of this process, so the count of entries is the thread
// count.
std::size_t threadCount() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++n;
  return n;
}

// /proc/self/maps lists one mapping per line, so the line count is the mapping count.
std::size_t mappingCount() {
  std::ifstream maps("/proc/self/maps");
  std::size_t n = 0;
  for (std::string line; std::getline(maps, line);) ++n;
  return n;
}

TEST(SegmentPool, ADeepForceLeavesASingleThreadedProcessSingleThreaded) {
  EXPECT_EQ(depth_check::isolated(Stack::Default,
                                  []() -> std::string {
                                    alarm(60);
                                    // ThreadSanitizer's runtime runs a thread of its own.
                                    const std::size_t alone = threadCount();
                                    if (alone != (kThreadSanitized ? 2 : 1)) {
                                      return std::to_string(alone) + " threads before forcing";
                                    }
                                    // Two deep forces, so the count after them also covers a force
                                    // that finds segments already made by an earlier one.
                                    for (int i = 0; i < 2; ++i) {
                                      if (chain(kDeep).force() != kDeep) return "wrong value";
                                    }
                                    // Waits 50 ms so that a thread started during the forces has
                                    // time to appear in /proc/self/task before the count.
                                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                                    const std::size_t n = threadCount();
                                    return n == alone ? "" : std::to_string(n) + " threads after deep forces";
                                  }),
            "");
}

// Kills the process at any clone (a thread or a process made): the filter of
// a sandbox that allows neither.
bool forbidClone() {
#if defined(__x86_64__)
  constexpr std::uint32_t kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
  constexpr std::uint32_t kArch = AUDIT_ARCH_AARCH64;
#else
  // On other architectures no filter is installed, and the test reports "no seccomp filter".
  return false;
#endif
  // The program loads the architecture and allows any call from another architecture. Otherwise it
  // loads the call number. SYS_clone jumps two instructions and SYS_clone3 jumps one, both landing
  // on KILL_PROCESS. Any other call falls through to the second ALLOW.
  sock_filter code[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_clone, 2, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_clone3, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
  };
  sock_fprog program{static_cast<unsigned short>(sizeof code / sizeof code[0]), code};
  // The kernel accepts a seccomp filter from an unprivileged process only after
  // PR_SET_NO_NEW_PRIVS is set. Both prctl calls must succeed for the filter to be in force.
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

TEST(SegmentPool, ADeepForceRunsInASandboxThatForbidsThreads) {
#ifdef BASIS_TSAN
  GTEST_SKIP() << "ThreadSanitizer's runtime starts a thread of its own";
#endif
  EXPECT_EQ(depth_check::isolated(Stack::Default,
                                  []() -> std::string {
                                    alarm(60);
                                    if (!forbidClone()) return "no seccomp filter";
                                    for (int i = 0; i < 2; ++i) {
                                      if (chain(kDeep).force() != kDeep) return "wrong value";
                                    }
                                    return "";
                                  }),
            "");
}

TEST(SegmentPool, ACallThatNeedsASingleThreadWorksAfterADeepForce) {
  const std::string before = depth_check::isolated(Stack::Default, []() -> std::string {
    // unshare(CLONE_NEWUSER) fails when the process has more than one thread. It is first tried in
    // its own child, so a system without user namespaces skips the test instead of failing it.
    return unshare(CLONE_NEWUSER) == 0 ? "" : std::strerror(errno);
  });
  if (!before.empty()) GTEST_SKIP() << "no user namespace here: " << before;
  EXPECT_EQ(depth_check::isolated(Stack::Default,
                                  []() -> std::string {
                                    alarm(60);
                                    if (chain(kDeep).force() != kDeep) return "wrong value";
                                    // Succeeding here after the deep force shows the force left
                                    // the process with a single thread.
                                    if (unshare(CLONE_NEWUSER) != 0) {
                                      return std::string("unshare: ") + std::strerror(errno);
                                    }
                                    return "";
                                  }),
            "");
}

// Forces shallow cells on a thread whose stack leaves no room of its own:
// every force switches to a segment, and threads contend for the pool.
void* switchUntilStopped(void* stop) {
  auto& flag = *static_cast<std::atomic<bool>*>(stop);
  // Relaxed ordering is enough because the flag carries no data, only the signal to stop. A wrong
  // value aborts the isolated child, which the test then reports.
  for (Int i = 0; !flag.load(std::memory_order_relaxed); ++i) {
    if (Lazy<Int>::defer([i] { return i; }).force() != i) std::abort();
  }
  return nullptr;
}

TEST(SegmentPool, MappingsStayFlatWhileManySmallThreadsSwitch) {
  EXPECT_EQ(depth_check::isolated(Stack::Default,
                                  []() -> std::string {
                                    alarm(60);
                                    constexpr int kThreads = 64;
                                    std::atomic<bool> stop{false};
                                    std::vector<pthread_t> threads(kThreads);
                                    pthread_attr_t attr;
                                    pthread_attr_init(&attr);
                                    // A 64 KiB stack leaves a force no room of its own, so every
                                    // force on these threads switches to a segment from the shared
                                    // pool.
                                    pthread_attr_setstacksize(&attr, std::size_t{64} << 10);
                                    for (pthread_t& t : threads) {
                                      if (pthread_create(&t, &attr, &switchUntilStopped, &stop) != 0) {
                                        return "pthread_create failed";
                                      }
                                    }
                                    pthread_attr_destroy(&attr);
                                    // The first count is taken after a second of switching, once
                                    // the pool has made the segments the threads contend for.
                                    std::this_thread::sleep_for(std::chrono::seconds(1));
                                    const std::size_t first = mappingCount();
                                    // The largest of 20 counts 100 ms apart is kept. With 500
                                    // mappings at first and 64 threads, up to 500 + 50 + 128 = 678
                                    // still counts as flat.
                                    std::size_t most = first;
                                    for (int i = 0; i < 20; ++i) {
                                      std::this_thread::sleep_for(std::chrono::milliseconds(100));
                                      most = std::max(most, mappingCount());
                                    }
                                    stop = true;
                                    for (pthread_t t : threads) pthread_join(t, nullptr);
                                    // Flat: within a tenth of the count after the first
                                    // second, plus a segment (two mappings) for each
                                    // thread that was not switched at that moment.
                                    if (most > first + first / 10 + 2 * kThreads) {
                                      return "mappings grew from " + std::to_string(first) + " to " +
                                             std::to_string(most);
                                    }
                                    return "";
                                  }),
            "");
}

TEST(SegmentPool, ReleaseMemoryUnmapsEveryFreeSegment) {
#ifdef BASIS_TSAN
  GTEST_SKIP() << "ThreadSanitizer's runtime maps memory of its own for the chain's cells: "
                  "the count of mappings says nothing of the segments there";
#endif
  EXPECT_EQ(depth_check::isolated(Stack::Default,
                                  []() -> std::string {
                                    alarm(60);
                                    // A first deep force on the main thread maps the rest
                                    // of its stack, which stays.
                                    if (chain(kDeep).force() != kDeep) return "wrong value";
                                    // Releasing before the first count leaves no free segment from
                                    // the first force in `before`. The mappings after the next
                                    // force are then its own new segments.
                                    basis::releaseMemory();
                                    const std::size_t before = mappingCount();
                                    if (chain(kDeep).force() != kDeep) return "wrong value";
                                    const std::size_t after = mappingCount();
                                    if (after <= before) return "the force mapped no segment";
                                    const std::size_t released = basis::releaseMemory();
                                    // Each segment shows as two mappings, its inaccessible page
                                    // and its memory, and is expected to give back at least 2 MiB.
                                    // So six new mappings mean three segments and at least 6 MiB
                                    // released.
                                    if (released < ((after - before) / 2) * (std::size_t{2} << 20)) {
                                      return "released " + std::to_string(released) + " bytes of " +
                                             std::to_string(after - before) + " new mappings";
                                    }
                                    // The heap may have grown a mapping or two; a
                                    // sanitizer's allocator maps more of its own.
                                    const std::size_t left = mappingCount();
                                    // Under a sanitizer, at least two mappings must be gone from
                                    // `after`. Otherwise at most two mappings beyond `before` may
                                    // remain.
                                    if (depth_check::kSanitized ? left + 2 > after : left > before + 2) {
                                      return std::to_string(left - before) + " mappings left of " +
                                             std::to_string(after - before);
                                    }
                                    // The first release left no free segment, so a second call
                                    // must return 0 bytes.
                                    if (basis::releaseMemory() != 0) return "a second call released more";
                                    // The next deep force maps what it needs again.
                                    if (chain(kDeep).force() != kDeep) return "wrong value after release";
                                    return "";
                                  }),
            "");
}

}  // namespace
}  // namespace segment_pool_test
