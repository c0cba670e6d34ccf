#pragma once
// Stack room for deep work: withStackRoom(f) runs f() on the current stack
// while enough of it is left, and on a stack segment of the library's own
// when it runs low. Forcing a deferred value and the libraries' recursive
// walks go through it, so a chain of any depth is limited by memory alone, on
// any thread's stack. Freeing needs no room at all (see basis/ref.hpp).
//
// The runtime model. Everything runs on the calling thread: the library
// starts no thread, registers no thread-local or thread-key destructor, and
// keeps nothing per thread but a few words of trivially destructible state.
// Every computation starts with at least 1 MiB of stack below it for its own
// work (plain recursion), wherever a chain of forces has brought it: on a
// thread's own stack, work starts only above 1 MiB and a
// slack (64 KiB, 256 KiB under sanitizers) from its bottom, so a thread whose
// stack is smaller runs each force on a segment; on the main thread, whose
// stack the kernel grows, the 1 MiB is counted to the stack size limit. The
// first time work there finds the part the kernel has mapped short of room,
// the library maps the rest of that stack, down to its size limit over a
// 64 KiB guard, as one mapping of its own (pages given as they are written),
// so that work nests at any depth there as on any other thread's stack; the
// library's own nesting never makes the kernel grow the stack mapping. Where
// that mapping cannot be made (no size limit, another mapping in the way, the
// address space used up), work nests only in the part the kernel has mapped.
// A segment is 6 MiB of stack (4 MiB under ThreadSanitizer) on 2 MiB-aligned
// huge pages under a 64 KiB head of small pages and a guard page; its lowest
// 2 MiB are a computation's room. Segments are shared by the whole process
// through one pool: a switch takes one (mapping one when the pool is empty)
// and gives it back when it returns. When a thread's outermost switch
// returns, the pool keeps the pages of one segment resident (at most 8 MiB)
// and gives the others' pages back to the kernel at once (MADV_FREE, or
// MADV_DONTNEED where the kernel lacks it): their mappings stay, so a deep
// force repeated maps nothing. What stays mapped is the most that threads
// used at once; a take that finds the pool's lock busy maps a segment, and a
// later give unmaps one to match. releaseMemory() unmaps every free segment.
// A forked child has a usable pool whatever the parent's threads were doing.
// An exception thrown on a segment reaches the caller unchanged; a segment
// switch costs about as much as a small allocation and happens once per
// segment, not once per level. Known stacks: the thread's own and the
// segments in use. Work that starts on any other stack (a user fiber, an
// alternate signal stack) moves to a segment first. A thread exit, a
// cancellation or another language's exception unwinds through it as
// through any call, also from inside a catch handler. Switches are announced
// to AddressSanitizer and ThreadSanitizer.
//
// Limits that remain: a single frame larger than the slack (a big local
// array, an alloca) between two checks is not covered; a computation that
// needs more than its room overflows as it would on a thread that small; a
// thread that stays inside a deep call keeps the segments it gave back
// resident until some thread's outermost switch returns; the pages of freed
// segments count in the process's resident size (as LazyFree) until the
// kernel needs them; and once the main thread's stack is mapped to its size
// limit, raising the limit gives that stack no more room, and the pages deep
// work wrote there stay resident, as those of any thread's stack do.
//
// Not supported:
// - A user stack that is an array in a frame of the thread's own stack (a
//   fiber's or an alternate signal stack): it is taken for the thread's
//   stack, and deep work there runs on over the frames below it. Put fiber
//   and alternate signal stacks on the heap or in a mapping of their own.
// - A fiber dropped while work of ours is suspended on one of our segments
//   (the computation swapped away and is never resumed or unwound): nothing
//   breaks, but that segment stays mapped until the process ends. Unwind a
//   fiber (resume it to its end, or let its library unwind it, as Boost
//   does for a dropped fiber or coroutine) before dropping it.
// - Deep work in a signal handler that interrupted malloc: a thread's first
//   deep call reads its stack's bounds (glibc allocates there). Deep work is
//   as async-signal-safe as malloc.
// - A computation that suspends its fiber while the code that resumed the
//   fiber is in a catch handler: the caught exceptions are set aside for the
//   thread (see detail::HandlingSetAside), so that handler's exception is out
//   of view until the computation ends. Resume such fibers outside handlers.
// - Under ThreadSanitizer, pthread_exit from work on a segment: the work runs
//   as a fiber of its runtime, and its pthread_exit stops the process when
//   called on one (pthread_cancel works there). A user fiber that
//   swaps away from inside such work and is resumed later is followed under
//   its own identity, not the segment's: ThreadSanitizer's stacks go wrong.

#include <cxxabi.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <new>
#include <optional>
#include <type_traits>
#include <utility>

