#pragma once
// Insertion: one key with its value into a map, copying only the path (or,
// for a moved map, editing in place the branches it alone holds): the
// insertion's step on the engine of update.hpp.
//
// Each rebuilt level costs one branch copy (its handles shared, its pairs
// copied); every other node is shared. Re-inserting a key held in a Leaf with the very same value object
// returns the map itself without allocating. A key that lands in a collision
// bucket always yields a new bucket.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "hashgrove/internal/bucket.hpp"
#include "hashgrove/internal/node.hpp"
#include "hashgrove/internal/update.hpp"

namespace hashgrove::internal {

namespace detail {
// The error of `two` given equal hashes (std::invalid_argument), built in
// libhashgrove.
[[noreturn]] void throwEqualHashes();

template <class K, class V>
HashMap<K, V> twoPairs(Shift s, Hash h1, const K& k1, const basis::Lazy<V>& x1, Hash h2, const L<K, V>& p2);
}  // namespace detail

// The smallest branch at shift s holding a new Leaf (h1, k1, x1) and t2, a
// Leaf or Collision of hash h2: one-child BitmapIndexed nodes while the two
// hashes share a fragment, then a two-child node ordered by fragment. t2 is
// shared (a Leaf's pair copied into the branch). O(levels). Throws
// std::invalid_argument when h1 == h2.
template <class K, class V>
HashMap<K, V> two(Shift s, Hash h1, const std::type_identity_t<K>& k1, std::type_identity_t<basis::Lazy<V>> x1,
                  Hash h2, const HashMap<K, V>& t2) {
  if (h1 == h2) detail::throwEqualHashes();
  if (t2.kind() == Kind::Leaf) return detail::twoPairs<K, V>(s, h1, k1, x1, h2, t2.leaf());
  using Block = detail::BranchBlock<K, V>;
  using Pair = detail::InlinePair<K, V>;
  const Shift d = splitShift(h1, h2, s);
  // The new pair and t2's handle.
  const Bitmap b = mask(h1, d) | mask(h2, d);
  Block* blk =
      Block::allocateCounted(1, 1, detail::tagOf(Kind::BitmapIndexed), b, static_cast<std::uint32_t>(mask(h2, d)));
  try {
    ::new (static_cast<void*>(blk->pairsAfter(1))) Pair{h1, L<K, V>{k1, std::move(x1)}};
  } catch (...) {
    Block::freeStorage(blk);
    throw;
  }
  ::new (static_cast<void*>(blk->subs())) HashMap<K, V>(t2);
  return detail::underOneChildBranches(HashMap<K, V>::adoptCounted(blk), h1, d, s);
}

namespace detail {

// The smallest branch at shift s holding the new pair (h1, k1, x1) and the
// pair p2 of hash h2 held elsewhere (copied), as `two` builds it.
template <class K, class V>
HashMap<K, V> twoPairs(Shift s, Hash h1, const K& k1, const basis::Lazy<V>& x1, Hash h2, const L<K, V>& p2) {
  using Block = BranchBlock<K, V>;
  using Pair = InlinePair<K, V>;
  const Shift d = splitShift(h1, h2, s);
  const Bitmap b = mask(h1, d) | mask(h2, d);
  // Two pairs and no handle, in fragment order; the new pair is built
  // first, so that a copy of p2 that throws leaves nothing behind.
  Block* blk = Block::allocateCounted(0, 2, tagOf(Kind::BitmapIndexed), b, 0);
  Pair* out = blk->pairsAfter(0);
  const bool newFirst = index(h1, d) < index(h2, d);
  Pair* made = out + (newFirst ? 0 : 1);
  try {
    ::new (static_cast<void*>(made)) Pair{h1, L<K, V>{k1, x1}};
  } catch (...) {
    Block::freeStorage(blk);
    throw;
  }
  try {
    ::new (static_cast<void*>(out + (newFirst ? 1 : 0))) Pair{h2, p2};
  } catch (...) {
    made->~Pair();
    Block::freeStorage(blk);
    throw;
  }
  HashMap<K, V> branch = HashMap<K, V>::adoptCounted(blk);
  if (d == s) return branch;
  return underOneChildBranches(std::move(branch), h1, d, s);
}

// The bucket of hash h holding the pair p, then the new pair (k, x): the
// splice a bucket's insertion makes, appending to a bucket of one. Out of
// line, beside the commoner pair pushed down.
template <class K, class V>
[[gnu::noinline]] HashMap<K, V> bucketOfTwo(const L<K, V>& p, Hash h, const K& k, const basis::Lazy<V>& x) {
  return HashMap<K, V>::adopt(array::detail::spliceAt(&p, 1, 1, 0, L<K, V>{k, x}, tagOf(Kind::Collision), h));
}

// The place `at` of one pair after a new key k (hash h, value x) joins it:
// a branch pushing the two apart by their hashes, or a bucket of the pair
// and the new one when the hashes are equal.
template <class K, class V>
Change<K, V> joinPair(const PairPlace<K, V>& at, Hash h, const K& k, const basis::Lazy<V>& x) {
  if (at.hash() != h) return Change<K, V>::to(twoPairs(at.s, h, k, x, at.hash(), at.pair()));
  return Change<K, V>::to(bucketOfTwo(at.pair(), h, k, x));
}

// No combining function: an equal key's pair is replaced by the new one,
// and left as it is when the value is the very stored object.
struct NoCombine {};

// The pair (k, v) replaced or appended, as insertion stores it in a bucket.
template <class K, class V>
struct KeepNewValue {
  basis::Lazy<V> operator()(const K&, const basis::Lazy<V>& v, const basis::Lazy<V>&) const { return v; }
};

// The step of inserting (k, v), k of hash h (see update.hpp). With NewKey
// (k known absent) no key is compared. An equal key's pair becomes (k, v),
// the map kept when v is the very stored value object, or with a combining
// function g, (k, g(k, v, stored value)), g called at once.
template <bool NewKey, class K, class V, class G = NoCombine>
struct InsertKey {
  static constexpr bool kRebuildsPath = false;
  static constexpr bool kRemoves = false;
  Hash h;
  const K& k;
  const basis::Lazy<V>& v;
  G& combine;
  std::optional<basis::Lazy<V>> made{};

