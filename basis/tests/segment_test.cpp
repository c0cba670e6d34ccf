// The memory of stack segments: what an idle thread keeps resident after deep
// work, the page faults of a deep force repeated, threads whose key
// destructors do deep work as they end, and a main thread forcing after the
// address space has run out.

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <unistd.h>

#include <alloca.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <new>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "basis/lazy.hpp"
#include "depth_check.hpp"
#include "probes.hpp"

namespace {

using basis::Lazy;
using depth_check::expectEq;
using depth_check::Stack;
using Int = std::int64_t;

constexpr std::size_t kMiB = std::size_t{1} << 20;
// What an idle process may keep of its segments that the kernel cannot take
// back without asking.
constexpr std::size_t kResidentBound = 16 * kMiB;

// The frame of the last bottom cell computed: on a segment when the chain
// above it was deep.
std::atomic<std::uintptr_t> bottomFrame{0};

// A chain of depth + 1 deferred links, each one more than the one below;
// with `kept`, a copy of every link is kept there too.
Lazy<Int> chain(Int depth, std::vector<Lazy<Int>>* kept = nullptr) {
  Lazy<Int> c = Lazy<Int>::defer([] {
    bottomFrame = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    return Int{0};
  });
  for (Int i = 0; i < depth; ++i) {
    if (kept) kept->push_back(c);
    c = Lazy<Int>::defer([below = std::move(c)] { return below.force() + 1; });
  }
  return c;
}

// One mapping of this process, from /proc/self/smaps.
struct Mapping {
  std::uintptr_t start = 0;
  std::uintptr_t end = 0;
  std::string perms;
  bool anonymous = true;
  std::size_t rss = 0;
  std::size_t lazyFree = 0;
};

std::vector<Mapping> mappings() {
  std::vector<Mapping> out;
  std::ifstream in("/proc/self/smaps");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string first;
    fields >> first;
    const auto dash = first.find('-');
    if (dash != std::string::npos && first.back() != ':') {
      Mapping m;
      m.start = std::stoull(first.substr(0, dash), nullptr, 16);
      m.end = std::stoull(first.substr(dash + 1), nullptr, 16);
      std::string offset, device, inode, path;
      fields >> m.perms >> offset >> device >> inode >> path;
      m.anonymous = path.empty();
      out.push_back(m);
    } else if (!out.empty() && (first == "Rss:" || first == "LazyFree:")) {
      std::size_t kib = 0;
      fields >> kib;
      (first == "Rss:" ? out.back().rss : out.back().lazyFree) = kib << 10;
    }
  }
  return out;
}

// The segments mapped now: read-write anonymous mappings of the size of the
// one a deep force's bottom ran on, each just above an inaccessible page.
struct Segments {
  std::size_t count = 0;
  std::size_t bytes = 0;
  std::size_t unreclaimable = 0;  // resident and not freed lazily
};

std::size_t segmentSize = 0;

