#include "basis/stack.hpp"

#include <boost/context/detail/fcontext.hpp>
#include <pthread.h>
#include <sched.h>
#include <sys/auxv.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

#include "basis/sanitizer.hpp"

#ifdef BASIS_ASAN
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#endif
#ifdef BASIS_TSAN
#include <sanitizer/tsan_interface.h>
#endif

// The address the initial thread's stack started at, kept by the dynamic
// loader: every frame of the main thread lies below it.
extern "C" void* __libc_stack_end;

namespace basis::stack_detail {

#define BASIS_THREAD_STATE thread_local constinit __attribute__((tls_model("initial-exec")))

BASIS_THREAD_STATE std::uintptr_t limit = 0;
BASIS_THREAD_STATE std::uintptr_t span = 0;

namespace {

namespace fc = boost::context::detail;

// The room every computation gets for its own work below the frame where it
// starts (see basis/stack.hpp), and the slack for the frames between a check
// and that work (an exception being thrown, a library call). Sanitizers widen
// every frame.
constexpr std::size_t kRoom = std::size_t{1} << 20;
#if defined(BASIS_ASAN) || defined(BASIS_TSAN)
constexpr std::size_t kSlack = std::size_t{256} << 10;
#else
constexpr std::size_t kSlack = std::size_t{64} << 10;
#endif
// Work starts on a thread's own stack only where this much is left below it.
constexpr std::size_t kMargin = kRoom + kSlack;

// A segment's stack is a body of whole 2 MiB extents, aligned as the
// kernel's transparent huge pages are, under a head of small pages at the
// top. Chains run in the head and the upper extents; the lowest extent is
// the computations' room, touched only by a computation that needs it. Each
// extent's pages go back and come back as one huge page: rewriting a page
// whose contents were released costs the kernel work per page (a trap per
// page under a hypervisor that shadows page tables, 500 times more than per
// huge page), and a deep force rewrites every page it used the time before.
// A shallow switch (a thread with no room of its own) stays in the head.
constexpr std::size_t kExtent = std::size_t{2} << 20;
constexpr std::size_t kHead = std::size_t{64} << 10;
#if defined(BASIS_TSAN)
// ThreadSanitizer follows at most 65536 nested calls per fiber: a segment's
// chain must hold fewer frames than that.
constexpr std::size_t kBody = 2 * kExtent;
#else
constexpr std::size_t kBody = 3 * kExtent;
#endif
constexpr std::size_t kSegmentSize = kBody + kHead;
// Work starts on a segment only above its lowest extent and the slack.
constexpr std::size_t kSegmentMargin = kExtent + kSlack;
static_assert(kExtent >= kRoom, "a segment's lowest extent is a computation's room");
// The bytes of a segment that a chain runs through.
constexpr std::size_t kChain = kSegmentSize - kSegmentMargin;
static_assert(kChain >= (std::size_t{1} << 20), "a segment holds a chain above its margin");
// Free segments whose pages stay resident for the next deep call, in bytes,
// for the whole process: the most recently given ones. The others' pages go
// back to the kernel when a thread's outermost deep call returns.
constexpr std::size_t kResidentBytes = std::size_t{8} << 20;

std::size_t pageSize() noexcept {
  static const std::size_t size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  return size;
}

std::uintptr_t frameAddress() noexcept { return reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)); }

std::uintptr_t pageUp(std::uintptr_t a) noexcept { return (a + pageSize() - 1) & ~(pageSize() - 1); }
std::uintptr_t pageDown(std::uintptr_t a) noexcept { return a & ~(pageSize() - 1); }

struct Switch;

// A free segment: kept in the pool's lists, threaded through the segments
// themselves at the top of each, so that taking or keeping one never
// allocates.
struct FreeSegment {
  FreeSegment* next;
#ifdef BASIS_TSAN
  // ThreadSanitizer's fiber for the segment: made at its first use and kept
  // with it while it is mapped, since making one costs milliseconds.
  void* fiber;
#endif
};

