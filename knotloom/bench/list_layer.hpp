#pragma once
// The list-shaped layer the knotloom benchmarks fold, compare and free: a
// Fix of it is a list of int64 elements.

#include <cstdint>
#include <optional>
#include <utility>

#include <basis/functor.hpp>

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
