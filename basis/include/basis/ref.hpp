#pragma once
// Intrusive, atomically counted references to immutable heap objects, through
// one counted header that the shared objects of basis and of the libraries
// above it start with (cells, expressions, scriblet's text blocks,
// hashgrove's trie nodes).
//
// The header (RefCounted, 16 bytes): a 32-bit count, the object's free
// record, a byte marking an immortal constant, a byte and a 64-bit word for
// the object's own type (a node's kind, a bitmap, a size, the thread
// computing a cell). The free record says how to free the object as it was
// made: a 16-bit index into a
// process-wide table of free functions, one per freed type (`delete`, or the
// type's `destroy` for an object with a trailing array), filled on the type's
// first use. It is written when the object gets its first reference
// (`makeRef<T>`, `Ref<Base>(new Derived)`, `Ref::adopt`), from the type the
// object was made as: a `Ref<Base>` made from a `Ref<Derived>` frees a
// `Derived`. An object dropped as a final type is freed by that type's
// function, and needs the record only to wait past the drain's room.
//
// Freeing is flat, and there is one way to free: every counted object of the
// family (basis's cells, hashgrove's nodes and arrays, scriblet's text
// blocks, juxtor's and knotloom's nodes) is freed through `destroyCounted`
// below, by a loop on its thread, never by a recursion, so a chain of any
// length (each object holding the next, through any of the family's
// containers) is freed in constant stack, with no allocation, no stack
// segment and no thread-local that has a destructor (the room is 2 KiB of
// the outermost drop's frame). It works anywhere: in a
// global's or a thread_local's destructor at exit or at thread end, in a key
// destructor, on a small thread stack, while memory has run out.
//
// How: the drop that finds no free running on its thread is the outermost:
// it keeps a room of `kFreeRoom` pending objects on its own stack, frees the
// object, then pops and frees pending objects until none is left. An object
// that reaches zero while a free runs further up the thread's stack is
// pending: in the room beside its free function, or, with the room full, on
// a list chained through its header's word (the object is dead: its type no
// longer reads the word; a type that needs what the word held keeps it in
// the count's bytes first, see `keepAtDeath`). An object freed there drops
// what it holds, and those objects only become pending. Order: the dropped
// object's destructor runs to its end first; then the objects in the room
// are freed last pushed first, and when it is empty those on the list, last
// pushed first: while fewer than `kFreeRoom` wait, the objects an object held
// are freed (each with everything only it held, depth first) before the
// objects pushed before it. Every destructor, including those of user
// closures held by deferred values, has run when the outermost drop returns.
//
// An object that holds no counted object (a text's bytes, say) says so
// (`kHoldsNoCounted`): it is freed at once when no free is running on the
// thread, without the loop, and waits on the list like any other when one is.

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

