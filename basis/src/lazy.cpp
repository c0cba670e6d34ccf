#include "basis/lazy.hpp"

#include <boost/context/detail/exception.hpp>
#include <cxxabi.h>
#include <pthread.h>

#include <exception>
#include <mutex>
#include <new>
#include <typeinfo>

namespace basis::detail {

struct ForcingThread {
  // The cell this thread is blocked on, or null. Read and written only under
  // `waitGraphLock`.
  const CellCore* waitingOn = nullptr;
  ForcingThread* nextFree = nullptr;
  // The process the thread runs in, counted in forks: a record of an earlier
  // one belongs to a thread that a fork left behind.
  unsigned process = 0;
};
static_assert(alignof(ForcingThread) > CellCore::kOwnerTags, "a record's address has room for the tags");

namespace {

// The forks this process is away from the first one: a forked child counts
// one more than its parent. Written only in a child with one thread.
std::atomic<unsigned> processCount{0};

// Whether `owner` (untagged) is the record of a thread that is not in this
// process: the parent's, as the child sees it.
bool leftBehind(const ForcingThread* owner) noexcept {
  return owner->process != processCount.load(std::memory_order_relaxed);
}

// Records are recycled, never freed: a cell's owner may be read by a waiter
// at any time, whatever became of the thread since.
std::mutex poolLock;
ForcingThread* freeRecords = nullptr;

ForcingThread* takeRecord() {
  std::lock_guard lock(poolLock);
  ForcingThread* r = freeRecords;
  if (r != nullptr) {
    freeRecords = r->nextFree;
    r->nextFree = nullptr;
  } else if ((r = new (std::nothrow) ForcingThread) == nullptr) {
    throw MachineryExhausted();
  }
  r->process = processCount.load(std::memory_order_relaxed);
  return r;
}

void giveRecord(ForcingThread* r) noexcept {
  std::lock_guard lock(poolLock);
  r->nextFree = freeRecords;
  freeRecords = r;
}

// Hands a thread's record back when the thread ends. A key's destructor runs
// after the thread's C++ thread_local destructors, and runs again when one of
// the destructors of that round gave the thread a record anew, so a thread
// that forces while it ends still hands its record back. Nothing here has a
// thread_local destructor: registering one allocates, and glibc aborts when
// that fails.
void handBackRecord(void* record) {
  forcingThread = nullptr;
  giveRecord(static_cast<ForcingThread*>(record));
}

pthread_key_t recordKey() {
  struct Key {
    pthread_key_t key;
    Key() {
      if (pthread_key_create(&key, &handBackRecord) != 0) throw MachineryExhausted();
    }
  };
  // Never deleted: a thread may end, and hand its record back, at any time
  // until the process ends.
  static const Key k;
  return k.key;
}

// The edges of the wait graph: every thread's `waitingOn`. A waiter looks for
// a cycle and adds its own edge in one hold of the lock, and removes the edge
// under it when its wait ends.
std::mutex waitGraphLock;

// Both locks are held across a fork, so that the child finds them free and
// what they guard whole. Records of the threads the child lacks are never
// handed back: a cell they were computing names them as its owner, and the
// child's forcing takes such a cell over (see CellCore::awaitOther).
void prepareFork() noexcept {
  waitGraphLock.lock();
  poolLock.lock();
}

void parentAfterFork() noexcept {
  poolLock.unlock();
  waitGraphLock.unlock();
}

void childAfterFork() noexcept {
  poolLock.unlock();
  waitGraphLock.unlock();
  processCount.store(processCount.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  if (forcingThread != nullptr) const_cast<ForcingThread*>(forcingThread)->process = processCount.load(std::memory_order_relaxed);
}

struct ForkHandlers {
  ForkHandlers() noexcept { pthread_atfork(&prepareFork, &parentAfterFork, &childAfterFork); }
};
[[maybe_unused]] const ForkHandlers forkHandlers;

}  // namespace

constinit thread_local const ForcingThread* forcingThread = nullptr;

const ForcingThread* registerForcingThread() {
  const pthread_key_t key = recordKey();
  ForcingThread* r = takeRecord();
  if (pthread_setspecific(key, r) != 0) {
    giveRecord(r);
    throw MachineryExhausted();
  }
  forcingThread = r;
  return r;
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
//
// An owner that is finishing (its result stored) waits on nothing; one left
// behind by a fork waits on nothing in this process.
bool closesWaitCycle(const CellCore* cell, const ForcingThread* me) noexcept {
  for (;;) {
    // Acquire: the owner's record was made by another thread.
    const auto owner = reinterpret_cast<std::uintptr_t>(cell->owner_.load(std::memory_order_acquire));
    if (owner == reinterpret_cast<std::uintptr_t>(me)) return true;
    if (owner == 0 || (owner & CellCore::kOwnerTags) != 0) return false;
    const auto* thread = reinterpret_cast<const ForcingThread*>(owner);
    if (leftBehind(thread)) return false;
    cell = thread->waitingOn;
    if (cell == nullptr) return false;
  }
}

bool CellCore::awaitOther() {
  auto* me = const_cast<ForcingThread*>(currentForcingThread());
  const auto mine = reinterpret_cast<std::uintptr_t>(me);
  if ((reinterpret_cast<std::uintptr_t>(owner_.load(std::memory_order_acquire)) & ~kOwnerTags) == mine) {
    throw NonTermination();
  }
  {
    std::lock_guard lock(waitGraphLock);
    const auto owner = reinterpret_cast<std::uintptr_t>(owner_.load(std::memory_order_acquire));
    const auto* thread = reinterpret_cast<const ForcingThread*>(owner & ~kOwnerTags);
    if (thread != nullptr && leftBehind(thread)) {
      // The thread computing the cell is not in this process (the parent's,
      // seen from a forked child): its run ended at the fork. A stored
      // result is published; a run still computing is taken over, as if it
      // had been interrupted, and computed again by this thread.
      if ((owner & kOwnerTags) == 0) {
        owner_.store(me, std::memory_order_release);
        return true;
      }
      owner_.store(nullptr, std::memory_order_relaxed);
      state_.store((owner & kFinishedDone) != 0 ? State::Done : State::Failed, std::memory_order_release);
      state_.notify_all();
      return false;
    }
    if (closesWaitCycle(this, me)) throw NonTermination();
    me->waitingOn = this;
  }
  state_.wait(State::Running, std::memory_order_acquire);
  std::lock_guard lock(waitGraphLock);
  me->waitingOn = nullptr;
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

void CellCore::abandonRun() noexcept {
  owner_.store(nullptr, std::memory_order_relaxed);
  state_.store(State::Pending, std::memory_order_release);
  state_.notify_all();
}

}  // namespace basis::detail
