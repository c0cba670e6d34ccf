// The stack a computation has for its own work (plain recursion, not through
// deferred values): wherever a chain of forces has brought it, on the main
// thread or another one, it has as much as when it is forced directly, up to
// the room the library promises. And a force runs where it is called, at any
// depth of the main thread's stack that leaves that room above its size
// limit, and moves to a segment only below.

#include <gtest/gtest.h>
#include <sys/auxv.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "basis/lazy.hpp"
#include "basis/sanitizer.hpp"
#include "depth_check.hpp"

namespace {

using basis::Lazy;
using Int = std::int64_t;

constexpr std::size_t kKiB = 1024;

// Recursion that uses about `bytes` of stack, 1 KiB a frame; returns the
// number of frames.
__attribute__((noinline)) Int recurse(std::size_t bytes) {
  volatile char frame[kKiB];
  frame[0] = 1;
  if (bytes <= sizeof frame) return frame[0];
  const Int below = recurse(bytes - sizeof frame);
  return below + frame[0];  // keeps the call from becoming a jump
}

// The depths a computation is tried at: 60 between 2,000 and 60,000.
constexpr Int kFirstDepth = 2'000;
constexpr Int kDepthStep = 983;
constexpr Int kDepths = 60;
constexpr Int kLastDepth = kFirstDepth + (kDepths - 1) * kDepthStep;

// A chain of cells, each of whose computations forces the next one, with a
// computation that recurses through `bytes` at each of the depths above: the
// cell that many levels below the top recurses before it forces the rest,
// from where the bottom of a chain that deep would run, and the last such
// cell is the bottom. Forced, it gives kLastDepth plus the frames of every
// recursion.
Lazy<Int> chainOverRecursions(std::size_t bytes) {
  Lazy<Int> c = Lazy<Int>::defer([bytes] { return recurse(bytes); });
  for (Int depth = kLastDepth - 1; depth >= 0; --depth) {
    const bool recurses = depth >= kFirstDepth && (depth - kFirstDepth) % kDepthStep == 0;
    c = Lazy<Int>::defer([rest = std::move(c), recurses, bytes] {
      const Int own = recurses ? recurse(bytes) : 0;
      return own + rest.force() + 1;
    });
  }
  return c;
}

// Forces a chain whose computations at 60 depths between 2,000 and 60,000
// each need `bytes`; what went wrong ("" when the force gave its value). A
// stack overflow ends the isolated child with its signal.
std::string recursionAtEveryDepth(std::size_t bytes) {
  const Int frames = recurse(bytes);  // forced directly, it fits
  return depth_check::expectEq(chainOverRecursions(bytes).force(), kLastDepth + kDepths * frames);
}

// What a thread's stack loses to the static thread-local storage that glibc
// places at its top: next to nothing, but ThreadSanitizer's runtime keeps
// its per-thread state there (768 KiB with GCC 12's), so under it a thread
// asked for 512 KiB has room for about 120 KiB of frames and a plain 200 KiB
// recursion overflows it before any force. The 1 MiB added under it is
// libtsan's 768 KiB of static TLS plus a margin.
#if BASIS_TSAN
constexpr std::size_t kThreadLocalStorage = 1024 * kKiB;
#else
constexpr std::size_t kThreadLocalStorage = 0;
#endif

TEST(Room, AComputationHasItsRoomAtEveryChainDepthOnEveryThread) {
  struct Case {
    const char* thread;
    std::size_t stack;  // 0: the main thread
    std::size_t bytes;
  };
  const std::vector<Case> cases = {
      {"the main thread", 0, 200 * kKiB},           {"the main thread", 0, 500 * kKiB},
      {"an 8 MiB thread", 8192 * kKiB, 200 * kKiB}, {"an 8 MiB thread", 8192 * kKiB, 500 * kKiB},
      {"a 512 KiB thread", 512 * kKiB + kThreadLocalStorage, 200 * kKiB},
  };
  for (const Case& c : cases) {
    const std::string report = depth_check::isolated(depth_check::Stack::Default, [&]() -> std::string {
      alarm(60);
      if (c.stack == 0) return recursionAtEveryDepth(c.bytes);
      return depth_check::detail::onSmallStack([&] { return recursionAtEveryDepth(c.bytes); }, c.stack);
    });
    EXPECT_EQ(report, "") << c.bytes / kKiB << " KiB on " << c.thread;
  }
}

std::uintptr_t frameAddress() { return reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)); }

// Runs `f` once a frame lies at or below `to`, 1 KiB a frame.
template <class F>
__attribute__((noinline)) void downTo(std::uintptr_t to, const F& f) {
  volatile char frame[kKiB];
  frame[0] = 0;
  if (frameAddress() <= to) {
    f();
  } else {
    downTo(to, f);
  }
  frame[0] = frame[0] + 1;  // keeps the call from becoming a jump
}

// The top of the main thread's stack: the executable's name the kernel put
// there.
std::uintptr_t mainStackTop() {
  const auto name = static_cast<std::uintptr_t>(getauxval(AT_EXECFN));
  return name + std::strlen(reinterpret_cast<const char*>(name)) + 1;
}

TEST(Room, AForceOnTheMainThreadRunsWhereItIsCalledAtEveryDepthWithRoom) {
  rlimit size{};
  getrlimit(RLIMIT_STACK, &size);
  if (size.rlim_cur == RLIM_INFINITY || size.rlim_cur < 6 * kKiB * kKiB) {
    GTEST_SKIP() << "the cases are laid out for a main thread's stack limit of 6 MiB or more";
  }
  const std::uintptr_t top = mainStackTop();
  const std::uintptr_t floor = top - size.rlim_cur;
  struct Case {
    std::size_t below;    // how far below the stack's top the force is called
    bool here;            // whether the computation runs on the caller's stack
  };
  // The room a computation is promised, with the slack under sanitizers and
  // the frames between the caller and the computation.
  const std::size_t room = 1024 * kKiB + 256 * kKiB + 16 * kKiB;
  const std::vector<Case> cases = {
      {0, true},  // where the test runs
      {100 * kKiB, true},
      {1024 * kKiB, true},
      {size.rlim_cur - room - 512 * kKiB, true},
      {size.rlim_cur - 768 * kKiB, false},
  };
  for (const Case& c : cases) {
    const std::string report = depth_check::isolated(depth_check::Stack::Default, [&]() -> std::string {
      alarm(60);
      std::string r;
      // Twice: the first force at a depth may be the one that finds the
      // stack's room.
      for (int round = 0; round < 2; ++round) {
        downTo(top - c.below, [&] {
          const std::uintptr_t caller = frameAddress();
          const std::uintptr_t ran = Lazy<std::uintptr_t>::defer([] { return frameAddress(); }).force();
          const bool here = ran < caller && caller - ran < 64 * kKiB;
          if (here != c.here) {
            r += "round " + std::to_string(round) + ": ran " + std::to_string(static_cast<std::intptr_t>(caller - ran)) +
                 " bytes below the caller, " + std::to_string((caller - floor) / kKiB) + " KiB above the limit\n";
          }
        });
      }
      return r;
    });
    EXPECT_EQ(report, "") << c.below / kKiB << " KiB down the main thread's stack";
  }
}

}  // namespace
