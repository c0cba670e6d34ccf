#pragma once
// The members of HashMap that the standard containers have: construction
// from a braced list or an iterator pair, `find`, `contains` and `at`. Each
// forwards to the free operation or to the lookup engine (lookup.hpp); none
// walks the trie itself.
//
// A lookup by probe (a std::string_view or a string literal for a
// std::string key, see detail::ProbeFor) views the probe as the key type's
// probe, hashes that (a probe hashes as the equal key does) and compares it
// with the stored keys, probe first: nothing is allocated.

#include <concepts>
#include <basis/std_ranges.hpp>
#include <utility>
#include <vector>

#include <basis/error.hpp>
#include <basis/hashable.hpp>
#include <basis/lazy.hpp>

#include "hashgrove/internal/bulk.hpp"
#include "hashgrove/internal/lookup.hpp"
#include "hashgrove/internal/node.hpp"

namespace hashgrove::internal {

namespace detail {

// k as the lookup engine takes it: a K as it is, a probe for K viewed as K's
// probe type (which hashes as the equal key does).
template <class K, class Q>
[[gnu::always_inline]] inline decltype(auto) searched(const Q& k) {
  if constexpr (std::same_as<Q, K>) {
    return k;
  } else {
    return typename basis::TransparentKey<K>::probe(k);
  }
}

// The stored value of k (a K or a probe for K), or null. Never forces it.
template <class K, class V, class Q>
[[gnu::always_inline]] inline const basis::Lazy<V>* storedValue(const Q& k, const HashMap<K, V>& m) {
  const auto& s = searched<K>(k);
  return findValue<K, V>(internal::hash(s), s, m);
}
// The value of k (a K or a probe for K), forced, or null.
template <class K, class V, class Q>
[[gnu::always_inline]] inline const V* forcedValue(const Q& k, const HashMap<K, V>& m) {
  const auto& s = searched<K>(k);
  return findValueThen<K, V>(internal::hash(s), s, m,
                             [](const basis::Lazy<V>* v) { return v == nullptr ? nullptr : &v->force(); });
}
// The stored pair of k (a K or a probe for K), or null. Never forces its
// value.
template <class K, class V, class Q>
[[gnu::always_inline]] inline const L<K, V>* storedPair(const Q& k, const HashMap<K, V>& m) {
  const auto& s = searched<K>(k);
  const Hash h = internal::hash(s);
  return pairAt<K, V>(pathEnd(h, m), h, s);
}

// The range of an iterator pair, as fromList takes it.
template <class It, class S>
struct IteratorRange {
  It first;
  S last;
  It begin() const { return first; }
  S end() const { return last; }
};

// The map fromList builds of the range's pairs, their keys and values
// converted to K and V first when they are of other types.
template <class K, class V, class R>
HashMap<K, V> mapOfPairs(R&& pairs) {
  using P = std::ranges::range_value_t<R>;
  if constexpr (std::same_as<typename PairTypes<P>::key, K> && std::same_as<typename PairTypes<P>::value, V>) {
    return internal::fromList(std::forward<R>(pairs));
  } else {
    std::vector<std::pair<K, basis::Lazy<V>>> converted;
    for (auto&& p : pairs) converted.emplace_back(std::get<0>(p), basis::Lazy<V>(std::get<1>(p)));
    return internal::fromList(converted);
  }
}

// The forced value of k, or the free `at`'s error.
template <class K, class V, class Q>
const V& forcedOrKeyNotFound(const Q& k, const HashMap<K, V>& m) {
  if (const basis::Lazy<V>* v = storedValue<K, V, Q>(k, m)) return v->force();
  throwKeyNotFound(basis::CallStack{});
}

}  // namespace detail

template <class K, class V>
containers::HashMap<K, V>::HashMap(std::initializer_list<std::pair<K, V>> pairs)
    : HashMap(detail::mapOfPairs<K, V>(pairs)) {}

template <class K, class V>
template <std::input_iterator It, std::sentinel_for<It> S>
containers::HashMap<K, V>::HashMap(It first, S last)
    : HashMap(detail::mapOfPairs<K, V>(internal::detail::IteratorRange<It, S>{std::move(first), std::move(last)})) {}

// `find` forces the value on each of the walk's two ends apart and is
// inlined into its caller, as `lookup` copies the value out.
template <class K, class V>
[[gnu::always_inline]] inline const V* containers::HashMap<K, V>::find(const K& k) const {
  return detail::forcedValue<K, V, K>(k, *this);
}
template <class K, class V>
template <detail::ProbeFor<K> Q>
[[gnu::always_inline]] inline const V* containers::HashMap<K, V>::find(const Q& k) const {
  return detail::forcedValue<K, V, Q>(k, *this);
}

template <class K, class V>
bool containers::HashMap<K, V>::contains(const K& k) const {
  return detail::storedValue<K, V, K>(k, *this) != nullptr;
}
template <class K, class V>
template <detail::ProbeFor<K> Q>
bool containers::HashMap<K, V>::contains(const Q& k) const {
  return detail::storedValue<K, V, Q>(k, *this) != nullptr;
}

template <class K, class V>
const V& containers::HashMap<K, V>::at(const K& k) const {
  return detail::forcedOrKeyNotFound<K, V, K>(k, *this);
}
template <class K, class V>
template <detail::ProbeFor<K> Q>
const V& containers::HashMap<K, V>::at(const Q& k) const {
  return detail::forcedOrKeyNotFound<K, V, Q>(k, *this);
}

}  // namespace hashgrove::internal
