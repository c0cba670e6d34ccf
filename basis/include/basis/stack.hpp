#pragma once
// Stack room for deep work: withStackRoom(f) runs f() on the current stack
// while enough of it is left, and on a stack segment of the library's own
// when it runs low. Forcing a deferred value and the libraries' recursive
// walks go through it, so a chain of any depth is limited by memory alone, on
// any thread's stack. Freeing needs no room at all (see basis/ref.hpp).
//
// The work stays on the calling thread (thread-local state stays valid); a
// segment switch costs about as much as a small allocation and happens once
// per segment, not once per level. Segments come from a pool shared by the
// whole process and go back to it when the switch returns, so none is tied
// to a thread or outlives the work: the pool keeps the pages of the 8 MiB
// used last, and a thread of the library's own gives the others' pages back
// to the kernel (MADV_FREE, mappings kept) once the pool has been idle for
// half a second. Segments stay mapped for the next deep call. An exception
// thrown on a segment reaches the caller unchanged. Known stacks: the
// thread's own and the segments in use; the main thread uses only as much of
// its stack as the kernel has mapped (the program's own frames may have it
// mapped further; the library never makes it grow), so a force needs no
// address space beyond a segment. Work that starts on any other stack (a
// user fiber, an alternate signal stack) moves to a segment first. A thread
// exit, a cancellation or another language's exception unwinds through it as
// through any call, also from inside a catch handler. Switches are announced
// to AddressSanitizer and ThreadSanitizer.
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
//   deep call reads its stack's bounds (glibc allocates there), and a deep
//   call that leaves more than 8 MiB of segments resident may start the
//   pool's thread. Deep work is as async-signal-safe as malloc.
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
#include <memory>
#include <new>
#include <optional>
#include <type_traits>
#include <utility>

namespace basis {

namespace detail {

// The library's own machinery (a thread's forcing record, a stack segment)
// could not get memory. It is a std::bad_alloc to every caller; a deferred
// value being forced when it is thrown is left unforced, since no computation
// of the program failed.
struct MachineryExhausted : std::bad_alloc {
  const char* what() const noexcept override { return "basis: out of memory for stack or thread records"; }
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
// usable address plus a margin of 64 KiB (256 KiB under sanitizers): what the
// work between two checks may use. A single frame larger than the margin (a
// big local array, an alloca) is not covered. Both start at zero, so a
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
      k.result = std::addressof(k.f());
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
// when no segment can be mapped (never a signal: the main thread's stack is
// not grown). A thread exit or cancellation inside f unwinds through it as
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