  Change<K, V> absent() const noexcept { return Change<K, V>::pair(h, k, v); }
  Change<K, V> atPair(const PairPlace<K, V>& at) {
    if (!NewKey && at.hash() == h && internal::sameKey(at.pair().key, k)) {
      if constexpr (std::is_same_v<G, NoCombine>) {
        if (basis::identical(v, at.pair().value)) return Change<K, V>::same();
        return Change<K, V>::pair(h, k, v);
      } else {
        made.emplace(combine(k, v, at.pair().value));
        return Change<K, V>::pair(h, k, *made, Change<K, V>::kMoveValue);
      }
    }
    return joinPair(at, h, k, v);
  }
  Change<K, V> atBucket(const HashMap<K, V>& t, Shift s) {
    const Hash hy = t.nodeHash();
    if (hy != h) return Change<K, V>::to(two<K, V>(s, h, k, v, hy, t));
    if constexpr (NewKey) {
      return Change<K, V>::to(HashMap<K, V>::adopt(array::detail::snocTo(
          t.bucket(), static_cast<std::size_t>(t.bucketSize()), L<K, V>{k, v}, tagOf(Kind::Collision), h)));
    } else if constexpr (std::is_same_v<G, NoCombine>) {
      KeepNewValue<K, V> keep;
      return Change<K, V>::to(
          HashMap<K, V>::adopt(updateOrSnocBlock<K, V>(keep, k, v, t.bucket(), t.bucketSize(), tagOf(Kind::Collision), h)));
    } else {
      return Change<K, V>::to(HashMap<K, V>::adopt(
          updateOrSnocBlock<K, V>(combine, k, v, t.bucket(), t.bucketSize(), tagOf(Kind::Collision), h)));
    }
  }
};

template <bool NewKey, class K, class V>
HashMap<K, V> insertWalk(Hash h, const K& k, const basis::Lazy<V>& v, const HashMap<K, V>& m) {
  NoCombine none;
  InsertKey<NewKey, K, V> step{h, k, v, none};
  return updated(m, h, step);
}

// The insertion of (k, v), k of hash h, into m held once, in place; an
// equal key's value becomes combine(k, v, stored value) unless combine is
// NoCombine.
template <class K, class V, class G>
void insertOwn(HashMap<K, V>& m, Hash h, const K& k, const basis::Lazy<V>& v, G& combine) {
  InsertKey<false, K, V, G> step{h, k, v, combine};
  updateOwn(m, h, step);
}

}  // namespace detail

// `insert'`: m with k (whose hash is h) bound to v, stored unevaluated. The
// map itself when k is in a Leaf with the very same value object.
// O(log32 n) plus one copied array per level; throws what `==` throws.
template <class K, class V>
HashMap<K, V> insert_(Hash h, const std::type_identity_t<K>& k, std::type_identity_t<basis::Lazy<V>> v,
                      const HashMap<K, V>& m) {
  return detail::insertWalk<false, K, V>(h, k, v, m);
}

// m with k bound to v (unevaluated); the caller's key replaces an equal stored
// key. Hashes k once; O(log32 n); throws what `hash` or `==` throws.
template <class K, class V>
HashMap<K, V> insert(const std::type_identity_t<K>& k, std::type_identity_t<basis::Lazy<V>> v,
                     const HashMap<K, V>& m) {
  const Hash h = internal::hash(k);
  return detail::insertWalk<false, K, V>(h, k, v, m);
}

// `insert` of a map handed over by value (moved): the same result, written in
// place into the branches that nothing else refers to (update.hpp), so that
// `m = insert(k, v, std::move(m))` copies no branch on the key's path.
// Hashes k once, before m is touched; O(log32 n). When `hash`, `==`, a copy
// or an allocation throws, m keeps exactly its pairs.
template <class K, class V>
[[gnu::always_inline]] inline HashMap<K, V> insert(const std::type_identity_t<K>& k,
                                                   std::type_identity_t<basis::Lazy<V>> v, HashMap<K, V>&& m) {
  const Hash h = internal::hash(k);
  detail::NoCombine none;
  detail::insertOwn<K, V>(m, h, k, v, none);
  return std::move(m);
}

// m with k, which the caller knows to be absent, bound to v: no key
// comparison, the whole path always copied. O(log32 n).
template <class K, class V>
HashMap<K, V> insertNewKey(Hash h, const std::type_identity_t<K>& k, std::type_identity_t<basis::Lazy<V>> v,
                           const HashMap<K, V>& m) {
  return detail::insertWalk<true, K, V>(h, k, v, m);
}

}  // namespace hashgrove::internal
