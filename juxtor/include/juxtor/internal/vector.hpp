#pragma once
// Aligning, zipping and unzipping vectors.
//
// `alignVectorWith` aligns two vectors of any vector family with a generic
// vector interface (basis::GenericVector): it writes the elements the
// aligner of two element streams gives (f(These) below both lengths, then
// f(This) or f(That) for the longer side's tail) front to back into one
// allocation of the exact length max(nA, nB). Zipping allocates the shorter
// length once; unzipping builds each side from deferred selections. No
// operation evaluates an element: each result element is one deferred
// computation, which captures a stateless function by value and shares any
// other, and captures the value of an input held inline (the stored input
// when it is deferred).

#include <basis/std_algorithm.hpp>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

#include <basis/lazy.hpp>
#include <basis/vector.hpp>

#include "juxtor/internal/classes.hpp"

namespace juxtor {

namespace detail {

// An element's computation: R(f(x...)) over its operands, forced left to
// right. An operand is kept as a plain value when its input was held inline
// (nothing to force, and for plain data nothing to destroy once the value is
// known), else as the input's deferred value.
template <class R, class F, class... X>
class DeferredCall {
 public:
  explicit DeferredCall(const F& f, const X&... xs) : f_(f), xs_(xs...) {}
  R operator()() const {
    return std::apply([this](const X&... xs) { return R(basis::applyForced(f_, xs...)); }, xs_);
  }

 private:
  [[no_unique_address]] F f_;
  [[no_unique_address]] std::tuple<X...> xs_;
};

// The deferred R(f(x...)) of stored elements: their values captured when
// all are held inline, else the stored elements themselves.
template <class R, class F, class... X>
basis::Lazy<R> deferCall(const F& f, const basis::Lazy<X>&... xs) {
  if ((xs.inlineValue() && ...)) [[likely]] {
    return basis::Lazy<R>::defer(DeferredCall<R, F, X...>(f, *xs.inlineValue()...));
  }
  return basis::Lazy<R>::defer(DeferredCall<R, F, basis::Lazy<X>...>(f, xs...));
}

// R(f(make(x...))) of plain values, make one of the alignment's three
// These constructors: each case one call of the shared function. The result
// is made before the These goes (f may hand back a reference into it).
template <class R, class Fn, auto make>
struct OnThese {
  [[no_unique_address]] basis::detail::SharedFn<Fn> fn;
  template <class... X>
  R operator()(const X&... xs) const {
    return R(fn(make(xs...)));
  }
};

// Writes the aligned elements of xs and ys front to back: element i is
// make(xs[i], ys[i]) below both lengths, then makeLeft(xs[i]) or
// makeRight(ys[i]) up to the longer length (elements as stored, none
// evaluated). Returns the count.
template <class V, class VA, class VB, class Write, class Both, class Left, class Right>
std::size_t writeAligned(const VA& xs, const VB& ys, Write write, Both both, Left left, Right right) {
  using G = basis::GenericVector<V>;
  const std::size_t na = G::basicLength(xs);
  const std::size_t nb = G::basicLength(ys);
  const std::size_t shorter = std::min(na, nb);
  std::size_t i = 0;
  for (; i < shorter; ++i) write(i, both(i, G::basicUnsafeIndexM(xs, i), G::basicUnsafeIndexM(ys, i)));
  for (; i < na; ++i) write(i, left(i, G::basicUnsafeIndexM(xs, i)));
  for (; i < nb; ++i) write(i, right(i, G::basicUnsafeIndexM(ys, i)));
  return i;
}

}  // namespace detail

// The vector of length max(|xs|, |ys|) whose element i is the deferred
// f(These xs[i] ys[i]) below both lengths, f(This xs[i]) or f(That ys[i])
// beyond the shorter. One allocation for the array and one per element; no
// element evaluated.
template <class Fn, class VA, class VB>
auto alignVectorWith(Fn f, const VA& xs, const VB& ys) {
  using V = basis::tag_of<VA>;
  using G = basis::GenericVector<V>;
  using A = basis::element_of<VA>;
  using B = basis::element_of<VB>;
  using T = These<A, B>;
  using R = basis::Mapped<Fn, T>;
  using basis::Lazy;
  const basis::detail::SharedFn<Fn> fn(std::move(f));
  auto out = G::template basicUnsafeNew<R>(std::max(G::basicLength(xs), G::basicLength(ys)));
  const std::size_t filled = detail::writeAligned<V>(
      xs, ys, [&out](std::size_t i, Lazy<R> x) { G::basicUnsafeWrite(out, i, std::move(x)); },
      [&fn](std::size_t, const Lazy<A>& x, const Lazy<B>& y) {
        return detail::deferCall<R>(detail::OnThese<R, Fn, &T::these>{fn}, x, y);
      },
      [&fn](std::size_t, const Lazy<A>& x) { return detail::deferCall<R>(detail::OnThese<R, Fn, &T::this_>{fn}, x); },
      [&fn](std::size_t, const Lazy<B>& y) { return detail::deferCall<R>(detail::OnThese<R, Fn, &T::that>{fn}, y); });
  return G::basicUnsafeFreeze(std::move(out), filled);
}

template <>
struct Juxtor<basis::BoxedVectorTag> : JuxtorDefaults<basis::BoxedVectorTag> {
  template <class Fn, class A, class B>
  static auto alignWith(Fn f, const basis::Vector<A>& xs, const basis::Vector<B>& ys) {
    return alignVectorWith(std::move(f), xs, ys);
  }
};

template <>
struct Align<basis::BoxedVectorTag> {
  // The empty vector.
  template <class A>
  static basis::Vector<A> nil() {
    return {};
  }
};

namespace detail {
// The vector of n = min(|xs|, |ys|) elements at(i) in one pass.
template <class R, class A, class B, class At>
basis::Vector<R> zipVectors(const basis::Vector<A>& xs, const basis::Vector<B>& ys, At at) {
  const std::size_t n = std::min(xs.size(), ys.size());
  if (n == 0) return basis::Vector<R>();
  // The sides' elements through pointers taken once: the writes into `out`
  // cannot move them, but the compiler could not tell.
  const basis::Lazy<A>* const x = &xs.lazyAt(0);
  const basis::Lazy<B>* const y = &ys.lazyAt(0);
  std::vector<basis::Lazy<R>> out;
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) out.push_back(at(i, x[i], y[i]));
  return basis::Vector<R>::fromLazy(std::move(out));
}
}  // namespace detail

