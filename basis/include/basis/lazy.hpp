#pragma once
// Lazy<T>: the one deferred value of the project.
//
// A Lazy is either an evaluated T held inline (no allocation) or a reference
// to a shared cell holding a computation. force() runs the computation at
// most once, from whichever thread demands it first, keeps the result for
// every later demand, rethrows the same exception at every later demand when
// the computation threw, and throws NonTermination when the computation
// demands its own result, on this thread or through a cycle of threads each
// waiting on a cell another one computes. A computation that forces another
// cell runs where the stack has room (basis/stack.hpp), so chains of any depth
// are limited by memory alone. In a forked child, a cell that a thread absent
// from the child was computing is computed by the child's force, as if that
// run had been interrupted (a result it had stored is kept).

#include <concepts>
#include <cstdint>
#include <exception>
#include <new>
#include <optional>
#include <type_traits>
#include <utility>

#include "basis/error.hpp"
#include "basis/ref.hpp"
#include "basis/stack.hpp"

namespace basis {

template <class T>
class Lazy;

namespace detail {

template <class X>
struct IsLazy : std::false_type {};
template <class X>
struct IsLazy<Lazy<X>> : std::true_type {};

// What the cells know of a thread that forces them: a number given to the
// thread at its first force, never given to another thread (0 is none). A
// thread keeps nothing else for forcing: it registers nothing to run when it
// ends.
using ForcingThread = std::uint64_t;

// In a forked child, the last number given out before the latest fork: the
// threads so numbered, but the forking one, are absent. 0 in a process that
// is no fork's child.
extern Atomic<ForcingThread> numberedBeforeFork __attribute__((visibility("default")));

// The state every cell shares, whatever its value type: enough to follow a
// chain of waits from cell to owner to the cell that owner waits on.
class CellCore : public RefCounted {
 public:
  // An owner is kept shifted past two tag bits, set once the run's result is
  // stored (the run is finishing), saying which: a run a fork left unfinished
  // is completed from them.
  static constexpr ForcingThread kFinishedDone = 1;
  static constexpr ForcingThread kFinishedFailed = 2;
  static constexpr ForcingThread kOwnerTags = kFinishedDone | kFinishedFailed;
  static constexpr ForcingThread ownerWord(ForcingThread thread) noexcept { return thread << 2; }

 protected:
  // A word the size of the platform's wait word (a futex): waking its waiters
  // then costs a load when there are none, where a smaller state would take
  // a locked add on a word the whole process shares at every run's end.
  enum class State : int { Pending, Running, Done, Failed };

  CellCore() noexcept = default;
  ~CellCore() = default;

  // Blocks until the running cell is finished or given up; throws
  // NonTermination when the cell is being computed by this thread, or when
  // waiting would close a cycle of threads each waiting on a cell another one
  // computes. In a forked child, a cell whose owner the fork left behind is
  // settled at once: its stored result is published, or, when its run was
  // still computing, the caller becomes its owner and true is returned: the
  // caller forgets what that run left in the cell and computes it again.
  __attribute__((visibility("default"))) bool awaitOther();
  // Gives up a run that ended without an outcome of its computation's own:
  // the cell is pending again and its waiters retry.
  __attribute__((visibility("default"))) void abandonRun() noexcept;
  // Whether the exception being handled ends the run without being its
  // computation's outcome: the library's own MachineryExhausted, or unwinding
  // that tears the forcing stack down (a thread exit or cancellation, another
  // language's exception, Boost.Context unwinding a dropped fiber or
  // coroutine). Called inside a handler; costs a type comparison.
  __attribute__((visibility("default"))) static bool tearsDownTheRun() noexcept;
  // Wakes every thread waiting for the state to leave Running (a futex
  // wake when there are any, a load when there are none). Out of line: the
  // waiting machinery is std::atomic_ref's, which the header does not read.
  __attribute__((visibility("default"))) void wakeWaiters() noexcept;

  // Names `me` the owner of the run it has just claimed. A fork between the
  // claim and the naming leaves the cell Running with no owner in the child,
  // where a waiter takes the run over; so in a forked child the name is set
  // only where none is yet, and false means the run is that waiter's.
  bool nameOwner(ForcingThread me) noexcept {
    if (numberedBeforeFork.load(AtomicOrder::relaxed) == 0) [[likely]] {
      owner().store(ownerWord(me), AtomicOrder::release);
      return true;
    }
    ForcingThread none = 0;
    return owner().compare_exchange_strong(none, ownerWord(me), AtomicOrder::acq_rel);
  }

