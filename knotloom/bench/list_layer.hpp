#pragma once
// The list-shaped layer the knotloom benchmarks fold and compare, and the
// list of int64 elements made of it.

#include <cstdint>
#include <optional>
#include <utility>

#include <basis/functor.hpp>
#include <knotloom/fixpoints.hpp>

namespace {

// The list layer: nothing, or an element and one child.
template <class A>
using ListLayer = std::optional<std::pair<std::int64_t, A>>;

struct ListTag {
  template <class A>
  using apply = ListLayer<A>;
};

}  // namespace

template <>
struct basis::Functor<::ListTag> : basis::FunctorDefaults<::ListTag> {
  template <class Fn, class A>
  static ListLayer<basis::Mapped<Fn, A>> fmap(Fn f, const ListLayer<A>& l) {
    if (!l) return std::nullopt;
    return std::pair<std::int64_t, basis::Mapped<Fn, A>>(l->first, f(l->second));
  }
};

namespace {

using List = knotloom::Fix<ListTag>;

// The list n - 1, ..., 1, 0, built with a loop.
List build(std::int64_t n) {
  List xs{ListLayer<List>()};
  for (std::int64_t i = 0; i < n; ++i) xs = List(ListLayer<List>(std::pair(i, xs)));
  return xs;
}

}  // namespace