// Forces a chain deep enough to reach a segment on a thread with a small
// stack, and learns the segments' size from the mapping its bottom ran on
// (while the thread lives); "" when it could.
std::string learnSegmentSize() {
  return depth_check::detail::onSmallStack([]() -> std::string {
    bottomFrame = 0;
    if (std::string r = expectEq(chain(100'000).force(), 100'000); !r.empty()) return r;
    for (const Mapping& m : mappings()) {
      if (bottomFrame >= m.start && bottomFrame < m.end) {
        segmentSize = m.end - m.start;
        return "";
      }
    }
    return "the bottom's frame is in no mapping";
  });
}

Segments segments() {
  Segments s;
  const std::vector<Mapping> all = mappings();
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  for (std::size_t i = 1; i < all.size(); ++i) {
    const Mapping& m = all[i];
    const Mapping& below = all[i - 1];
    if (m.anonymous && m.perms == "rw-p" && m.end - m.start == segmentSize && below.end == m.start &&
        below.perms == "---p" && below.end - below.start == page) {
      ++s.count;
      s.bytes += segmentSize;
      s.unreclaimable += m.rss - m.lazyFree;
    }
  }
  return s;
}

// The segments once their pages went back: at once, as the outermost deep
// call that used them returned.
Segments settledSegments() { return segments(); }

std::string mib(std::size_t bytes) { return std::to_string(bytes / kMiB) + " MiB"; }

// The depth of the idle thread's force: some 25 segments' worth; a tenth
// under the sanitizers, whose frames take ten times the stack (still over 30
// segments).
constexpr Int kIdleDepth = depth_check::kSanitized ? 100'000 : 1'000'000;

TEST(Segments, AnIdleThreadKeepsLittleOfItsSegmentsResident) {
#ifdef BASIS_TSAN
  GTEST_SKIP() << "a force deep enough to fill more than 16 MiB of segments takes minutes under "
                  "ThreadSanitizer, whose deadlock detector copies the call stack at every new atomic";
#endif
  EXPECT_EQ(depth_check::isolated(Stack::Default,
                                  []() -> std::string {
                                    alarm(120);
                                    if (std::string r = learnSegmentSize(); !r.empty()) return r;
                                    std::atomic<int> stage{0};
                                    std::string forced;
                                    std::thread t([&] {
                                      forced = expectEq(chain(kIdleDepth).force(), kIdleDepth);
                                      stage = 1;
                                      while (stage.load() != 2) std::this_thread::yield();
                                    });
                                    while (stage.load() != 1) std::this_thread::yield();
                                    const Segments idle = settledSegments();
                                    stage = 2;
                                    t.join();
                                    if (!forced.empty()) return forced;
                                    if (idle.bytes <= kResidentBound) {
                                      return "the force took only " + mib(idle.bytes) + " of segments";
                                    }
                                    if (idle.unreclaimable > kResidentBound) {
                                      return "an idle thread keeps " + mib(idle.unreclaimable) + " of " +
                                             mib(idle.bytes) + " of segments resident";
                                    }
                                    return "";
                                  }),
            "");
}

// Minor page faults of the calling thread so far.
long threadFaults() {
  rusage u{};
  getrusage(RUSAGE_THREAD, &u);
  return u.ru_minflt;
}

// Two deep forces, one after the other, on a thread of a forked child: ""
// when the second took few page faults, else what went wrong.
std::string secondDeepForceFaults() {
  // A tenth of the depth under the sanitizers, whose frames are larger and
  // whose runs are ten times slower.
  constexpr Int kDepth = depth_check::kSanitized ? 1'000'000 : 10'000'000;
  return depth_check::isolated(Stack::Default, []() -> std::string {
    alarm(300);
    std::string report;
    std::thread t([&] {
      // Built first, so that the forces follow one another. Under the
      // sanitizers every free is recorded in pages of their own
      // (AddressSanitizer's quarantine: about 2,300 for the 10^6 links a
      // force frees), so each link is kept to the end there and the faults
      // counted are the stack's.
      std::vector<Lazy<Int>> kept;
      std::vector<Lazy<Int>>* keep = depth_check::kSanitized ? &kept : nullptr;
      Lazy<Int> tops[2] = {chain(kDepth, keep), chain(kDepth, keep)};
      long faults[2] = {0, 0};
      for (int i = 0; i < 2; ++i) {
        const long before = threadFaults();
        report = expectEq(tops[i].force(), kDepth);
        faults[i] = threadFaults() - before;
        if (!report.empty()) return;
      }
      if (faults[0] < 1000) {
        report = "the first force took only " + std::to_string(faults[0]) + " faults";
      } else if (faults[1] * 10 > faults[0]) {
        report = "the second force took " + std::to_string(faults[1]) + " page faults, the first " +
                 std::to_string(faults[0]);
      }
    });
    t.join();
    return report;
  });
}

TEST(Segments, ARepeatedDeepForceTakesFewPageFaults) {
#ifdef BASIS_TSAN
  GTEST_SKIP() << "ThreadSanitizer's runtime takes page faults of its own for the memory a force writes "
                  "(its shadow), and the thread's count cannot tell them from the stack's";
#endif
  // The kernel takes back the pages a force freed lazily when the machine
  // runs short of memory (other programs' peaks, or copies of this one run
  // side by side), and the second force then faults them in again: it takes
  // too many faults only when it does in each of three rounds, each in a
  // fresh child. Any other report fails at once.
  EXPECT_EQ(probes::inAnyOfRounds(3, secondDeepForceFaults,
                                  [](const std::string& r) { return r.starts_with("the second force took "); }),
            "");
}

// A thread whose stack is smaller than the margin a force keeps runs every
// computation on a segment: each switch takes a segment from the pool and
// gives it back. The switches stay cheap at any count, also under
// ThreadSanitizer, which is told of each one as a fiber switch (its record of
// a segment is kept with the segment, since making one takes milliseconds).
TEST(Segments, ForcesOnAThreadWithoutRoomSwitchCheaplyAtAnyCount) {
  EXPECT_EQ(depth_check::isolated(Stack::Default,
                                  []() -> std::string {
                                    alarm(120);
                                    return depth_check::detail::onSmallStack(
                                        []() -> std::string {
                                          // More uses of one segment than a fiber's call stack
                                          // holds frames.
                                          constexpr Int kForces = 40'000;
                                          // The thread's CPU time: a costly switch works
                                          // (maps, makes a fiber), while time spent waiting
                                          // for a core on a loaded machine is no switch's.
                                          const double start = probes::threadCpuSeconds();
                                          for (Int i = 0; i < kForces; ++i) {
                                            if (Lazy<Int>::defer([i] { return i; }).force() != i) {
                                              return "a force gave a wrong value";
                                            }
                                          }
                                          const double took = probes::threadCpuSeconds() - start;
                                          if (took < 20) return "";
                                          return std::to_string(kForces) + " forces took " + std::to_string(took) +
                                                 " s of the thread's CPU time";
                                        },
                                        std::size_t{64} << 10);
                                  }),
            "");
}

// A key whose destructor forces a deep chain in each of the rounds of key
// destructors a thread's end runs, setting the key again for the next round.
pthread_key_t deepAtEndKey;
std::atomic<int> deepAtEndRounds{0};
std::atomic<int> deepAtEndFailures{0};

void forceDeepAtEnd(void*) {
  ++deepAtEndRounds;
  if (chain(100'000).force() != 100'000) ++deepAtEndFailures;
  pthread_setspecific(deepAtEndKey, &deepAtEndKey);
}

// Runs a thread with a small stack that sets the key and ends.
bool endAThreadDeeply() {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, std::size_t{256} << 10);
  pthread_t thread;
  const int rc = pthread_create(&thread, &attr, [](void*) -> void* {
    pthread_setspecific(deepAtEndKey, &deepAtEndKey);
    return nullptr;
  }, nullptr);
  pthread_attr_destroy(&attr);
  return rc == 0 && pthread_join(thread, nullptr) == 0;
}

TEST(Segments, ThreadsWhoseKeyDestructorsGoDeepLeaveNoSegmentBehind) {
#ifdef BASIS_TSAN
  GTEST_SKIP() << "ThreadSanitizer's runtime has given up the thread's allocator by the later rounds of key "
                  "destructors: a plain new there crashes it, with or without this library";
#endif
  EXPECT_EQ(depth_check::isolated(Stack::Default,
                                  []() -> std::string {
                                    alarm(120);
                                    if (std::string r = learnSegmentSize(); !r.empty()) return r;
                                    if (pthread_key_create(&deepAtEndKey, &forceDeepAtEnd) != 0) return "no key";
                                    if (!endAThreadDeeply()) return "thread failed";
                                    const Segments first = segments();
                                    constexpr int kThreads = 4;
                                    for (int i = 0; i < kThreads; ++i) {
                                      if (!endAThreadDeeply()) return "thread failed";
                                    }
                                    const Segments after = settledSegments();
                                    if (deepAtEndFailures != 0) return "a force at a thread's end failed";
                                    if (deepAtEndRounds < 2 * (kThreads + 1)) {
                                      return "only " + std::to_string(deepAtEndRounds.load()) + " rounds ran";
                                    }
                                    if (after.count > first.count) {
                                      return std::to_string(after.count - first.count) + " more segments after " +
                                             std::to_string(kThreads) + " more threads ended (" +
                                             std::to_string(first.count) + " after the first)";
                                    }
                                    if (after.unreclaimable > kResidentBound) {
                                      return "ended threads left " + mib(after.unreclaimable) + " of segments resident";
                                    }
                                    return "";
                                  }),
            "");
}

// Touches `bytes` of the stack below the caller's frame, so that the stack
// is mapped that far down.
__attribute__((noinline)) void mapStackBelow(std::size_t bytes) {
  auto* block = static_cast<volatile char*>(alloca(bytes));
  for (std::size_t i = bytes; i > 0;) {
    i = i > 4096 ? i - 4096 : 0;
    block[i] = 0;
  }
}

// Runs f with the stack pointer `bytes` below the caller's frame.
template <class F>
__attribute__((noinline)) void runBelow(std::size_t bytes, F& f) {
  auto* block = static_cast<volatile char*>(alloca(bytes));
  for (std::size_t i = bytes; i > 0;) {
    i = i > 4096 ? i - 4096 : 0;
    block[i] = 0;
  }
  f();
  block[0] = block[1];
}

// Lets the process map nothing more: the address space is limited to what
// it has now, and the heap is allocated until even small blocks fail.
void exhaustAddressSpace() {
  std::size_t pages = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%zu", &pages) != 1) pages = 0;
    std::fclose(f);
  }
  rlimit as{};
  getrlimit(RLIMIT_AS, &as);
  as.rlim_cur = pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE)) + kMiB;
  setrlimit(RLIMIT_AS, &as);
  for (std::size_t size = kMiB; size >= 16;) {
    if (std::malloc(size) == nullptr) size /= 2;
  }
}