  // The owner word of a thread whose run stored its result as `end`.
  static ForcingThread finishing(ForcingThread owner, State end) noexcept {
    return ownerWord(owner) | (end == State::Done ? kFinishedDone : kFinishedFailed);
  }

  // The owner word (ownerWord) of the thread computing the cell while it is
  // Running, else 0; tagged once the result is stored. Kept in the counted
  // header's word, which the cell has no other use for while it lives.
  AtomicRef<ForcingThread> owner() const noexcept { return atomicHeaderWord(); }

  Atomic<State> state_{State::Pending};
  // Whether the cell still holds its computation (kept by the cell types
  // that hold one; written only by the cell's maker and by its one run).
  bool computationHeld_ = false;

  friend bool closesWaitCycle(const CellCore*, ForcingThread) noexcept;
};

// The calling thread's number, once it has forced a cell; 0 before.
extern thread_local constinit ForcingThread forcingThread
    __attribute__((tls_model("initial-exec"), visibility("default")));
// Gives the calling thread its number. Never throws.
__attribute__((visibility("default"))) ForcingThread registerForcingThread() noexcept;

inline ForcingThread currentForcingThread() noexcept {
  if (const ForcingThread t = forcingThread) [[likely]] return t;
  return registerForcingThread();
}

// A cell of value type T. What differs from one kind of cell to another
// (what it computes, what it holds, how it is freed) is a constant table of
// three functions, the kind's Ops, whose address the cell keeps: a kind of
// cell costs its program those functions and the table, with no type
// information and no virtual destructors to emit.
template <class T>
class LazyCell : public CellCore {
 public:
  // What a kind of cell does.
  struct Ops {
    // Runs the computation and returns its value; may throw.
    T (*compute)(LazyCell* cell);
    // Destroys the computation, whose run has ended.
    void (*dropComputation)(LazyCell* cell) noexcept;
    // Frees the cell, whose count reached zero.
    void (*free)(LazyCell* cell) noexcept;
  };

  // The free of every cell of value type T, whatever computes it: one free
  // record for them all, and a cell dropped as a LazyCell<T> is freed by it
  // without a read of its record.
  static void destroy(LazyCell* cell) noexcept { cell->ops_->free(cell); }
  static constexpr bool kFreesEveryDerived = true;

  const T& force() {
    State s = state_.load(AtomicOrder::acquire);
    if (s == State::Done) return value_;
    return forceSlow(s);
  }
  bool isDone() const noexcept { return state_.load(AtomicOrder::acquire) == State::Done; }

 protected:
  explicit LazyCell(const Ops* ops) noexcept : ops_(ops) {}
  // A cell whose value is known when it is made: Done, nothing to compute.
  struct Known {};
  LazyCell(const Ops* ops, Known, T value) : ops_(ops) {
    ::new (static_cast<void*>(__builtin_addressof(value_))) T(std::move(value));
    state_.store(State::Done, AtomicOrder::relaxed);
  }
  // Not virtual: a cell is freed by its Ops, which know its type. A kind
  // of cell whose free is `delete` destroys the result here.
  ~LazyCell() { destroyResult(); }