// Everything a thread keeps: trivially destructible, so that no destructor
// is registered on the force path and nothing is torn down before the last
// deep forcing at exit.
struct ThreadState {
  // The thread's own stack: [ownLow, ownHigh), zero when not known (yet).
  // On the main thread ownLow is the lowest address of its stack mapping
  // when it was last looked at, or its size limit once the library has
  // mapped the rest. Work starts on it above ownLimit.
  std::uintptr_t ownLow;
  std::uintptr_t ownHigh;
  std::uintptr_t ownLimit;
  // On the main thread: the lowest address its stack may grow to (the stack
  // size limit below its top), zero when it has no limit.
  std::uintptr_t mainFloor;
  // On the main thread: the lowest address of its stack mapping when the
  // rest of its stack could last not be mapped, zero when never tried.
  std::uintptr_t mainUnextendedAt;
  bool ownIsMain;
  // On the main thread: the rest of its stack, down to its size limit, is a
  // mapping of the library's own (see extendMainStack).
  bool mainExtended;
  // Set in a thread that forked while it was not the process's initial
  // thread: in the child its thread id is the process id, but its stack is
  // still the one it had.
  bool notInitial;
#ifdef BASIS_TSAN
  std::uintptr_t firstFrame;
#endif
  Switch* switches;  // the switches in progress, innermost first
};
BASIS_THREAD_STATE ThreadState self{};

std::atomic<bool> failSegments{false};

void setLimits(std::uintptr_t lowest, std::uintptr_t high) noexcept {
  limit = lowest;
  span = high > limit ? high - limit : 0;
}

// A segment [low, high): work starts above its margin.
void setSegmentRange(std::uintptr_t low, std::uintptr_t high) noexcept { setLimits(low + kSegmentMargin, high); }

bool holds(std::uintptr_t low, std::uintptr_t high, std::uintptr_t frame) noexcept {
  return frame >= low && frame < high;
}

// ---- The thread's own stack ----

// The top of the initial thread's stack mapping: the kernel puts the
// executable's file name at the very top (AT_EXECFN, followed by one null
// word). Zero when not available.
std::uintptr_t mainStackTop() noexcept {
  static const std::uintptr_t top = [] {
    const auto name = static_cast<std::uintptr_t>(getauxval(AT_EXECFN));
    if (name == 0) return std::uintptr_t{0};
    const std::uintptr_t end = name + std::strlen(reinterpret_cast<const char*>(name)) + 1;
    return std::max(pageUp(end), pageUp(reinterpret_cast<std::uintptr_t>(__libc_stack_end)));
  }();
  return top;
}

// Whether every page of [low, high) (page aligned) is mapped: mincore fails
// on a range that holds an unmapped page. It reads no page and maps nothing.
bool mapped(std::uintptr_t low, std::uintptr_t high) noexcept {
  unsigned char residency[256];
  const std::size_t chunk = sizeof residency * pageSize();
  for (std::uintptr_t at = low; at < high; at += chunk) {
    if (mincore(reinterpret_cast<void*>(at), std::min(chunk, high - at), residency) != 0) return false;
  }
  return true;
}

// The lowest address of the mapping that runs down from `from` (page
// aligned, its page mapped): strides that double while their pages are
// mapped, then halve to the first unmapped page. About twice the mapped part
// below `from` is asked about, in a few dozen calls at most.
std::uintptr_t mappedDownFrom(std::uintptr_t from) noexcept {
  std::size_t stride = pageSize();
  bool doubling = true;
  while (stride >= pageSize()) {
    if (from > stride && mapped(from - stride, from)) {
      from -= stride;
      if (doubling) {
        stride *= 2;
        continue;
      }
    } else {
      doubling = false;
    }
    stride /= 2;
  }
  return from;
}

