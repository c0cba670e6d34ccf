#pragma once
// Runs deep work in isolation: in a forked child, on the main thread's
// default stack or on a thread with a small stack, so that a stack overflow
// fails one test with its signal instead of ending the test program.

#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "basis/sanitizer.hpp"

namespace depth_check {

enum class Stack { Default, Small };

inline const char* name(Stack s) { return s == Stack::Default ? "default stack" : "256 KiB thread"; }

// What a check reports: empty when it held, else what went wrong.
using Check = std::function<std::string()>;

namespace detail {
inline std::string runGuarded(const Check& check) {
  try {
    return check();
  } catch (const std::exception& e) {
    return std::string("uncaught exception: ") + e.what();
  } catch (...) {
    return "uncaught exception";
  }
}

struct ThreadRun {
  const Check* check;
  std::string result;
};

inline void* threadMain(void* p) {
  auto* run = static_cast<ThreadRun*>(p);
  run->result = runGuarded(*run->check);
  return nullptr;
}

// Runs `check` on a new thread of `stack` bytes of stack and joins it.
inline std::string onSmallStack(const Check& check, std::size_t stack = std::size_t{256} << 10) {
  ThreadRun run{&check, {}};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, stack);
  pthread_t thread;
  const bool made = pthread_create(&thread, &attr, &threadMain, &run) == 0;
  pthread_attr_destroy(&attr);
  if (!made) return "pthread_create failed";
  pthread_join(thread, nullptr);
  return run.result;
}
// Everything a child writes to `fd` until it closes it.
inline std::string readAll(int fd) {
  std::string out;
  char buf[512];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
  return out;
}

// Writes all of `text` to `fd` (what a child reports; readAll's other end).
inline void writeAll(int fd, const std::string& text) {
  const char* p = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    const ssize_t n = write(fd, p, left);
    if (n <= 0) return;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

// How a child that waitpid reported as `status` ended: the signal that
// killed it (SIGALRM: a watchdog's), else its exit status (-1 when it did
// not exit).
inline std::string endOf(int status) {
  if (WIFSIGNALED(status)) {
    return std::string("killed by signal ") + strsignal(WTERMSIG(status)) +
           (WTERMSIG(status) == SIGALRM ? " (watchdog)" : "");
  }
  return "exit status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
}

}  // namespace detail

// Runs `check` in a forked child on the chosen stack; returns its report, or
// the signal or exit status that ended the child (SIGALRM: a watchdog's, see
// `watched`).
inline std::string isolated(Stack stack, const Check& check) {
  int fds[2];
  if (pipe(fds) != 0) return "pipe failed";
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return "fork failed";
  }
  if (pid == 0) {
    close(fds[0]);
    const std::string report =
        stack == Stack::Default ? detail::runGuarded(check) : detail::onSmallStack(check);
    detail::writeAll(fds[1], report);
    close(fds[1]);
    std::_Exit(report.empty() ? 0 : 1);
  }
  close(fds[1]);
  const std::string report = detail::readAll(fds[0]);
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  const bool failedSilently = WIFEXITED(status) && WEXITSTATUS(status) != 0 && report.empty();
  return WIFSIGNALED(status) || failedSilently ? detail::endOf(status) : report;
}

// `check`, ending the child that runs it if it has not finished within
// `seconds`.
inline Check watched(unsigned seconds, Check check) {
  return [seconds, check = std::move(check)] {
    alarm(seconds);
    return check();
  };
}

// A table row: a name and the check to run at depth.
struct Case {
  const char* name;
  Check check;
};

// A row prints as its name (in a test parameterised by rows).
inline void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Names a parameterised test after its row (the name is an identifier).
struct CaseName {
  template <class Info>
  std::string operator()(const Info& info) const {
    return info.param.name;
  }
};

// A row of a table that runs on both stacks: its check on the default stack
// and its check on the 256 KiB thread, which run one after the other in one
// forked child (failuresOnEveryStack), so that the second may read values
// the first built there.
struct Row {
  const char* name;
  Check onDefault;
  Check onSmall;
};

// A row prints as its name (in a test parameterised by rows).
inline void PrintTo(const Row& r, std::ostream* os) { *os << r.name; }