namespace basis {

namespace detail {

// The library's own machinery (a stack segment) could not get memory. It is
// a std::bad_alloc to every caller; a deferred value being forced when it is
// thrown is left unforced, since no computation of the program failed.
struct MachineryExhausted : std::bad_alloc {
  const char* what() const noexcept override { return "basis: out of memory for a stack segment"; }
};

// Sets the thread's caught exceptions aside for as long as it lives: work
// the library runs on a caller's behalf (a computation, the base of a stack
// segment) starts wherever the caller is, in a catch handler or not, and a
// catch clause that takes a thread exit, a cancellation or another language's
// exception while any exception is being handled ends the process. Restores
// them when the scope is left, however it is left. A few thread-local loads
// and stores (the C++ runtime's per-thread record, in the Itanium C++ ABI's
// layout); work under it cannot rethrow the caller's exception with `throw;`.
class HandlingSetAside {
 public:
  HandlingSetAside() noexcept : saved_(globals()->caughtExceptions) { globals()->caughtExceptions = nullptr; }
  ~HandlingSetAside() { globals()->caughtExceptions = saved_; }
  HandlingSetAside(const HandlingSetAside&) = delete;
  HandlingSetAside& operator=(const HandlingSetAside&) = delete;

  // `throw;` from a handler inside the scope. The runtime counts each
  // rethrow as one more uncaught exception and takes it back when a C++
  // catch clause takes the exception, but never for a thread exit or a
  // foreign exception: for those the count is made up here, so that
  // std::uncaught_exceptions() is right again once a caller catches it.
  [[noreturn]] void rethrow() const {
    if (!std::current_exception()) --globals()->uncaughtExceptions;
    throw;
  }

 private:
  struct Globals {
    void* caughtExceptions;
    unsigned int uncaughtExceptions;
  };
  static Globals* globals() noexcept { return reinterpret_cast<Globals*>(abi::__cxa_get_globals()); }
  void* saved_;
};

}  // namespace detail

namespace stack_detail {

// The stack the current frame is known to be on, as the part of it where work
// may still start: a frame f has room when f - limit < span (unsigned), that
// is when it lies in [limit, limit + span). `limit` is the stack's lowest
// usable address plus the room of a computation and the slack (see above),
// on the main thread the higher of that (counted from its size limit) and
// the slack above its mapped part. Both start at zero, so a
// thread's first check takes the slow path, which finds the stack that holds
// the frame (the thread's own, one of the segments in use, or none known) and
// sets the range to it. A user stack placed inside the thread's own stack
// (an array in a frame) is taken for the thread's stack (see above).
extern thread_local constinit std::uintptr_t limit
    __attribute__((tls_model("initial-exec"), visibility("default")));
extern thread_local constinit std::uintptr_t span
    __attribute__((tls_model("initial-exec"), visibility("default")));

// Runs `run(context)` with stack room: here when the frame lies on a known
// stack with room, else on a segment from the pool (mapped when the pool has
// none). Rethrows what `run` threw; throws detail::MachineryExhausted when no
// segment can be mapped.
__attribute__((visibility("default"))) void runWithRoom(void (*run)(void*), void* context);


// Test hook: while set, mapping a new segment fails (and no pooled one is
// taken), as when the address space or memory is exhausted.
__attribute__((visibility("default"))) void failSegmentsForTesting(bool fail) noexcept;

inline bool hasRoom() noexcept {
  return reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)) - limit < span;
}


template <class F>
decltype(auto) runSlow(F& f) {
  using R = std::invoke_result_t<F&>;
  if constexpr (std::is_void_v<R>) {
    runWithRoom([](void* c) { (*static_cast<F*>(c))(); }, &f);
  } else if constexpr (std::is_reference_v<R>) {
    struct Call {
      F& f;
      std::remove_reference_t<R>* result;
    } call{f, nullptr};
    runWithRoom([](void* c) {
      auto& k = *static_cast<Call*>(c);
      k.result = __builtin_addressof(k.f());
    }, &call);
    return static_cast<R>(*call.result);
  } else {
    struct Call {
      F& f;
      std::optional<R> result;
    } call{f, std::nullopt};
    runWithRoom([](void* c) {
      auto& k = *static_cast<Call*>(c);
      k.result.emplace(k.f());
    }, &call);
    return R(std::move(*call.result));
  }
}

}  // namespace stack_detail

// f(), run where at least a safe margin of stack is left: here when there is,
// else on a stack segment. Costs a subtract and a compare when room is left.
// Throws what f throws, and detail::MachineryExhausted (a std::bad_alloc)
// when no segment can be mapped (never a signal: the library's nesting never
// makes the kernel grow the main thread's stack). A thread exit or cancellation inside f unwinds through it as
// through any call; on a segment, f runs with the caller's caught exceptions
// set aside (see detail::HandlingSetAside).
template <class F>
decltype(auto) withStackRoom(F&& f) {
  if (stack_detail::hasRoom()) [[likely]] {
    return f();
  }
  return stack_detail::runSlow(f);
}

// Gives every cached stack segment back to the system: unmaps the free
// segments of the pool (those of switches in progress stay) and returns the
// bytes unmapped. Costs a system call per segment; never throws. The next
// deep call maps what it needs again.
__attribute__((visibility("default"))) std::size_t releaseMemory() noexcept;

}  // namespace basis