namespace basis {

// The atomic operations the counted header and the cells take, made of the
// compiler's atomic builtins (those std::atomic is made of), so that a header
// that counts references does not read <atomic> and, with it, C++20's waiting
// machinery. The orders have the values of std::memory_order's, so a source
// file that includes <atomic> may pass those too.
enum class AtomicOrder : int {
  relaxed = __ATOMIC_RELAXED,
  acquire = __ATOMIC_ACQUIRE,
  release = __ATOMIC_RELEASE,
  acq_rel = __ATOMIC_ACQ_REL,
  seq_cst = __ATOMIC_SEQ_CST,
};

namespace ref_detail {
// The failure order of a compare-exchange whose success order is `o`.
constexpr int failureOrder(int o) noexcept {
  return o == __ATOMIC_ACQ_REL ? __ATOMIC_ACQUIRE : o == __ATOMIC_RELEASE ? __ATOMIC_RELAXED : o;
}

// The operations on the T at p, for AtomicRef and Atomic. An integer or a
// pointer takes the builtins' value forms, an enumeration the generic ones.
// Always inlined, on a pointer and no object of their own: an unoptimised
// build (the sanitizer tests) makes no call and no stack object per count.
template <class T>
struct AtomicOps {
  static constexpr bool kWord = std::is_integral_v<T> || std::is_pointer_v<T>;
  [[gnu::always_inline]] static T load(T* p, int o) noexcept {
    if constexpr (kWord) {
      return __atomic_load_n(p, o);
    } else {
      T out;
      __atomic_load(p, &out, o);
      return out;
    }
  }
  [[gnu::always_inline]] static void store(T* p, T v, int o) noexcept {
    if constexpr (kWord) {
      __atomic_store_n(p, v, o);
    } else {
      __atomic_store(p, &v, o);
    }
  }
  [[gnu::always_inline]] static T fetchAdd(T* p, T v, int o) noexcept { return __atomic_fetch_add(p, v, o); }
  [[gnu::always_inline]] static T fetchSub(T* p, T v, int o) noexcept { return __atomic_fetch_sub(p, v, o); }
  [[gnu::always_inline]] static bool compareExchange(T* p, T& expected, T desired, int o) noexcept {
    if constexpr (kWord) {
      return __atomic_compare_exchange_n(p, __builtin_addressof(expected), desired, false, o, failureOrder(o));
    } else {
      return __atomic_compare_exchange(p, __builtin_addressof(expected), &desired, false, o, failureOrder(o));
    }
  }
};
}  // namespace ref_detail

// Atomic access to a T (an integer, an enumeration or a pointer) that lives
// elsewhere, as std::atomic_ref gives it: load, store, fetch_add, fetch_sub
// and compare_exchange_strong (which, failing, loads the value into
// `expected`), each one instruction once optimised.
template <class T>
class AtomicRef {
  using Ops = ref_detail::AtomicOps<T>;

 public:
  [[gnu::always_inline]] explicit AtomicRef(T& x) noexcept : p_(__builtin_addressof(x)) {}
  template <class O = AtomicOrder>
  [[gnu::always_inline]] T load(O o = O::seq_cst) const noexcept {
    return Ops::load(p_, static_cast<int>(o));
  }
  template <class O = AtomicOrder>
  [[gnu::always_inline]] void store(T v, O o = O::seq_cst) const noexcept {
    Ops::store(p_, v, static_cast<int>(o));
  }
  template <class O = AtomicOrder>
  [[gnu::always_inline]] T fetch_add(T v, O o = O::seq_cst) const noexcept {
    return Ops::fetchAdd(p_, v, static_cast<int>(o));
  }
  template <class O = AtomicOrder>
  [[gnu::always_inline]] T fetch_sub(T v, O o = O::seq_cst) const noexcept {
    return Ops::fetchSub(p_, v, static_cast<int>(o));
  }
  template <class O = AtomicOrder>
  [[gnu::always_inline]] bool compare_exchange_strong(T& expected, T desired, O o = O::seq_cst) const noexcept {
    return Ops::compareExchange(p_, expected, desired, static_cast<int>(o));
  }
  T* address() const noexcept { return p_; }

 private:
  T* p_;
};

// A T accessed only atomically (std::atomic's subset above, same size and
// layout as a T). Constant-initialisable.
template <class T>
class Atomic {
  using Ops = ref_detail::AtomicOps<T>;

 public:
  constexpr Atomic() noexcept : value_() {}
  constexpr Atomic(T v) noexcept : value_(v) {}
  Atomic(const Atomic&) = delete;
  Atomic& operator=(const Atomic&) = delete;

