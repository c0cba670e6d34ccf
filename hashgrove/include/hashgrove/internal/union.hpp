#pragma once
// Union of two maps: one walk over both tries side by side, written once and
// instantiated with a combining step (`UnionWalk<K, V, Step>`).
//
// The walk never hashes: it reads the hashes stored beside the pairs of a
// branch and in Leaf and Collision nodes, and compares keys only where two of
// them are equal. A pair held in a branch is met in place (pair against pair,
// or walking down the other map's node); no Leaf node is made for it. Subtrees
// that only one map has are shared, pairs copied; every branch where the maps
// overlap is new (there is no identity shortcut), its children gathered in
// fragment order and laid out in one block. Recursion is bounded by the trie
// depth.
//
// A step says what happens where two pairs of one hash meet. It provides
//
//   static constexpr bool kCarriesByFields;  // a leaf-like node that meets a
//       Full node travels down as its fields: where it is placed unchanged, a
//       copy of it is placed (the value-lazy unions do this)
//   static constexpr bool kKeepsLeftLeaf;    // two Leaf nodes of equal keys
//       give the left node itself (unless it travels as its fields)
//   basis::Lazy<V> combine(const K& k, const basis::Lazy<V>& left,
//                          const basis::Lazy<V>& right);  // the stored value
//   Bucket updateOrSnoc(F& f, const K& k, const basis::Lazy<V>& v,
//                       const HashMap<K, V>& bucket);     // a Collision node:
//       the pair whose key equals k (k first) replaced by (k, f(k, v, stored)),
//       or (k, v) appended
//   [[noreturn]] void leafHashCodeError() const;   // unreachable paths
//   [[noreturn]] void patternFailure() const;
//
// The value-lazy unions (unionWithKey, unionWith, union_) live here; the
// value-strict ones in hashgrove/internal/strict.hpp. juxtor's aligning union
// builds its step on the value-lazy one (LazyUnionStepBase: its bucket update
// and errors) with a combining function of its own.

#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <basis/std_ranges.hpp>
#include <type_traits>
#include <utility>
#include <vector>

#include <basis/error.hpp>
#include <basis/lazy.hpp>
#include <basis/semigroup.hpp>

#include "hashgrove/internal/array.hpp"
#include "hashgrove/internal/bucket.hpp"
#include "hashgrove/internal/node.hpp"

namespace hashgrove::internal {

namespace detail {

// The defensive errors of the value-lazy union walk: "leafHashCode" with its
// raising site, and the walk's pattern-match failure. Never reached from a
// valid map.
[[noreturn]] void throwUnionLeafHashCode();
[[noreturn]] void throwUnionPatternFailure();

// Fills `out` with the merge of two packed child arrays over their bitmaps,
// lowest bit first: f(left, right) for a bit in both (left element first),
// the element itself for a bit in one. `out` must have popcount(b1 | b2)
// slots left.
template <class Out, class S, class F>
void unionArrayInto(Out& out, F& f, Bitmap b1, const S* a1, Bitmap b2, const S* a2) {
  std::size_t i1 = 0;
  std::size_t i2 = 0;
  for (Bitmap b = b1 | b2; b != 0;) {
    const Bitmap m = Bitmap{1} << std::countr_zero(b);
    const bool inLeft = (b1 & m) != 0;
    const bool inRight = (b2 & m) != 0;
    if (inLeft && inRight) {
      const S& x = a1[i1++];
      const S& y = a2[i2++];
      out.emplace(f(x, y));
    } else if (inLeft) {
      out.emplace(a1[i1++]);
    } else {
      out.emplace(a2[i2++]);
    }
    b &= ~m;
  }
}

// A new node with the same kind, hash and contents as the Leaf or Collision n.
template <class K, class V>
HashMap<K, V> copyLeafLike(const HashMap<K, V>& n) {
  if (n.kind() == Kind::Leaf) return makeLeaf<K, V>(n.nodeHash(), n.leaf().key, n.leaf().value);
  BucketFiller<K, V> f(static_cast<std::size_t>(n.bucketSize()), tagOf(Kind::Collision), n.nodeHash());
  f.copyFrom(n.bucket(), static_cast<std::size_t>(n.bucketSize()));
  return finish(f);
}

template <class K, class V, class Step>
class UnionWalk {
 public:
  using Map = HashMap<K, V>;

