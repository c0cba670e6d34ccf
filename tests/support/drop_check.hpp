#pragma once
// Freeing long chains wherever a program may free them: from a global, a
// function-local static or a thread_local at exit, from a thread_local or a
// key destructor at thread end (each held before and after the libraries'
// first free on that thread), explicitly on a 64 KiB thread and on the main
// thread. Each case runs in a forked child under an alarm, so a crash, an
// abort or a hang fails one case. A chain carries a marker at its bottom,
// reachable through the whole chain only; the marker's destructor writes to
// a pipe, so the parent knows the chain was freed to its end even when the
// child frees it while it exits.

#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <any>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "basis/sanitizer.hpp"

namespace drop_check {

// Writes 'F' to the case's pipe (or counts itself in `*frees`) when
// destroyed: a chain's bottom holds the only one (through shared_ptr copies).
struct Marker {
  explicit Marker(int out) : fd(out) {}
  explicit Marker(std::int64_t* count) : frees(count) {}
  Marker(const Marker&) = delete;
  Marker& operator=(const Marker&) = delete;
  int fd = -1;
  std::int64_t* frees = nullptr;
  ~Marker() {
    const char c = 'F';
    if (fd >= 0) (void)!write(fd, &c, 1);
    if (frees != nullptr) ++*frees;
  }
};
using MarkerRef = std::shared_ptr<Marker>;

// A kind of chain: builds one of `depth` links over a bottom holding the
// marker, held in a std::any (copyable, so any value type of the libraries
// fits).
struct Kind {
  const char* name;
  std::function<std::any(std::int64_t depth, MarkerRef bottom)> build;
};

namespace detail {

inline int markerFd = -1;  // the child's end of the case's pipe

// Destroyed after every holder below at exit: allocates and frees blocks of
// many small sizes, so a free that wrote into memory already given back has
// the allocator check its lists (glibc aborts on a corrupted one).
struct HeapWalkAtExit {
  ~HeapWalkAtExit() {
    std::vector<void*> blocks;
    blocks.reserve(4096);
    for (std::size_t size = 8; size <= 1024; size += 8) {
      for (int i = 0; i < 16; ++i) blocks.push_back(std::malloc(size));
    }
    for (void* b : blocks) std::free(b);
  }
};
inline HeapWalkAtExit heapWalkAtExit;  // before `global`: destroyed after it
inline std::any global;                // constructed before main, destroyed at exit
inline std::any& localStatic() {
  static std::any held;
  return held;
}
inline thread_local std::any threadHeld;

inline MarkerRef marker() { return std::make_shared<Marker>(markerFd); }

// Builds and frees a short chain: the libraries' thread state for frees, if
// they keep any, exists from here on.
inline void warmUp(const Kind& kind) {
  std::any small = kind.build(3, std::make_shared<Marker>(-1));
}

struct ThreadRun {
  std::function<void()> body;
};
inline void* threadMain(void* p) {
  static_cast<ThreadRun*>(p)->body();
  return nullptr;
}
// Runs body on a new thread with `stack` bytes of stack and joins it; false
// when the thread cannot be made.
inline bool onThread(std::size_t stack, std::function<void()> body) {
  ThreadRun run{std::move(body)};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  if (stack != 0) pthread_attr_setstacksize(&attr, stack);
  pthread_t thread;
  const bool made = pthread_create(&thread, &attr, &threadMain, &run) == 0;
  pthread_attr_destroy(&attr);
  if (made) pthread_join(thread, nullptr);
  return made;
}

inline pthread_key_t heldKey() {
  static const pthread_key_t key = [] {
    pthread_key_t k;
    pthread_key_create(&k, [](void* p) { delete static_cast<std::any*>(p); });
    return k;
  }();
  return key;
}

}  // namespace detail

// Where and when the chain is freed.
enum class Holder { Global, LocalStatic, MainThreadLocal, ThreadLocal, KeyDestructor, SmallThread, MainThread };
// Whether the holder is first used before or after the libraries' first
// free on its thread.
enum class Order { HolderFirst, LibraryFirst };

inline const char* name(Holder h) {
  switch (h) {
    case Holder::Global: return "a global at exit";
    case Holder::LocalStatic: return "a function-local static at exit";
    case Holder::MainThreadLocal: return "the main thread's thread_local at exit";
    case Holder::ThreadLocal: return "a thread's thread_local at its end";
    case Holder::KeyDestructor: return "a key destructor at thread end";
    case Holder::SmallThread: return "a 64 KiB thread";
    case Holder::MainThread: return "the main thread";
  }
  return "?";
}
// A name for a test case: letters only.
inline const char* id(Holder h) {
  const char* ids[] = {"Global",        "LocalStatic", "MainThreadLocal", "ThreadLocal",
                       "KeyDestructor", "SmallThread", "MainThread"};
  return ids[static_cast<int>(h)];
}
inline const char* name(Order o) { return o == Order::HolderFirst ? "holder first" : "library first"; }

// Runs in the child: builds the chain and leaves it where `holder` frees it,
// then exits normally.
[[noreturn]] inline void childFree(const Kind& kind, std::int64_t depth, Holder holder, Order order) {
  using namespace detail;
  const auto touch = [&](std::any& a) {
    if (order == Order::HolderFirst) a.reset();  // the first use constructs it
  };
  switch (holder) {
    case Holder::Global:
      if (order == Order::LibraryFirst) warmUp(kind);
      global = kind.build(depth, marker());
      break;
    case Holder::LocalStatic:
      touch(localStatic());
      if (order == Order::LibraryFirst) warmUp(kind);
      localStatic() = kind.build(depth, marker());
      break;
    case Holder::MainThreadLocal:
      touch(threadHeld);
      if (order == Order::LibraryFirst) warmUp(kind);
      threadHeld = kind.build(depth, marker());
      break;
    case Holder::ThreadLocal:
      if (!onThread(0, [&] {
            touch(threadHeld);
            if (order == Order::LibraryFirst) warmUp(kind);
            threadHeld = kind.build(depth, marker());
          })) {
        std::_Exit(3);
      }
      break;
    case Holder::KeyDestructor:
      if (!onThread(0, [&] {
            if (order == Order::LibraryFirst) warmUp(kind);
            pthread_setspecific(heldKey(), new std::any(kind.build(depth, marker())));
          })) {
        std::_Exit(3);
      }
      break;
    case Holder::SmallThread:
      if (!onThread(std::size_t{64} << 10, [&] {
            if (order == Order::LibraryFirst) warmUp(kind);
            std::any chain = kind.build(depth, marker());
          })) {
        std::_Exit(3);
      }
      break;
    case Holder::MainThread: {
      if (order == Order::LibraryFirst) warmUp(kind);
      std::any chain = kind.build(depth, marker());
      break;
    }
  }
  std::exit(0);
}

// A child freeing a chain: its pid and the read end of its pipe.
struct Child {
  pid_t pid = -1;
  int fd = -1;
  std::string error;
};

// Forks a child that frees a chain of `kind` and `depth` as `holder` does and
// must end within `seconds`.
inline Child start(const Kind& kind, std::int64_t depth, Holder holder, Order order, unsigned seconds) {
  int fds[2];
  if (pipe(fds) != 0) return {-1, -1, "pipe failed"};
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return {-1, -1, "fork failed"};
  }
  if (pid == 0) {
    close(fds[0]);
    alarm(seconds);
    detail::markerFd = fds[1];
    childFree(kind, depth, holder, order);
  }
  close(fds[1]);
  return {pid, fds[0], {}};
}

