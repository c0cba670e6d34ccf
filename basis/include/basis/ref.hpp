#pragma once
// Intrusive, atomically counted references to immutable heap objects, through
// one counted header that the shared objects of basis and of the libraries
// above it start with (cells, expressions, scriblet's text blocks,
// hashgrove's trie nodes).
//
// The header (RefCounted, 16 bytes): a 32-bit count, the object's free
// record, a byte marking an immortal constant, a byte and a 64-bit word for
// the object's own type (a node's kind, a bitmap, a size). The free record
// says how to free the object as it was made: a 16-bit index into a
// process-wide table of free functions, one per freed type (`delete`, or the
// type's `destroy` for an object with a trailing array), filled on the type's
// first use. It is written when the object gets its first reference
// (`makeRef<T>`, `Ref<Base>(new Derived)`, `Ref::adopt`), from the type the
// object was made as: a `Ref<Base>` made from a `Ref<Derived>` frees a
// `Derived`.
//
// Freeing is flat, and there is one way to free: every counted object of the
// family (basis's cells, hashgrove's nodes and arrays, scriblet's text
// blocks, juxtor's and knotloom's nodes) is freed through `destroyCounted`
// below, by a loop on its thread, never by a recursion, so a chain of any
// length (each object holding the next, through any of the family's
// containers) is freed in constant stack, with no allocation, no stack
// segment and no thread-local that has a destructor. It works anywhere: in a
// global's or a thread_local's destructor at exit or at thread end, in a key
// destructor, on a small thread stack, while memory has run out.
//
// How: the object that reaches zero goes on the thread's list of pending
// objects, linked through its header's word (the object is dead: its type no
// longer reads the word; a type that needs what the word held keeps it in
// the count's bytes first, see `keepAtDeath`). The outermost drop on the
// thread (none is running further up its stack) frees it, then pops and
// frees pending objects until the list is empty; an object freed there drops
// what it holds, and those objects only join the list. Order: the dropped
// object's destructor runs to its end first; then the pending objects are
// freed last pushed first, so the objects an object held are freed (each
// with everything only it held, depth first) before the objects pushed
// before it. Every destructor, including those of user closures held by
// deferred values, has run when the outermost drop returns.
//
// An object that holds no counted object (a text's bytes, say) says so
// (`kHoldsNoCounted`): it is freed at once when no free is running on the
// thread, without the loop, and waits on the list like any other when one is.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

namespace basis {

class RefCounted;

namespace ref_detail {

// Frees an object whose count reached zero (delete, or T::destroy).
using FreeFunction = void (*)(RefCounted*) noexcept;

// The thread's frees: trivially destructible and constant-initialised, so no
// destructor is registered and the state is valid at any point of a thread's
// or the process's end.
struct Drain {
  RefCounted* pending;  // objects waiting to be freed, last pushed first
  bool running;         // a drop further up this thread's stack frees them
};
extern thread_local constinit Drain drain __attribute__((tls_model("initial-exec"), visibility("default")));

// The process-wide table of free functions. Index 0 is no record; an entry,
// once written, never changes.
inline constexpr std::size_t kFreeRecords = std::size_t{1} << 16;
extern std::atomic<FreeFunction> freeFunctions[kFreeRecords] __attribute__((visibility("default")));
// Enters `free` in the table and returns its index. Throws std::length_error
// when the table is full (65535 freed types in one process).
__attribute__((visibility("default"))) std::uint16_t recordFree(FreeFunction free);

// Frees `p` by its free record, then every object pending on the thread. Out
// of line: taken once per outermost drop.
__attribute__((visibility("default"))) void dropOutermost(RefCounted* p) noexcept;

template <class T>
void freeCounted(RefCounted* q) noexcept;

// The free record of objects made as T; the first call enters T's free
// function in the table.
template <class T>
std::uint16_t freeRecordOf() {
  static const std::uint16_t index = recordFree(&freeCounted<T>);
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
    if (!immortal_) refs_.fetch_add(1, std::memory_order_relaxed);
  }
  // True when this was the last reference (the count is then 0); the caller
  // then frees the object. A count of one seen by its holder is the last
  // reference (no one else holds one to copy), so it drops to zero without a
  // locked decrement; the acquire read orders the other holders' earlier
  // releases before the free. False for an immortal object.
  bool release() const noexcept {
    if (immortal_) return false;
    if (refs_.load(std::memory_order_acquire) == 1) {
      refs_.store(0, std::memory_order_relaxed);
      return true;
    }
    return refs_.fetch_sub(1, std::memory_order_acq_rel) == 1;
  }
  // release() of an object the caller knows not to be immortal and expects
  // to be held elsewhere too (a child of a node that a persistent update
  // copied): one locked decrement, the count not read first.
  bool releaseShared() const noexcept { return refs_.fetch_sub(1, std::memory_order_acq_rel) == 1; }
  // The current count; 1 means the caller's reference is the only one. An
  // immortal object's is 2^30.
  std::uint32_t useCount() const noexcept { return refs_.load(std::memory_order_acquire); }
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
    refs_.store(kImmortalCount, std::memory_order_relaxed);
  }

