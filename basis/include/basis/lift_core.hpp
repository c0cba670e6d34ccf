#pragma once
// Lift<T>: the expression that rebuilds a value (see basis/expr.hpp).
//
// A specialisation supplies `static expr::Exp lift(const T& x)`; it may
// inherit LiftDefaults<T> for `liftTyped`, the same expression marked as
// rebuilding a T. Lifting forces every Lazy it reaches.
//
// This is the interface alone (Lift, LiftDefaults, lift, liftTyped): a
// type's header that gives its own instance includes it. basis/lift.hpp adds
// the instances of the standard and basis types.

#include <concepts>

#include "basis/expr.hpp"

namespace basis {

template <class T>
struct Lift;

template <class T>
concept LiftType = requires(const T& x) {
  { Lift<T>::lift(x) } -> std::same_as<expr::Exp>;
};

// The expression of x. O(size of x).
template <class T>
expr::Exp lift(const T& x) {
  return Lift<T>::lift(x);
}
// The expression of x, typed.
template <class T>
expr::TExp<T> liftTyped(const T& x) {
  return Lift<T>::liftTyped(x);
}

template <class T>
struct LiftDefaults {
  static expr::TExp<T> liftTyped(const T& x) { return {Lift<T>::lift(x)}; }
};

}  // namespace basis