  // Destroys the result and frees the block of `cell`, made as C, whose own
  // members the caller has destroyed: the destructors' work in the free's
  // own frame.
  template <class C>
  [[gnu::always_inline]] static void freeBlock(C* cell) noexcept {
    cell->destroyResult();
    void* block = static_cast<void*>(cell);
#if defined(__cpp_sized_deallocation)
    if constexpr (alignof(C) > __STDCPP_DEFAULT_NEW_ALIGNMENT__) {
      ::operator delete(block, sizeof(C), std::align_val_t{alignof(C)});
    } else {
      ::operator delete(block, sizeof(C));
    }
#else
    if constexpr (alignof(C) > __STDCPP_DEFAULT_NEW_ALIGNMENT__) {
      ::operator delete(block, std::align_val_t{alignof(C)});
    } else {
      ::operator delete(block);
    }
#endif
  }
  // The next cell a cell's free may go on with, in its own frame: the
  // object the drain would take next (the room's top), when it was pushed
  // during that free (above `below`, the room's top when the free began)
  // and is a cell of this value type (this type's free function) made as C
  // (its Ops are `ops`, C's own). It is taken off the room and `below`
  // becomes the new top; else null, and the drain takes what is there. So a
  // chain of cells of one type, each holding the next, is freed link after
  // link in one frame, in the drain's order, with no pop and no call
  // through the free record or the Ops per link; the stack stays one free
  // deep.
  template <class C>
  [[gnu::always_inline]] static C* takeNext(ref_detail::PendingFree*& below, const Ops* ops) noexcept {
    ref_detail::Drain& d = ref_detail::drain;
    ref_detail::PendingFree* top = d.top;
    // Nothing pushed; or no free runs on the thread (both null), or the room
    // was full (both its end): the drain takes what waits.
    if (top == below) return nullptr;
    --top;
    if (top->free != &ref_detail::freeCounted<LazyCell>) return nullptr;
    LazyCell* next = static_cast<LazyCell*>(top->object);
    if (next == nullptr) __builtin_unreachable();
    // The type's identity: a cell whose Ops are another shared object's
    // copy of C's is only not followed.
    if (next->ops_ != ops) return nullptr;
    d.top = top;
    below = top;
    return static_cast<C*>(next);
  }
  // Frees `cell`, made as C, whose Ops are `ops`, after `each(cell)` has
  // destroyed what C holds beyond what freeBlock destroys, and goes on the
  // same way with each next cell of C that takeNext finds: the free of
  // every cell kind.
  template <class C, class Each>
  [[gnu::always_inline]] static void freeChain(C* cell, const Ops* ops, Each each) noexcept {
    ref_detail::PendingFree* below = ref_detail::drain.top;
    do {
      each(cell);
      freeBlock(cell);
    } while ((cell = takeNext<C>(below, ops)) != nullptr);
  }
  // Destroys what the run stored: the value once Done, the error once
  // Failed. A run a fork left unfinished in a child leaves what it made
  // forgotten, not destroyed.
  void destroyResult() noexcept {
    const State s = state_.load(AtomicOrder::relaxed);
    if constexpr (!std::is_trivially_destructible_v<T>) {
      if (s == State::Done) {
        value_.~T();
        return;
      }
    }
    if (s == State::Failed) [[unlikely]] error_.~exception_ptr();
  }

 private:
  const T& forceSlow(State s) {
    // Set when this thread took over a run that a fork interrupted: the cell
    // is Running with this thread as its owner, and the run starts here.
    bool takenOver = false;
    for (;;) {
      switch (s) {
        case State::Done:
          return value_;
        case State::Failed:
          std::rethrow_exception(error_);
        case State::Pending: {
          const ForcingThread me = currentForcingThread();
          if (!takenOver) {
            if (!state_.compare_exchange_strong(s, State::Running, AtomicOrder::acquire)) {
              continue;  // s now holds the state another thread set
            }
            if (!nameOwner(me)) {
              s = State::Running;  // a forked child's waiter took the run over
              continue;
            }
          }
          takenOver = false;
          State end = State::Done;
          {
            HandlingSetAside aside;
            try {
              // A computation that forces the next cell nests one level per
              // cell: it runs where the stack has room for it. The value is
              // made last: nothing throws once it lives.
              withStackRoom([this] { ::new (static_cast<void*>(__builtin_addressof(value_))) T(ops_->compute(this)); });
            } catch (...) {
              if (tearsDownTheRun()) {
                // Not the computation's outcome: the run is given up, the
                // cell stays re-forceable, and the unwinding goes on.
                abandonRun();
                aside.rethrow();
              }
              ::new (static_cast<void*>(&error_)) std::exception_ptr(std::current_exception());
              end = State::Failed;
            }
          }
          // The owner stays tagged once the result is stored: the cell is
          // never Running without an owner after its run has begun.
          owner().store(finishing(me, end), AtomicOrder::release);
          ops_->dropComputation(this);
          state_.store(end, AtomicOrder::release);
          wakeWaiters();
          s = end;
          continue;
        }
        case State::Running:
          if (awaitOther()) {
            // What the interrupted run left (a value half made, perhaps) is
            // forgotten, not destroyed; the computation runs again here.
            takenOver = true;
            s = State::Pending;
            continue;
          }
          s = state_.load(AtomicOrder::acquire);
          continue;
      }
    }
  }

  // What this kind of cell does: in the word a virtual table's address
  // would take.
  const Ops* const ops_;
  // The value once Done, the error once Failed (the state says which
  // lives): one word less than an optional and a pointer beside it.
  union {
    T value_;
    std::exception_ptr error_;
  };
};

template <class T, class F>
class LazyCellOf final : public LazyCell<T> {
  using Base = LazyCell<T>;

