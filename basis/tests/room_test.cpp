// The stack a computation has for its own work (plain recursion, not through
// deferred values): wherever a chain of forces has brought it, on the main
// thread or another one, it has as much as when it is forced directly, up to
// the room the library promises.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "basis/lazy.hpp"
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

// A chain of `depth` cells whose bottom computation recurses through `bytes`.
Lazy<Int> chainOverRecursion(Int depth, std::size_t bytes) {
  Lazy<Int> c = Lazy<Int>::defer([bytes] { return recurse(bytes); });
  for (Int i = 0; i < depth; ++i) {
    c = Lazy<Int>::defer([below = std::move(c)] { return below.force() + 1; });
  }
  return c;
}

// Forces the chain at 60 depths between 2,000 and 60,000, the bottom needing
// `bytes`; what went wrong ("" when every force gave its value). A stack
// overflow ends the isolated child with its signal.
std::string recursionAtEveryDepth(std::size_t bytes) {
  const Int frames = recurse(bytes);  // forced directly, it fits
  for (Int depth = 2'000; depth <= 60'000; depth += 983) {
    const Int got = chainOverRecursion(depth, bytes).force();
    if (got != depth + frames) return depth_check::expectEq(got, depth + frames) + " at depth " + std::to_string(depth);
  }
  return "";
}

TEST(Room, AComputationHasItsRoomAtEveryChainDepthOnEveryThread) {
  struct Case {
    const char* thread;
    std::size_t stack;  // 0: the main thread
    std::size_t bytes;
  };
  const std::vector<Case> cases = {
      {"the main thread", 0, 200 * kKiB},           {"the main thread", 0, 500 * kKiB},
      {"an 8 MiB thread", 8192 * kKiB, 200 * kKiB}, {"an 8 MiB thread", 8192 * kKiB, 500 * kKiB},
      {"a 512 KiB thread", 512 * kKiB, 200 * kKiB},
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

}  // namespace
