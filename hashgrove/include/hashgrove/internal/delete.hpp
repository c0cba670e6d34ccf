#pragma once
// Deletion: one key out of a map, copying only the path (or, for a moved
// map, editing in place the branches it alone holds) and collapsing what the
// removal thins out: a branch left with one pair hands it up to the nearest
// branch above that keeps two children or more (no Leaf is made for it on
// the way; a whole map of one pair is a Leaf), a branch left with one bucket
// is replaced by it, a Full node that loses a child becomes a BitmapIndexed
// node of 31, and a bucket of one pair becomes a pair. Deleting an absent key
// returns the map itself. The deletion's step on the engine of update.hpp.

#include <cstdint>
#include <type_traits>
#include <utility>

#include "hashgrove/internal/bucket.hpp"
#include "hashgrove/internal/node.hpp"
#include "hashgrove/internal/update.hpp"

namespace hashgrove::internal {

namespace detail {

// The Collision t without its pair at position i (0 <= i < n): a bucket of
// one pair fewer, or, from a bucket of two, the other pair, read where the
// bucket holds it.
template <class K, class V>
Change<K, V> bucketWithout(const HashMap<K, V>& t, std::size_t i) {
  const auto n = static_cast<std::size_t>(t.bucketSize());
  const Hash h = t.nodeHash();
  if (n == 2) {
    const L<K, V>& other = t.bucket()[i == 0 ? 1 : 0];
    return Change<K, V>::pair(h, other.key, other.value, 0, true);
  }
  return Change<K, V>::to(HashMap<K, V>::adopt(array::detail::deleteAt(t.bucket(), n, i, tagOf(Kind::Collision), h)),
                          true);
}

// The step of deleting k, of hash h (see update.hpp). A stored key is
// compared first at a pair, the searched key first in a bucket.
template <class K, class V>
struct DeleteKey {
  static constexpr bool kRebuildsPath = false;
  static constexpr bool kRemoves = true;
  Hash h;
  const K& k;
  static Change<K, V> absent() noexcept { return Change<K, V>::same(); }
  Change<K, V> atPair(const PairPlace<K, V>& at) const {
    if (at.hash() != h || !internal::sameKey(at.pair().key, k)) return Change<K, V>::same();
    return Change<K, V>::gone();
  }
  Change<K, V> atBucket(const HashMap<K, V>& t, Shift) const {
    if (t.nodeHash() != h) return Change<K, V>::same();
    const std::int64_t i = bucketIndexOf(k, t.bucket(), t.bucketSize());
    if (i < 0) return Change<K, V>::same();
    return bucketWithout(t, static_cast<std::size_t>(i));
  }
};

}  // namespace detail

// `delete'` (an overload of `delete_` with the hash first): m without k,
// whose hash is h. m itself when k is absent (the empty map for an empty m).
// O(log32 n); throws what `==` throws.
template <class K, class V>
HashMap<K, V> delete_(Hash h, const std::type_identity_t<K>& k, const HashMap<K, V>& m) {
  detail::DeleteKey<K, V> step{h, k};
  return detail::updated(m, h, step);
}

// m without k; m itself when k is absent. Hashes k once; O(log32 n); throws
// what `hash` or `==` throws.
template <class K, class V>
HashMap<K, V> delete_(const std::type_identity_t<K>& k, const HashMap<K, V>& m) {
  const Hash h = internal::hash(k);
  return delete_<K, V>(h, k, m);
}

// `delete'` of a moved map: the same map as the persistent form, with the
// nodes only m refers to edited in place (no branch copied above the first
// shared node). O(log32 n); when `==`, a copy or an allocation throws, m
// keeps exactly its pairs.
template <class K, class V>
HashMap<K, V> delete_(Hash h, const std::type_identity_t<K>& k, HashMap<K, V>&& m) {
  detail::DeleteKey<K, V> step{h, k};
  detail::updateOwn(m, h, step);
  return std::move(m);
}

// m without k, for a map handed over by value (moved): its nodes held once
// are edited in place, so that `m = delete_(k, std::move(m))` copies no
// branch. Hashes k once, before m is touched; O(log32 n); when `hash`, `==`,
// a copy or an allocation throws, m keeps exactly its pairs.
template <class K, class V>
HashMap<K, V> delete_(const std::type_identity_t<K>& k, HashMap<K, V>&& m) {
  const Hash h = internal::hash(k);
  return delete_<K, V>(h, k, std::move(m));
}

}  // namespace hashgrove::internal
