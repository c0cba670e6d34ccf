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

// The place where an update on a key's path meets one pair: a Leaf node
// (LeafNode), or a pair its branch holds (PairInBranch; PairInOwnBranch for
// a branch held once, written over). A place answers the subtrie that
// follows from it (written over: whether it changed): the pair kept
// (`same`), the pair (h, k, v) in its stead (`withPair`), the node c in its
// stead (`withNode`: a bucket or a branch), or the pair pushed down beside a
// new pair (h, k, x) of another hash (`beside`). A step written against
// these serves all, and makes no Leaf for a pair held in a branch.
template <class K, class V>
struct LeafNode {
  const HashMap<K, V>& t;
  Shift s;
  Hash hash() const noexcept { return t.nodeHash(); }
  const L<K, V>& pair() const noexcept { return t.leaf(); }
  HashMap<K, V> same() const { return t; }
  template <class VV>
  HashMap<K, V> withPair(Hash h, const K& k, VV&& v) const {
    return makeLeaf<K, V>(h, k, std::forward<VV>(v));
  }
  HashMap<K, V> withNode(HashMap<K, V> c) const { return c; }
  HashMap<K, V> beside(Hash h, const K& k, const basis::Lazy<V>& x) const {
    return two<K, V>(s, h, k, x, t.nodeHash(), t);
  }
};

// The pair at child i (fragment bit f) of the branch t read by its masks,
// at shift s (the shift below t). The branch that follows is built once:
// the other pairs copied, the nodes shared. With `Share`, the pair kept is
// t itself; without, a new branch with the same children (for the walks
// that rebuild every branch they descend into).
template <bool Share, class K, class V>
struct PairInBranch {
  const HashMap<K, V>& t;
  std::size_t i;
  std::uint32_t f;
  Shift s;
  const InlinePair<K, V>& held() const noexcept { return t.pairChild(static_cast<std::int64_t>(i), f); }
  Hash hash() const noexcept { return held().hash; }
  const L<K, V>& pair() const noexcept { return held().pair; }
  HashMap<K, V> same() const {
    if constexpr (Share) {
      return t;
    } else {
      return withPair(hash(), pair().key, pair().value);
    }
  }
  template <class VV>
  HashMap<K, V> withPair(Hash h, const K& k, VV&& v) const {
    return editBranchPair<K, V>(t, BranchEdit::Replace, i, h, k, std::forward<VV>(v), tagOf(t.kind()), t.bitmap(), f);
  }
  HashMap<K, V> withNode(HashMap<K, V> c) const {
    return editBranch<K, V>(t, BranchEdit::Replace, i, std::move(c), tagOf(t.kind()), t.bitmap(), f);
  }
  HashMap<K, V> beside(Hash h, const K& k, const basis::Lazy<V>& x) const {
    return withNode(twoPairs(s, h, k, x, held()));
  }
};

// The stored pair p (of a node held once) given the caller's key k and the
// value v, written over it. False, with nothing written, when the key and
// value types cannot be moved in without a possible throw: the caller then
// builds the node anew. k is copied before anything is written.
template <class K, class V>
bool rewritePair(const L<K, V>& p, const K& k, basis::Lazy<V>&& v) {
  if constexpr (std::is_nothrow_move_assignable_v<K> && std::is_nothrow_move_assignable_v<basis::Lazy<V>>) {
    K key(k);
    auto& own = const_cast<L<K, V>&>(p);
    own.key = std::move(key);
    own.value = std::move(v);
    return true;
  } else {
    return false;
  }
}

// The pair at child i of the branch t that only the caller holds, at shift
// s (the shift below t), written over: a pair of the same hash is rewritten
// where t holds it, and a node in its stead goes into a new block that the
// other children move into. Each answer says whether t changed.
template <class K, class V>
struct PairInOwnBranch {
  HashMap<K, V>& t;
  std::size_t i;
  std::uint32_t f;
  Shift s;
  const InlinePair<K, V>& held() const noexcept { return t.pairChild(static_cast<std::int64_t>(i), f); }
  Hash hash() const noexcept { return held().hash; }
  const L<K, V>& pair() const noexcept { return held().pair; }
  static bool same() noexcept { return false; }
  template <class VV>
  bool withPair(Hash h, const K& k, VV&& v) const {
    HASHGROVE_ASSERT(h == hash());
    basis::Lazy<V> x(std::forward<VV>(v));
    if (!rewritePair(pair(), k, std::move(x))) {
      editOwnBranchPair(t, BranchEdit::Replace, i, h, k, std::move(x), tagOf(t.kind()), t.bitmap(), f);
    }
    return true;
  }
  bool withNode(HashMap<K, V> c) const {
    editOwnBranch(t, BranchEdit::Replace, i, std::move(c), tagOf(t.kind()), t.bitmap(), f);
    return true;
  }
  bool beside(Hash h, const K& k, const basis::Lazy<V>& x) const { return withNode(twoPairs(s, h, k, x, held())); }
};

// An insertion's step at a place holding one pair, for the key k of hash h:
// a key of another hash goes beside the pair, a key equal to the pair's
// (compared only with `CompareKeys`) makes of the place what equal(stored
// value) answers, and any other key joins the pair in a bucket. fresh() is
// k's value where it is stored as a new pair.
template <bool CompareKeys, class K, class At, class Fresh, class Equal>
auto insertAtPair(const At& at, Hash h, const K& k, Fresh&& fresh, Equal&& equal) {
  if (at.hash() != h) return at.beside(h, k, fresh());
  const auto& p = at.pair();
  if (CompareKeys && p.key == k) return equal(p.value);
  return at.withNode(collision(h, p, std::remove_cvref_t<decltype(p)>{k, fresh()}));
}

