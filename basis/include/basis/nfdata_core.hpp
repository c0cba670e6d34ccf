#pragma once
// NFData<T>: deep evaluation. `rnf(x)` forces every Lazy reachable from x
// (a deferred value is forced, then its value is evaluated deeply in turn)
// and lets what a computation throws pass through. Plain C++ values are
// already evaluated, so for them rnf does nothing.
//
// A specialisation supplies `static void rnf(const T& x)`.
//
// This is the interface alone (NFData, rnf, deepseq): a type's header that
// gives its own instance includes it. basis/nfdata.hpp adds the instances of
// the standard and basis types (numbers, strings, Lazy, Maybe, containers,
// tuples, ...).

#include <type_traits>
#include <utility>

namespace basis {

template <class T>
struct NFData;

template <class T>
concept NFDataType = requires(const T& x) { NFData<T>::rnf(x); };

// Evaluates x deeply. Cost: one visit of every part of x.
template <class T>
void rnf(const T& x) {
  NFData<T>::rnf(x);
}
// Evaluates a deeply, then returns b.
template <class A, class B>
std::decay_t<B> deepseq(const A& a, B&& b) {
  NFData<A>::rnf(a);
  return std::forward<B>(b);
}

}  // namespace basis
