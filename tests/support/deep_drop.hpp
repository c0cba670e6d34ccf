#pragma once
// Dropping a value that nests the family's containers a million levels deep,
// as a user type does (`struct Tree { HashMap<int, Tree> kids; }`), on the
// main thread and on a thread with a 256 KiB stack: the tree alone, and a
// copy of it beside the tree, both dropped. Each case runs in a forked child
// under an alarm, so a crash or a hang fails one case; the tree's bottom
// holds a marker (drop_check.hpp) that tells the parent it was freed once.
// A builder makes the tree with a loop, never with a recursion.

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <utility>

#include "drop_check.hpp"

namespace deep_drop {

// Where the child builds and drops the tree.
enum class Place { MainThread, SmallThread };
// What it drops: the tree, or the tree and a copy of it.
enum class Drop { Tree, TreeAndCopy };

inline constexpr std::size_t kSmallStack = std::size_t{256} << 10;

inline const char* id(Place p) { return p == Place::MainThread ? "MainThread" : "Thread256KiB"; }

// Builds a tree of `depth` levels over a bottom holding `bottom` and drops it
// as `what` says, in a forked child at `place` that must end within
// `seconds`: empty when the child ended normally and the bottom was freed
// once, else what happened. `Build` is a callable (depth, MarkerRef) -> T for
// a copyable T.
template <class Build>
std::string dropped(Build build, std::int64_t depth, Place place, Drop what, unsigned seconds) {
  int fds[2];
  if (pipe(fds) != 0) return "pipe failed";
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) return "fork failed";
  if (pid == 0) {
    close(fds[0]);
    alarm(seconds);
    const int fd = fds[1];
    auto body = [&] {
      auto tree = build(depth, std::make_shared<drop_check::Marker>(fd));
      if (what == Drop::TreeAndCopy) {
        auto copy = tree;
        { auto gone = std::move(tree); }
        { auto gone = std::move(copy); }
      } else {
        auto gone = std::move(tree);
      }
    };
    if (place == Place::MainThread) {
      body();
    } else if (!drop_check::detail::onThread(kSmallStack, body)) {
      std::_Exit(3);
    }
    std::_Exit(0);
  }
  close(fds[1]);
  std::string got;
  char buf[16];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) got.append(buf, static_cast<std::size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFSIGNALED(status)) {
    return std::string("killed by signal ") + strsignal(WTERMSIG(status)) +
           (WTERMSIG(status) == SIGALRM ? " (watchdog)" : "");
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "exit status " + std::to_string(WEXITSTATUS(status));
  if (got != "F") return "the bottom was not freed once (got \"" + got + "\")";
  return "";
}

// Both drops at `place`: a line per failure, "" when both held.
template <class Build>
std::string failures(Build build, std::int64_t depth, Place place, unsigned seconds) {
  std::string out;
  for (const Drop what : {Drop::Tree, Drop::TreeAndCopy}) {
    const std::string r = dropped(build, depth, place, what, seconds);
    if (!r.empty()) out += std::string(what == Drop::Tree ? "drop: " : "copy and drop both: ") + r + "\n";
  }
  return out;
}

}  // namespace deep_drop