  explicit UnionWalk(Step& step) : step_(step) {}

  Map operator()(const Map& left, const Map& right) { return go(0, left, false, right, false); }

  // The merge of two branches' child arrays (a Full node has bitmap
  // fullBitmap): children in both are united, the others shared (a pair
  // copied). The children are gathered in fragment order, then laid out in
  // one new block.
  Map mergeBranches(Shift s, const Map& t1, const Map& t2) {
    using Block = BranchBlock<K, V>;
    using Pair = InlinePair<K, V>;
    const auto* x1 = static_cast<const Block*>(t1.node());
    const auto* x2 = static_cast<const Block*>(t2.node());
    if (x1->isLoose() || x2->isLoose()) return mergeLoose(s, t1, t2);
    const Bitmap b1 = x1->fitBitmap();
    const Bitmap b2 = x2->fitBitmap();
    const std::uint32_t nodes1 = x1->nodeMap();
    const std::uint32_t nodes2 = x2->nodeMap();
    const Pair* ps1 = x1->pairs();
    const Pair* ps2 = x2->pairs();
    const Map* ss1 = x1->subs();
    const Map* ss2 = x2->subs();
    const Shift down = nextShift(s);
    Gathered g;
    const Bitmap both = b1 & b2;
    for (Bitmap r = b1 | b2; r != 0; r &= r - 1) {
      const auto m = static_cast<std::uint32_t>(r & (~r + 1));
      if ((both & m) != 0) {
        const bool node1 = (nodes1 & m) != 0;
        const bool node2 = (nodes2 & m) != 0;
        if (!node1 && !node2) {
          const Pair& p1 = *ps1++;
          const Pair& p2 = *ps2++;
          meetPairs(
              down, Met{p1.hash, p1.pair, &p1}, Met{p2.hash, p2.pair, &p2}, [&] { g.pair(&p1); },
              [&](basis::Lazy<V>&& v) { g.ownPair(p1.hash, p1.pair.key, std::move(v)); },
              [&](Map&& n) { g.node(m, std::move(n)); });
        } else if (!node1) {
          const Pair& p1 = *ps1++;
          g.node(m, pairInto(down, Met{p1.hash, p1.pair, &p1}, true, *ss2++, false));
        } else if (!node2) {
          const Pair& p2 = *ps2++;
          g.node(m, pairInto(down, Met{p2.hash, p2.pair, &p2}, false, *ss1++, false));
        } else {
          const Map& c1 = *ss1++;
          const Map& c2 = *ss2++;
          g.node(m, bothBranches(c1, c2) ? mergeBranches(down, c1, c2) : go(down, c1, false, c2, false));
        }
      } else if ((b1 & m) != 0) {
        if ((nodes1 & m) != 0) {
          g.share(m, *ss1++);
        } else {
          g.pair(ps1++);
        }
      } else if ((nodes2 & m) != 0) {
        g.share(m, *ss2++);
      } else {
        g.pair(ps2++);
      }
    }
    return g.layOut(b1 | b2);
  }

 private:
  using Gathered = GatheredBranch<K, V>;

  // Whether the nodes a and b are both BitmapIndexed or Full (go merges them).
  static bool bothBranches(const Map& a, const Map& b) noexcept {
    const Kind ka = a.kind();
    const Kind kb = b.kind();
    return (ka == Kind::BitmapIndexed || ka == Kind::Full) && (kb == Kind::BitmapIndexed || kb == Kind::Full);
  }

