/*
 * Generic checks for maps and sets nested inside maps and sets. `Sample` builds the i-th value of
 * any nesting by recursing through its element types down to `std::int64_t`. `exerciseMap` and
 * `exerciseSet` build three-element containers from those samples and check each operation against
 * an equal result built by a simpler route. Because every check compares whole containers, the
 * nested types need equality, hashing, showing and reading that work at every level.
 */
#pragma once
// What the tests of maps and sets nested in maps and sets share: sample
// values of each type and the walk of every map and set operation over them.
// The nested types are the heaviest instantiations of the test suite, so
// the tests are two files that compile on their own, side by side.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ranges>
#include <string>
#include <utility>
#include <vector>

#include <basis/hashable.hpp>
#include <basis/nfdata.hpp>
#include <basis/read.hpp>
#include <basis/semigroup.hpp>
#include <basis/show.hpp>
#include <hashgrove/lazy.hpp>
#include <hashgrove/set.hpp>
#include <hashgrove/strict.hpp>

namespace nested_support {

namespace lazy = hashgrove::lazy;
namespace strict = hashgrove::strict;
namespace set = hashgrove::set;
using hashgrove::HashMap;
using hashgrove::HashSet;

using Ints = HashSet<std::int64_t>;
using IntMap = HashMap<std::int64_t, std::int64_t>;

// The i-th of a family of distinct values of each type: a number, or a map
// or set holding the i-th and (i+1)-th values of its own element types.
template <class T>
struct Sample;
// The base case that ends the recursion of `Sample`: the i-th number is i itself.
template <>
struct Sample<std::int64_t> {
  static std::int64_t at(std::int64_t i) { return i; }
};
template <class T>
struct Sample<HashSet<T>> {
  static HashSet<T> at(std::int64_t i) {
    // Example: `Sample<Ints>::at(1)` is {1,2} and `at(3)` is {3,4}, so neighbouring indices share
    // one element but are still distinct sets.
    return set::fromList(std::vector<T>{Sample<T>::at(i), Sample<T>::at(i + 1)});
  }
};
template <class K, class V>
struct Sample<HashMap<K, V>> {
  static HashMap<K, V> at(std::int64_t i) {
    // Keys take i and i+1 while values take i and i+2. For `IntMap`, `at(1)` is {1:1, 2:3}, and
    // distinct i give distinct smallest keys, so distinct maps.
    return lazy::fromList(std::vector<std::pair<K, V>>{{Sample<K>::at(i), Sample<V>::at(i)},
                                                       {Sample<K>::at(i + 1), Sample<V>::at(i + 2)}});
  }
};
template <class T>
T sample(std::int64_t i) {
  return Sample<T>::at(i);
}

// The map operations, lazy and strict, over keys K and values V.
template <class K, class V>
void exerciseMap() {
  using M = HashMap<K, V>;
  using Pairs = std::vector<std::pair<K, V>>;
  // Only odd indices are used, leaving index 2 as a key known to be absent; the insert, member and
  // difference checks below rely on that.
  const Pairs pairs = {{sample<K>(1), sample<V>(1)}, {sample<K>(3), sample<V>(3)},
                       {sample<K>(5), sample<V>(5)}};
  const M m = lazy::fromList(pairs);
  const M s = strict::fromList(pairs);
  EXPECT_EQ(m, s);
  EXPECT_EQ(lazy::size(m), 3);
  EXPECT_EQ(lazy::lookup(sample<K>(3), m), std::optional<V>(sample<V>(3)));
  EXPECT_FALSE(lazy::member(sample<K>(2), m));
  // `insertWith` passes the new value first, so `first` keeps it and the result must equal a plain
  // insert. The inputs elsewhere have distinct keys or agreeing values, so `first` never has to
  // choose between two different values.
  const auto first = [](const auto& a, const auto&) { return a; };

  const M grown = lazy::insert(sample<K>(2), sample<V>(2), m);
  EXPECT_EQ(strict::insert(sample<K>(2), sample<V>(2), m), grown);
  EXPECT_EQ(lazy::delete_(sample<K>(2), grown), m);
  EXPECT_EQ(lazy::insertWith(first, sample<K>(1), sample<V>(7), m), lazy::insert(sample<K>(1), sample<V>(7), m));
  EXPECT_EQ(strict::insertWith(first, sample<K>(1), sample<V>(7), m), lazy::insert(sample<K>(1), sample<V>(7), m));
  EXPECT_EQ(lazy::fromListWith(first, pairs), m);
  // The size hint 3 matches `pairs.size()`.
  EXPECT_EQ(hashgrove::internal::fromListN(3, pairs), m);
  EXPECT_EQ(strict::fromListWith(first, pairs), m);
  EXPECT_EQ(lazy::singleton(sample<K>(1), sample<V>(1)), strict::singleton(sample<K>(1), sample<V>(1)));
  const auto toSeven = [](const auto&) { return sample<V>(7); };
  EXPECT_EQ(lazy::adjust(toSeven, sample<K>(1), m), lazy::insert(sample<K>(1), sample<V>(7), m));
  EXPECT_EQ(strict::adjust(toSeven, sample<K>(1), m), lazy::insert(sample<K>(1), sample<V>(7), m));
  const auto gone = [](const auto&) { return std::optional<V>(); };
  EXPECT_EQ(lazy::alter(gone, sample<K>(1), m), lazy::delete_(sample<K>(1), m));
  EXPECT_EQ(strict::alter(gone, sample<K>(1), m), lazy::delete_(sample<K>(1), m));
  EXPECT_EQ(lazy::update(gone, sample<K>(1), m), lazy::delete_(sample<K>(1), m));
  EXPECT_EQ(strict::update(gone, sample<K>(1), m), lazy::delete_(sample<K>(1), m));

  // `grown` is `m` plus key 2 with the same values on shared keys, so union, intersection,
  // difference and submap results all reduce to `m`, `grown` or the single added pair.
  EXPECT_EQ(lazy::union_(m, grown), grown);
  EXPECT_EQ(lazy::unions(std::vector<M>{m, grown, s}), grown);
  EXPECT_EQ(lazy::unionWith(first, m, grown), grown);
  EXPECT_EQ(strict::unionWith(first, m, grown), grown);
  EXPECT_EQ(lazy::intersection(m, grown), m);
  EXPECT_EQ(lazy::intersectionWith(first, m, grown), m);
  EXPECT_EQ(strict::intersectionWith(first, m, grown), m);
  EXPECT_EQ(lazy::difference(grown, m), lazy::singleton(sample<K>(2), sample<V>(2)));
  EXPECT_EQ(lazy::differenceWith([](const auto&, const auto&) { return std::optional<V>(); }, grown, m),
            lazy::singleton(sample<K>(2), sample<V>(2)));
  EXPECT_TRUE(lazy::isSubmapOf(m, grown));
  EXPECT_EQ(basis::mappend(m, grown), grown);

  const auto same = [](const auto& v) { return v; };
  EXPECT_EQ(lazy::map(same, m), m);
  EXPECT_EQ(strict::map(same, m), m);
  EXPECT_EQ(lazy::mapWithKey([](const auto&, const auto& v) { return v; }, m), m);
  EXPECT_EQ(lazy::mapKeys(same, m), m);
  // Sending every key to `sample<K>(0)` collapses the three pairs into one, which shows that
  // `mapKeys` merges duplicate keys.
  EXPECT_EQ(lazy::mapKeys([](const K&) { return sample<K>(0); }, m).size(), 1);
  EXPECT_EQ(lazy::filter([](const auto&) { return true; }, m), m);
  EXPECT_EQ(lazy::filterWithKey([](const K& k, const auto&) { return k == sample<K>(3); }, m),
            lazy::singleton(sample<K>(3), sample<V>(3)));
  const auto kept = [](const auto& v) { return std::optional<V>(v); };
  EXPECT_EQ(lazy::mapMaybe(kept, m), m);
  EXPECT_EQ(strict::mapMaybe(kept, m), m);
  // Each fold adds one per element, so 3 means every pair is visited exactly once.
  EXPECT_EQ(lazy::foldr([](const auto&, std::int64_t n) { return n + 1; }, std::int64_t{0}, m), 3);
  EXPECT_EQ(lazy::foldrWithKey([](const K&, const auto&, std::int64_t n) { return n + 1; }, std::int64_t{0}, m),
            3);
  EXPECT_EQ(std::ranges::distance(lazy::keys(m)), 3);
  EXPECT_EQ(std::ranges::distance(lazy::elems(m)), 3);
  EXPECT_EQ(lazy::fromList(lazy::toList(m)), m);
  // Taking the key set and turning it back into a map must keep all three distinct keys.
  EXPECT_EQ(set::toMap(set::keysSet(m)).size(), 3);

  EXPECT_EQ(basis::compare(m, m), basis::Ordering::EQ);
  // Equal contents must hash equally, whether the map was built lazily or strictly.
  EXPECT_EQ(basis::hash(m), basis::hash(s));
  // Forcing the whole nested structure must complete without throwing.
  basis::rnf(m);
  const std::string shown = basis::show(m);
  EXPECT_EQ(basis::read<M>(shown), std::optional<M>(m)) << shown;
  // A parenthesized rendering must read back to the same map.
  EXPECT_EQ(basis::read<M>("(" + shown + ")"), std::optional<M>(m)) << shown;
}

// The set operations over elements T.
template <class T>
void exerciseSet() {
  using S = HashSet<T>;
  // Same layout as the maps: indices 1, 3 and 5, with 2 kept as the absent element.
  const std::vector<T> xs = {sample<T>(1), sample<T>(3), sample<T>(5)};
  const S a = set::fromList(xs);
  const S b = set::insert(sample<T>(2), a);
  EXPECT_EQ(set::size(a), 3);
  EXPECT_TRUE(set::member(sample<T>(2), b));
  EXPECT_EQ(set::delete_(sample<T>(2), b), a);
  EXPECT_EQ(set::fromListN(3, xs), a);
  EXPECT_EQ(set::union_(a, b), b);
  EXPECT_EQ(set::unions(std::vector<S>{a, b}), b);
  EXPECT_EQ(set::intersection(a, b), a);
  // Removing `a` from `b` leaves only the inserted element.
  EXPECT_EQ(set::difference(b, a), set::singleton(sample<T>(2)));
  EXPECT_TRUE(set::isSubsetOf(a, b));
  EXPECT_EQ(set::map([](const T& x) { return x; }, a), a);
  EXPECT_EQ(set::filter([](const T&) { return true; }, a), a);
  EXPECT_EQ(set::foldr([](const T&, std::int64_t n) { return n + 1; }, std::int64_t{0}, a), 3);
  EXPECT_EQ(set::fromList(set::toList(a)), a);
  EXPECT_EQ(set::fromMap(set::toMap(a)), a);
  EXPECT_EQ(set::keysSet(set::toMap(a)), a);
  EXPECT_EQ(basis::mappend(a, b), b);
  EXPECT_EQ(basis::compare(a, a), basis::Ordering::EQ);
  // A freshly built set with the same elements must hash the same as `a`.
  EXPECT_EQ(basis::hash(a), basis::hash(set::fromList(xs)));
  basis::rnf(a);
  const std::string shown = basis::show(a);
  EXPECT_EQ(basis::read<S>(shown), std::optional<S>(a)) << shown;
}

}  // namespace nested_support