  template <class O = AtomicOrder>
  [[gnu::always_inline]] T load(O o = O::seq_cst) const noexcept {
    return Ops::load(address(), static_cast<int>(o));
  }
  template <class O = AtomicOrder>
  [[gnu::always_inline]] void store(T v, O o = O::seq_cst) const noexcept {
    Ops::store(address(), v, static_cast<int>(o));
  }
  template <class O = AtomicOrder>
  [[gnu::always_inline]] T fetch_add(T v, O o = O::seq_cst) const noexcept {
    return Ops::fetchAdd(address(), v, static_cast<int>(o));
  }
  template <class O = AtomicOrder>
  [[gnu::always_inline]] T fetch_sub(T v, O o = O::seq_cst) const noexcept {
    return Ops::fetchSub(address(), v, static_cast<int>(o));
  }
  template <class O = AtomicOrder>
  [[gnu::always_inline]] bool compare_exchange_strong(T& expected, T desired, O o = O::seq_cst) const noexcept {
    return Ops::compareExchange(address(), expected, desired, static_cast<int>(o));
  }
  // The stored T's address, for std::atomic_ref's waiting (basis/src/lazy.cpp).
  [[gnu::always_inline]] T* address() const noexcept { return __builtin_addressof(value_); }

 private:
  mutable T value_;
};

class RefCounted;

namespace ref_detail {

// Frees an object whose count reached zero (delete, or T::destroy).
using FreeFunction = void (*)(RefCounted*) noexcept;

// An object waiting to be freed beside its free function.
struct PendingFree {
  RefCounted* object;
  FreeFunction free;
};
// The room for pending objects on the outermost free's stack.
inline constexpr std::uint32_t kFreeRoom = 128;

// The thread's frees: trivially destructible and constant-initialised, so no
// destructor is registered and the state is valid at any point of a thread's
// or the process's end.
struct Drain {
  PendingFree* top;     // the room's first free entry; null when no free runs on the thread
  PendingFree* limit;   // the room's end; null when no free runs (top == limit: no room to take)
  RefCounted* pending;  // pending objects past the room, chained through their words
};
extern thread_local constinit Drain drain __attribute__((tls_model("initial-exec"), visibility("default")));

// The process-wide table of free functions. Index 0 is no record; an entry,
// once written, never changes.
inline constexpr std::size_t kFreeRecords = std::size_t{1} << 16;
extern Atomic<FreeFunction> freeFunctions[kFreeRecords] __attribute__((visibility("default")));
// Enters `free` in the table and returns its index. Throws std::length_error
// when the table is full (65535 freed types in one process).
__attribute__((visibility("default"))) std::uint16_t recordFree(FreeFunction free);

// Frees `p` with `free`, then every object pending on the thread, with the
// room on its own stack. Out of line: taken once per outermost drop.
__attribute__((visibility("default"))) void dropOutermost(RefCounted* p, FreeFunction free) noexcept;

template <class T>
void freeCounted(RefCounted* q) noexcept;
template <class T>
void freeKept(RefCounted* q) noexcept;
struct Freeing;

// T's free reads its header word, which a wait past the room overwrites: see
// RefCounted::setKept.
template <class T>
concept KeepsAtDeath = requires(const T& t) { t.keepAtDeath(); };

// T's own free (`T::destroy`) frees an object of any type derived from T as
// that type (a call through the object's own table of functions), so an
// object dropped as a T needs no read of its free record: `static constexpr
// bool kFreesEveryDerived`.
template <class T>
concept FreesEveryDerived = requires { requires T::kFreesEveryDerived; };

// The free record of objects made as T; the first call enters T's free
// function in the table.
template <class T>
std::uint16_t freeRecordOf() {
  static const std::uint16_t index = [] {
    if constexpr (KeepsAtDeath<T>) {
      return recordFree(&freeKept<T>);
    } else {
      return recordFree(&freeCounted<T>);
    }
  }();
  return index;
}

}  // namespace ref_detail

// The counted header, base of every object a Ref counts. A fresh object has count
// 0; the first Ref takes it to 1 and writes its free record. An immortal
// object (a shared constant) is never counted and never freed.
class RefCounted {
 public:
  constexpr RefCounted() noexcept = default;
  // A copy is a fresh object: count 0, no free record; the byte and word are
  // copied.
  constexpr RefCounted(const RefCounted& o) noexcept : kind_(o.kind_), word_(o.word_) {}
  RefCounted& operator=(const RefCounted&) noexcept { return *this; }