// Waits for the child: empty when it ended normally and the chain's bottom
// was freed once; else what happened.
inline std::string finish(const Child& child) {
  if (!child.error.empty()) return child.error;
  std::string got;
  char buf[16];
  ssize_t n;
  while ((n = read(child.fd, buf, sizeof buf)) > 0) got.append(buf, static_cast<std::size_t>(n));
  close(child.fd);
  int status = 0;
  waitpid(child.pid, &status, 0);
  if (WIFSIGNALED(status)) {
    return std::string("killed by signal ") + strsignal(WTERMSIG(status)) +
           (WTERMSIG(status) == SIGALRM ? " (watchdog)" : "");
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "exit status " + std::to_string(WEXITSTATUS(status));
  if (got != "F") return "the chain's bottom was not freed once (got \"" + got + "\")";
  return "";
}

// Frees a chain of `kind` and `depth` as `holder` does, in a forked child
// that must end within `seconds`: empty when it ended normally and freed the
// chain to its bottom; else what happened.
inline std::string freed(const Kind& kind, std::int64_t depth, Holder holder, Order order, unsigned seconds) {
  return finish(start(kind, depth, holder, order, seconds));
}

// Every holder, to run one test per holder.
inline const Holder kHolders[] = {Holder::Global,        Holder::LocalStatic, Holder::MainThreadLocal, Holder::ThreadLocal,
                                  Holder::KeyDestructor, Holder::SmallThread, Holder::MainThread};

// Each kind freed by `holder` in both orders (the two children run at
// once): a line per failure, "" when every case held.
inline std::string failuresBothOrders(const std::vector<Kind>& kinds, std::int64_t depth, Holder holder,
                                      unsigned seconds) {
  std::string failures;
  for (const Kind& kind : kinds) {
    // Both orders at once: two children.
    const Order orders[] = {Order::HolderFirst, Order::LibraryFirst};
    Child children[2];
    for (int i = 0; i < 2; ++i) children[i] = start(kind, depth, holder, orders[i], seconds);
    for (int i = 0; i < 2; ++i) {
      const std::string r = finish(children[i]);
      if (!r.empty()) failures += std::string(kind.name) + ", " + name(holder) + ", " + name(orders[i]) + ": " + r + "\n";
    }
  }
  return failures;
}

}  // namespace drop_check