  // mergeBranches for a loose branch (a damaged trie): child by child.
  Map mergeLoose(Shift s, const Map& t1, const Map& t2) {
    const Bitmap b1 = t1.kind() == Kind::Full ? fullBitmap : t1.bitmap();
    const Bitmap b2 = t2.kind() == Kind::Full ? fullBitmap : t2.bitmap();
    const Bitmap b = b1 | b2;
    auto out = fillBranch<K, V>(static_cast<std::size_t>(std::popcount(b)), b);
    std::int64_t i1 = 0;
    std::int64_t i2 = 0;
    for (Bitmap r = b; r != 0; r &= r - 1) {
      const Bitmap m = r & (~r + 1);
      const bool inLeft = (b1 & m) != 0;
      const bool inRight = (b2 & m) != 0;
      if (inLeft && inRight) {
        const std::int64_t j1 = i1++;
        const std::int64_t j2 = i2++;
        const bool pair1 = t1.childIsPair(j1);
        const bool pair2 = t2.childIsPair(j2);
        if (pair1 && pair2) {
          const InlinePair<K, V>& p1 = t1.pairChild(j1);
          const InlinePair<K, V>& p2 = t2.pairChild(j2);
          meetPairs(
              nextShift(s), Met{p1.hash, p1.pair, &p1}, Met{p2.hash, p2.pair, &p2}, [&] { out.emplaceChildOf(t1, j1); },
              [&](basis::Lazy<V>&& v) { out.emplacePair(p1.hash, p1.pair.key, std::move(v)); },
              [&](Map&& n) { out.emplace(std::move(n)); });
        } else if (pair1) {
          const InlinePair<K, V>& p1 = t1.pairChild(j1);
          out.emplace(pairInto(nextShift(s), Met{p1.hash, p1.pair, &p1}, true, t2.subChild(j2), false));
        } else if (pair2) {
          const InlinePair<K, V>& p2 = t2.pairChild(j2);
          out.emplace(pairInto(nextShift(s), Met{p2.hash, p2.pair, &p2}, false, t1.subChild(j1), false));
        } else {
          out.emplace(go(nextShift(s), t1.subChild(j1), false, t2.subChild(j2), false));
        }
      } else if (inLeft) {
        out.emplaceChildOf(t1, i1++);
      } else {
        out.emplaceChildOf(t2, i2++);
      }
    }
    return finish(out);
  }

  // `carried1` / `carried2`: the node travels as its fields (see the step's
  // kCarriesByFields) and is copied wherever it would be placed unchanged.
  Map go(Shift s, const Map& t1, bool carried1, const Map& t2, bool carried2) {
    const Kind k1 = t1.kind();
    const Kind k2 = t2.kind();
    if (k2 == Kind::Empty) return place(t1, carried1);
    if (k1 == Kind::Empty) return place(t2, carried2);
    const bool leafy1 = k1 == Kind::Leaf || k1 == Kind::Collision;
    const bool leafy2 = k2 == Kind::Leaf || k2 == Kind::Collision;
    if (leafy1 && leafy2) {
      const Hash h1 = leafHashCode(t1);
      const Hash h2 = leafHashCode(t2);
      if (h1 == h2) return pairs(h1, t1, carried1, t2);
      // A Leaf goes in as its pair, a Collision as itself (a copy where it
      // travels as its fields).
      const bool leaf1 = k1 == Kind::Leaf;
      const bool leaf2 = k2 == Kind::Leaf;
      Map copy1;
      Map copy2;
      const Map* n1 = leaf1 ? nullptr : placeIn(copy1, t1, carried1);
      const Map* n2 = leaf2 ? nullptr : placeIn(copy2, t2, carried2);
      return branchApart<K, V>(s, PairChild{h1, leaf1 ? &t1.leaf() : nullptr, nullptr}, n1,
                               PairChild{h2, leaf2 ? &t2.leaf() : nullptr, nullptr}, n2);
    }
    if (leafy1 && k2 == Kind::BitmapIndexed) return intoSparse(s, t1, carried1, t2, true);
    if (k1 == Kind::BitmapIndexed && leafy2) return intoSparse(s, t2, carried2, t1, false);
    if (leafy1 && k2 == Kind::Full) return intoFull(s, t1, carried1 || Step::kCarriesByFields, t2, true);
    if (k1 == Kind::Full && k2 == Kind::Leaf) {
      return intoFull(s, t2, carried2 || Step::kCarriesByFields, t1, false);
    }
    if (k1 == Kind::Full && k2 == Kind::Collision) return intoFull(s, t2, carried2, t1, false);
    const bool branch1 = k1 == Kind::BitmapIndexed || k1 == Kind::Full;
    const bool branch2 = k2 == Kind::BitmapIndexed || k2 == Kind::Full;
    if (branch1 && branch2) return mergeBranches(s, t1, t2);
    step_.patternFailure();
  }

