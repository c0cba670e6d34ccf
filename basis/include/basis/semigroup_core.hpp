#pragma once
// Semigroup<T> and Monoid<T>: associative combination and its identity.
//
// A specialisation supplies `combine(a, b)` (and `mempty()` for a monoid); it
// may inherit SemigroupDefaults<T> / MonoidDefaults<T> for `sconcat`,
// `stimes`, `mappend` and `mconcat` defined from those.
//
// This is the interface alone (Semigroup, Monoid, their defaults, combine,
// mempty, mappend, mconcat, sconcat, stimes): a type's header that gives its
// own instance includes it. basis/semigroup.hpp adds the instances of the
// standard and basis types.

#include <concepts>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <utility>

#include "basis/error.hpp"
#include "basis/std_ranges.hpp"

namespace basis {

template <class T>
struct Semigroup;
template <class T>
struct Monoid;

template <class T>
concept SemigroupType = requires(const T& a, const T& b) {
  { Semigroup<T>::combine(a, b) } -> std::convertible_to<T>;
};
template <class T>
concept MonoidType = SemigroupType<T> && requires {
  { Monoid<T>::mempty() } -> std::convertible_to<T>;
};

// `combine` of a and b (the platform's `<>`).
template <class T>
T combine(const T& a, const T& b) {
  return Semigroup<T>::combine(a, b);
}

// The defaults of a semigroup, from `combine`.
template <class T>
struct SemigroupDefaults {
  // The combination of a non-empty range from left to right; throws
  // std::invalid_argument for an empty range.
  template <std::ranges::input_range R>
  static T sconcat(R&& xs) {
    auto it = std::ranges::begin(xs);
    auto end = std::ranges::end(xs);
    if (it == end) throw std::invalid_argument("sconcat: empty list");
    T acc = *it;
    for (++it; it != end; ++it) acc = Semigroup<T>::combine(acc, *it);
    return acc;
  }
  // x combined with itself n times (n >= 1) by repeated squaring, O(log n)
  // combinations. Throws ErrorCall "stimes: positive multiplier expected" for n < 1.
  static T stimes(std::int64_t n, const T& x) {
    if (n < 1) throw ErrorCall("stimes: positive multiplier expected");
    T base = x;
    std::optional<T> acc;
    for (;;) {
      if (n & 1) acc = acc ? Semigroup<T>::combine(*acc, base) : base;
      n >>= 1;
      if (n == 0) break;
      base = Semigroup<T>::combine(base, base);
    }
    return *acc;
  }
};

// The defaults of a monoid, from `combine` and `mempty`.
template <class T>
struct MonoidDefaults {
  static T mappend(const T& a, const T& b) { return Semigroup<T>::combine(a, b); }
  // The combination of a range, `mempty` for an empty one; left to right.
  template <std::ranges::input_range R>
  static T mconcat(R&& xs) {
    T acc = Monoid<T>::mempty();
    for (auto&& x : xs) acc = Semigroup<T>::combine(acc, x);
    return acc;
  }
};

template <class T>
T mempty() {
  return Monoid<T>::mempty();
}
template <class T>
T mappend(const T& a, const T& b) {
  return Monoid<T>::mappend(a, b);
}
template <class T, std::ranges::input_range R>
T mconcat(R&& xs) {
  return Monoid<T>::mconcat(std::forward<R>(xs));
}
template <class T, std::ranges::input_range R>
T sconcat(R&& xs) {
  return Semigroup<T>::sconcat(std::forward<R>(xs));
}
template <class T>
T stimes(std::int64_t n, const T& x) {
  return Semigroup<T>::stimes(n, x);
}

}  // namespace basis