namespace detail {
// A check to run and the stack it runs on.
struct Run {
  Stack stack;
  const char* name;
  Check check;
};

// Runs runs[first..] in one forked child, each on its stack (a run on the
// small stack on a thread of its own), and sets reports[i] for each run i the
// child finished. Returns the index of the run that ended the child, with its
// end in `report`, or runs.size() when the child ran them all. The child
// writes "<index> <length>\n<report>" per run, so that the parent knows which
// run was going when the child ended.
inline std::size_t runFrom(const std::vector<Run>& runs, std::size_t first, std::vector<std::string>& reports,
                           std::string& report) {
  int fds[2];
  if (pipe(fds) != 0) {
    report = "pipe failed";
    return first;
  }
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    report = "fork failed";
    return first;
  }
  if (pid == 0) {
    close(fds[0]);
    bool failed = false;
    for (std::size_t i = first; i < runs.size(); ++i) {
      writeAll(fds[1], std::to_string(i) + "\n");
      const std::string r = runs[i].stack == Stack::Default ? runGuarded(runs[i].check) : onSmallStack(runs[i].check);
      alarm(0);  // a case's watchdog watches that case alone
      writeAll(fds[1], std::to_string(r.size()) + "\n" + r);
      failed = failed || !r.empty();
    }
    close(fds[1]);
    std::_Exit(failed ? 1 : 0);
  }
  close(fds[1]);
  const std::string out = readAll(fds[0]);
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // Each finished run: its index line, its length line, its report.
  std::size_t at = 0;
  std::size_t running = first;
  while (at < out.size()) {
    const std::size_t indexEnd = out.find('\n', at);
    if (indexEnd == std::string::npos) break;
    running = std::stoul(out.substr(at, indexEnd - at));
    const std::size_t lengthEnd = out.find('\n', indexEnd + 1);
    if (lengthEnd == std::string::npos) {
      at = out.size();
      break;
    }
    const std::size_t length = std::stoul(out.substr(indexEnd + 1, lengthEnd - indexEnd - 1));
    reports[running] = out.substr(lengthEnd + 1, length);
    at = lengthEnd + 1 + length;
    ++running;
  }
  if (running == runs.size()) return running;
  report = endOf(status) + (WIFSIGNALED(status) ? "" : " before it finished");
  return running;
}

// Every run in turn; what failed, a line per run ("" when every run held).
// The runs go one after another in one forked child: a child builds its deep
// values where it uses them, and memory it freed serves the next run without
// being faulted in again. A run that ends its child is named with the
// signal, and the runs after it go on in a new child.
inline std::string failuresOf(const std::vector<Run>& runs) {
  std::vector<std::string> reports(runs.size());
  std::size_t next = 0;
  while (next < runs.size()) {
    std::string ended;
    const std::size_t stopped = runFrom(runs, next, reports, ended);
    if (stopped < runs.size()) reports[stopped] = ended;
    next = stopped + 1;
  }
  std::string failures;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    if (!reports[i].empty()) {
      failures += std::string(runs[i].name) + " on the " + name(runs[i].stack) + ": " + reports[i] + "\n";
    }
  }
  return failures;
}
}  // namespace detail

// Runs every case on `stack`; what failed, a line per case ("" when every
// case held). The cases run one after another in one forked child (a case on
// the small stack on a new thread): a child builds its deep values where it
// uses them, and memory it freed serves the next case without being faulted
// in again. A case that ends its child is named with the signal, and the
// cases after it run in a new child.
inline std::string failuresOn(Stack stack, const std::vector<Case>& cases) {
  std::vector<detail::Run> runs;
  for (const Case& c : cases) runs.push_back({stack, c.name, c.check});
  return detail::failuresOf(runs);
}

// The cases on each stack, the default stack's first, all in one child as
// failuresOn runs them: what failed, a line per case and stack.
inline std::string failuresOnEveryStack(const std::vector<Case>& cases) {
  std::vector<detail::Run> runs;
  for (Stack stack : {Stack::Default, Stack::Small}) {
    for (const Case& c : cases) runs.push_back({stack, c.name, c.check});
  }
  return detail::failuresOf(runs);
}

// A row on each stack, the default stack's check first, in one child: what
// failed, a line per stack. When the first check ends its child, the second
// runs in a new one (and builds again what it reads).
inline std::string failuresOnEveryStack(const Row& row) {
  return detail::failuresOf({{Stack::Default, row.name, row.onDefault}, {Stack::Small, row.name, row.onSmall}});
}

// What a check reports for a value: empty when `got` is `want`.
inline std::string expectEq(std::int64_t got, std::int64_t want) {
  return got == want ? "" : "got " + std::to_string(got) + ", want " + std::to_string(want);
}

// A check that `run` throws std::runtime_error("bottom") each of two times
// it runs (a value that failed once fails again the same way).
template <class Run>
std::string expectBottom(Run run) {
  for (int demand = 0; demand < 2; ++demand) {
    try {
      run();
      return "no exception";
    } catch (const std::runtime_error& e) {
      if (std::string(e.what()) != "bottom") return std::string("message ") + e.what();
    }
  }
  return "";
}

// Whether a sanitizer build runs: deep cases then take a tenth of the depth
// where the plain build's depth would take more than a few seconds.
constexpr bool kSanitized =
#if defined(BASIS_ASAN) || defined(BASIS_TSAN)
    true;
#else
    false;
#endif

// The depth of a deep table: a million; a tenth under AddressSanitizer; a
// hundredth under ThreadSanitizer, whose every call and access costs more
// again and which starts a deep table's threads many times over.
inline constexpr std::int64_t kDeepTable =
#if defined(BASIS_TSAN)
    10'000;
#elif defined(BASIS_ASAN)
    100'000;
#else
    1'000'000;
#endif

}  // namespace depth_check
