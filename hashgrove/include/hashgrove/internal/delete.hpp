#pragma once
// Deletion: one key out of a map, copying only the path and collapsing what
// the removal thins out: a branch left with one Leaf or Collision child is
// replaced by that child, a Full node that loses a child becomes a
// BitmapIndexed node of 31, and a bucket of one pair becomes a Leaf. Deleting
// an absent key from a non-empty map returns that map itself. A moved map
// is edited in place where only it refers to a node (edit_in_place.hpp).

#include <cstdint>
#include <type_traits>
#include <utility>

#include "hashgrove/internal/bucket.hpp"
#include "hashgrove/internal/edit_in_place.hpp"
#include "hashgrove/internal/node.hpp"

namespace hashgrove::internal {

namespace detail {

// What a removal leaves of a subtree: the node `rest`, or, where the subtree
// collapsed into one pair that a branch of the old trie holds, that pair
// (`lone`), which the branch above copies in where it keeps other children:
// no Leaf is made for it on the way up. `node()` is the subtree as a node (a
// Leaf of such a pair), for a root or a slot that takes a node.
template <class K, class V>
struct Pruned {
  HashMap<K, V> rest;
  const InlinePair<K, V>* lone = nullptr;

  HashMap<K, V> node() && {
    if (lone != nullptr) return makeLeaf<K, V>(lone->hash, lone->pair.key, lone->pair.value);
    return std::move(rest);
  }
};

// The branch t (of the given tag and bitmap b) with child i (fragment bit
// `bit`) replaced by what a removal left of it, `sub`, which is not Empty.
template <class K, class V>
HashMap<K, V> branchWithPruned(const HashMap<K, V>& t, std::size_t i, Bitmap bit, Pruned<K, V>&& sub,
                               std::uint8_t tag, Bitmap b) {
  const auto f = static_cast<std::uint32_t>(bit);
  if (sub.lone != nullptr) {
    const InlinePair<K, V>& p = *sub.lone;
    return editBranchPair<K, V>(t, BranchEdit::Replace, i, p.hash, p.pair.key, p.pair.value, tag, b, f);
  }
  return branchUpdateAt(t, static_cast<std::int64_t>(i), std::move(sub.rest), tag, b, f);
}

// The BitmapIndexed node t (bitmap b, child i for `bit`) after child i has
// become `sub`, collapsed as deletion requires: a branch left with one pair
// gives that pair up to the branch above.
template <class K, class V>
Pruned<K, V> branchWithNewChild(const HashMap<K, V>& t, Bitmap b, Bitmap bit, std::size_t i, Pruned<K, V>&& sub) {
  const auto n = static_cast<std::size_t>(t.childCount());
  if (sub.lone == nullptr && sub.rest.kind() == Kind::Empty) {
    if (n == 1) return {};
    if (n == 2) {
      if (const InlinePair<K, V>* p = lonePairLeft(t, i)) return {HashMap<K, V>(), p};
      const HashMap<K, V>& node = t.subChild(i == 0 ? 1 : 0);
      if (isLeafOrCollision(node)) return {node};
      auto f = fillBranch<K, V>(1, b & ~bit);
      f.emplace(node);
      return {finish(f)};
    }
    return {branchDeleteAt(t, static_cast<std::int64_t>(i), tagOf(Kind::BitmapIndexed), b & ~bit)};
  }
  if (n == 1 && (sub.lone != nullptr || isLeafOrCollision(sub.rest))) return std::move(sub);
  return {branchWithPruned(t, i, bit, std::move(sub), tagOf(Kind::BitmapIndexed), b)};
}

// The Full node t after child i has become `sub`.
template <class K, class V>
Pruned<K, V> fullWithNewChild(const HashMap<K, V>& t, std::size_t i, Pruned<K, V>&& sub) {
  if (sub.lone == nullptr && sub.rest.kind() == Kind::Empty) {
    return {branchDeleteAt(t, static_cast<std::int64_t>(i), tagOf(Kind::BitmapIndexed), fullBitmap & ~(Bitmap{1} << i))};
  }
  return {branchWithPruned(t, i, Bitmap{1} << i, std::move(sub), tagOf(Kind::Full), fullBitmap)};
}

// The Collision t without its pair at position i (0 <= i < n).
template <class K, class V>
HashMap<K, V> bucketWithout(const HashMap<K, V>& t, std::size_t i) {
  const auto n = static_cast<std::size_t>(t.bucketSize());
  const Hash h = t.nodeHash();
  if (n == 2) {
    const L<K, V>& other = t.bucket()[i == 0 ? 1 : 0];
    return makeLeaf<K, V>(h, other.key, other.value);
  }
  return HashMap<K, V>::adopt(array::detail::deleteAt(t.bucket(), n, i, tagOf(Kind::Collision), h));
}

template <class K, class V>
Pruned<K, V> deleteWalk(Hash h, const K& k, Shift s, const HashMap<K, V>& t) {
  switch (t.kind()) {
    case Kind::Empty:
      return {t};
    case Kind::Leaf:
      if (t.nodeHash() == h && t.leaf().key == k) return {};
      return {t};
    case Kind::BitmapIndexed: {
      const Bitmap b = t.bitmap();
      const Bitmap bit = mask(h, s);
      if ((b & bit) == 0) return {t};
      const auto i = static_cast<std::size_t>(sparseIndex(b, bit));
      if (pastChildren(t, i)) return {t};
      const auto at = static_cast<std::int64_t>(i);
      if (t.childIsPair(at, bit)) {
        const InlinePair<K, V>& p = t.pairChild(at, bit);
        if (p.hash != h || !(p.pair.key == k)) return {t};
        return branchWithNewChild(t, b, bit, i, Pruned<K, V>{});
      }
      const HashMap<K, V>& c = t.subChild(at, bit);
      Pruned<K, V> sub = deleteWalk(h, k, nextShift(s), c);
      if (sub.lone == nullptr && ptrEq(sub.rest, c)) return {t};
      return branchWithNewChild(t, b, bit, i, std::move(sub));
    }
    case Kind::Full: {
      const auto i = static_cast<std::size_t>(index(h, s));
      if (pastChildren(t, i)) return {t};
      const auto at = static_cast<std::int64_t>(i);
      const Bitmap bit = Bitmap{1} << i;
      if (t.childIsPair(at, bit)) {
        const InlinePair<K, V>& p = t.pairChild(at, bit);
        if (p.hash != h || !(p.pair.key == k)) return {t};
        return fullWithNewChild(t, i, Pruned<K, V>{});
      }
      const HashMap<K, V>& c = t.subChild(at, bit);
      Pruned<K, V> sub = deleteWalk(h, k, nextShift(s), c);
      if (sub.lone == nullptr && ptrEq(sub.rest, c)) return {t};
      return fullWithNewChild(t, i, std::move(sub));
    }
    case Kind::Collision: {
      if (t.nodeHash() != h) return {t};
      const std::int64_t i = bucketIndexOf(k, t.bucket(), t.bucketSize());
      if (i < 0) return {t};
      return {bucketWithout(t, static_cast<std::size_t>(i))};
    }
  }
  __builtin_unreachable();
}

// The in-place step of deletion: the persistent walk below the branches held
// once, the collapses settled in place above.
template <class K, class V>
struct RemoveKey : NoGrowth {
  Hash h;
  const K& k;
  bool atEnd(HashMap<K, V>& slot, Shift s) const { return replaceIfChanged(slot, deleteWalk<K, V>(h, k, s, slot).node()); }
  bool removesPair(const InlinePair<K, V>& p) const { return p.hash == h && p.pair.key == k; }
  static void settle(HashMap<K, V>& t, std::size_t i, Bitmap bit, bool emptied) {
    settleAfterRemoval(t, i, bit, emptied);
  }
};

}  // namespace detail

// `delete'` (an overload of `delete_` with the hash first): m without k,
// whose hash is h. m itself when k is absent (the empty map for an empty m).
// O(log32 n); throws what `==` throws.
template <class K, class V>
HashMap<K, V> delete_(Hash h, const std::type_identity_t<K>& k, const HashMap<K, V>& m) {
  return detail::deleteWalk<K, V>(h, k, 0, m).node();
}

// m without k; m itself when k is absent. Hashes k once; O(log32 n); throws
// what `hash` or `==` throws.
template <class K, class V>
HashMap<K, V> delete_(const std::type_identity_t<K>& k, const HashMap<K, V>& m) {
  const Hash h = internal::hash(k);
  return detail::deleteWalk<K, V>(h, k, 0, m).node();
}

// `delete'` of a moved map: the same map as the persistent form, with the
// nodes only m refers to edited in place (no branch copied above the first
// shared node). O(log32 n); throws what `==` throws, m then unchanged.
template <class K, class V>
HashMap<K, V> delete_(Hash h, const std::type_identity_t<K>& k, HashMap<K, V>&& m) {
  detail::RemoveKey<K, V> step{{}, h, k};
  detail::editInPlace(m, h, 0, step);
  return std::move(m);
}

// m without k, for a map handed over by value (moved): its nodes held once
// are edited in place, so that `m = delete_(k, std::move(m))` copies no
// branch. Hashes k once, before m is touched; O(log32 n); when `hash` or `==`
// throws, m keeps exactly its pairs.
template <class K, class V>
HashMap<K, V> delete_(const std::type_identity_t<K>& k, HashMap<K, V>&& m) {
  const Hash h = internal::hash(k);
  detail::RemoveKey<K, V> step{{}, h, k};
  detail::editInPlace(m, h, 0, step);
  return std::move(m);
}

}  // namespace hashgrove::internal