  Map place(const Map& n, bool carried) { return carried ? copyLeafLike(n) : n; }

  // The leaf-like node n where it is handed on unchanged: n itself, or, where
  // it travels as its fields, a copy made in storage.
  static const Map* placeIn(Map& storage, const Map& n, bool carried) {
    if (!carried) return &n;
    storage = copyLeafLike(n);
    return &storage;
  }

  Hash leafHashCode(const Map& n) {
    if (n.kind() != Kind::Leaf && n.kind() != Kind::Collision) step_.leafHashCodeError();
    return n.nodeHash();
  }

  // Two leaf-like nodes of the same hash h; the left one's hash is kept.
  Map pairs(Hash h, const Map& t1, bool carried1, const Map& t2) {
    if (t1.kind() == Kind::Leaf && t2.kind() == Kind::Leaf) {
      const L<K, V>& p1 = t1.leaf();
      const L<K, V>& p2 = t2.leaf();
      if (internal::sameKey(p1.key, p2.key)) {
        if constexpr (Step::kKeepsLeftLeaf) {
          if (!carried1) return t1;
        }
        return makeLeaf<K, V>(h, p1.key, step_.combine(p1.key, p1.value, p2.value));
      }
      return collision(h, p1, p2);
    }
    if (t1.kind() == Kind::Leaf) {
      const L<K, V>& p1 = t1.leaf();
      auto given = [this](const K& k, const basis::Lazy<V>& x, const basis::Lazy<V>& found) {
        return step_.combine(k, x, found);
      };
      return step_.updateOrSnoc(given, p1.key, p1.value, t2);
    }
    if (t2.kind() == Kind::Leaf) {
      const L<K, V>& p2 = t2.leaf();
      // The left value still comes first; the right key is stored.
      auto swapped = [this](const K& k, const basis::Lazy<V>& y, const basis::Lazy<V>& found) {
        return step_.combine(k, found, y);
      };
      return step_.updateOrSnoc(swapped, p2.key, p2.value, t1);
    }
    auto merge = [this](const K& k, const basis::Lazy<V>& x, const basis::Lazy<V>& y) {
      return step_.combine(k, x, y);
    };
    return Collision(h, updateOrConcatWithKey(merge, t1.bucketArray(), t2.bucketArray()));
  }

  // A pair the walk meets: its hash and pair, and the branch slot holding
  // it when it is held in one (then copied from there as it is).
  struct Met {
    Hash hash;
    const L<K, V>& pair;
    const InlinePair<K, V>* held;
  };

  using PairChild = PairFrom<K, V>;
  static PairChild pairOf(const Met& a) { return PairChild{a.hash, &a.pair, a.held}; }

  // The pair a as the next child of g: copied from its slot, or made from
  // its fields.
  static void put(Gathered& g, const Met& a) {
    if (a.held != nullptr) {
      g.pair(a.held);
    } else {
      g.ownPair(a.hash, a.pair.key, a.pair.value);
    }
  }