// The main thread's stack as the kernel has mapped it so far, or down to
// its size limit once the library has mapped the rest (see
// extendMainStack). The library's own nesting never reaches below what is
// mapped, so it never makes the kernel grow the stack mapping (which fails
// with a signal when the address space is used up or another mapping lies
// in the way). A deeper frame than any before (of the program's own) may
// have grown it since it was last looked at.
//
// A computation's own frames are the program's, and may grow the mapping as
// they would without this library: work starts only where the stack's size
// limit leaves the full margin below it, and where the slack is left above
// what is mapped.
void refreshMainStack() noexcept {
  if (!self.mainExtended && self.ownLow > pageSize() && mapped(self.ownLow - pageSize(), self.ownLow)) {
    self.ownLow = mappedDownFrom(self.ownLow);
  }
#ifdef BASIS_TSAN
  // No more of the thread's own stack than a segment holds, for the same
  // reason as the segments' size.
  self.ownLow = std::max(self.ownLow, self.firstFrame - std::min(kChain + kSlack, self.firstFrame));
#endif
  self.ownLimit = std::max(self.ownLow + kSlack, self.mainFloor + kMargin);
}

// The inaccessible pages below the main thread's stack once the library has
// mapped it down to its size limit: they stand for the gap the kernel keeps
// below a stack that grows (1 MiB by default), which a computation's room
// above the limit covers too.
constexpr std::size_t kMainGuard = std::size_t{64} << 10;

// Maps the main thread's stack from the lowest page the kernel has mapped
// down to its size limit, as one mapping of the library's own (pages given
// only as they are written, as the kernel's are) over a guard, so that work
// nests on it at any depth, as on another thread's stack, and the kernel is
// never asked to grow the stack. True when made. Fails, leaving the stack
// as it is, when it has no size limit, when any other mapping lies within
// the limit or its guard, or when the address space or the memory is used
// up; it is not tried again until the kernel's mapping has grown. (Under
// ThreadSanitizer the part of the stack in use is cut short, and the
// mapping is never made.)
bool extendMainStack() noexcept {
  if (self.mainExtended) return true;
  if (self.mainFloor <= kMainGuard || self.ownLow <= self.mainFloor + kMargin ||
      self.ownLow == self.mainUnextendedAt) {
    return false;
  }
  for (int attempt = 0; attempt < 2; ++attempt) {
    const std::uintptr_t low = self.mainFloor - kMainGuard;
    const std::size_t length = self.ownLow - low;
    void* const want = reinterpret_cast<void*>(low);
    void* p = mmap(want, length, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK | MAP_FIXED_NOREPLACE, -1, 0);
    if (p == want) {
      if (mprotect(want, kMainGuard, PROT_NONE) == 0) {
        self.mainExtended = true;
        self.ownLow = self.mainFloor;
        return true;
      }
      munmap(p, length);
      break;
    }
    // A kernel that takes the address as a hint only put it elsewhere:
    // something lies in the way.
    if (p != MAP_FAILED) {
      munmap(p, length);
      break;
    }
    if (errno != EEXIST) break;
    // The calls that looked at the stack may have made the kernel map a page
    // more below it since: look again.
    const std::uintptr_t before = self.ownLow;
    refreshMainStack();
    if (self.ownLow == before) break;
  }
  self.mainUnextendedAt = self.ownLow;
  return false;
}

// The lowest address the main thread's stack, whose top is `top`, may grow
// to: its size limit below the top; zero without a limit.
std::uintptr_t mainStackFloor(std::uintptr_t top) noexcept {
  rlimit size{};
  if (getrlimit(RLIMIT_STACK, &size) != 0 || size.rlim_cur == RLIM_INFINITY) return 0;
  return size.rlim_cur < top ? top - size.rlim_cur : 0;
}