  void retain() const noexcept {
    if (!immortal_) refs_.fetch_add(1, AtomicOrder::relaxed);
  }
  // retain() without the test of the immortal flag, for a caller that
  // shares many objects at once (the untouched children of a node copied
  // on an update's path): one locked add. An immortal object's count then
  // moves, which is harmless: nothing decides on it (see useCount).
  void retainShared() const noexcept { refs_.fetch_add(1, AtomicOrder::relaxed); }
  // True when this was the last reference (the count is then 0); the caller
  // then frees the object. A count of one seen by its holder is the last
  // reference (no one else holds one to copy), so it drops to zero without a
  // locked decrement; the acquire read orders the other holders' earlier
  // releases before the free. False for an immortal object, whose count
  // stays near 2^30 and so is never read as one.
  bool release() const noexcept {
    if (refs_.load(AtomicOrder::acquire) == 1) [[likely]] {
      refs_.store(0, AtomicOrder::relaxed);
      return true;
    }
    if (immortal_) return false;
    return refs_.fetch_sub(1, AtomicOrder::acq_rel) == 1;
  }
  // release() of an object the caller expects to be held elsewhere too (a
  // child of a node that a persistent update copied): one locked decrement,
  // the count not read first, the immortal flag not tested. True when the
  // count reached zero; the caller frees the object then unless it is
  // immortal (whose count retainShared and releaseShared may move).
  bool releaseShared() const noexcept { return refs_.fetch_sub(1, AtomicOrder::acq_rel) == 1; }
  // The current count; 1 means the caller's reference is the only one. An
  // immortal object's starts at 2^30 and says nothing: isUnique tests the
  // flag first, and release finds a count of one only on a mortal object.
  std::uint32_t useCount() const noexcept { return refs_.load(AtomicOrder::acquire); }
  bool isUnique() const noexcept { return !immortal_ && useCount() == 1; }
  bool isImmortal() const noexcept { return immortal_; }

 protected:
  ~RefCounted() = default;
  struct Immortal {};
  constexpr explicit RefCounted(Immortal) noexcept : refs_(kImmortalCount), immortal_(true) {}
  // A fresh (or, with Immortal, immortal) object whose own type keeps `kind`
  // and `word` in the header, made under `references` references that its
  // maker holds (no atomic operation).
  constexpr RefCounted(std::uint8_t kind, std::uint64_t word, std::uint32_t references = 0) noexcept
      : refs_(references), kind_(kind), word_(word) {}
  constexpr RefCounted(Immortal, std::uint8_t kind, std::uint64_t word) noexcept
      : refs_(kImmortalCount), immortal_(true), kind_(kind), word_(word) {}

  // Makes a fresh object that no one else refers to a constant: never
  // counted or freed from now on.
  void makeImmortal() noexcept {
    immortal_ = true;
    refs_.store(kImmortalCount, AtomicOrder::relaxed);
  }

  // Writes the free record of an object made as T (T::destroy or delete),
  // unless it has one: for a type that frees its objects through
  // destroyCounted without ever making a Ref. Throws std::length_error when
  // a new type finds the free table full.
  template <class T>
  void recordFreeAs() const {
    if (free_ == 0) free_ = ref_detail::freeRecordOf<T>();
  }

