#include "basis/lazy.hpp"

#include <boost/context/detail/exception.hpp>
#include <cxxabi.h>
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <exception>
#include <mutex>
#include <new>
#include <typeinfo>

namespace basis::detail {

// The header's orders are std::memory_order's values, so either may be passed.
static_assert(static_cast<int>(AtomicOrder::relaxed) == static_cast<int>(std::memory_order_relaxed));
static_assert(static_cast<int>(AtomicOrder::acquire) == static_cast<int>(std::memory_order_acquire));
static_assert(static_cast<int>(AtomicOrder::release) == static_cast<int>(std::memory_order_release));
static_assert(static_cast<int>(AtomicOrder::acq_rel) == static_cast<int>(std::memory_order_acq_rel));
static_assert(static_cast<int>(AtomicOrder::seq_cst) == static_cast<int>(std::memory_order_seq_cst));
static_assert(sizeof(Atomic<int>) == sizeof(std::atomic<int>));

namespace {

// Numbers for the threads that force, in order of their first force.
std::atomic<ForcingThread> lastForcingThread{0};

// A thread blocked on a cell: its edge in the wait graph. It lives in the
// waiting thread's frame (awaitOther) and is linked, under `waitGraphLock`,
// for as long as the thread waits; so every edge belongs to a thread that is
// alive and inside its wait, and a thread keeps no record once it stops
// waiting.
struct WaitEdge {
  ForcingThread thread;
  const CellCore* waitingOn;
  WaitEdge* next;
};

// The edges of the wait graph: one per thread that waits. A waiter looks for
// a cycle and adds its own edge in one hold of the lock, and removes the edge
// under it when its wait ends.
std::mutex waitGraphLock;
WaitEdge* waitEdges = nullptr;

// The forking thread of the latest fork, as its child sees it (0 when it had
// not forced). Written only in a child with one thread.
std::atomic<ForcingThread> forkingThread{0};

// Whether the thread numbered `thread` is not in this process (a parent's,
// seen from a forked child).
bool leftBehind(ForcingThread thread) noexcept {
  return thread <= numberedBeforeFork.load(std::memory_order_relaxed) &&
         thread != forkingThread.load(std::memory_order_relaxed);
}

// The wait graph's lock is held across a fork, so that the child finds it
// free and the graph whole. The child's only thread waits on nothing, and the
// edges of the threads it lacks are dropped: a cell they were computing names
// them as its owner, and the child's forcing takes such a cell over (see
// CellCore::awaitOther).
void prepareFork() noexcept { waitGraphLock.lock(); }
void parentAfterFork() noexcept { waitGraphLock.unlock(); }
void childAfterFork() noexcept {
  waitEdges = nullptr;
  numberedBeforeFork.store(lastForcingThread.load(std::memory_order_relaxed), std::memory_order_relaxed);
  forkingThread.store(forcingThread, std::memory_order_relaxed);
  waitGraphLock.unlock();
}

struct ForkHandlers {
  ForkHandlers() noexcept { pthread_atfork(&prepareFork, &parentAfterFork, &childAfterFork); }
};
[[maybe_unused]] const ForkHandlers forkHandlers;

// The cell `thread` waits on, or null. Called with `waitGraphLock` held.
const CellCore* cellWaitedOnBy(ForcingThread thread) noexcept {
  for (const WaitEdge* e = waitEdges; e != nullptr; e = e->next) {
    if (e->thread == thread) return e->waitingOn;
  }
  return nullptr;
}

}  // namespace

constinit Atomic<ForcingThread> numberedBeforeFork{0};
constinit thread_local ForcingThread forcingThread = 0;

ForcingThread registerForcingThread() noexcept {
  forcingThread = lastForcingThread.fetch_add(1, std::memory_order_relaxed) + 1;
  return forcingThread;
}

// Whether the chain from `cell` (its owner, the cell that owner waits on, its
// owner, ...) comes back to `me`. Called with `waitGraphLock` held, and then
// exact:
// - Every cell it reads is alive: the first is the caller's; each later one
//   is what a thread waits on, and that thread is inside awaitOther (it
//   cannot remove its edge while the lock is held), where its caller holds a
//   reference to the cell.
// - Every owner it reads is current: a thread stores itself as a cell's
//   owner before it computes, and clears it before it publishes the result
//   or gives the cell up, all before it waits on anything later; its edge was
//   added under the lock, so those stores happen before this walk. A thread
//   with an edge cannot change its cells until the walk releases the lock.
// So a chain that comes back to `me` is a set of threads each blocked on a
// cell the next one computes and cannot finish: a true cycle. A slow owner
// ends the chain (it has no edge). Edges are only added when they close no
// cycle, so the graph has none and the walk ends; of threads closing a cycle
// at once, the last to take the lock sees every other edge and reports it.
// Each step looks the owner up among the waiting threads: O(chain * waiters),
// paid only by a thread about to block. An owner that is finishing (its
// result stored) waits on nothing; one a fork left behind has no edge.
bool closesWaitCycle(const CellCore* cell, ForcingThread me) noexcept {
  for (;;) {
    const ForcingThread owner = cell->owner().load(std::memory_order_acquire);
    if (owner == CellCore::ownerWord(me)) return true;
    if (owner == 0 || (owner & CellCore::kOwnerTags) != 0) return false;
    cell = cellWaitedOnBy(owner >> 2);
    if (cell == nullptr) return false;
  }
}

bool CellCore::awaitOther() {
  const ForcingThread me = currentForcingThread();
  if ((owner().load(std::memory_order_acquire) >> 2) == me) throw NonTermination();
  // The edge is unlinked however the wait ends (also by an unwinding that
  // ends the thread).
  struct LinkedEdge {
    WaitEdge edge;
    ~LinkedEdge() {
      std::lock_guard lock(waitGraphLock);
      WaitEdge** link = &waitEdges;
      while (*link != &edge) link = &(*link)->next;
      *link = edge.next;
    }
  };
  std::unique_lock lock(waitGraphLock);
  ForcingThread named = owner().load(std::memory_order_acquire);
  if (named == 0 && numberedBeforeFork.load(std::memory_order_relaxed) != 0) {
    // Running with no owner: its claimer has not named itself yet, or a fork
    // came between its claim and its naming and left it behind. A claimer of
    // this process names itself within moments, and only where no name is
    // (CellCore::nameOwner), so a run still unnamed after a wait is taken
    // over: the claimer, if there is one, then waits for this thread. The
    // wait is bounded in time (a millisecond), not in yields: on a busy
    // processor each yield may cost a whole time slice.
    lock.unlock();
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1);
    while (owner().load(std::memory_order_acquire) == 0 && state_.load(std::memory_order_acquire) == State::Running &&
           std::chrono::steady_clock::now() < until) {
      sched_yield();
    }
    lock.lock();
    if (state_.load(std::memory_order_acquire) != State::Running) return false;
    if (owner().compare_exchange_strong(named, ownerWord(me), std::memory_order_acq_rel)) return true;
  }
  if (named != 0 && leftBehind(named >> 2)) {
    // The thread computing the cell is not in this process (the parent's,
    // seen from a forked child): its run ended at the fork. A stored result
    // is published; a run still computing is taken over, as if it had been
    // interrupted, and computed again by this thread.
    if ((named & kOwnerTags) == 0) {
      owner().store(ownerWord(me), std::memory_order_release);
      return true;
    }
    owner().store(0, std::memory_order_relaxed);
    state_.store((named & kFinishedDone) != 0 ? State::Done : State::Failed, std::memory_order_release);
    wakeWaiters();
    return false;
  }
  if (closesWaitCycle(this, me)) throw NonTermination();
  LinkedEdge linked{{me, this, waitEdges}};
  waitEdges = &linked.edge;
  lock.unlock();
  std::atomic_ref<State>(*state_.address()).wait(State::Running, std::memory_order_acquire);
  return false;
}

bool CellCore::tearsDownTheRun() noexcept {
  // No C++ exception: a forced unwind (pthread_exit, pthread_cancel) or an
  // exception of another language, whose type must not be read.
  if (!std::current_exception()) return true;
  // Exact types: neither is meant to be derived from. Boost's is compared
  // by name, so a program built against another Boost release matches too.
  const std::type_info& type = *abi::__cxa_current_exception_type();
  return type == typeid(MachineryExhausted) || type == typeid(boost::context::detail::forced_unwind);
}

void CellCore::wakeWaiters() noexcept { std::atomic_ref<State>(*state_.address()).notify_all(); }

void CellCore::abandonRun() noexcept {
  owner().store(0, std::memory_order_relaxed);
  state_.store(State::Pending, std::memory_order_release);
  wakeWaiters();
}

}  // namespace basis::detail
