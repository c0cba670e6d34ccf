#pragma once
// The value-lazy hash map: values are stored unevaluated (basis::Lazy<V>)
// and computed when first read. The operations are those of
// hashgrove::internal of the same name, documented here; a map is a
// persistent value, and every update returns a new map that shares the
// nodes it did not change. The single-key updates (insert, insertWith,
// delete_, adjust, alter, update) of a map handed over with std::move edit
// in place the nodes that only that map holds: `m = insert(k, v,
// std::move(m))` copies no branch.
//
// Costs are in the number of pairs n (and m of a second map); "hashes k"
// means it calls the key's basis::hash once. Every operation may throw
// std::bad_alloc; "throws" names what else passes through (a key's hash or
// `==`, a caller's function, or forcing a stored value). Maps iterate in trie
// order: by hash, then insertion order among colliding keys.

// First, so that the compiler reports a misuse (internal/misuse.hpp, and a
// key type without a hash, in node.hpp) through this header alone.
#include "hashgrove/internal/node.hpp"
#include "hashgrove/internal/misuse.hpp"
#include "hashgrove/internal.hpp"

namespace hashgrove::lazy {

// HashMap<K, V>: the map type, shared with hashgrove::strict; a handle of one
// counted pointer, O(1) to copy. K needs basis::Hashable<K> (or std::hash<K>)
// and `==`. Its members:
//   HashMap{{k, v}, ...}, HashMap(first, last): as fromList.
//   m.find(k): a pointer to the value bound to k, forced, or null; valid while
//     m lives. m.contains(k): as member. m.at(k): as at(m, k). O(log32 n).
//     A std::string key is also looked up by a string view or literal.
//   m.size(): as size(m), O(n).
//   for (const auto& [k, v] : m): the pairs in trie order, v the stored
//     basis::Lazy<V>. O(1) per step.
// With the type come ==, the orderings (by hash, then keys, then values; not
// the order of the keys), basis::Show and basis::Read («fromList [(k,v),...]»,
// values forced as printed), basis::Semigroup and basis::Monoid (union_),
// basis::Hashable (maps are keys), basis::NFData (every key and value
// forced), basis::Data (one constructor "fromList"), `os << m`, and basis's
// Functor, Foldable and Traversable over the values (with their lifted and
// two-argument forms).
using internal::HashMap;

// --- Construction and size ---

// empty<K, V>(): the empty map (one shared node). O(1); throws nothing.
using internal::empty;
// singleton(k, v): the map of one pair, v stored unevaluated. O(1); hashes k.
using internal::singleton;
// fromList(pairs): the map of a range of (key, value) pairs; a repeated key
// keeps its last value. O(n) per trie level; hashes each key once.
using internal::fromList;
// fromListWith(f, pairs): as fromList, a repeated key bound to the deferred
// f(later value, earlier value). fromListWithKey(f, pairs): f(key, later, earlier).
using internal::fromListWith;
using internal::fromListWithKey;
// null(m): whether m is empty. O(1); throws nothing.
using internal::null;
// size(m): the number of pairs. O(n): nodes keep no count, so keep it beside
// the map rather than ask per operation (null is O(1)).
using internal::size;

// --- Lookup (the key first; `at` and `atMaybe` take the map first) ---

// lookup(k, m): the value bound to k, unevaluated, or std::nullopt.
// O(log32 n); hashes k; forces nothing; throws what hash or `==` throws.
using internal::lookup;
// member(k, m): whether k is bound. O(log32 n); forces nothing.
using internal::member;
// findWithDefault(d, k, m): the value bound to k, forced, or d (forced only
// when k is absent). lookupDefault: the same. Throws what forcing throws.
using internal::findWithDefault;
using internal::lookupDefault;
// at(m, k) (`!`): the value bound to k, forced. O(log32 n); throws
// basis::ErrorCall "Data.HashMap.Internal.(!): key not found" when k is absent.
using internal::at;
// atMaybe(m, k) (`!?`): lookup with the map first.
using internal::atMaybe;

// --- Single-key updates (a new map back; m itself when nothing changes) ---

// insert(k, v, m): m with k bound to v, unevaluated; the caller's key replaces
// an equal stored one. O(log32 n); hashes k; throws what hash or `==` throws.
using internal::insert;
// insertWith(f, k, v, m): v bound to an absent k, or k bound to the deferred
// f(v, stored value). O(log32 n); hashes k.
using internal::insertWith;
// delete_(k, m): m without k; m itself when k is absent. O(log32 n); hashes k.
using internal::delete_;
// adjust(f, k, m): the value of a present k replaced by the deferred
// f(stored value); m itself when k is absent. O(log32 n).
using internal::adjust;
// alter(f, k, m): k inserted, replaced or removed as f(optional stored value)
// answers (an optional new value), f called at once. O(log32 n); hashes k.
using internal::alter;
// update(f, k, m): alter that consults f only for a present key: f(value)
// gives the new value or nothing (removal). m itself when k is absent.
using internal::update;
// alterF(f, k, m): alter in a functor: f(deferred lookup) gives the answer
// inside a basis functor (Identity, Const, optional, ...), mapped to the map.
using internal::alterF;

// --- Combining two maps ---

// union_(a, b): the left-biased union: a key in both keeps a's value, and
// a's key object unless a holds it in a collision bucket and b alone, where
// b's (equal) key object is kept. Never hashes; shares the subtrees only one
// map has. O(n + m) at most.
using internal::union_;
// unionWith(f, a, b): a key in both bound to the deferred f(a's value, b's
// value); unionWithKey(f, a, b): f(key, a's value, b's value).
using internal::unionWith;
using internal::unionWithKey;
// unions(maps): the union of a range of maps, the earliest map's value
// winning a key (union_ from left to right).
using internal::unions;
// intersection(a, b): the pairs of a whose keys b holds. Never hashes.
// O(n + m) at most; throws what `==` throws.
using internal::intersection;
// intersectionWith(f, a, b): the keys in both, bound to the deferred f(a's
// value, b's value); intersectionWithKey(f, a, b): f(key, a's, b's).
using internal::intersectionWith;
using internal::intersectionWithKey;
// difference(a, b): the pairs of a whose keys b lacks. O(n log n); hashes
// each key of a, and each surviving key again to insert it.
using internal::difference;
// differenceWith(f, a, b): as difference, a key in both kept with f(a's value,
// b's value) when that gives a value, dropped when it gives nothing; f is
// called at once.
using internal::differenceWith;
// isSubmapOf(a, b): whether every key of a is in b with an equal value (both
// forced). isSubmapOfBy(f, a, b): with f(a's value, b's value) as the test.
// Never hash; stop at the first failure.
using internal::isSubmapOf;
using internal::isSubmapOfBy;

// --- Folds and lists (trie order) ---

// foldr(f, z, m): f(v0, rest), rest the deferred fold of the later values
// (z at the end), so f may stop early. foldrWithKey: f(k, v, rest). O(1) per
// pair reached.
using internal::foldr;
using internal::foldrWithKey;
// foldl(f, z, m): f(acc, v_last), acc the deferred fold of the earlier
// values. foldlWithKey: f(acc, k, v).
using internal::foldl;
using internal::foldlWithKey;
// foldl_(f, z, m) (`foldl'`): acc = f(acc, v) over every value, each result
// settled before the next call. foldlWithKey_: f(acc, k, v). O(n).
using internal::foldl_;
using internal::foldlWithKey_;
// foldr_(f, z, m) (`foldr'`): acc = f(v, acc) from the last value back.
// foldrWithKey_: f(k, v, acc). O(n).
using internal::foldr_;
using internal::foldrWithKey_;
// foldMapWithKey(f, m): f(k, v) for every pair, combined by the result's
// basis::Monoid (mempty for an empty map). O(n).
using internal::foldMapWithKey;
// toList(m), keys(m), elems(m): the (key, value) pairs, the keys, the values
// (as stored, unevaluated), as ranges produced on demand: O(1) to make, O(1)
// amortised per step; they hold the map.
using internal::elems;
using internal::keys;
using internal::toList;

// --- Mapping, filtering, traversal (a new map; O(n)) ---

// map(f, m): every value v replaced by the deferred f(v); f runs when a
// value is first read. mapWithKey(f, m): the deferred f(k, v).
using internal::map;
using internal::mapWithKey;
// mapKeys(f, m): the pairs (f(k), v), built as fromList builds them (of keys
// sent to one new key, the later in trie order wins). Hashes each new key.
using internal::mapKeys;
// filter(p, m): the pairs whose value satisfies p(v); filterWithKey(p, m):
// p(k, v). p runs once per pair, in trie order.
using internal::filter;
using internal::filterWithKey;
// mapMaybe(f, m): the pairs for which f(v) gives a value (std::optional),
// bound to it; mapMaybeWithKey(f, m): f(k, v). f runs once per pair.
using internal::mapMaybe;
using internal::mapMaybeWithKey;
// traverseWithKey(g, m): g(k, v) for every pair in trie order, an action of a
// basis applicative; the map rebuilt inside it from the results.
using internal::traverseWithKey;
// compose(bc, ab): each key of ab whose value is a key of bc, bound to bc's
// value for it. One lookup per pair of ab (forcing and hashing its value).
using internal::compose;

}  // namespace hashgrove::lazy