  // Writes the free record of an object made as T (T::destroy or delete),
  // unless it has one: for a type that frees its objects through
  // destroyCounted without ever making a Ref. Throws std::length_error when
  // a new type finds the free table full.
  template <class T>
  void recordFreeAs() const {
    if (free_ == 0) free_ = ref_detail::freeRecordOf<T>();
  }

  // The byte and the word of the object's own type. The word is the
  // pending link once the count reaches zero: a free function must not read
  // it.
  std::uint8_t headerByte() const noexcept { return kind_; }
  void setHeaderByte(std::uint8_t kind) noexcept { kind_ = kind; }
  std::uint64_t headerWord() const noexcept { return word_; }
  void setHeaderWord(std::uint64_t word) noexcept { word_ = word; }
  // Once the count has reached zero, its four bytes are the free's own. A
  // type whose free reads what its header word held declares
  // `void keepAtDeath() const noexcept`, which `destroyCounted` calls as the
  // count reaches zero, before the word becomes the pending link: it keeps
  // there what its free needs (`setKept`), and its free reads it (`kept`).
  void setKept(std::uint32_t note) const noexcept { refs_.store(note, std::memory_order_relaxed); }
  std::uint32_t kept() const noexcept { return refs_.load(std::memory_order_relaxed); }

 private:
  template <class T>
  friend void destroyCounted(T* p) noexcept;
  template <class T>
  friend class Ref;
  friend void ref_detail::dropOutermost(RefCounted*) noexcept;

  RefCounted* nextPending() const noexcept { return reinterpret_cast<RefCounted*>(word_); }

  static constexpr std::uint32_t kImmortalCount = std::uint32_t{1} << 30;
  mutable std::atomic<std::uint32_t> refs_{0};
  mutable std::uint16_t free_ = 0;
  bool immortal_ = false;
  std::uint8_t kind_ = 0;
  mutable std::uint64_t word_ = 0;
};
static_assert(sizeof(RefCounted) == 16);

namespace ref_detail {
template <class T>
void freeCounted(RefCounted* q) noexcept {
  T* t = static_cast<T*>(q);
  if constexpr (requires { T::destroy(t); }) {
    T::destroy(t);
  } else {
    delete t;
  }
}
}  // namespace ref_detail

