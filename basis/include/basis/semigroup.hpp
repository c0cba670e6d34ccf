/*
 * Supplies Semigroup and Monoid instances for unit, orderings, strings, vectors, optionals, pairs,
 * the numeric wrappers Sum and Product, and Identity. Each instance gives only combine or mempty
 * and inherits sconcat, stimes, mappend and mconcat from the defaults in semigroup_core. The
 * optional, pair and Identity instances are constrained on their components' instances and
 * delegate to them, so they exist only when those do.
 */
#pragma once
// Semigroup<T> and Monoid<T>: associative combination and its identity.
//
// A specialisation supplies `combine(a, b)` (and `mempty()` for a monoid); it
// may inherit SemigroupDefaults<T> / MonoidDefaults<T> for `sconcat`,
// `stimes`, `mappend` and `mconcat` defined from those.

#include <concepts>
#include <cstdint>
#include <optional>
#include "basis/std_ranges.hpp"
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "basis/error.hpp"
#include "basis/semigroup_core.hpp"
#include "basis/types.hpp"

namespace basis {

// ---------------------------------------------------------------------------
// Standard instances.

template <>
struct Semigroup<Unit> : SemigroupDefaults<Unit> {
  static Unit combine(Unit, Unit) { return {}; }
};
template <>
struct Monoid<Unit> : MonoidDefaults<Unit> {
  static Unit mempty() { return {}; }
};

// Orderings combine lexicographically: the first that is not EQ.
template <>
struct Semigroup<Ordering> : SemigroupDefaults<Ordering> {
  // For example, combine(LT, GT) is LT and combine(EQ, GT) is GT, so EQ as mempty leaves either
  // side unchanged.
  static Ordering combine(Ordering a, Ordering b) { return a == EQ ? b : a; }
};
template <>
struct Monoid<Ordering> : MonoidDefaults<Ordering> {
  static Ordering mempty() { return EQ; }
};

template <class C>
struct Semigroup<std::basic_string<C>> : SemigroupDefaults<std::basic_string<C>> {
  static std::basic_string<C> combine(const std::basic_string<C>& a, const std::basic_string<C>& b) {
    return a + b;
  }
};
template <class C>
struct Monoid<std::basic_string<C>> : MonoidDefaults<std::basic_string<C>> {
  static std::basic_string<C> mempty() { return {}; }
};

template <class T>
struct Semigroup<std::vector<T>> : SemigroupDefaults<std::vector<T>> {
  static std::vector<T> combine(const std::vector<T>& a, const std::vector<T>& b) {
    std::vector<T> r;
    // Reserving the summed size lets both inserts run without reallocating; the result is a new
    // vector and neither operand changes, e.g. {1,2} and {3} give {1,2,3}.
    r.reserve(a.size() + b.size());
    r.insert(r.end(), a.begin(), a.end());
    r.insert(r.end(), b.begin(), b.end());
    return r;
  }
};
template <class T>
struct Monoid<std::vector<T>> : MonoidDefaults<std::vector<T>> {
  static std::vector<T> mempty() { return {}; }
};

// Optional values lift a semigroup to a monoid with Nothing as identity.
template <class T>
  requires SemigroupType<T>
struct Semigroup<std::optional<T>> : SemigroupDefaults<std::optional<T>> {
  static std::optional<T> combine(const std::optional<T>& a, const std::optional<T>& b) {
    // An empty side returns the other as is, so only two present values reach T's combine: with
    // Sum, {2} and nullopt give {2}, while {2} and {3} give {5}. The Monoid needs only
    // SemigroupType<T>, since nullopt, not T's identity, is the empty value.
    if (!a) return b;
    if (!b) return a;
    return Semigroup<T>::combine(*a, *b);
  }
};
template <class T>
  requires SemigroupType<T>
struct Monoid<std::optional<T>> : MonoidDefaults<std::optional<T>> {
  static std::optional<T> mempty() { return std::nullopt; }
};

// Component by component.
template <class A, class B>
  requires SemigroupType<A> && SemigroupType<B>
struct Semigroup<std::pair<A, B>> : SemigroupDefaults<std::pair<A, B>> {
  static std::pair<A, B> combine(const std::pair<A, B>& a, const std::pair<A, B>& b) {
    return {Semigroup<A>::combine(a.first, b.first), Semigroup<B>::combine(a.second, b.second)};
  }
};
// Unlike the Semigroup, this needs both components to be monoids, because mempty pairs their two
// identities.
template <class A, class B>
  requires MonoidType<A> && MonoidType<B>
struct Monoid<std::pair<A, B>> : MonoidDefaults<std::pair<A, B>> {
  static std::pair<A, B> mempty() { return {Monoid<A>::mempty(), Monoid<B>::mempty()}; }
};

// Numeric wrappers: addition and multiplication, minimum and maximum, first
// and last.
template <class T>
struct Sum {
  T value{};
  friend bool operator==(const Sum&, const Sum&) = default;
};
template <class T>
struct Product {
  // The default 1 makes a value-initialised Product equal to mempty, as Sum's default 0 does for
  // its mempty.
  T value{1};
  friend bool operator==(const Product&, const Product&) = default;
};
template <class T>
struct Semigroup<Sum<T>> : SemigroupDefaults<Sum<T>> {
  // This uses T's own +. stimes(3, Sum{4}) traces as acc = 4, base = 8, then acc = 12.
  static Sum<T> combine(const Sum<T>& a, const Sum<T>& b) { return {a.value + b.value}; }
};
template <class T>
struct Monoid<Sum<T>> : MonoidDefaults<Sum<T>> {
  static Sum<T> mempty() { return {T(0)}; }
};
template <class T>
struct Semigroup<Product<T>> : SemigroupDefaults<Product<T>> {
  static Product<T> combine(const Product<T>& a, const Product<T>& b) { return {a.value * b.value}; }
};
template <class T>
struct Monoid<Product<T>> : MonoidDefaults<Product<T>> {
  static Product<T> mempty() { return {T(1)}; }
};

template <class A>
  requires SemigroupType<A>
struct Semigroup<Identity<A>> : SemigroupDefaults<Identity<A>> {
  static Identity<A> combine(const Identity<A>& a, const Identity<A>& b) {
    // Unwraps both values, combines them by A's semigroup and wraps the result again.
    return {Semigroup<A>::combine(a.value, b.value)};
  }
};
template <class A>
  requires MonoidType<A>
struct Monoid<Identity<A>> : MonoidDefaults<Identity<A>> {
  static Identity<A> mempty() { return {Monoid<A>::mempty()}; }
};

}  // namespace basis
