#pragma once
// The value-strict hash map: every value an operation stores is evaluated
// first (shallowly: the value is computed, parts inside it stay as they are),
// so a map built only by these operations holds no deferred value. Where a
// combining function meets a stored value, only its result is evaluated.
// The same `HashMap` type as hashgrove::lazy, and the same names: the
// value-storing operations are those of hashgrove::internal::strict, every
// other name is hashgrove::lazy's, declared here one by one (a using-directive
// of hashgrove::lazy would make `using namespace hashgrove::strict;` see both
// modules' `insert` and find the call ambiguous). A map built by one
// namespace's operations is used by the other's freely.
//
// Costs, exceptions, the map type, its members and its interfaces are as
// hashgrove/lazy.hpp describes them; each value-storing operation here also
// throws what evaluating a value throws, before the map is changed.

// First, so that the compiler reports a misuse (internal/misuse.hpp, and a
// key type without a hash, in node.hpp) through this header alone.
#include "hashgrove/internal/node.hpp"
#include "hashgrove/internal/misuse.hpp"
#include "hashgrove/internal/strict.hpp"
#include "hashgrove/lazy.hpp"

namespace hashgrove::strict {

// The map type of hashgrove::lazy (see there for its members and interfaces).
using internal::HashMap;

// --- Construction and size ---

// empty<K, V>(): the empty map. O(1). null(m): whether m is empty, O(1).
// size(m): the number of pairs, O(n) (no stored count).
using internal::empty;
using internal::null;
using internal::size;
// singleton(k, v): the map of one pair, v evaluated first, then k hashed.
using internal::strict::singleton;
// fromList(pairs): the map of a range of pairs, each value evaluated in input
// order; a repeated key keeps its last value. O(n) per trie level.
using internal::strict::fromList;
// fromListWithKey(f, pairs): a repeated key bound to f(key, later value,
// accumulated value), evaluated. fromListWith(f, pairs): f(later, accumulated).
using internal::strict::fromListWith;
using internal::strict::fromListWithKey;

// --- Lookup (as hashgrove::lazy's) ---

// lookup(k, m): the stored value or std::nullopt; member(k, m): whether k is
// bound. O(log32 n); hash k; force nothing.
using internal::lookup;
using internal::member;
// findWithDefault(d, k, m), lookupDefault(d, k, m): the value bound to k, or d.
using internal::findWithDefault;
using internal::lookupDefault;
// at(m, k): the value bound to k; throws basis::ErrorCall when k is absent.
// atMaybe(m, k): lookup with the map first. O(log32 n).
using internal::at;
using internal::atMaybe;

// --- Single-key updates (a new map back; O(log32 n); hash k once) ---

// insert(k, v, m): m with k bound to v, evaluated first; m itself when k is in
// a leaf holding the very same value object. Throws before anything is built.
using internal::strict::insert;
// insertWith(f, k, v, m): v (evaluated) bound to an absent k, or k bound to
// f(v, stored value), evaluated (v handed to f unevaluated).
using internal::strict::insertWith;
// delete_(k, m): m without k; m itself when k is absent.
using internal::delete_;
// adjust(f, k, m): the value of a present k replaced by f(stored value),
// evaluated; every node on the path is rebuilt, also when k is absent.
using internal::strict::adjust;
// alter(f, k, m): k inserted, replaced or removed as f(optional stored value)
// answers, the answer evaluated before it is stored.
using internal::strict::alter;
// update(f, k, m): alter consulting f only for a present key (f(value): the
// new value, evaluated, or nothing to remove it); m itself when k is absent.
using internal::strict::update;
// alterF(f, k, m): lazy alterF with each answer evaluated before it is stored.
using internal::strict::alterF;

// --- Combining two maps ---

// union_(a, b): the left-biased union (a's value for a key in both; the key
// object as lazy.hpp's union_ says); unions(maps): of a range, the earliest
// map's value winning a key. Never hash; O(n + m) at most.
using internal::union_;
using internal::unions;
// unionWith(f, a, b): a key in both bound to f(a's value, b's value),
// evaluated during the call; unionWithKey(f, a, b): f(key, a's, b's).
using internal::strict::unionWith;
using internal::strict::unionWithKey;
// intersection(a, b): the pairs of a whose keys b holds. Never hashes.
using internal::intersection;
// intersectionWith(f, a, b): the keys in both, bound to f(a's value, b's
// value) evaluated; intersectionWithKey(f, a, b): f(key, a's, b's).
using internal::strict::intersectionWith;
using internal::strict::intersectionWithKey;
// difference(a, b): the pairs of a whose keys b lacks. O(n log n).
using internal::difference;
// differenceWith(f, a, b): as difference, values evaluated; a key in both kept
// with f(a's value, b's value) evaluated when f gives a value, else dropped.
using internal::strict::differenceWith;
// isSubmapOf(a, b): every key of a in b with an equal value;
// isSubmapOfBy(f, a, b): with f(a's value, b's value) as the test.
using internal::isSubmapOf;
using internal::isSubmapOfBy;

// --- Folds and lists (trie order; as hashgrove::lazy's) ---

// foldr / foldrWithKey (f(v, rest), rest deferred), foldl / foldlWithKey
// (f(acc, v), acc deferred), foldl_ / foldlWithKey_ and foldr_ /
// foldrWithKey_ (each step settled before the next; O(n)), foldMapWithKey
// (f(k, v) combined by the result's basis::Monoid).
using internal::foldl;
using internal::foldl_;
using internal::foldlWithKey;
using internal::foldlWithKey_;
using internal::foldMapWithKey;
using internal::foldr;
using internal::foldr_;
using internal::foldrWithKey;
using internal::foldrWithKey_;
// toList(m), keys(m), elems(m): the pairs, keys and values as ranges produced
// on demand; O(1) to make, O(1) amortised per step.
using internal::elems;
using internal::keys;
using internal::toList;

// --- Whole-map walks (a new map; O(n)) ---

// map(f, m): every value v replaced by f(v), evaluated during the call in
// trie order; mapWithKey(f, m): f(k, v). Same shape, every node new.
using internal::strict::map;
using internal::strict::mapWithKey;
// mapMaybe(f, m): the pairs for which f(v) gives a value, bound to it
// evaluated; mapMaybeWithKey(f, m): f(k, v).
using internal::strict::mapMaybe;
using internal::strict::mapMaybeWithKey;
// traverseWithKey(g, m): lazy traverseWithKey with each new value evaluated
// as it is stored inside the applicative.
using internal::strict::traverseWithKey;
// filter(p, m), filterWithKey(p, m): the pairs satisfying p(v) / p(k, v).
using internal::filter;
using internal::filterWithKey;
// mapKeys(f, m): the pairs (f(k), v); hashes each new key. Values not forced.
using internal::mapKeys;
// compose(bc, ab): each key of ab whose value is a key of bc, bound to bc's
// value for it.
using internal::compose;

}  // namespace hashgrove::strict