  // Two pairs, a on the left and b on the right, meeting at shift s, read in
  // place: equal keys answer keep() (the left pair as it is, with
  // kKeepsLeftLeaf) or combined(value) (the left key with the combined
  // value); otherwise node(n) gets the Collision or the two-pair branch. No
  // Leaf node is made for either pair.
  template <class Keep, class Combined, class Node>
  void meetPairs(Shift s, const Met& a, const Met& b, Keep&& keep, Combined&& combined, Node&& node) {
    if (a.hash == b.hash) {
      if (internal::sameKey(a.pair.key, b.pair.key)) {
        if constexpr (Step::kKeepsLeftLeaf) {
          keep();
        } else {
          combined(step_.combine(a.pair.key, a.pair.value, b.pair.value));
        }
        return;
      }
      node(collision(a.hash, a.pair, b.pair));
      return;
    }
    node(branchApart<K, V>(s, pairOf(a), nullptr, pairOf(b), nullptr));
  }

  // The branch t (not loose) with its child at fragment bit m given by
  // put(g, pair, sub) (pair or sub the child t has there, or neither):
  // the other children as they are, in one new block.
  template <class Put>
  Map rebuildAt(const Map& t, std::uint32_t m, Put&& putAt) {
    const auto* x = static_cast<const BranchBlock<K, V>*>(t.node());
    const Bitmap b = x->fitBitmap() | m;
    const std::uint32_t nodes = x->nodeMap();
    const InlinePair<K, V>* ps = x->pairs();
    const Map* ss = x->subs();
    const bool has = (x->fitBitmap() & m) != 0;
    Gathered g;
    for (Bitmap r = b; r != 0; r &= r - 1) {
      const auto f = static_cast<std::uint32_t>(r & (~r + 1));
      if (f == m) {
        if (!has) {
          putAt(g, nullptr, nullptr);
        } else if ((nodes & f) != 0) {
          putAt(g, nullptr, ss++);
        } else {
          putAt(g, ps++, nullptr);
        }
      } else if ((nodes & f) != 0) {
        g.share(f, *ss++);
      } else {
        g.pair(ps++);
      }
    }
    return g.layOut(b);
  }

  // The pair a, left of the node t when pairIsLeft, united with t at shift
  // s: the pair walks down t's branches and lands as a pair (copied), with
  // no Leaf node made for it. t travels as its fields when tCarried.
  Map pairInto(Shift s, const Met& a, bool pairIsLeft, const Map& t, bool tCarried) {
    const Hash h = a.hash;
    switch (t.kind()) {
      case Kind::BitmapIndexed:
      case Kind::Full: {
        if (static_cast<const BranchBlock<K, V>*>(t.node())->isLoose()) return pairIntoLoose(s, a, pairIsLeft, t);
        const auto m = static_cast<std::uint32_t>(mask(h, s));
        return rebuildAt(t, m, [&](Gathered& g, const InlinePair<K, V>* cp, const Map* cs) {
          if (cs != nullptr) {
            g.node(m, pairInto(nextShift(s), a, pairIsLeft, *cs, false));
          } else if (cp != nullptr) {
            const Met c{cp->hash, cp->pair, cp};
            const Met& l = pairIsLeft ? a : c;
            const Met& r = pairIsLeft ? c : a;
            meetPairs(
                nextShift(s), l, r, [&] { put(g, l); },
                [&](basis::Lazy<V>&& v) { g.ownPair(l.hash, l.pair.key, std::move(v)); },
                [&](Map&& n) { g.node(m, std::move(n)); });
          } else {
            put(g, a);
          }
        });
      }
      case Kind::Collision: {
        const Hash hc = t.nodeHash();
        const L<K, V>& p = a.pair;
        if (hc == h) {
          if (pairIsLeft) {
            auto given = [this](const K& k, const basis::Lazy<V>& x, const basis::Lazy<V>& found) {
              return step_.combine(k, x, found);
            };
            return step_.updateOrSnoc(given, p.key, p.value, t);
          }
          // The left value still comes first; the right key is stored.
          auto swapped = [this](const K& k, const basis::Lazy<V>& y, const basis::Lazy<V>& found) {
            return step_.combine(k, found, y);
          };
          return step_.updateOrSnoc(swapped, p.key, p.value, t);
        }
        Map copy;
        return branchApart<K, V>(s, pairOf(a), nullptr, PairChild{hc, nullptr, nullptr}, placeIn(copy, t, tCarried));
      }
      default: {
        // A Leaf or Empty child (damaged tries only): the pair as a Leaf.
        const Map leaf = makeLeaf<K, V>(h, a.pair.key, a.pair.value);
        return pairIsLeft ? go(s, leaf, false, t, tCarried) : go(s, t, tCarried, leaf, false);
      }
    }
  }

