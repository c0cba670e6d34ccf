#pragma once
// List<T>: an immutable lazy cons list (the type; its interfaces are in
// basis/list.hpp).
//
// A list is one counted cell whose value is its first step: the empty list
// or a deferred head (Lazy<T>) and the rest of the list, itself deferred. A
// deferred step is the one block that holds its computation and, once run,
// the step; an evaluated one (cons) is a block made with it.
// Nothing is computed before it is demanded, and what is computed once is
// shared by every copy, so a list may be infinite and is produced as far as
// it is read. `repeat` is cyclic: one cell in a ring, read forever at no
// further cost. Destroying a long list is a loop, not a recursion.
//
// A List is a C++ input range of `const T&` (each head forced when reached);
// copies are cheap (a reference count).

#include <cstddef>
#include <cstdint>
#include "basis/std_function.hpp"
#include <initializer_list>
#include <optional>
#include "basis/std_ranges.hpp"
#include <type_traits>
#include <utility>
#include <vector>

#include "basis/error.hpp"
#include "basis/functor.hpp"
#include "basis/lazy.hpp"
#include "basis/ref.hpp"
#include "basis/stack.hpp"

namespace basis {

template <class T>
class List;

// The list's tag.
struct ListTag {
  template <class A>
  using apply = List<A>;
};

template <class T>
class List {
 public:
  using value_type = T;
  // One evaluated step of a list, as uncons gives it: nothing for the empty
  // list, else the first element as stored and the rest.
  using Step = std::optional<std::pair<Lazy<T>, List>>;

  // The empty list (no allocation).
  List() = default;
  static List nil() { return List(); }
  // head in front of tail; neither is evaluated. Allocates one cell.
  static List cons(Lazy<T> head, List tail) {
    return List(made(new detail::KnownCell<Kept>(Kept(std::move(head), std::move(tail)))));
  }
  // The list f() yields, computed on first demand (f returns a List<T>).
  // Allocates one cell, whose computation holds f.
  template <class Fn>
    requires std::invocable<Fn&>
  static List lazy(Fn f) {
    return lazyStep([f = std::move(f)]() mutable -> Step { return List(f()).uncons(); });
  }
  // The list whose first step f() yields (returning a Step), computed on
  // first demand: a deferred cons is one cell, the step kept in the block
  // that held f. Allocates that one cell.
  template <class Fn>
    requires std::invocable<Fn&> && std::same_as<std::invoke_result_t<Fn&>, Step>
  static List lazyStep(Fn f) {
    return List(made(new detail::LazyCellOf<Kept, Fn>(std::move(f))));
  }
  // The elements of an input range, in order, evaluated now (one pass).
  template <std::ranges::input_range R>
  static List fromRange(R&& r) {
    List out;
    if constexpr (std::ranges::bidirectional_range<R> && std::ranges::common_range<R>) {
      for (auto it = std::ranges::end(r); it != std::ranges::begin(r);) {
        --it;
        out = cons(Lazy<T>(*it), std::move(out));
      }
    } else {
      std::vector<Lazy<T>> xs;
      for (auto&& x : r) xs.push_back(Lazy<T>(x));
      for (auto it = xs.rbegin(); it != xs.rend(); ++it) out = cons(std::move(*it), std::move(out));
    }
    return out;
  }
  static List fromRange(std::initializer_list<T> r) { return fromRange(std::vector<T>(r)); }
  // The given elements, in order: `List<int>{1, 2, 3}`.
  List(std::initializer_list<T> r) : List(fromRange(r)) {}
  // x at every position, forever: one cell in a ring.
  static List repeat(Lazy<T> x) {
    std::vector<Lazy<T>> one;
    one.push_back(std::move(x));
    return List(made(new Ring(std::move(one))), 0);
  }
  // The elements of xs over and over; throws ErrorCall "Prelude.cycle: empty
  // list" for an empty xs. Evaluates the spine of xs (which must be finite).
  static List cycle(const List& xs) {
    std::vector<Lazy<T>> items;
    List c = xs;
    while (auto u = c.uncons()) {
      items.push_back(u->first);
      c = std::move(u->second);
    }
    if (items.empty()) throw ErrorCall("Prelude.cycle: empty list");
    return List(made(new Ring(std::move(items))), 0);
  }

  // True for the empty list; evaluates the first step only.
  bool isNil() const { return !step_ || (pos_ == kStep && !step_->force()); }
  // The first element as stored and the rest, or nothing for the empty list.
  Step uncons() const {
    if (!step_) return std::nullopt;
    if (pos_ == kStep) {
      const Kept& s = step_->force();
      if (!s) return std::nullopt;
      return Step(std::in_place, s.head(), s.rest());
    }
    return Step(std::in_place, ring().items[pos_], List(step_, ring().next(pos_)));
  }
  // The first element, as stored; throws ErrorCall "Prelude.head: empty list".
  const Lazy<T>& headLazy() const {
    if (step_) {
      if (pos_ != kStep) return ring().items[pos_];
      const Kept& s = step_->force();
      if (s) return s.head();
    }
    throw ErrorCall("Prelude.head: empty list");
  }
  // The first element, forced; throws ErrorCall "Prelude.head: empty list".
  const T& head() const { return headLazy().force(); }
  // All but the first element; throws ErrorCall "Prelude.tail: empty list".
  List tail() const {
    if (step_) {
      if (pos_ != kStep) return List(step_, ring().next(pos_));
      const Kept& s = step_->force();
      if (s) return s.rest();
    }
    throw ErrorCall("Prelude.tail: empty list");
  }
  // The first n elements (all when shorter), produced on demand.
  List take(std::int64_t n) const {
    if (n <= 0) return List();
    return lazyStep([xs = *this, n]() -> Step {
      auto u = xs.uncons();
      if (!u) return std::nullopt;
      return Step(std::in_place, std::move(u->first), u->second.take(n - 1));
    });
  }
  // The elements, forced into a vector; the list must be finite.
  std::vector<T> toVector() const {
    std::vector<T> out;
    for (const T& x : *this) out.push_back(x);
    return out;
  }

