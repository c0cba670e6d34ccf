#pragma once
// Intrusive, atomically counted references to immutable heap objects.
//
// Freeing is flat: an object whose count reaches zero is freed by a loop on
// its thread, never by a recursion, so a chain of any length (each object
// holding the next) is freed in constant stack, with no allocation, no stack
// segment and no thread-local that has a destructor. It works anywhere: in a
// global's or a thread_local's destructor at exit or at thread end, in a key
// destructor, on a small thread stack, while memory has run out.
//
// How: the object that reaches zero keeps its free function in its count
// word and goes on the thread's list of pending objects, linked through its
// own `nextDead_`. The outermost drop on the thread (none is running further
// up its stack) frees it, then pops and frees pending objects until the list
// is empty; an object freed there drops what it holds, and those objects only
// join the list. Order: the dropped object's destructor runs to its end
// first; then the pending objects are freed last pushed first, so the
// objects an object held are freed (each with everything only it held, depth
// first) before the objects pushed before it. Every destructor, including
// those of user closures held by deferred values, has run when the outermost
// drop returns.

#include <atomic>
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

// Frees `p` with `free`, then every object pending on the thread. Out of
// line: taken once per outermost drop.
__attribute__((visibility("default"))) void dropOutermost(RefCounted* p, FreeFunction free) noexcept;

template <class T>
void freeCounted(RefCounted* q) noexcept;

}  // namespace ref_detail

// Base of every counted object. A fresh object has count 0; the first Ref
// takes it to 1. An immortal object (a shared constant) starts with a count no
// program can bring down to zero, so it is never freed.
class RefCounted {
 public:
  RefCounted() noexcept = default;
  RefCounted(const RefCounted&) noexcept {}
  RefCounted& operator=(const RefCounted&) noexcept { return *this; }

  void retain() const noexcept { refs_.fetch_add(1, std::memory_order_relaxed); }
  // True when this was the last reference; the caller then frees the object.
  bool release() const noexcept {
    return refs_.fetch_sub(1, std::memory_order_acq_rel) == 1;
  }
  // The current count; 1 means the caller's reference is the only one.
  std::uint32_t useCount() const noexcept {
    return static_cast<std::uint32_t>(refs_.load(std::memory_order_acquire));
  }
  bool isUnique() const noexcept { return useCount() == 1; }

 protected:
  ~RefCounted() = default;
  struct Immortal {};
  explicit RefCounted(Immortal) noexcept : refs_(kImmortalCount) {}

 private:
  template <class T>
  friend void destroyCounted(T* p) noexcept;
  friend void ref_detail::dropOutermost(RefCounted*, ref_detail::FreeFunction) noexcept;

  static constexpr std::uintptr_t kImmortalCount = std::uintptr_t{1} << 30;
  // The count while the object lives; its free function once it is pending.
  mutable std::atomic<std::uintptr_t> refs_{0};
  // The next pending object on the thread's list, once this one is pending.
  mutable RefCounted* nextDead_ = nullptr;
};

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

// Frees an object whose count reached zero: `T::destroy(p)` when T declares
// one (objects with a trailing array in the same block), `delete p`
// otherwise. A RefCounted object is freed at once when no free is running on
// this thread; else it waits on the thread's list for the running one (see
// the top of this file): O(1) stack whatever it holds. Another counted type
// (one with its own count and free, never deep) is freed here. Never
// allocates, never throws.
template <class T>
void destroyCounted(T* p) noexcept {
  using U = std::remove_cv_t<T>;
  if constexpr (std::is_base_of_v<RefCounted, U>) {
    auto* q = const_cast<RefCounted*>(static_cast<const RefCounted*>(p));
    constexpr ref_detail::FreeFunction free = &ref_detail::freeCounted<U>;
    ref_detail::Drain& d = ref_detail::drain;
    if (d.running) {
      q->refs_.store(reinterpret_cast<std::uintptr_t>(free), std::memory_order_relaxed);
      q->nextDead_ = d.pending;
      d.pending = q;
      return;
    }
    ref_detail::dropOutermost(q, free);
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
  // Takes a new reference to p.
  explicit Ref(T* p) noexcept : p_(p) {
    if (p_) p_->retain();
  }
  Ref(const Ref& o) noexcept : Ref(o.p_) {}
  Ref(Ref&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  template <class U>
    requires std::is_convertible_v<U*, T*>
  Ref(const Ref<U>& o) noexcept : Ref(static_cast<T*>(o.get())) {}
  template <class U>
    requires std::is_convertible_v<U*, T*>
  Ref(Ref<U>&& o) noexcept : p_(o.detach()) {}
  ~Ref() { reset(); }

  Ref& operator=(Ref o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }

  // Adopts p whose count the caller has already raised for this reference.
  static Ref adopt(T* p) noexcept {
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
  T* p_ = nullptr;
};

// A new object of type T under a first reference.
template <class T, class... Args>
Ref<T> makeRef(Args&&... args) {
  return Ref<T>(new T(std::forward<Args>(args)...));
}

}  // namespace basis