  // pairInto for a loose branch t (a damaged trie): every child a node.
  Map pairIntoLoose(Shift s, const Met& a, bool pairIsLeft, const Map& t) {
    const Hash h = a.hash;
    const bool full = t.kind() == Kind::Full;
    const Bitmap b = full ? fullBitmap : t.bitmap();
    const Bitmap m = mask(h, s);
    const auto i = static_cast<std::size_t>(full ? index(h, s) : sparseIndex(b, m));
    if (!full && (b & m) == 0) {
      const Bitmap nb = b | m;
      const Kind kind = nb == fullBitmap ? Kind::Full : Kind::BitmapIndexed;
      return editBranchPair<K, V>(t, BranchEdit::Insert, i, h, a.pair.key, a.pair.value, tagOf(kind), nb);
    }
    const std::uint8_t tag = tagOf(full ? Kind::Full : Kind::BitmapIndexed);
    Map united = pairInto(nextShift(s), a, pairIsLeft, t.subChild(static_cast<std::int64_t>(i), m), false);
    return editBranch<K, V>(t, BranchEdit::Replace, i, std::move(united), tag, b, static_cast<std::uint32_t>(m));
  }

  // The child at i of the branch t united with the Collision n: a pair of t
  // walks into n, a node meets it. `nIsLeft` keeps the sides.
  Map uniteChild(Shift s, const Map& n, bool carried, const Map& t, std::size_t i, bool nIsLeft) {
    const auto at = static_cast<std::int64_t>(i);
    if (t.childIsPair(at)) {
      const InlinePair<K, V>& c = t.pairChild(at);
      return pairInto(s, Met{c.hash, c.pair, &c}, !nIsLeft, n, carried);
    }
    const Map& c = t.subChild(at);
    return nIsLeft ? go(s, n, carried, c, false) : go(s, c, false, n, carried);
  }

  // A leaf-like node n against a BitmapIndexed node: n placed at its free bit,
  // or united with the child at its bit. `nIsLeft` keeps the sides. A Leaf
  // walks in as its pair.
  Map intoSparse(Shift s, const Map& n, bool carried, const Map& branch, bool nIsLeft) {
    const Hash h = leafHashCode(n);
    if (n.kind() == Kind::Leaf) return pairInto(s, Met{h, n.leaf(), nullptr}, nIsLeft, branch, false);
    const Bitmap b = branch.bitmap();
    const Bitmap m = mask(h, s);
    const auto p = static_cast<std::size_t>(sparseIndex(b, m));
    if ((b & m) == 0) {
      const Bitmap nb = b | m;
      const Kind kind = nb == fullBitmap ? Kind::Full : Kind::BitmapIndexed;
      return branchInsertAt(branch, static_cast<std::int64_t>(p), place(n, carried), tagOf(kind), nb);
    }
    Map united = uniteChild(nextShift(s), n, carried, branch, p, nIsLeft);
    return branchUpdateAt(branch, static_cast<std::int64_t>(p), std::move(united), tagOf(Kind::BitmapIndexed), b);
  }

  // A leaf-like node n against a Full node: united with the child at its
  // fragment. A Leaf walks in as its pair.
  Map intoFull(Shift s, const Map& n, bool carried, const Map& full, bool nIsLeft) {
    const Hash h = leafHashCode(n);
    if (n.kind() == Kind::Leaf) return pairInto(s, Met{h, n.leaf(), nullptr}, nIsLeft, full, false);
    const auto i = static_cast<std::size_t>(index(h, s));
    Map united = uniteChild(nextShift(s), n, carried, full, i, nIsLeft);
    return branchUpdateAt(full, static_cast<std::int64_t>(i), std::move(united), tagOf(Kind::Full), fullBitmap);
  }