 public:
  explicit LazyCellOf(F f) : Base(&kOps) {
    ::new (static_cast<void*>(__builtin_addressof(f_))) F(std::move(f));
    this->computationHeld_ = true;
  }
  // Never destroyed but by its free.
  ~LazyCellOf() = delete;

 private:
  static T compute(Base* base) {
    LazyCellOf* cell = static_cast<LazyCellOf*>(base);
    using R = std::remove_cvref_t<std::invoke_result_t<F&>>;
    // A computation may give the value deferred; a cell whose own value is a
    // deferred value keeps it as given.
    if constexpr (IsLazy<R>::value && !std::is_same_v<R, T>) {
      return cell->f_().force();
    } else {
      return cell->f_();
    }
  }
  // The computation's captures are released as soon as the result is known.
  static void dropComputation(Base* base) noexcept {
    LazyCellOf* cell = static_cast<LazyCellOf*>(base);
    if (cell->computationHeld_) {
      cell->computationHeld_ = false;
      cell->f_.~F();
    }
  }
  static void free(Base* base) noexcept {
    Base::freeChain(static_cast<LazyCellOf*>(base), &kOps, [](LazyCellOf* cell) {
      if (cell->computationHeld_) cell->f_.~F();
    });
  }
  static constexpr typename Base::Ops kOps{&compute, &dropComputation, &free};

  // Alive while computationHeld_: the flag sits in the cell's padding, where
  // an optional's would take another word.
  union {
    F f_;
  };
};

// A cell made with its value (a list's evaluated step): one block, never
// computed.
template <class T>
class KnownCell final : public LazyCell<T> {
  using Base = LazyCell<T>;

 public:
  explicit KnownCell(T value) : Base(&kOps, typename Base::Known{}, std::move(value)) {}

 private:
  static void free(Base* base) noexcept { Base::freeChain(static_cast<KnownCell*>(base), &kOps, [](KnownCell*) {}); }
  // Never computed: no computation to run or drop.
  static constexpr typename Base::Ops kOps{nullptr, nullptr, &free};
};

}  // namespace detail

template <class T>
class Lazy {
 public:
  using value_type = T;

  // An evaluated value.
  Lazy()
    requires std::default_initializable<T>
      : value_() {}
  Lazy(const T& value) : value_(value) {}
  Lazy(T&& value) : value_(std::move(value)) {}
  template <class U>
    requires(!std::same_as<std::remove_cvref_t<U>, T> &&
             !detail::IsLazy<std::remove_cvref_t<U>>::value &&
             std::is_constructible_v<T, U &&> && std::is_convertible_v<U &&, T>)
  Lazy(U&& value) : value_(std::forward<U>(value)) {}

  // Copies share the cell of a deferred value; a moved-from deferred value
  // holds no cell and may only be assigned or destroyed. Assignment leaves
  // the target as it was when a copy of the value throws.
  Lazy(const Lazy& o) noexcept(std::is_nothrow_copy_constructible_v<T>) : deferred_(o.deferred_) {
    if (deferred_) {
      ::new (static_cast<void*>(&cell_)) Cell(o.cell_);
    } else {
      ::new (static_cast<void*>(__builtin_addressof(value_))) T(o.value_);
    }
  }
  Lazy(Lazy&& o) noexcept(std::is_nothrow_move_constructible_v<T>) : deferred_(o.deferred_) {
    if (deferred_) {
      ::new (static_cast<void*>(&cell_)) Cell(std::move(o.cell_));
    } else {
      ::new (static_cast<void*>(__builtin_addressof(value_))) T(std::move(o.value_));
    }
  }
  Lazy& operator=(const Lazy& o) {
    if (this != &o) assign(o);
    return *this;
  }
  Lazy& operator=(Lazy&& o) noexcept(std::is_nothrow_move_constructible_v<T> && std::is_nothrow_move_assignable_v<T>) {
    if (this != &o) assign(std::move(o));
    return *this;
  }
  ~Lazy() {
    if (deferred_) {
      cell_.~Cell();
    } else {
      value_.~T();
    }
  }

