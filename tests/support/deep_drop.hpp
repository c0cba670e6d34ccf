#pragma once
// Dropping a value that nests the family's containers a million levels deep,
// as a user type does (`struct Tree { HashMap<int, Tree> kids; }`), on the
// main thread and on a thread with a 256 KiB stack: the tree alone, and a
// copy of it beside the tree, both dropped. Each case runs isolated
// (depth_check.hpp: a forked child under a watchdog, so a crash or a hang
// fails one case); the tree's bottom holds a marker (drop_check.hpp) that
// counts its frees. A builder makes the tree with a loop, never with a
// recursion.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "depth_check.hpp"
#include "drop_check.hpp"

namespace deep_drop {

// What the child drops: the tree, or the tree and a copy of it.
enum class Drop { Tree, TreeAndCopy };

// The stack's part of a test's name.
inline const char* id(depth_check::Stack s) { return s == depth_check::Stack::Default ? "MainThread" : "Thread256KiB"; }

// Builds a tree of `depth` levels over a bottom holding a marker and drops it
// as `what` says, isolated on `stack` and ended after `seconds`: empty when
// the child ended normally and the bottom was freed once, else what
// happened. `Build` is a callable (depth, MarkerRef) -> T for a copyable T.
template <class Build>
std::string dropped(Build build, std::int64_t depth, depth_check::Stack stack, Drop what, unsigned seconds) {
  return depth_check::isolated(stack, depth_check::watched(seconds, [build, depth, what]() -> std::string {
    std::int64_t frees = 0;
    {
      auto tree = build(depth, std::make_shared<drop_check::Marker>(&frees));
      if (what == Drop::TreeAndCopy) {
        auto copy = tree;
        { auto gone = std::move(tree); }
        { auto gone = std::move(copy); }
      } else {
        auto gone = std::move(tree);
      }
    }
    if (frees != 1) return "the bottom was freed " + std::to_string(frees) + " times, not once";
    return "";
  }));
}

// Both drops on `stack`: a line per failure, "" when both held.
template <class Build>
std::string failures(Build build, std::int64_t depth, depth_check::Stack stack, unsigned seconds) {
  std::string out;
  for (const Drop what : {Drop::Tree, Drop::TreeAndCopy}) {
    const std::string r = dropped(build, depth, stack, what, seconds);
    if (!r.empty()) out += std::string(what == Drop::Tree ? "drop: " : "copy and drop both: ") + r + "\n";
  }
  return out;
}

}  // namespace deep_drop
