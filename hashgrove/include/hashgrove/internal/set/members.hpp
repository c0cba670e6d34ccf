#pragma once
// The members of HashSet that the standard containers have: construction
// from a braced list or an iterator pair, `find` and `contains`, forwarding
// to `fromList` and to the lookup engine (see hashgrove/internal/members.hpp,
// whose probes they share).

#include <concepts>
#include <basis/std_ranges.hpp>
#include <utility>
#include <vector>

#include "hashgrove/internal/members.hpp"
#include "hashgrove/internal/set/hash_set.hpp"
#include "hashgrove/internal/set/operations.hpp"

namespace hashgrove::internal::set::detail {

// The set fromList builds of the range's elements, converted to T first
// when they are of another type.
template <class T, class R>
HashSet<T> setOfElements(R&& xs) {
  if constexpr (std::same_as<RangeElement<R>, T>) {
    return set::fromList(std::forward<R>(xs));
  } else {
    std::vector<T> converted;
    for (auto&& x : xs) converted.emplace_back(x);
    return set::fromList(converted);
  }
}

}  // namespace hashgrove::internal::set::detail

namespace hashgrove::internal {

template <class T>
containers::HashSet<T>::HashSet(std::initializer_list<T> elements)
    : HashSet(set::detail::setOfElements<T>(elements)) {}

template <class T>
template <std::input_iterator It, std::sentinel_for<It> S>
containers::HashSet<T>::HashSet(It first, S last)
    : HashSet(set::detail::setOfElements<T>(internal::detail::IteratorRange<It, S>{std::move(first), std::move(last)})) {}

template <class T>
const T* containers::HashSet<T>::find(const T& x) const {
  const L<T, basis::Unit>* p = internal::detail::storedPair<T, basis::Unit, T>(x, asMap_);
  return p == nullptr ? nullptr : &p->key;
}
template <class T>
template <internal::detail::ProbeFor<T> Q>
const T* containers::HashSet<T>::find(const Q& x) const {
  const L<T, basis::Unit>* p = internal::detail::storedPair<T, basis::Unit, Q>(x, asMap_);
  return p == nullptr ? nullptr : &p->key;
}

template <class T>
bool containers::HashSet<T>::contains(const T& x) const {
  return internal::detail::storedValue<T, basis::Unit, T>(x, asMap_) != nullptr;
}
template <class T>
template <internal::detail::ProbeFor<T> Q>
bool containers::HashSet<T>::contains(const Q& x) const {
  return internal::detail::storedValue<T, basis::Unit, Q>(x, asMap_) != nullptr;
}

}  // namespace hashgrove::internal
