#pragma once
// Insertion: one key with its value into a map, copying only the path.
//
// Each rebuilt level costs one array copy (n + 1 slots when a branch gains a
// child, n when a child is replaced, 32 in a Full node); every other node is
// shared. Re-inserting a key held in a Leaf with the very same value object
// returns the map itself without allocating. A key that lands in a collision
// bucket always yields a new bucket.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "hashgrove/internal/bucket.hpp"
#include "hashgrove/internal/node.hpp"

namespace hashgrove::internal {

namespace detail {
// node, the subtrie at shift d of keys sharing the fragments of h above it,
// under the one-child branches that lead to it from shift s (s <= d).
template <class K, class V>
HashMap<K, V> underOneChildBranches(HashMap<K, V> node, Hash h, Shift d, Shift s) {
  while (d > s) {
    d -= bitsPerSubkey;
    auto g = fillBranch<K, V>(1, mask(h, d));
    g.emplace(std::move(node));
    node = finish(g);
  }
  return node;
}
}  // namespace detail

// The smallest branch at shift s holding a new Leaf (h1, k1, x1) and t2, a
// Leaf or Collision of hash h2: one-child BitmapIndexed nodes while the two
// hashes share a fragment, then a two-child node ordered by fragment. t2 is
// shared. O(levels). Throws std::invalid_argument when h1 == h2.
template <class K, class V>
HashMap<K, V> two(Shift s, Hash h1, const std::type_identity_t<K>& k1, std::type_identity_t<basis::Lazy<V>> x1,
                  Hash h2, const HashMap<K, V>& t2) {
  if (h1 == h2) throw std::invalid_argument("hashgrove::internal::two: equal hashes");
  Shift d = s;
  while (index(h1, d) == index(h2, d)) d = nextShift(d);
  const Bitmap b = mask(h1, d) | mask(h2, d);
  auto f = detail::fillBranch<K, V>(2, b);
  if (index(h1, d) < index(h2, d)) {
    f.emplacePair(h1, k1, std::move(x1));
    f.emplace(t2);
  } else {
    f.emplace(t2);
    f.emplacePair(h1, k1, std::move(x1));
  }
  return detail::underOneChildBranches(detail::finish(f), h1, d, s);
}

namespace detail {

// The smallest branch at shift s holding the new pair (h1, k1, x1) and the
// pair p2 held in a branch above (copied), as `two` builds it.
template <class K, class V>
HashMap<K, V> twoPairs(Shift s, Hash h1, const K& k1, const basis::Lazy<V>& x1, const InlinePair<K, V>& p2) {
  using Block = BranchBlock<K, V>;
  using Pair = InlinePair<K, V>;
  const Hash h2 = p2.hash;
  Shift d = s;
  while (index(h1, d) == index(h2, d)) d = nextShift(d);
  const Bitmap b = mask(h1, d) | mask(h2, d);
  // Two pairs and no handle, in fragment order; the new pair is built
  // first, so that a copy of p2 that throws leaves nothing behind.
  Block* blk = Block::allocateCounted(0, 2, tagOf(Kind::BitmapIndexed), b, 3, 0);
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
    copyPair(out + (newFirst ? 1 : 0), p2);
  } catch (...) {
    made->~Pair();
    Block::freeStorage(blk);
    throw;
  }
  HashMap<K, V> branch = HashMap<K, V>::adoptCounted(blk);
  if (d == s) return branch;
  return underOneChildBranches(std::move(branch), h1, d, s);
}

// The pair (k, v) replaced or appended, as insertion stores it in a bucket.
template <class K, class V>
struct KeepNewValue {
  basis::Lazy<V> operator()(const K&, const basis::Lazy<V>& v, const basis::Lazy<V>&) const { return v; }
};

// One branch level of a single-key update. t is a BitmapIndexed or Full node;
// the child on h's path at shift s becomes down(child), and with
// `ShareUnchanged` t itself is kept when down answers that very child. Where
// the path has no child, absent(grow) answers: grow(node) is t with node
// added on the path (a Full node when that fills the bitmap).
template <bool ShareUnchanged, class K, class V, class Down, class Absent>
[[gnu::always_inline]] inline HashMap<K, V> descend(Hash h, Shift s, const HashMap<K, V>& t, Down&& down,
                                                   Absent&& absent) {
  const Bitmap b = t.bitmap();
  std::size_t i;
  if (t.kind() == Kind::Full) {
    i = static_cast<std::size_t>(index(h, s));
  } else {
    const Bitmap bit = mask(h, s);
    i = static_cast<std::size_t>(sparseIndex(b, bit));
    if ((b & bit) == 0) {
      auto grow = [&](HashMap<K, V> node) {
        const Bitmap nb = b | bit;
        const Kind kind = nb == fullBitmap ? Kind::Full : Kind::BitmapIndexed;
        return branchInsertAt(t, static_cast<std::int64_t>(i), std::move(node), tagOf(kind), nb);
      };
      return absent(grow);
    }
  }
  const HashMap<K, V> c = t.child(static_cast<std::int64_t>(i));
  HashMap<K, V> c2 = down(c);
  if constexpr (ShareUnchanged) {
    if (ptrEq(c, c2)) return t;
  }
  return branchUpdateAt(t, static_cast<std::int64_t>(i), std::move(c2), tagOf(t.kind()), b);
}

template <bool KeepSame, bool NewKey, class K, class V>
HashMap<K, V> insertPath(Hash h, const K& k, const basis::Lazy<V>& v, Shift s, const HashMap<K, V>& root);

// The insertion of (h, k, v) at shift s into a node other than a branch read
// by its masks (Empty, Leaf, Collision, a loose branch), or into a branch
// too deep for one path; t itself when nothing changes.
template <bool KeepSame, bool NewKey, class K, class V>
HashMap<K, V> insertAtNode(Hash h, const K& k, const basis::Lazy<V>& v, Shift s, const HashMap<K, V>& t) {
  switch (t.kind()) {
    case Kind::Empty:
      return makeLeaf<K, V>(h, k, v);
    case Kind::Leaf: {
      const Hash hy = t.nodeHash();
      if (hy != h) return two<K, V>(s, h, k, v, hy, t);
      const L<K, V>& p = t.leaf();
      if (!NewKey && p.key == k) {
        if (KeepSame && basis::identical(v, p.value)) return t;
        return makeLeaf<K, V>(h, k, v);
      }
      return collision(h, p, L<K, V>{k, v});
    }
    case Kind::BitmapIndexed:
    case Kind::Full:
      if (!isLooseBranch(t)) return insertPath<KeepSame, NewKey>(h, k, v, s, t);
      return descend<KeepSame>(
          h, s, t, [&](const HashMap<K, V>& c) { return insertPath<KeepSame, NewKey>(h, k, v, nextShift(s), c); },
          [&](auto& grow) { return grow(makeLeaf<K, V>(h, k, v)); });
    case Kind::Collision: {
      const Hash hy = t.nodeHash();
      if (hy != h) return two<K, V>(s, h, k, v, hy, t);
      if constexpr (NewKey) {
        return HashMap<K, V>::adopt(array::detail::snocTo(t.bucket(), static_cast<std::size_t>(t.bucketSize()),
                                                          L<K, V>{k, v}, tagOf(Kind::Collision), h));
      } else {
        KeepNewValue<K, V> keep;
        return HashMap<K, V>::adopt(
            updateOrSnocBlock<K, V>(keep, k, v, t.bucket(), t.bucketSize(), tagOf(Kind::Collision), h));
      }
    }
  }
  __builtin_unreachable();
}

// The insertion of (h, k, v) at shift s into the branch t (read by its
// masks) whose child i, for fragment bit `bit`, is not a node: a new pair
// where the path has no child, the pair on the path replaced (same key;
// with `KeepSame`, t itself when the value is the very same object), or
// pushed down beside the new one, or into a bucket with it.
template <bool KeepSame, bool NewKey, class K, class V>
HashMap<K, V> insertAtBranch(Hash h, const K& k, const basis::Lazy<V>& v, Shift s, const HashMap<K, V>& t, Bitmap b,
                             Bitmap bit, std::size_t i) {
  if ((b & bit) == 0) {
    const Bitmap nb = b | bit;
    return editBranchPair<K, V>(t, BranchEdit::Insert, i, h, k, v,
                                tagOf(nb == fullBitmap ? Kind::Full : Kind::BitmapIndexed), nb);
  }
  // The kind's tag of a branch read by its masks: a Full one of nodes only is Full.
  const std::uint8_t own = t.node()->tag();
  const std::uint8_t tag = own == kFullOfNodesTag ? tagOf(Kind::Full) : own;
  const auto f = static_cast<std::uint32_t>(bit);
  const InlinePair<K, V>& p = t.pairChild(static_cast<std::int64_t>(i));
  if (p.hash != h) return editBranch<K, V>(t, BranchEdit::Replace, i, twoPairs(nextShift(s), h, k, v, p), tag, b, f);
  if (!NewKey && p.pair.key == k) {
    if (KeepSame && basis::identical(v, p.pair.value)) return t;
    return editBranchPair<K, V>(t, BranchEdit::Replace, i, h, k, v, tag, b, f);
  }
  return editBranch<K, V>(t, BranchEdit::Replace, i, collision(h, p.pair, L<K, V>{k, v}), tag, b, f);
}

// The insertion of (h, k, v) at shift s into t, the whole path copied; t
// itself when nothing changes. The branches read by their masks are walked
// down in a loop, noting the child taken in each, and rebuilt on the way
// back up around the new child: a node that is no Leaf goes in as the same
// branch's handle, anything else through `editBranch`.
template <bool KeepSame, bool NewKey, class K, class V>
HashMap<K, V> insertPath(Hash h, const K& k, const basis::Lazy<V>& v, Shift s, const HashMap<K, V>& root) {
  using Map = HashMap<K, V>;
  using Block = BranchBlock<K, V>;
  struct Step {
    const Map* branch;
    std::uint32_t position;
    std::uint32_t rank;  // among the handles
  };
  // Deeper than a hash's fragments only in a damaged trie: the rest of such
  // a path is walked by a call of its own.
  constexpr std::size_t kMaxSteps = 16;
  Step path[kMaxSteps];
  std::size_t depth = 0;
  const Map* t = &root;
  Map r;
  for (;;) {
    // The tags of the branches read by their masks are the odd ones.
    if ((t->node()->tag() & 1u) == 0 || depth == kMaxSteps) {
      r = depth == kMaxSteps ? insertPath<KeepSame, NewKey>(h, k, v, s, *t)
                             : insertAtNode<KeepSame, NewKey>(h, k, v, s, *t);
      break;
    }
    const auto* b = static_cast<const Block*>(t->node());
    const Bitmap bm = b->word();
    const Bitmap bit = mask(h, s);
    const auto i = static_cast<std::size_t>(sparseIndex(bm, bit));
    if ((bm & bit) == 0 || ((b->pairMask >> i) & 1u) != 0) {
      r = insertAtBranch<KeepSame, NewKey>(h, k, v, s, *t, bm, bit, i);
      break;
    }
    const std::size_t rank = i - static_cast<std::size_t>(std::popcount(b->pairMask & ((std::uint32_t{1} << i) - 1)));
    path[depth++] = Step{t, static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(rank)};
    t = b->subs() + rank;
    s = nextShift(s);
  }
  if (ptrEq(r, *t)) return root;
  while (depth > 0) {
    const Step& up = path[--depth];
    if (r.node()->tag() != tagOf(Kind::Leaf)) [[likely]] {
      r = replaceSub(static_cast<const Block*>(up.branch->node()), up.rank, r);
    } else {
      r = editBranch<K, V>(*up.branch, BranchEdit::Replace, up.position, std::move(r), tagOf(up.branch->kind()),
                           up.branch->bitmap());
    }
  }
  return r;
}

template <class K, class V>
HashMap<K, V> insertWalk(Hash h, const K& k, const basis::Lazy<V>& v, Shift s, const HashMap<K, V>& t) {
  return insertPath<true, false>(h, k, v, s, t);
}

template <class K, class V>
HashMap<K, V> insertNewKeyWalk(Hash h, const K& k, const basis::Lazy<V>& v, Shift s, const HashMap<K, V>& t) {
  return insertPath<false, true>(h, k, v, s, t);
}

}  // namespace detail