// Reads the thread's own stack bounds; leaves them unknown when they cannot
// be read (the next slow check tries again).
void learnOwnStack(std::uintptr_t frame) noexcept {
#ifdef BASIS_TSAN
  self.firstFrame = frame;
#endif
  // The initial thread: its top comes from the auxiliary vector and its
  // bottom from the kernel's view of what is mapped, since
  // pthread_getattr_np reads them from /proc (which may be missing, or need a
  // file descriptor or memory). They are the thread's whatever stack the
  // frame is on, so a thread whose first deep call runs on a fiber learns
  // them once, not at every call.
  const std::uintptr_t top = mainStackTop();
  if (top != 0 && !self.notInitial && getpid() == gettid()) {
    const bool onIt = frame < top && mapped(pageDown(frame), top);
#ifdef BASIS_TSAN
    if (!onIt) return;  // the part a segment's size allows is measured from a frame on the stack
#endif
    self.ownHigh = top;
    // Down from a page known to be in use: the frame's, or main's caller's
    // when the frame is elsewhere.
    self.ownLow = pageDown(onIt ? frame : reinterpret_cast<std::uintptr_t>(__libc_stack_end));
    self.mainFloor = mainStackFloor(top);
    self.ownIsMain = true;
    refreshMainStack();
    return;
  }
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return;
  void* lowest = nullptr;
  std::size_t size = 0;
  const int rc = pthread_attr_getstack(&attr, &lowest, &size);
  pthread_attr_destroy(&attr);
  if (rc != 0) return;
  const auto low = reinterpret_cast<std::uintptr_t>(lowest);
#ifdef BASIS_TSAN
  // The part a segment's size allows is measured from a frame on the stack.
  if (!holds(low, low + size, frame)) return;
  self.ownLow = std::max(low, frame - std::min(kChain + kMargin, frame));
#else
  self.ownLow = low;
#endif
  self.ownHigh = low + size;
  self.ownLimit = self.ownLow + kMargin;
  self.ownIsMain = false;
}

// ---- Segments ----

// A segment: kSegmentSize usable bytes above one inaccessible guard page, so
// an overflow inside a segment faults instead of writing elsewhere; the body
// starts at a multiple of kExtent.
std::size_t segmentBytes() noexcept { return pageSize() + kSegmentSize; }
char* segmentLow(char* base) noexcept { return base + pageSize(); }
char* segmentHigh(char* base) noexcept { return segmentLow(base) + kSegmentSize; }
FreeSegment* freeNode(char* base) noexcept {
  return reinterpret_cast<FreeSegment*>(segmentHigh(base) - sizeof(FreeSegment));
}
char* baseOf(FreeSegment* node) noexcept {
  return reinterpret_cast<char*>(node) + sizeof(FreeSegment) - kSegmentSize - pageSize();
}

