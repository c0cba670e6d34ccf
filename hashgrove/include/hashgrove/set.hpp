#pragma once
// The hash set: a persistent set stored as the hash map from each element to
// one shared unit value. The operations are those of hashgrove::internal::set
// of the same name, documented here; every update returns a new set sharing
// the nodes it did not change. Elements need basis::Hashable (or std::hash)
// and `==`; n is the number of elements. Every operation may throw
// std::bad_alloc; "throws" names what else passes through. Sets iterate in
// trie order (by hash, then insertion order among colliding elements).

#include "hashgrove/internal/set.hpp"

namespace hashgrove::set {

// HashSet<T>: a handle of one counted pointer, O(1) to copy. Its members:
//   HashSet{x, ...}, HashSet(first, last): as fromList; HashSet(map): fromMap.
//   s.find(x): a pointer to the stored element equal to x, or null; valid
//     while s lives. s.contains(x): as member. O(log32 n); a std::string
//     element is also found by a string view or literal.
//   s.asMap(): the map from the elements to the unit, O(1). s.size(): O(n).
//   for (const T& x : s): the elements in trie order, O(1) per step.
// With the type come ==, the orderings, basis::Show and basis::Read
// («fromList [x,...]»), basis::Semigroup and basis::Monoid (union),
// basis::Hashable, basis::NFData and basis::Foldable.
using internal::set::HashSet;

// --- Construction and size ---

// empty<T>(): the empty set. O(1). null(s): whether s is empty, O(1).
using internal::set::empty;
using internal::set::null;
// singleton(x): the set of x alone. O(1); hashes x; throws what hashing throws.
using internal::set::singleton;
// fromList(xs): the set of a range's elements, inserted in range order (of
// equal ones the first stays where it sits alone, and the last where the
// elements share a collision bucket). O(n log32 n); hashes each element;
// throws what hashing or `==` throws. fromListN(n, xs): fromList, the count
// ignored.
using internal::set::fromList;
using internal::set::fromListN;
// size(s): the number of elements. O(n): no stored count (null is O(1)).
using internal::set::size;

// --- Elements (O(log32 n); hash x once; throw what hashing or `==` throws) ---

// member(x, s): whether an element equal to x is in s.
using internal::set::member;
// insert(x, s): s with x added; s itself when an equal element sits alone.
using internal::set::insert;
// delete_(x, s): s without the element equal to x; s itself when there is none.
using internal::set::delete_;

// --- Combining sets (throw what `==` throws) ---

// union_(a, b): the elements of both; of equal ones a's object, unless a
// holds it in a collision bucket and b alone, where b's is kept. Never
// hashes; O(n + m) at most. unions(sets): union_ from left to right; the
// empty set for none.
using internal::set::union_;
using internal::set::unions;
// intersection(a, b): the elements of a also in b. Never hashes.
using internal::set::intersection;
// difference(a, b): the elements of a not in b. Hashes each element of a,
// and each survivor again.
using internal::set::difference;
// isSubsetOf(a, b): whether every element of a is in b. Never hashes or
// allocates; stops at the first missing element.
using internal::set::isSubsetOf;

// --- Folds, filtering, lists and mapping (trie order) ---

// foldr(f, z, s): f(x0, rest), rest deferred (f may stop early); foldl(f, z,
// s): f(acc, x_last), acc deferred. foldr_ / foldl_ (`foldr'`, `foldl'`):
// each step settled before the next. O(n).
using internal::set::foldl;
using internal::set::foldl_;
using internal::set::foldr;
using internal::set::foldr_;
// filter(p, s): the elements satisfying p, p run once each. O(n).
using internal::set::filter;
// map(f, s): the set of the images f(x) (equal images collapse). O(n log32 n);
// hashes each image; throws what f, hashing or `==` throws.
using internal::set::map;
// toList(s): the elements as a range produced on demand (it holds the set).
// O(1) to make, O(1) amortised per step.
using internal::set::toList;

// --- Sets and maps ---

// asMap(s), toMap(s): the set's map from its elements to the unit. O(1), no copy.
using internal::set::asMap;
using internal::set::toMap;
// fromMap(m): the set of m's keys, from a map to the unit. O(1), no copy.
using internal::set::fromMap;
// keysSet(m): the set of the keys of any map, of m's shape. O(n); hashes
// nothing; reads no value.
using internal::set::keysSet;

// --- Generic descriptions ---

// hashSetDataType(): the set's basis::generic::DataType, with the one
// constructor fromListConstr() ("fromList"). Built once.
using internal::set::fromListConstr;
using internal::set::hashSetDataType;

// --- Comparison, hashing and deep evaluation (O(n)) ---

// compare(a, b): the map order (by hash, then elements; not the order of the
// elements); liftCompare(cmp, a, b), liftEq(eq, a, b): with the caller's
// relation on elements (the types may differ). max / min: by compare, y / x
// on a tie.
using internal::set::compare;
using internal::set::liftCompare;
using internal::set::liftEq;
using internal::set::max;
using internal::set::min;
// hash(s), hashWithSalt(salt, s): from the elements' hashes, equal sets alike.
// liftHashWithSalt(h, salt, s): with the caller's hash of an element.
using internal::set::hash;
using internal::set::hashWithSalt;
using internal::set::liftHashWithSalt;
// rnf(s): every element forced, in trie order; liftRnf(f, s): f on each.
using internal::set::liftRnf;
using internal::set::rnf;
// liftShowsPrec(sp, sl, d, s, out): appends «fromList » and sl(elements).
using internal::set::liftShowsPrec;

}  // namespace hashgrove::set