  Step& step_;
};

// The value-lazy steps share their bucket update and their errors.
template <class K, class V>
struct LazyUnionStepBase {
  static constexpr bool kCarriesByFields = true;

  template <class F>
  HashMap<K, V> updateOrSnoc(F& f, const K& k, const basis::Lazy<V>& v, const HashMap<K, V>& bucket) const {
    return HashMap<K, V>::adopt(updateOrSnocBlock<K, V>(f, k, v, bucket.bucket(), bucket.bucketSize(),
                                                        tagOf(Kind::Collision), bucket.nodeHash()));
  }
  [[noreturn]] void leafHashCodeError() const { throwUnionLeafHashCode(); }
  [[noreturn]] void patternFailure() const { throwUnionPatternFailure(); }
};

// A key in both maps gets the deferred application f(k, left, right).
template <class K, class V, class F>
struct DeferredUnionStep : LazyUnionStepBase<K, V> {
  static constexpr bool kKeepsLeftLeaf = false;
  explicit DeferredUnionStep(F fn) : f(std::move(fn)) {}
  basis::Lazy<V> combine(const K& k, const basis::Lazy<V>& x, const basis::Lazy<V>& y) const {
    return basis::Lazy<V>::defer([f = f, k, x, y]() mutable { return f(k, x, y); });
  }
  F f;
};

// A key in both maps keeps the left pair; nothing is deferred.
template <class K, class V>
struct LeftBiasedUnionStep : LazyUnionStepBase<K, V> {
  static constexpr bool kKeepsLeftLeaf = true;
  basis::Lazy<V> combine(const K&, const basis::Lazy<V>& x, const basis::Lazy<V>&) const { return x; }
};

}  // namespace detail

// The merge of two packed child arrays over their bitmaps: popcount(b1 | b2)
// elements in bit order, f(left, right) where both have the bit (called as the
// slot is filled, left first), the element itself where one has it. The arrays
// must hold popcount(b1) and popcount(b2) elements; nothing is checked beyond
// that (std::out_of_range when they do not). O(popcount(b1 | b2)) plus f.
template <class E, class F>
array::Array<E> unionArrayBy(F&& f, Bitmap b1, Bitmap b2, const array::Array<E>& a1, const array::Array<E>& a2) {
  if (a1.size() != std::popcount(b1) || a2.size() != std::popcount(b2)) {
    throw std::out_of_range("Data.HashMap.Internal.unionArrayBy: array length differs from its bitmap");
  }
  array::BlockFiller<array::Slot<E>> out(static_cast<std::size_t>(std::popcount(b1 | b2)));
  detail::unionArrayInto(out, f, b1, a1.data(), b2, a2.data());
  return array::Array<E>::adopt(out.finish());
}

// The union; a key in both maps is bound to the deferred f(key, left value,
// right value), which runs only when that value is demanded. Never hashes;
// shares the subtrees only one map has; a map united with an empty one is
// returned itself. O(n + m) in the overlap; throws what key `==` throws.
template <class K, class V, class F>
HashMap<K, V> unionWithKey(F f, const HashMap<K, V>& left, const HashMap<K, V>& right) {
  detail::DeferredUnionStep<K, V, F> step(std::move(f));
  return detail::UnionWalk<K, V, decltype(step)>(step)(left, right);
}

// The union; a key in both maps is bound to the deferred f(left value, right
// value). As `unionWithKey` otherwise.
template <class K, class V, class F>
HashMap<K, V> unionWith(F f, const HashMap<K, V>& left, const HashMap<K, V>& right) {
  auto g = [f = std::move(f)](const K&, const basis::Lazy<V>& x, const basis::Lazy<V>& y) mutable {
    return f(x, y);
  };
  detail::DeferredUnionStep<K, V, decltype(g)> step(std::move(g));
  return detail::UnionWalk<K, V, decltype(step)>(step)(left, right);
}

// `union`: the left-biased union; a key in both maps keeps the left pair (the
// left Leaf node itself where two leaves meet). Never hashes, never defers; a
// map united with an empty one is returned itself. Throws what `==` throws.
template <class K, class V>
HashMap<K, V> union_(const HashMap<K, V>& left, const HashMap<K, V>& right) {
  detail::LeftBiasedUnionStep<K, V> step;
  return detail::UnionWalk<K, V, decltype(step)>(step)(left, right);
}

// The union of a range of maps from the first on, the earliest map winning a
// key: ((empty ∪ m1) ∪ m2) ∪ ..., each union done before the next map is read.
template <std::ranges::input_range R,
          class M = std::remove_cvref_t<std::ranges::range_reference_t<R>>>
M unions(R&& maps) {
  M acc;
  for (auto&& m : maps) acc = union_(acc, static_cast<const M&>(m));
  return acc;
}

namespace detail {
template <class K, class V, class R>
std::vector<HashMap<K, V>> collectMaps(R&& maps) {
  std::vector<HashMap<K, V>> all;
  for (auto&& m : maps) all.push_back(m);
  return all;
}
// m1 ∪ (m2 ∪ (... ∪ mn)): united from the end. No maps give the empty map.
template <class K, class V>
HashMap<K, V> unionsFromTheRight(std::vector<HashMap<K, V>> all) {
  if (all.empty()) return HashMap<K, V>();
  HashMap<K, V> acc = std::move(all.back());
  for (auto it = std::next(all.rbegin()); it != all.rend(); ++it) acc = union_(*it, acc);
  return acc;
}
}  // namespace detail

}  // namespace hashgrove::internal