// Frees an object whose count reached zero, by its free record (written from
// T if it has none): `T::destroy(p)` when T declares one (objects with a
// trailing array in the same block), `delete p` otherwise. A RefCounted
// object is freed at once when no free is running on this thread; else it
// waits on the thread's list for the running one (see the top of this file):
// O(1) stack whatever it holds. Another counted type (one with its own count
// and free, never deep) is freed here. Never allocates, never throws.
template <class T>
void destroyCounted(T* p) noexcept {
  using U = std::remove_cv_t<T>;
  if constexpr (std::is_base_of_v<RefCounted, U>) {
    auto* q = const_cast<RefCounted*>(static_cast<const RefCounted*>(p));
    if constexpr (requires(const U& u) { u.keepAtDeath(); }) static_cast<const U*>(p)->keepAtDeath();
    ref_detail::Drain& d = ref_detail::drain;
    if constexpr (requires { requires U::kHoldsNoCounted; }) {
      if (!d.running) {
        ref_detail::freeCounted<U>(q);
        return;
      }
    }
    if (q->free_ == 0) [[unlikely]] {
      try {
        q->recordFreeAs<U>();
      } catch (...) {
        ref_detail::freeCounted<U>(q);
        return;
      }
    }
    if (d.running) {
      q->word_ = reinterpret_cast<std::uintptr_t>(d.pending);
      d.pending = q;
      return;
    }
    ref_detail::dropOutermost(q);
  } else {
    U* t = const_cast<U*>(p);
    if constexpr (requires { U::destroy(t); }) {
      U::destroy(t);
    } else {
      delete t;
    }
  }
}

// A shared reference to a counted object; null when default-constructed.
template <class T>
class Ref {
 public:
  constexpr Ref() noexcept = default;
  constexpr Ref(std::nullptr_t) noexcept {}
  // Takes a new reference to p. A fresh object gets its free record here,
  // from U, the type it was made as (`Ref<Base>(new Derived)` frees a
  // Derived); throws std::length_error only when a new type finds the free
  // table full.
  template <class U>
    requires std::is_convertible_v<U*, T*>
  explicit Ref(U* p) : p_(p) {
    if (p_) {
      recordFree<U>(p);
      p_->retain();
    }
  }
  Ref(const Ref& o) noexcept : p_(o.p_) {
    if (p_) p_->retain();
  }
  Ref(Ref&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  // Shares o's target, which keeps the free record it was made with.
  template <class U>
    requires std::is_convertible_v<U*, T*>
  Ref(const Ref<U>& o) noexcept : p_(o.get()) {
    if (p_) p_->retain();
  }
  template <class U>
    requires std::is_convertible_v<U*, T*>
  Ref(Ref<U>&& o) noexcept : p_(o.detach()) {}
  ~Ref() { reset(); }

  Ref& operator=(Ref o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }

  // Adopts p whose count the caller has already raised for this reference
  // (writing its free record from T if it has none).
  static Ref adopt(T* p) {
    if (p) recordFree<T>(p);
    Ref r;
    r.p_ = p;
    return r;
  }
  // Gives up the reference without releasing it.
  T* detach() noexcept { return std::exchange(p_, nullptr); }

  // Releases the reference; the last one frees the target (destroyCounted:
  // O(1) stack, no allocation, never throws). The Ref is null before any
  // destructor runs, so a destructor may read it or assign to it.
  void reset() noexcept {
    T* p = std::exchange(p_, nullptr);
    if (p && p->release()) destroyCounted(p);
  }

  T* get() const noexcept { return p_; }
  T& operator*() const noexcept { return *p_; }
  T* operator->() const noexcept { return p_; }
  explicit operator bool() const noexcept { return p_ != nullptr; }
  // True when this is the only reference to the target.
  bool isUnique() const noexcept { return p_ && p_->isUnique(); }

  friend bool operator==(const Ref& a, const Ref& b) noexcept { return a.p_ == b.p_; }
  friend bool operator==(const Ref& a, std::nullptr_t) noexcept { return a.p_ == nullptr; }

 private:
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
  T* p_ = nullptr;
};

// A new object of type T under a first reference.
template <class T, class... Args>
Ref<T> makeRef(Args&&... args) {
  return Ref<T>(new T(std::forward<Args>(args)...));
}

}  // namespace basis
