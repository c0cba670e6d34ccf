#pragma once
// The value-strict hash map: every value an operation stores is evaluated
// first. The same `HashMap` type as hashgrove::lazy, and the same names: the
// value-storing operations are those of hashgrove::internal::strict, every
// other name is hashgrove::lazy's, declared here one by one (a using-directive
// of hashgrove::lazy would make `using namespace hashgrove::strict;` see both
// modules' `insert` and find the call ambiguous). A map built by one
// namespace's operations is used by the other's freely.

// First, so that the compiler reports a misuse (internal/misuse.hpp, and a
// key type without a hash, in node.hpp) through this header alone.
#include "hashgrove/internal/node.hpp"
#include "hashgrove/internal/misuse.hpp"
#include "hashgrove/internal/strict.hpp"
#include "hashgrove/lazy.hpp"

namespace hashgrove::strict {

using internal::HashMap;

// Construction and size.
using internal::empty;
using internal::null;
using internal::size;  // O(n): walks the whole map (no stored count); null is O(1)
using internal::strict::fromList;
using internal::strict::fromListWith;
using internal::strict::fromListWithKey;
using internal::strict::singleton;

// Lookup.
using internal::at;
using internal::atMaybe;
using internal::findWithDefault;
using internal::lookup;
using internal::lookupDefault;
using internal::member;

// Single-key updates.
using internal::strict::adjust;
using internal::strict::alter;
using internal::strict::alterF;
using internal::delete_;
using internal::strict::insert;
using internal::strict::insertWith;
using internal::strict::update;

// Combining two maps.
using internal::difference;
using internal::intersection;
using internal::isSubmapOf;
using internal::isSubmapOfBy;
using internal::union_;
using internal::unions;
using internal::strict::differenceWith;
using internal::strict::intersectionWith;
using internal::strict::intersectionWithKey;
using internal::strict::unionWith;
using internal::strict::unionWithKey;

// Folds and lists (trie order).
using internal::elems;
using internal::foldl;
using internal::foldl_;
using internal::foldlWithKey;
using internal::foldlWithKey_;
using internal::foldMapWithKey;
using internal::foldr;
using internal::foldr_;
using internal::foldrWithKey;
using internal::foldrWithKey_;
using internal::keys;
using internal::toList;

// Whole-map walks.
using internal::compose;
using internal::filter;
using internal::filterWithKey;
using internal::mapKeys;
using internal::strict::map;
using internal::strict::mapMaybe;
using internal::strict::mapMaybeWithKey;
using internal::strict::mapWithKey;
using internal::strict::traverseWithKey;

}  // namespace hashgrove::strict