  // A deferred computation: `f()` runs on first demand, at most once. `f` may
  // return a T or a Lazy<T> (which is then forced; when T is itself a Lazy,
  // the returned T is kept unforced). Allocates one cell.
  template <class F>
    requires std::invocable<F&>
  static Lazy defer(F f) {
    using Cell = detail::LazyCellOf<T, F>;
    // Freed through the cell's Ops: one free record per value type, not one
    // per computation.
    return Lazy(Ref<detail::LazyCell<T>>(static_cast<detail::LazyCell<T>*>(new Cell(std::move(f)))));
  }

  // A deferred value whose evaluation throws `e` (every time).
  template <class E>
  static Lazy raise(E e) {
    return defer([e]() -> T { throw e; });
  }

  // The value, computing it on first demand. Throws what the computation
  // threw, or NonTermination when the computation demands itself; throws
  // std::bad_alloc, leaving the value deferred, when the library's own
  // bookkeeping (stack room) cannot get memory. Unwinding
  // that ends the forcing stack (a thread exit or cancellation, another
  // language's exception, a dropped Boost fiber or coroutine) goes on as it
  // is and leaves the value deferred. The computation runs with the caller's
  // caught exceptions set aside: it cannot rethrow them with `throw;`.
  const T& force() const {
    if (!deferred_) return value_;
    return cell_->force();
  }
  operator const T&() const { return force(); }
  const T& operator*() const { return force(); }
  const T* operator->() const { return &force(); }

  // True when the value is known without running anything.
  bool isEvaluated() const noexcept {
    return !deferred_ || cell_->isDone();
  }
  // True when the value is held inline (never deferred).
  bool isInline() const noexcept { return !deferred_; }

  // The evaluated value, or nothing when it has not been computed yet.
  const T* peek() const noexcept {
    if (!deferred_) return __builtin_addressof(value_);
    return cell_->isDone() ? &cell_->force() : nullptr;
  }

  // The value when it is held inline, else null.
  const T* inlineValue() const noexcept { return deferred_ ? nullptr : __builtin_addressof(value_); }

  // The shared cell of a deferred value, or null for an inline value.
  const void* cellAddress() const noexcept {
    return deferred_ ? cell_.get() : nullptr;
  }

  friend bool operator==(const Lazy& a, const Lazy& b)
    requires std::equality_comparable<T>
  {
    return a.force() == b.force();
  }
  // Compares the forced value with a plain one (either side).
  friend bool operator==(const Lazy& a, const T& b)
    requires std::equality_comparable<T>
  {
    return a.force() == b;
  }

 private:
  using Cell = Ref<detail::LazyCell<T>>;
  explicit Lazy(Cell cell) noexcept : cell_(std::move(cell)), deferred_(true) {}

  // o's value into this one, which is whole: the same alternative is
  // assigned; another is made first (T's copy may throw) and put in place
  // of the old one, which a throwing move of T gets back.
  template <class O>
  void assign(O&& o) {
    constexpr bool moving = !std::is_lvalue_reference_v<O>;
    if (deferred_ && o.deferred_) {
      cell_ = std::forward<O>(o).cell_;
    } else if (!deferred_ && !o.deferred_) {
      value_ = std::forward<O>(o).value_;
    } else if (o.deferred_) {
      Cell c = std::forward<O>(o).cell_;
      value_.~T();
      ::new (static_cast<void*>(&cell_)) Cell(std::move(c));
      deferred_ = true;
    } else {
      using Made = std::conditional_t<moving, T&&, T>;
      Made v = std::forward<O>(o).value_;
      Cell old = std::move(cell_);
      cell_.~Cell();
      try {
        ::new (static_cast<void*>(__builtin_addressof(value_))) T(static_cast<Made&&>(v));
      } catch (...) {
        ::new (static_cast<void*>(&cell_)) Cell(std::move(old));
        throw;
      }
      deferred_ = false;
    }
  }

  // An evaluated value held inline, or the cell of a deferred one.
  union {
    T value_;
    Cell cell_;
  };
  bool deferred_ = false;
};

namespace detail {

// One value in a counted box, shared by every copy of the handle (what
// std::shared_ptr does, through basis's counted header and without
// <memory>): the deferred walks share their caller's function through it.
// Copying a handle is one atomic increment; the box is freed with the last.
template <class T>
class Shared {
  struct Box final : RefCounted {
    template <class... Args>
    explicit Box(Args&&... args) : value(std::forward<Args>(args)...) {}
    std::remove_const_t<T> value;
  };

