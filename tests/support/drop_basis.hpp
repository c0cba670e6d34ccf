/*
 * Supplies three chain kinds for drop_check, built from basis values: each build lambda starts
 * from a bottom that captures the marker, then adds `depth` links over it. It returns the top in a
 * std::any, so the marker stays reachable only through the chain.
 */
#pragma once
// The chains basis builds, as drop_check kinds: deferred cells, a lazy list,
// and closures holding the functions below.

#include <any>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "basis/functor.hpp"
#include "basis/lazy.hpp"
#include "basis/lazy_list.hpp"
#include "drop_check.hpp"

namespace drop_check {

inline const std::vector<Kind>& basisKinds() {
  using basis::Lazy;
  using Int = std::int64_t;
  // A function-local static: the table is built on the first call, and every later call returns
  // the same vector.
  static const std::vector<Kind> all = {
      {"deferred cells",
       [](Int depth, MarkerRef bottom) -> std::any {
         Lazy<Int> c = Lazy<Int>::defer([bottom] { return Int{0}; });
         // Each cell captures the one below by move, so `c` alone owns the chain; forcing the top
         // forces every cell below it in turn.
         for (Int i = 0; i < depth; ++i) c = Lazy<Int>::defer([below = std::move(c)] { return below.force() + 1; });
         return c;
       }},
      {"a lazy list",
       [](Int depth, MarkerRef bottom) -> std::any {
         auto xs = basis::List<Int>::lazy([bottom] { return basis::List<Int>(); });
         // Conses onto the moved list, so the lazy empty tail holding the marker stays at the far
         // end.
         for (Int i = 0; i < depth; ++i) xs = basis::List<Int>::cons(Lazy<Int>(i), std::move(xs));
         return xs;
       }},
      {"closures holding the functions below",
       [](Int depth, MarkerRef bottom) -> std::any {
         std::function<Int(const Int&)> f = [bottom](const Int& e) { return e; };
         for (Int i = 0; i < depth; ++i) {
           // Each pass hands the current `f` to fmap and keeps the result in its place.
           f = basis::Functor<basis::FunctionFrom<Int>>::fmap([](Int v) { return v + 1; }, f);
         }
         return f;
       }},
  };
  return all;
}

}  // namespace drop_check
