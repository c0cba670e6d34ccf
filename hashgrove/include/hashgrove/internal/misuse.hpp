#pragma once
// Overloads that no correct call selects: each catches one common mistake
// with the map's operations and stops the build with a message that says how
// to mend it, where overload resolution alone would list every candidate.
// They are declared in the public headers' own include chain, so that the
// compiler reports them in a few lines.

#include <type_traits>

#include "hashgrove/internal/node.hpp"

namespace hashgrove::internal {

namespace containers {
template <class T>
class HashSet;
}  // namespace containers

namespace detail {
template <class T>
inline constexpr bool isMapOrSet = false;
template <class K, class V>
inline constexpr bool isMapOrSet<containers::HashMap<K, V>> = true;
template <class T>
inline constexpr bool isMapOrSet<containers::HashSet<T>> = true;
// False, but only once instantiated: a static_assert on it fires only in a
// body that a call has selected.
template <class... T>
inline constexpr bool misuse = false;
// Declared only: the result a misuse body names after its static_assert, so
// that the caller's use of the call's value raises no error of its own.
template <class T>
const T& misusedValue() noexcept;
// Converts to anything, for the same reason.
struct MisusedResult {
  template <class T>
  operator T() const noexcept;
};
}  // namespace detail

// `at` with the key first, as `lookup` takes it: `at` takes the map first,
// as `m.at(k)` reads. Only a first argument that is not a map lands here.
template <class Q, class K, class V>
  requires(!detail::isMapOrSet<std::remove_cvref_t<Q>>)
const V& at(const Q&, const containers::HashMap<K, V>&) {
  static_assert(detail::misuse<Q>,
                "hashgrove: at takes the map first, at(m, k), as m.at(k) reads; lookup(k, m) takes the key first");
  return detail::misusedValue<V>();
}

namespace containers {

// Converts from anything, so that a call reaching the overload below through
// it is the worst match: any operation that takes the arguments wins.
struct AnyArgument {
  template <class T>
  AnyArgument(const T&) noexcept {}
};

// An unqualified `insert(k, v, m)`: argument-dependent lookup finds no map
// operation in this namespace (the lazy and strict modules share the type),
// only this overload, which names the modules to choose from.
template <class Misuse = void>
internal::detail::MisusedResult insert(AnyArgument, AnyArgument, AnyArgument) {
  static_assert(internal::detail::misuse<Misuse>,
                "hashgrove: name the module: hashgrove::lazy::insert(k, v, m) or hashgrove::strict::insert(k, v, m) "
                "(or `using namespace hashgrove::lazy;`); an unqualified call on a map finds no operation");
  return {};
}

}  // namespace containers
}  // namespace hashgrove::internal