 public:
  Shared() noexcept = default;
  template <class... Args>
  static Shared make(Args&&... args) {
    Shared s;
    s.box_ = makeRef<Box>(std::forward<Args>(args)...);
    return s;
  }
  T& operator*() const noexcept { return box_->value; }
  T* operator->() const noexcept { return __builtin_addressof(box_->value); }
  T* get() const noexcept { return box_ ? __builtin_addressof(box_->value) : nullptr; }
  explicit operator bool() const noexcept { return static_cast<bool>(box_); }

 private:
  Ref<Box> box_;
};

// A new shared T made from args (std::make_shared's counterpart).
template <class T, class... Args>
Shared<T> makeShared(Args&&... args) {
  return Shared<T>::make(std::forward<Args>(args)...);
}

// A function captured by each of many deferred computations (one per
// element of a result): held by value when it has no state (a captureless
// lambda, a function pointer), so a capture costs nothing and keeps no
// count; else one copy in a counted box that every capture shares. Called as
// the function.
template <class Fn>
class SharedFn {
  static constexpr bool kByValue = (std::is_empty_v<Fn> || std::is_pointer_v<Fn>) && std::is_trivially_copyable_v<Fn>;
  struct Box final : RefCounted {
    explicit Box(Fn f) : fn(std::move(f)) {}
    mutable Fn fn;
  };
  using Held = std::conditional_t<kByValue, Fn, Ref<const Box>>;

 public:
  explicit SharedFn(Fn f) : f_(hold(std::move(f))) {}
  template <class... Xs>
  decltype(auto) operator()(Xs&&... xs) const {
    return fn()(std::forward<Xs>(xs)...);
  }

 private:
  static Held hold(Fn f) {
    if constexpr (kByValue) {
      return f;
    } else {
      return makeRef<const Box>(std::move(f));
    }
  }
  Fn& fn() const {
    if constexpr (kByValue) {
      return f_;
    } else {
      return f_->fn;
    }
  }
  [[no_unique_address]] mutable Held f_;
};

}  // namespace detail

// A deferred value of the callable's result type.
template <class F>
auto defer(F f) {
  using R = std::invoke_result_t<F&>;
  if constexpr (detail::IsLazy<R>::value) {
    return R::defer(std::move(f));
  } else {
    return Lazy<R>::defer(std::move(f));
  }
}

// Deep-forcing for one level: the value of a Lazy.
template <class T>
const T& force(const Lazy<T>& x) {
  return x.force();
}

namespace detail {
template <class T>
struct IsSmartPointer : std::false_type {};
template <class T>
struct IsSmartPointer<Ref<T>> : std::true_type {};
// A smart pointer of the standard library's shape (std::shared_ptr,
// std::unique_ptr), told by its members so that this header needs no <memory>.
template <class T>
  requires requires(const T& p) {
    typename T::element_type;
    { p.get() } -> std::convertible_to<const typename T::element_type*>;
    { p == p } -> std::convertible_to<bool>;
  }
struct IsSmartPointer<T> : std::true_type {};
}  // namespace detail

// Whether two values are the same object, as far as can be told cheaply:
// byte equality for trivially copyable types with a unique representation,
// pointer equality for pointers and smart pointers, false otherwise.
template <class T>
bool identical(const T& a, const T& b) noexcept {
  if constexpr (std::is_pointer_v<T> || detail::IsSmartPointer<T>::value) {
    return a == b;
  } else if constexpr (std::is_trivially_copyable_v<T> &&
                       std::has_unique_object_representations_v<T>) {
    return __builtin_memcmp(&a, &b, sizeof(T)) == 0;
  } else {
    return &a == &b;
  }
}

// Two Lazy values are the same object when they share a cell, or hold
// evaluated values that are identical by the rule above.
template <class T>
bool identical(const Lazy<T>& a, const Lazy<T>& b) noexcept {
  const T* x = a.inlineValue();
  const T* y = b.inlineValue();
  if (x == nullptr || y == nullptr) return x == y && a.cellAddress() == b.cellAddress();
  if constexpr (std::is_pointer_v<T> || detail::IsSmartPointer<T>::value ||
                (std::is_trivially_copyable_v<T> &&
                 std::has_unique_object_representations_v<T>)) {
    return identical(*x, *y);
  } else {
    return &a == &b;
  }
}

// Deep evaluation (basis/nfdata_core.hpp): a deferred value is forced, then
// its value evaluated deeply.
template <class T>
struct NFData;
template <class T>
struct NFData<Lazy<T>> {
  static void rnf(const Lazy<T>& x) { NFData<T>::rnf(x.force()); }
};

}  // namespace basis