// Maps combine by left-biased union; the empty map is the identity.
template <class K, class V>
struct basis::Semigroup<hashgrove::internal::HashMap<K, V>> {
  using Map = hashgrove::internal::HashMap<K, V>;

  // `<>`: union_(a, b).
  static Map combine(const Map& a, const Map& b) { return hashgrove::internal::union_(a, b); }
  // The union of a non-empty range, earliest map winning; united from the end
  // (m1 ∪ (m2 ∪ ...)). A single map comes back itself. Throws
  // std::invalid_argument for an empty range.
  template <std::ranges::input_range R>
  static Map sconcat(R&& maps) {
    auto all = hashgrove::internal::detail::collectMaps<K, V>(std::forward<R>(maps));
    if (all.empty()) throw std::invalid_argument("sconcat: empty list");
    return hashgrove::internal::detail::unionsFromTheRight<K, V>(std::move(all));
  }
  // The empty map for n == 0, m itself for n > 0 (union is idempotent; no
  // union is done). Throws basis::ErrorCall "stimesIdempotentMonoid: negative
  // multiplier" for n < 0.
  template <std::integral N>
  static Map stimes(N n, const Map& m) {
    if (n < N(0)) throw basis::ErrorCall("stimesIdempotentMonoid: negative multiplier");
    if (n == N(0)) return Map();
    return m;
  }
};

template <class K, class V>
struct basis::Monoid<hashgrove::internal::HashMap<K, V>> {
  using Map = hashgrove::internal::HashMap<K, V>;

  static Map mempty() { return Map(); }
  static Map mappend(const Map& a, const Map& b) { return hashgrove::internal::union_(a, b); }
  // m1 ∪ (m2 ∪ (... ∪ (mn ∪ empty))): the empty map for an empty range, a
  // single map itself.
  template <std::ranges::input_range R>
  static Map mconcat(R&& maps) {
    return hashgrove::internal::detail::unionsFromTheRight<K, V>(
        hashgrove::internal::detail::collectMaps<K, V>(std::forward<R>(maps)));
  }
};