  // Input iteration: each step evaluates one cell and forces its head.
  class iterator {
   public:
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using iterator_concept = std::input_iterator_tag;
    iterator() = default;
    explicit iterator(List xs) : rest_(std::move(xs)) {}
    const T& operator*() const { return rest_.head(); }
    const T* operator->() const { return &rest_.head(); }
    iterator& operator++() {
      rest_ = rest_.tail();
      return *this;
    }
    void operator++(int) { ++*this; }
    friend bool operator==(const iterator& it, std::default_sentinel_t) { return it.rest_.isNil(); }

   private:
    List rest_;
  };
  iterator begin() const { return iterator(*this); }
  std::default_sentinel_t end() const { return {}; }

  // Element by element with T's ==; evaluates both lists as far as they agree
  // (never returns for two equal infinite lists). With stack room, so
  // elements that hold lists compare at any depth.
  friend bool operator==(const List& a, const List& b)
    requires std::equality_comparable<T>
  {
    return withStackRoom([&] {
      List x = a, y = b;
      for (;;) {
        auto u = x.uncons();
        auto v = y.uncons();
        if (!u || !v) return !u && !v;
        if (!applyForced(std::equal_to<>(), u->first, v->first)) return false;
        x = std::move(u->second);
        y = std::move(v->second);
      }
    });
  }

 private:
  class Kept;
  using StepCell = detail::LazyCell<Kept>;
  // The elements of a repeated list, read in a circle. A cell of its own
  // (an evaluated, unused step), so a list holds one counted reference
  // whether it is a step or a position in a ring.
  struct Ring final : StepCell {
    explicit Ring(std::vector<Lazy<T>> xs)
        : StepCell(&kOps, typename StepCell::Known{}, Kept()), items(std::move(xs)) {}
    std::size_t next(std::size_t pos) const noexcept { return pos + 1 == items.size() ? 0 : pos + 1; }
    std::vector<Lazy<T>> items;

   private:
    static void free(StepCell* cell) noexcept { delete static_cast<Ring*>(cell); }
    // Never computed: no computation to run or drop.
    static constexpr typename StepCell::Ops kOps{nullptr, nullptr, &free};
  };
  // The position of a list that is a step, not a position in a ring.
  static constexpr std::size_t kStep = ~std::size_t{0};
  // The position a kept step's rest holds when the step is nothing (the end
  // of the list): never a list's own.
  static constexpr std::size_t kNothing = kStep - 1;

  // Freed through the cell's Ops: one free record per element type, not one
  // per computation.
  template <class C>
  static Ref<StepCell> made(C* cell) {
    return Ref<StepCell>(static_cast<StepCell*>(cell));
  }
  explicit List(Ref<StepCell> step) noexcept : step_(std::move(step)) {}
  List(Ref<StepCell> ring, std::size_t pos) noexcept : step_(std::move(ring)), pos_(pos) {}
  const Ring& ring() const noexcept { return static_cast<const Ring&>(*step_); }

  // A list is a step (a cell, evaluated or deferred), a position pos_ in
  // the ring step_, or (null) the empty list.
  Ref<StepCell> step_;
  std::size_t pos_ = kStep;
};

// A step as its cell keeps it: the element and the rest, or nothing, which
// the rest's position says (kNothing), so the step takes no flag word beside
// them. Made from the Step a computation returns, by moving its parts.
template <class T>
class List<T>::Kept {
 public:
  // Nothing: the end of the list.
  Kept() noexcept : rest_(Ref<StepCell>(), kNothing) {}
  Kept(Lazy<T> head, List rest) noexcept(std::is_nothrow_move_constructible_v<Lazy<T>>) : rest_(std::move(rest)) {
    ::new (static_cast<void*>(__builtin_addressof(head_))) Lazy<T>(std::move(head));
  }
  Kept(Step&& s) noexcept(std::is_nothrow_move_constructible_v<Lazy<T>>) : Kept() {
    if (s) take(s->first, s->second);
  }
  Kept(Kept&& o) noexcept(std::is_nothrow_move_constructible_v<Lazy<T>>) : Kept() {
    if (o) take(o.head_, o.rest_);
  }
  Kept& operator=(Kept&&) = delete;
  ~Kept() {
    if (rest_.pos_ != kNothing) head_.~Lazy<T>();
  }

  explicit operator bool() const noexcept { return rest_.pos_ != kNothing; }
  // The element as stored and the rest, of a step that is not nothing.
  const Lazy<T>& head() const noexcept { return head_; }
  const List& rest() const noexcept { return rest_; }

 private:
  // The head is made first: the step is nothing until both parts are kept.
  void take(Lazy<T>& head, List& rest) {
    ::new (static_cast<void*>(__builtin_addressof(head_))) Lazy<T>(std::move(head));
    rest_ = std::move(rest);
  }

  // Alive unless rest_ is at kNothing.
  union {
    Lazy<T> head_;
  };
  List rest_;
};

template <class T>
struct TagOf<List<T>> {
  using type = ListTag;
  using element = T;
};

}  // namespace basis