  // The byte and the word of the object's own type. Once the count reaches
  // zero the word may be the pending link: only a type that keeps at death
  // reads it in its free (`destroy`, never `destroyKept`).
  std::uint8_t headerByte() const noexcept { return kind_; }
  void setHeaderByte(std::uint8_t kind) noexcept { kind_ = kind; }
  std::uint64_t headerWord() const noexcept { return word_; }
  void setHeaderWord(std::uint64_t word) noexcept { word_ = word; }
  // The word as an atomic, for a type whose word other threads read and
  // write while the object lives (a cell's owner). The drain takes the word
  // only once the count is zero, when no thread reads it any more.
  AtomicRef<std::uint64_t> atomicHeaderWord() const noexcept { return AtomicRef<std::uint64_t>(word_); }
  // Once the count has reached zero, its four bytes are the free's own. A
  // final type whose free reads what its header word held declares
  // `void keepAtDeath() const noexcept` and `static void destroyKept(T*)
  // noexcept`: an object that waits in the drain's room keeps its word and
  // is freed by `destroy` (or `delete`); one chained past the room is kept
  // first, `keepAtDeath` storing what its free needs (`setKept`) before the
  // word becomes the link, and is freed by `destroyKept`, which reads it
  // (`kept`).
  void setKept(std::uint32_t note) const noexcept { refs_.store(note, AtomicOrder::relaxed); }
  std::uint32_t kept() const noexcept { return refs_.load(AtomicOrder::relaxed); }

 private:
  template <class T>
  friend inline void destroyCounted(T* p) noexcept;
  template <class T>
  friend class Ref;
  friend struct ref_detail::Freeing;
  friend void ref_detail::dropOutermost(RefCounted*, ref_detail::FreeFunction) noexcept;

  RefCounted* nextPending() const noexcept { return reinterpret_cast<RefCounted*>(word_); }