// In a fresh process: the main thread forces once, goes a megabyte deeper
// than ever before (where the stack is mapped only a little further), uses
// up the address space, then forces a shallow chain, frees one and forces a
// deep one. Ends with 0 when the shallow force gave its value and the deep
// one its value or std::bad_alloc.
void forceWithoutAddressSpace() {
  alarm(60);
  Lazy<Int> shallow = chain(10);
  Lazy<Int> dropped = chain(10);
  Lazy<Int> deep = chain(100'000);
  if (chain(1).force() != 1) std::_Exit(10);
  auto body = [&] {
    mapStackBelow(std::size_t{128} << 10);
    exhaustAddressSpace();
    if (shallow.force() != 10) std::_Exit(11);
    dropped = Lazy<Int>(0);
    try {
      if (deep.force() != 100'000) std::_Exit(12);
    } catch (const std::bad_alloc&) {
    }
    std::_Exit(0);
  };
  runBelow(kMiB, body);
  std::_Exit(13);
}

TEST(SegmentsDeathTest, TheMainThreadForcesAfterTheAddressSpaceRanOut) {
  if (depth_check::kSanitized) {
    GTEST_SKIP() << "a sanitizer's runtime reserves more address space than a limit can leave";
  }
  // A fresh process, so that no force before this one has mapped the stack.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(forceWithoutAddressSpace(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