// `insert'`: m with k (whose hash is h) bound to v, stored unevaluated. The
// map itself when k is in a Leaf with the very same value object.
// O(log32 n) plus one copied array per level; throws what `==` throws.
template <class K, class V>
HashMap<K, V> insert_(Hash h, const std::type_identity_t<K>& k, std::type_identity_t<basis::Lazy<V>> v,
                      const HashMap<K, V>& m) {
  return detail::insertWalk<K, V>(h, k, v, 0, m);
}

// m with k bound to v (unevaluated); the caller's key replaces an equal stored
// key. Hashes k once; O(log32 n); throws what `hash` or `==` throws.
template <class K, class V>
HashMap<K, V> insert(const std::type_identity_t<K>& k, std::type_identity_t<basis::Lazy<V>> v,
                     const HashMap<K, V>& m) {
  const Hash h = internal::hash(k);
  return detail::insertWalk<K, V>(h, k, v, 0, m);
}

// m with k, which the caller knows to be absent, bound to v: no key
// comparison, the whole path always copied. O(log32 n).
template <class K, class V>
HashMap<K, V> insertNewKey(Hash h, const std::type_identity_t<K>& k, std::type_identity_t<basis::Lazy<V>> v,
                           const HashMap<K, V>& m) {
  return detail::insertNewKeyWalk<K, V>(h, k, v, 0, m);
}

}  // namespace hashgrove::internal