// No combining function: an equal key's pair is replaced by the new one,
// and left as it is when the value is the very stored object.
struct NoCombine {};

// The insertion of (h, k, v) at a place holding one pair; with NewKey (k
// known absent) no key is compared. An equal key's value becomes
// combine(k, v, stored value), or v itself with NoCombine.
template <bool NewKey, class K, class V, class At, class G>
auto insertAt(const At& at, Hash h, const K& k, const basis::Lazy<V>& v, G& combine) {
  return insertAtPair<!NewKey>(
      at, h, k, [&v]() -> const basis::Lazy<V>& { return v; },
      [&](const basis::Lazy<V>& old) {
        if constexpr (std::is_same_v<G, NoCombine>) {
          if (basis::identical(v, old)) return at.same();
          return at.withPair(h, k, v);
        } else {
          return at.withPair(h, k, basis::Lazy<V>(combine(k, v, old)));
        }
      });
}

// The pair (k, v) replaced or appended, as insertion stores it in a bucket.
template <class K, class V>
struct KeepNewValue {
  basis::Lazy<V> operator()(const K&, const basis::Lazy<V>& v, const basis::Lazy<V>&) const { return v; }
};

// One branch level of a single-key update. t is a BitmapIndexed or Full node;
// a node child on h's path at shift s becomes down(child), and with
// `ShareUnchanged` t itself is kept when down answers that very child. A
// pair on the path is met where t holds it: atPair(place) answers the
// branch that follows (see PairInBranch). Where the path has no child,
// absent(grow) answers: grow(node) is t with node added on the path (a Full
// node when that fills the bitmap). A damaged (loose) branch may have fewer
// children than its bitmap says: a slot past them holds no child, and grow
// throws std::out_of_range, as the arrays do, where the slot is past the end.
template <bool ShareUnchanged, class K, class V, class Down, class AtPair, class Absent>
[[gnu::always_inline]] inline HashMap<K, V> descend(Hash h, Shift s, const HashMap<K, V>& t, Down&& down,
                                                   AtPair&& atPair, Absent&& absent) {
  const Bitmap b = t.bitmap();
  std::size_t i;
  Bitmap bit;
  if (t.kind() == Kind::Full) {
    i = static_cast<std::size_t>(index(h, s));
    bit = Bitmap{1} << i;
  } else {
    bit = mask(h, s);
    i = static_cast<std::size_t>(sparseIndex(b, bit));
  }
  const auto at = static_cast<std::int64_t>(i);
  if ((b & bit) == 0 || pastChildren(t, i)) {
    auto grow = [&](HashMap<K, V> node) {
      if (isLooseBranch(t)) array::detail::checkRange(at, 0, t.childCount(), "insert");
      const Bitmap nb = b | bit;
      const Kind kind = nb == fullBitmap ? Kind::Full : Kind::BitmapIndexed;
      return branchInsertAt(t, at, std::move(node), tagOf(kind), nb);
    };
    return absent(grow);
  }
  if (t.childIsPair(at, bit)) {
    return atPair(PairInBranch<ShareUnchanged, K, V>{t, i, static_cast<std::uint32_t>(bit), nextShift(s)});
  }
  const HashMap<K, V>& c = t.subChild(at, bit);
  HashMap<K, V> c2 = down(c);
  if constexpr (ShareUnchanged) {
    if (ptrEq(c, c2)) return t;
  }
  return branchUpdateAt(t, at, std::move(c2), tagOf(t.kind()), b, static_cast<std::uint32_t>(bit));
}

template <bool KeepSame, bool NewKey, class K, class V>
HashMap<K, V> insertPath(Hash h, const K& k, const basis::Lazy<V>& v, Shift s, const HashMap<K, V>& root);

// The insertion of (h, k, v) at shift s into a node other than a branch read
// by its masks (Empty, Leaf, Collision, a loose branch), or into a branch
// too deep for one path; t itself when nothing changes.
template <bool KeepSame, bool NewKey, class K, class V>
HashMap<K, V> insertAtNode(Hash h, const K& k, const basis::Lazy<V>& v, Shift s, const HashMap<K, V>& t) {
  NoCombine none;
  switch (t.kind()) {
    case Kind::Empty:
      return makeLeaf<K, V>(h, k, v);
    case Kind::Leaf:
      return insertAt<NewKey>(LeafNode<K, V>{t, s}, h, k, v, none);
    case Kind::BitmapIndexed:
    case Kind::Full:
      if (!isLooseBranch(t)) return insertPath<KeepSame, NewKey>(h, k, v, s, t);
      return descend<KeepSame>(
          h, s, t, [&](const HashMap<K, V>& c) { return insertPath<KeepSame, NewKey>(h, k, v, nextShift(s), c); },
          [&](const auto& at) { return insertAt<NewKey>(at, h, k, v, none); },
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
  NoCombine none;
  return insertAt<NewKey>(PairInBranch<KeepSame, K, V>{t, i, static_cast<std::uint32_t>(bit), nextShift(s)}, h, k,
                          v, none);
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
    const Bitmap bm = b->fitBitmap();
    const Bitmap bit = mask(h, s);
    const auto i = static_cast<std::size_t>(sparseIndex(bm, bit));
    if ((b->nodeMap() & bit) == 0) {
      r = insertAtBranch<KeepSame, NewKey>(h, k, v, s, *t, bm, bit, i);
      break;
    }
    const auto rank = static_cast<std::size_t>(std::popcount(b->nodeMap() & (bit - 1)));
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