  static constexpr std::uint32_t kImmortalCount = std::uint32_t{1} << 30;
  Atomic<std::uint32_t> refs_{0};
  mutable std::uint16_t free_ = 0;
  bool immortal_ = false;
  std::uint8_t kind_ = 0;
  alignas(sizeof(std::uint64_t)) mutable std::uint64_t word_ = 0;
};
static_assert(sizeof(RefCounted) == 16);

namespace ref_detail {
template <class T>
void freeCounted(RefCounted* q) noexcept {
  // Never null: no test where the header is not T's first base.
  if (q == nullptr) __builtin_unreachable();
  T* t = static_cast<T*>(q);
  if constexpr (requires { T::destroy(t); }) {
    T::destroy(t);
  } else {
    delete t;
  }
}

// The free function of an object made as T that waited past the room, when
// T's free reads the header word (T::destroyKept).
template <class T>
void freeKept(RefCounted* q) noexcept {
  T::destroyKept(static_cast<T*>(q));
}

// The steps of destroyCounted that read the header's private fields.
struct Freeing {
  // The function that frees q, dead, made as U: U's own when U is final
  // (nothing derives from it) or frees whatever derives from it
  // (`kFreesEveryDerived`), else q's free record (written from U if it has
  // none).
  template <class U>
  [[gnu::always_inline]] static FreeFunction freeOf(RefCounted* q) noexcept {
    if constexpr (std::is_final_v<U> || FreesEveryDerived<U>) {
      return &freeCounted<U>;
    } else {
      if (q->free_ == 0) [[unlikely]] {
        try {
          q->recordFreeAs<U>();
        } catch (...) {
          return &freeCounted<U>;  // the table is full: freed as U
        }
      }
      return freeFunctions[q->free_].load(AtomicOrder::acquire);
    }
  }
  // Chains q, dead, past the full room, through its word, by its free
  // record. When a new type finds the table full, q is freed at once.
  template <class U>
  [[gnu::noinline]] static void chain(RefCounted* q) noexcept {
    if constexpr (KeepsAtDeath<U>) static_cast<const U*>(q)->keepAtDeath();
    if (q->free_ == 0) {
      try {
        q->recordFreeAs<U>();
      } catch (...) {
        freeCounted<U>(q);
        return;
      }
    }
    Drain& d = drain;
    q->word_ = reinterpret_cast<std::uintptr_t>(d.pending);
    d.pending = q;
  }
};

}  // namespace ref_detail

// Frees an object whose count reached zero: `T::destroy(p)` when T declares
// one (objects with a trailing array in the same block), `delete p`
// otherwise; a T that is not final is freed by its free record (written from
// T if it has none), so a `Ref<Base>` frees the Derived it was made as. A
// RefCounted object is freed at once when no free is running on this thread;
// else it waits, with its free function, for the running one (see the top of
// this file): O(1) stack whatever it holds. Another counted type (one with
// its own count and free, never deep) is freed here. Never allocates, never
// throws.
template <class T>
[[gnu::always_inline]] inline void destroyCounted(T* p) noexcept {
  using U = std::remove_cv_t<T>;
  if constexpr (std::is_base_of_v<RefCounted, U>) {
    auto* q = const_cast<RefCounted*>(static_cast<const RefCounted*>(p));
    static_assert(!ref_detail::KeepsAtDeath<U> || std::is_final_v<U>, "a type that keeps at death is final");
    ref_detail::Drain& d = ref_detail::drain;
    if constexpr (requires { requires U::kHoldsNoCounted; }) {
      if (d.top == nullptr) {
        ref_detail::freeCounted<U>(q);
        return;
      }
    }
    const ref_detail::FreeFunction free = ref_detail::Freeing::freeOf<U>(q);
    // One test: the room has an entry left (no free running leaves both null).
    if (ref_detail::PendingFree* top = d.top; top != d.limit) [[likely]] {
      *top = {q, free};
      d.top = top + 1;
    } else if (top != nullptr) {
      ref_detail::Freeing::chain<U>(q);
    } else {
      ref_detail::dropOutermost(q, free);
    }
  } else {
    U* t = const_cast<U*>(p);
    if constexpr (requires { U::destroy(t); }) {
      U::destroy(t);
    } else {
      delete t;
    }
  }
}

// Says that a handle takes over a reference its maker already holds.
struct AdoptRef {
  explicit AdoptRef() = default;
};
inline constexpr AdoptRef adoptRef{};

// The policy of a handle that may be null (`Ref`, `hashgrove`'s arrays): an
// empty handle holds null, and the last reference frees the target as a T.
template <class T>
struct NullableHandle {
  static constexpr bool kNullable = true;
  static constexpr T* empty() noexcept { return nullptr; }
  static void release(T* p) noexcept {
    if (p->release()) destroyCounted(p);
  }
};

// The logic every counted handle of the family shares (basis::Ref, the map's
// root, hashgrove's arrays, scriblet's texts): a copy takes a reference, a
// move leaves the handle empty, and the last reference frees the target
// through destroyCounted. The policy says what an empty handle holds
// (`empty()`: null, or an immortal constant that copies and drops never
// count) and how the last reference frees (`release`). Never throws.
template <class T, class Policy = NullableHandle<T>>
class CountedHandle {
 public:
  constexpr CountedHandle() noexcept : p_(Policy::empty()) {}
  // Takes over p with the reference the caller holds for it.
  constexpr CountedHandle(T* p, AdoptRef) noexcept : p_(p) {}
  CountedHandle(const CountedHandle& o) noexcept : p_(o.p_) { take(p_); }
  CountedHandle(CountedHandle&& o) noexcept : p_(std::exchange(o.p_, Policy::empty())) {}
  CountedHandle& operator=(const CountedHandle& o) noexcept {
    take(o.p_);
    drop(std::exchange(p_, o.p_));
    return *this;
  }
  CountedHandle& operator=(CountedHandle&& o) noexcept {
    if (this != &o) drop(std::exchange(p_, std::exchange(o.p_, Policy::empty())));
    return *this;
  }
  // The handle is empty before its target is freed.
  ~CountedHandle() { drop(std::exchange(p_, Policy::empty())); }