template <>
struct Zip<basis::BoxedVectorTag> {
  // The pairs (xs[i], ys[i]) below the shorter length, each built when read.
  template <class A, class B>
  static basis::Vector<std::pair<A, B>> zip(const basis::Vector<A>& xs, const basis::Vector<B>& ys) {
    using P = std::pair<A, B>;
    return detail::zipVectors<P>(xs, ys, [](std::size_t, const basis::Lazy<A>& x, const basis::Lazy<B>& y) {
      return detail::deferCall<P>(detail::MakePair{}, x, y);
    });
  }
  // The deferred f(xs[i], ys[i]) below the shorter length.
  template <class Fn, class A, class B>
  static auto zipWith(Fn f, const basis::Vector<A>& xs, const basis::Vector<B>& ys) {
    using R = basis::Mapped<Fn, A, B>;
    const basis::detail::SharedFn<Fn> fn(std::move(f));
    return detail::zipVectors<R>(xs, ys, [&fn](std::size_t, const basis::Lazy<A>& x, const basis::Lazy<B>& y) {
      return detail::deferCall<R>(fn, x, y);
    });
  }
};

template <>
struct Unzip<basis::BoxedVectorTag> {
  // Two vectors of the deferred components; no element is evaluated.
  template <class A, class B>
  static std::pair<basis::Vector<A>, basis::Vector<B>> unzip(const basis::Vector<std::pair<A, B>>& xs) {
    return {basis::Functor<basis::BoxedVectorTag>::fmap(detail::First{}, xs),
            basis::Functor<basis::BoxedVectorTag>::fmap(detail::Second{}, xs)};
  }
  // unzip of the vector of deferred f(x); f at most once per element.
  template <class Fn, class C>
  static auto unzipWith(Fn f, const basis::Vector<C>& xs) {
    return unzip(basis::Functor<basis::BoxedVectorTag>::fmap(std::move(f), xs));
  }
};

template <>
struct JuxtorWithIndex<basis::BoxedVectorTag> {
  // The deferred f(i, t) for each position i of the alignment, t the
  // position's These of the elements as stored, written into the one result
  // array.
  template <class Fn, class A, class B>
  static auto ialignWith(Fn f, const basis::Vector<A>& xs, const basis::Vector<B>& ys) {
    using T = These<A, B>;
    using R = basis::IMapped<Fn, std::int64_t, T>;
    using basis::Lazy;
    const basis::detail::SharedFn<Fn> fn(std::move(f));
    basis::MVector<R> out(std::max(xs.size(), ys.size()));
    const auto at = [](std::size_t i) { return static_cast<std::int64_t>(i); };
    const std::size_t filled = detail::writeAligned<basis::BoxedVectorTag>(
        xs, ys, [&out](std::size_t i, Lazy<R> x) { out.write(i, std::move(x)); },
        [&fn, at](std::size_t i, const Lazy<A>& x, const Lazy<B>& y) {
          return Lazy<R>::defer([fn, i = at(i), x, y] { return R(fn(i, basis::applyForced(&T::these, x, y))); });
        },
        [&fn, at](std::size_t i, const Lazy<A>& x) {
          return Lazy<R>::defer([fn, i = at(i), x] { return R(fn(i, T::this_(x.force()))); });
        },
        [&fn, at](std::size_t i, const Lazy<B>& y) {
          return Lazy<R>::defer([fn, i = at(i), y] { return R(fn(i, T::that(y.force()))); });
        });
    return std::move(out).freeze(filled);
  }
};

template <>
struct ZipWithIndex<basis::BoxedVectorTag> {
  // The deferred f(i, xs[i], ys[i]) below the shorter length.
  template <class Fn, class A, class B>
  static auto izipWith(Fn f, const basis::Vector<A>& xs, const basis::Vector<B>& ys) {
    using R = std::remove_cvref_t<std::invoke_result_t<Fn&, const std::int64_t&, const A&, const B&>>;
    const basis::detail::SharedFn<Fn> fn(std::move(f));
    return detail::zipVectors<R>(xs, ys, [&fn](std::size_t i, const basis::Lazy<A>& x, const basis::Lazy<B>& y) {
      return basis::Lazy<R>::defer([fn, i, x, y] { return R(basis::applyForced(fn, static_cast<std::int64_t>(i), x, y)); });
    });
  }
};

}  // namespace juxtor