char* mapSegment() noexcept {
  // Mapped an extent larger, then cut to the aligned part.
  const std::size_t length = segmentBytes() + kExtent;
  void* p = mmap(nullptr, length, PROT_READ | PROT_WRITE,
                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(p);
  const std::uintptr_t low = (start + pageSize() + kExtent - 1) & ~(kExtent - 1);
  const std::uintptr_t base = low - pageSize();
  const std::uintptr_t end = base + segmentBytes();
  if (base > start) munmap(p, base - start);
  if (start + length > end) munmap(reinterpret_cast<void*>(end), start + length - end);
  if (mprotect(reinterpret_cast<void*>(base), pageSize(), PROT_NONE) != 0) {
    munmap(reinterpret_cast<void*>(base), segmentBytes());
    return nullptr;
  }
#ifdef MADV_HUGEPAGE
  // Where the kernel has no huge pages, the segment keeps small ones.
  madvise(reinterpret_cast<void*>(low), kSegmentSize, MADV_HUGEPAGE);
#endif
  return reinterpret_cast<char*>(base);
}

// Unmaps a segment that is not in use, with its fiber under ThreadSanitizer.
void unmapSegment(char* base) noexcept {
#ifdef BASIS_TSAN
  if (void* fiber = freeNode(base)->fiber) __tsan_destroy_fiber(fiber);
#endif
  munmap(base, segmentBytes());
}

// Gives a free segment's pages back to the kernel, all but the top page
// (which holds its link in the pool). MADV_FREE keeps the pages until memory
// runs short, and a write takes them back without a fault; where the kernel
// lacks it, MADV_DONTNEED drops them at once.
void releasePages(char* base) noexcept {
#ifdef MADV_FREE
  static std::atomic<bool> lazyFreeWorks{true};
  if (lazyFreeWorks.load(std::memory_order_relaxed)) {
    if (madvise(segmentLow(base), kSegmentSize - pageSize(), MADV_FREE) == 0 || errno != EINVAL) return;
    lazyFreeWorks.store(false, std::memory_order_relaxed);
  }
#endif
  madvise(segmentLow(base), kSegmentSize - pageSize(), MADV_DONTNEED);
}

// The free segments of the whole process, shared by every thread: a thread
// takes one for each switch and gives it back when the switch returns, so
// no segment is tied to a thread. `resident` holds the segments whose pages
// are kept, most recently given first; `released` those whose pages went
// back to the kernel, still mapped, so that a deep force repeated maps
// nothing and takes no page fault. Taking prefers the first. When a thread's
// outermost switch returns, every resident segment past the budget is
// released.
//
// The lock is a flag taken with a bounded spin: it is held for a few
// pointer moves and no call, and a thread that cannot take it (one
// interrupted by a signal whose handler does deep work while it held the
// flag) maps or unmaps a segment instead of waiting. A take that maps one
// that way is matched by a give that unmaps one, so the pool's mappings
// are the most that threads used at once and never grow beyond.
struct SegmentPool {
  std::atomic_flag lock = ATOMIC_FLAG_INIT;
  FreeSegment* resident = nullptr;
  // Read without the lock by a first look; written under it.
  std::atomic<std::size_t> residentCount{0};
  FreeSegment* released = nullptr;
};
constinit SegmentPool pool;

// Segments mapped by takes that could not take the lock, not yet matched by
// a give that unmapped one.
std::atomic<std::size_t> unmatchedMaps{0};

constexpr std::size_t kKeptResident = kResidentBytes / kSegmentSize;
static_assert(kKeptResident >= 1, "the budget keeps a segment");

bool lockPool() noexcept {
  for (int i = 0; i < 256; ++i) {
    if (!pool.lock.test(std::memory_order_relaxed) && !pool.lock.test_and_set(std::memory_order_acquire)) {
      return true;
    }
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }
  for (int i = 0; i < 16; ++i) {
    sched_yield();
    if (!pool.lock.test_and_set(std::memory_order_acquire)) return true;
  }
  return false;
}

void unlockPool() noexcept { pool.lock.clear(std::memory_order_release); }

// A segment from the pool or freshly mapped; null when none can be had.
char* trySegment() noexcept {
  if (failSegments.load(std::memory_order_relaxed)) return nullptr;
  if (!lockPool()) {
    char* base = mapSegment();
    if (base != nullptr) unmatchedMaps.fetch_add(1, std::memory_order_relaxed);
    return base;
  }
  FreeSegment* node = pool.resident;
  if (node != nullptr) {
    pool.resident = node->next;
    pool.residentCount.store(pool.residentCount.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
  } else if ((node = pool.released) != nullptr) {
    pool.released = node->next;
  }
  unlockPool();
  return node != nullptr ? baseOf(node) : mapSegment();
}

// Takes one from the count of unmatched mappings; false when there is none.
bool matchAMapping() noexcept {
  std::size_t n = unmatchedMaps.load(std::memory_order_relaxed);
  while (n != 0) {
    if (unmatchedMaps.compare_exchange_weak(n, n - 1, std::memory_order_relaxed)) return true;
  }
  return false;
}

// Gives a segment back to the pool (`fiber`: its ThreadSanitizer fiber), or
// unmaps it when a take mapped one past the pool.
void giveSegment(char* base, [[maybe_unused]] void* fiber) noexcept {
  FreeSegment* node = freeNode(base);
#ifdef BASIS_TSAN
  node->fiber = fiber;
#endif
  if (matchAMapping() || !lockPool()) {
    unmapSegment(base);
    return;
  }
  node->next = pool.resident;
  pool.resident = node;
  pool.residentCount.store(pool.residentCount.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  unlockPool();
}

// Unmaps a list of free segments; the bytes unmapped.
std::size_t unmapAll(FreeSegment* list) noexcept {
  std::size_t bytes = 0;
  while (list != nullptr) {
    FreeSegment* next = list->next;
    unmapSegment(baseOf(list));
    bytes += segmentBytes();
    list = next;
  }
  return bytes;
}

// Called by a thread whose outermost switch has returned: releases the pages
// of every resident segment past the budget, the ones given back longest ago.
void afterDeepCall() noexcept {
  constexpr std::size_t keep = kKeptResident;
  if (pool.residentCount.load(std::memory_order_relaxed) <= keep || !lockPool()) return;
  FreeSegment* batch = nullptr;
  if (pool.residentCount.load(std::memory_order_relaxed) > keep) {
    FreeSegment* last = pool.resident;
    for (std::size_t i = 1; i < keep; ++i) last = last->next;
    batch = last->next;
    last->next = nullptr;
    pool.residentCount.store(keep, std::memory_order_relaxed);
  }
  unlockPool();
  if (batch == nullptr) return;
  FreeSegment* tail = batch;
  for (FreeSegment* node = batch; node != nullptr; node = node->next) {
    releasePages(baseOf(node));
    tail = node;
  }
  if (!lockPool()) {
    unmapAll(batch);
    return;
  }
  tail->next = pool.released;
  pool.released = batch;
  unlockPool();
}

// ---- Fork ----
//
// A forked child has only the thread that forked. The pool's lock is held
// across the fork, so that the child finds the lists whole and the lock
// free, whatever another thread was doing; the segments that other threads
// had in use stay mapped in the child, unused.
bool poolHeldAtFork = false;

void prepareFork() noexcept {
  // The thread that forks keeps its stack in the child, where its thread id
  // is the process id: it must not take that stack for the initial thread's.
  if (getpid() != gettid()) self.notInitial = true;
  poolHeldAtFork = false;
  // The forking thread itself may hold the lock, in a signal handler that
  // interrupted it: then the wait is given up.
  for (int i = 0; i < 64 && !poolHeldAtFork; ++i) poolHeldAtFork = lockPool();
}

void parentAfterFork() noexcept {
  if (poolHeldAtFork) unlockPool();
}

void childAfterFork() noexcept {
  if (!poolHeldAtFork) {
    // The lists may be in the middle of a change: they are left to the
    // parent (their segments stay mapped here, unused).
    pool.resident = nullptr;
    pool.residentCount.store(0, std::memory_order_relaxed);
    pool.released = nullptr;
  }
  unmatchedMaps.store(0, std::memory_order_relaxed);
  unlockPool();
}

struct ForkHandlers {
  ForkHandlers() noexcept { pthread_atfork(&prepareFork, &parentAfterFork, &childAfterFork); }
};
[[maybe_unused]] const ForkHandlers forkHandlers;

// ---- Switching ----

// How the work on a segment ended.
enum class Outcome { Returned, Threw, Unwinding };

// A switch in progress: what it runs, its segment, its outcome, the way back
// and the caller's stack range. Lives at the top of its segment, above the
// work's frames, and is linked into the thread's list of switches while the
// work runs: a fiber dropped while its work is suspended on the segment
// leaves the record linked, in memory that stays ours, so the next switch
// writes into no freed stack.
struct Switch {
  void (*run)(void*) = nullptr;
  void* context = nullptr;
  char* base = nullptr;
  std::uintptr_t low = 0;
  std::uintptr_t high = 0;
  std::uintptr_t callerLimit = 0;
  std::uintptr_t callerSpan = 0;
  Switch* outer = nullptr;  // the next older switch in the thread's list
  Switch* inner = nullptr;
  fc::fcontext_t caller = nullptr;
  Outcome outcome = Outcome::Returned;
  std::exception_ptr error;
#ifdef BASIS_ASAN
  const void* callerBottom = nullptr;
  std::size_t callerSize = 0;
#endif
#ifdef BASIS_TSAN
  void* callerFiber = nullptr;
#endif
};

// The bytes at a segment's top that hold its switch record (or, while it is
// cached, its free-list link); the work's frames start below them.
constexpr std::size_t kRecordBytes = (sizeof(Switch) + 63) & ~std::size_t{63};
static_assert(kRecordBytes >= sizeof(FreeSegment));

void link(Switch* sw) noexcept {
  sw->outer = self.switches;
  if (sw->outer) sw->outer->inner = sw;
  self.switches = sw;
}

void unlink(Switch* sw) noexcept {
  if (sw->inner) {
    sw->inner->outer = sw->outer;
  } else {
    self.switches = sw->outer;
  }
  if (sw->outer) sw->outer->inner = sw->inner;
}

// The two functions that enter and leave a segment never return. Under
// ThreadSanitizer they stay out of its call stacks: the fiber kept with a
// segment would otherwise gain their frames at every use.
#if defined(BASIS_TSAN) && defined(__clang__)
#define BASIS_OFF_TSAN_STACKS __attribute__((disable_sanitizer_instrumentation))
#elif defined(BASIS_TSAN)
#define BASIS_OFF_TSAN_STACKS __attribute__((no_sanitize_thread))
#else
#define BASIS_OFF_TSAN_STACKS
#endif

// Back to the caller of the switch; the segment's frames are abandoned.
[[noreturn]] BASIS_OFF_TSAN_STACKS void leaveSegment(Switch* sw) noexcept {
#ifdef BASIS_ASAN
  __sanitizer_start_switch_fiber(nullptr, sw->callerBottom, sw->callerSize);
#endif
#ifdef BASIS_TSAN
  __tsan_switch_to_fiber(sw->callerFiber, 0);
#endif
  fc::jump_fcontext(sw->caller, nullptr);
  __builtin_unreachable();
}

[[noreturn]] BASIS_OFF_TSAN_STACKS void segmentEntry(fc::transfer_t from) noexcept {
  auto* sw = static_cast<Switch*>(from.data);
  sw->caller = from.fctx;
#ifdef BASIS_ASAN
  __sanitizer_finish_switch_fiber(nullptr, &sw->callerBottom, &sw->callerSize);
#endif
  setSegmentRange(sw->low, sw->high);
  try {
    sw->run(sw->context);
  } catch (...) {
    sw->error = std::current_exception();
    if (!sw->error) {
      // Not a C++ exception: a thread exit or cancellation (a forced unwind)
      // or another language's exception. It must go on through the
      // caller's frames, and the unwinder cannot cross to the caller's
      // stack: this handler is never finished, and the caller rethrows the
      // exception, which continues it from there.
      sw->outcome = Outcome::Unwinding;
      leaveSegment(sw);
    }
    sw->outcome = Outcome::Threw;
  }
  leaveSegment(sw);
}

// Runs `run(context)` on the segment at `base`, then gives it back to the
// pool.
void runOnSegment(char* base, void (*run)(void*), void* context) {
  void* fiber = nullptr;
#ifdef BASIS_TSAN
  fiber = freeNode(base)->fiber;  // null in a fresh mapping; read before the record covers it
#endif
  Switch& sw = *new (segmentHigh(base) - kRecordBytes) Switch;
  sw.run = run;
  sw.context = context;
  sw.base = base;
  sw.low = reinterpret_cast<std::uintptr_t>(segmentLow(base));
  sw.high = reinterpret_cast<std::uintptr_t>(segmentHigh(base));
  sw.callerLimit = limit;
  sw.callerSpan = span;
  link(&sw);
  fc::fcontext_t target = fc::make_fcontext(segmentHigh(base) - kRecordBytes, kSegmentSize - kRecordBytes, &segmentEntry);
  // The segment's base catches whatever ends the work; the caller's caught
  // exceptions, if it is in a handler, must not be in view there.
  const detail::HandlingSetAside aside;

#ifdef BASIS_TSAN
  sw.callerFiber = __tsan_get_current_fiber();
  if (fiber == nullptr) fiber = __tsan_create_fiber(0);
  __tsan_switch_to_fiber(fiber, 0);
#endif
#ifdef BASIS_ASAN
  void* fakeStack = nullptr;
  __sanitizer_start_switch_fiber(&fakeStack, segmentLow(base), kSegmentSize);
#endif
  fc::jump_fcontext(target, &sw);
#ifdef BASIS_ASAN
  __sanitizer_finish_switch_fiber(fakeStack, nullptr, nullptr);
  // Frames left unfinished on the segment leave their poisoned redzones.
  if (sw.outcome == Outcome::Unwinding) __asan_unpoison_memory_region(segmentLow(base), kSegmentSize);
#endif

  unlink(&sw);
  limit = sw.callerLimit;
  span = sw.callerSpan;
  const Outcome outcome = sw.outcome;
  std::exception_ptr error = std::move(sw.error);
  sw.~Switch();
  giveSegment(base, fiber);
  if (self.switches == nullptr) afterDeepCall();
  switch (outcome) {
    case Outcome::Returned:
      return;
    case Outcome::Threw:
      std::rethrow_exception(std::move(error));
    case Outcome::Unwinding:
      // The exception the segment's handler caught (and never finished
      // handling) is the one being handled: rethrowing a forced unwind or
      // a foreign exception continues it from here.
      aside.rethrow();
  }
}

// Sets the range to the known stack that holds `frame`; true when the frame
// has room there. A frame on no known stack has none, and the range is left.
bool locate(std::uintptr_t frame) noexcept {
  for (Switch* sw = self.switches; sw != nullptr; sw = sw->outer) {
    if (holds(sw->low, sw->high, frame)) {
      setSegmentRange(sw->low, sw->high);
      return frame - limit < span;
    }
  }
  if (self.ownHigh == 0) {
    learnOwnStack(frame);
  } else if (self.ownIsMain && frame < self.ownLow) {
    // Below what the main thread's stack had mapped: the program's own
    // frames may have made the kernel map more since (a frame on another
    // stack costs one call). A frame just above it is not worth a call at
    // every deep call: the stack is looked at again when a frame is found
    // below.
    refreshMainStack();
  }
  if (self.ownHigh != 0 && holds(self.ownLow, self.ownHigh, frame)) {
    // Short of room in what the kernel has mapped of the main thread's stack,
    // but not of its size limit: the rest is mapped once.
    if (self.ownIsMain && frame < self.ownLimit && extendMainStack()) {
      refreshMainStack();
    }
    setLimits(self.ownLimit, self.ownHigh);
    return frame - limit < span;
  }
  return false;
}

}  // namespace

void runWithRoom(void (*run)(void*), void* context) {
  if (locate(frameAddress())) {
    run(context);
    return;
  }
  char* base = trySegment();
  if (base == nullptr) throw detail::MachineryExhausted();
  runOnSegment(base, run, context);
}

void failSegmentsForTesting(bool fail) noexcept { failSegments.store(fail, std::memory_order_relaxed); }

}  // namespace basis::stack_detail

namespace basis {

std::size_t releaseMemory() noexcept {
  using namespace stack_detail;
  // Waits for the lock: it is held for a few pointer moves at a time.
  while (!lockPool()) {
  }
  FreeSegment* resident = pool.resident;
  FreeSegment* released = pool.released;
  pool.resident = nullptr;
  pool.released = nullptr;
  pool.residentCount.store(0, std::memory_order_relaxed);
  unlockPool();
  return unmapAll(resident) + unmapAll(released);
}

}  // namespace basis