  // The target (the empty one for an empty handle).
  T* get() const noexcept { return p_; }
  // Gives up the reference without releasing it; the handle is left empty.
  T* detach() noexcept { return std::exchange(p_, Policy::empty()); }
  // Releases the reference; the handle is empty before the target is freed,
  // so the target's destructor may read it or assign to it.
  void reset() noexcept { drop(std::exchange(p_, Policy::empty())); }

 private:
  static void take(T* p) noexcept {
    if constexpr (Policy::kNullable) {
      if (p) p->retain();
    } else {
      p->retain();  // an immortal target is not counted
    }
  }
  // Inlined where a handle dies: an empty handle costs one compare.
  [[gnu::always_inline]] static void drop(T* p) noexcept {
    if (p != Policy::empty()) Policy::release(p);
  }
  T* p_;
};

// A shared reference to a counted object; null when default-constructed.
template <class T>
class Ref : public CountedHandle<T> {
  using Base = CountedHandle<T>;

 public:
  constexpr Ref() noexcept = default;
  constexpr Ref(std::nullptr_t) noexcept {}
  // Takes a new reference to p. A fresh object gets its free record here,
  // from U, the type it was made as (`Ref<Base>(new Derived)` frees a
  // Derived); throws std::length_error only when a new type finds the free
  // table full.
  template <class U>
    requires std::is_convertible_v<U*, T*>
  explicit Ref(U* p) : Base(takeNew(p), adoptRef) {}
  Ref(const Ref&) noexcept = default;
  Ref(Ref&&) noexcept = default;
  // Shares o's target, which keeps the free record it was made with.
  template <class U>
    requires std::is_convertible_v<U*, T*>
  Ref(const Ref<U>& o) noexcept : Base(share(o.get()), adoptRef) {}
  template <class U>
    requires std::is_convertible_v<U*, T*>
  Ref(Ref<U>&& o) noexcept : Base(o.detach(), adoptRef) {}
  Ref& operator=(const Ref&) noexcept = default;
  Ref& operator=(Ref&&) noexcept = default;

  // Adopts p whose count the caller has already raised for this reference
  // (writing its free record from T if it has none).
  static Ref adopt(T* p) {
    if (p) recordFree<T>(p);
    return Ref(p, adoptRef);
  }
  // detach(): gives up the reference without releasing it. reset():
  // releases it; the last one frees the target (destroyCounted: O(1)
  // stack, no allocation, never throws), the Ref null before any destructor
  // runs. get(): the target. (From CountedHandle.)

  T& operator*() const noexcept { return *this->get(); }
  T* operator->() const noexcept { return this->get(); }
  explicit operator bool() const noexcept { return this->get() != nullptr; }
  // True when this is the only reference to the target.
  bool isUnique() const noexcept { return this->get() && this->get()->isUnique(); }

  friend bool operator==(const Ref& a, const Ref& b) noexcept { return a.get() == b.get(); }
  friend bool operator==(const Ref& a, std::nullptr_t) noexcept { return a.get() == nullptr; }

 private:
  Ref(T* p, AdoptRef) noexcept : Base(p, adoptRef) {}
  template <class U>
  static U* takeNew(U* p) {
    if (p) {
      recordFree<U>(p);
      p->retain();
    }
    return p;
  }
  template <class U>
  static U* share(U* p) noexcept {
    if (p) p->retain();
    return p;
  }
  // Writes the free record of a fresh p made as U; when the table is full,
  // frees p and throws.
  template <class U>
  static void recordFree(U* p) {
    if constexpr (std::is_base_of_v<RefCounted, std::remove_cv_t<U>>) {
      try {
        p->template recordFreeAs<std::remove_cv_t<U>>();
      } catch (...) {
        ref_detail::freeCounted<std::remove_cv_t<U>>(const_cast<std::remove_cv_t<U>*>(p));
        throw;
      }
    }
  }
};

// A new object of type T under a first reference.
template <class T, class... Args>
Ref<T> makeRef(Args&&... args) {
  return Ref<T>(new T(std::forward<Args>(args)...));
}

}  // namespace basis
