#pragma once
// Editing a map held once: the engine of the single-key updates of a moved
// map (`delete_(k, std::move(m))` and the like).
//
// The walk goes down the key's path through the branches whose count is one:
// only the map being edited refers to them, so their child slots may be
// written. At the first node that is not such a branch (a Leaf, a bucket,
// Empty, a branch that another map shares, or a damaged trie's loose
// branch) the operation's step updates
// that subtrie as the persistent walk does, copying only the path below it,
// and writes the result into the slot. On the way back up, each branch whose
// child changed settles in place (a removal's collapses). The result is the
// trie the persistent operation builds, node for node, except that the
// branches held once are the same blocks.
//
// Nothing is written before the step has computed its result: a throwing
// hash, `==`, key or value copy or caller's function leaves the map whole.
//
// A step provides
//   bool onPath(Bitmap b, Bitmap bit, std::size_t i, std::size_t n);
//       whether a sparse branch (bitmap b, n children) has a child on the
//       path: the fragment's bit is `bit`, its packed position i
//   bool absent(HashMap& branch, Bitmap bit, std::size_t i, Shift s);
//       no child on the path: grow the branch or leave it; true when changed
//   bool atEnd(HashMap& slot, Shift s);   // the update below the branches
//   void settle(HashMap& branch, std::size_t i, Bitmap bit, bool emptied);
//       child i (for `bit`) of a branch held once has changed into a Leaf,
//       a bucket or nothing (`emptied`: it is gone; a pair that went is
//       still in the block); a child still a branch is not settled
// and, for a pair held in a branch on the path, which it reads and edits
// where the branch holds it (no Leaf is made for it), either
//   bool atPair(const PairInOwnBranch<K, V>& at);
//       the update at that place (see LeafNode), written over; true when
//       the branch changed
// or, for a step that only ever removes a key,
//   bool removesPair(const InlinePair<K, V>& p);
//       whether the pair goes (then settled as emptied)

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "hashgrove/internal/insert.hpp"
#include "hashgrove/internal/node.hpp"

namespace hashgrove::internal::detail {

// The pair that a removal of child `removed` leaves alone in the branch t,
// which the deletion collapses t into; null where t keeps other children
// or a node. The persistent deletion copies it up, the edits of a map held
// once move it.
template <class K, class V>
const InlinePair<K, V>* lonePairLeft(const HashMap<K, V>& t, std::size_t removed) noexcept {
  if (t.kind() != Kind::BitmapIndexed || t.childCount() != 2) return nullptr;
  const std::int64_t other = removed == 0 ? 1 : 0;
  // The bitmap's two bits: the other child's is the lower one or the upper.
  const Bitmap b = t.bitmap();
  const Bitmap bit = other == 0 ? b & (~b + 1) : b & (b - 1);
  if (!t.childIsPair(other, bit)) return nullptr;
  return &t.pairChild(other, bit);
}

// Moves the pair p straight into `parent` (held once) in the place of its
// child i (for `bit`), with no Leaf made for it on the way: the child, the
// branch holding p or a chain of one-child branches down to it, goes with
// the parent's old block.
template <class K, class V>
void liftPair(HashMap<K, V>& parent, std::size_t i, Bitmap bit, InlinePair<K, V>& p) {
  editOwnBranchPair(parent, BranchEdit::Replace, i, p.hash, std::move(p.pair.key), std::move(p.pair.value),
                    tagOf(parent.kind()), parent.bitmap(), static_cast<std::uint32_t>(bit));
}

// Runs `step` on the path of hash h from `slot` at shift s; true when the
// subtrie in `slot` changed. The descent is a loop that keeps the branches
// held once that it passes (a damaged trie deeper than the path holds goes
// on by recursion); on the way back up, only a branch whose child stopped
// being a branch is settled, and the first child still a branch ends the
// climb. A pair held in the branch is edited where the branch holds it (an
// emptied pair is left to `settle`).
template <class K, class V, class Step>
bool editInPlace(HashMap<K, V>& root, Hash h, Shift s, Step& step) {
  using Map = HashMap<K, V>;
  constexpr int kPath = 16;
  struct Level {
    Map* branch;
    std::size_t i;
    Bitmap bit;
  };
  if constexpr (!std::is_nothrow_move_constructible_v<InlinePair<K, V>>) {
    // Where moving a pair may throw, the collapses of a removal copy, and
    // one could fail after an earlier one was written: the update is made
    // as the persistent form makes it, and put in place at once.
    return step.atEnd(root, s);
  } else {
    Level path[kPath];
    int depth = 0;
    Map* slot = &root;
    for (;;) {
      const Kind kind = slot->kind();
      // A damaged (loose) branch is edited as a shared one: by the
      // persistent walk, which reads no slot past its children.
      if ((kind != Kind::BitmapIndexed && kind != Kind::Full) || !slot->isUniqueNode() || isLooseBranch(*slot)) {
        if (depth == 0) {
          if (!step.atEnd(*slot, s)) return false;
          break;
        }
        // Below the root the step builds its result beside the node, and a
        // Leaf it leaves moves into the nearest branch that keeps two
        // children or more before anything is written: the copies and the
        // allocation that can throw come first.
        Map r = *slot;
        if (!step.atEnd(r, s)) return false;
        if (r.kind() == Kind::Leaf) {
          int up = depth - 1;
          while (up >= 0 && path[up].branch->kind() != Kind::Full && path[up].branch->childCount() < 2) --up;
          if (up >= 0) {
            Map& parent = *path[up].branch;
            editOwnBranch(parent, BranchEdit::Replace, path[up].i, std::move(r), tagOf(parent.kind()),
                          parent.bitmap(), static_cast<std::uint32_t>(path[up].bit));
            depth = up;  // that branch took the pair and is still a branch
            break;
          }
        }
        *slot = std::move(r);
        break;
      }
      const auto n = static_cast<std::size_t>(slot->childCount());
      std::size_t i;
      Bitmap bit;
      if (kind == Kind::Full) {
        i = static_cast<std::size_t>(index(h, s));
        bit = Bitmap{1} << i;
      } else {
        const Bitmap b = slot->bitmap();
        bit = mask(h, s);
        i = static_cast<std::size_t>(sparseIndex(b, bit));
        if (!step.onPath(b, bit, i, n)) {
          if (!step.absent(*slot, bit, i, s)) return false;
          break;  // the branch grew, and is still a branch
        }
      }
      const auto at = static_cast<std::int64_t>(i);
      if (!slot->childIsPair(at, bit)) {
        if (depth == kPath) {
          if (!editInPlace(slot->mutableSub(at, bit), h, nextShift(s), step)) return false;
          const Kind now = slot->subChild(at, bit).kind();
          if (now == Kind::BitmapIndexed || now == Kind::Full) return true;
          step.settle(*slot, i, bit, now == Kind::Empty);
          break;
        }
        path[depth++] = {slot, i, bit};
        slot = &slot->mutableSub(at, bit);
        s = nextShift(s);
        continue;
      }
      if constexpr (requires { step.removesPair(slot->pairChild(at, bit)); }) {
        // A step that can only take a pair away reads it where it is held.
        if (!step.removesPair(slot->pairChild(at, bit))) return false;
        if (const InlinePair<K, V>* lone = depth > 0 ? lonePairLeft(*slot, i) : nullptr) {
          // The pair the branch collapses into moves up to the nearest
          // branch that keeps two children or more; the one-child branches
          // below that collapse with this one. The branch is held once, so
          // its pair may be moved from.
          int up = depth - 1;
          while (up >= 0 && path[up].branch->kind() != Kind::Full && path[up].branch->childCount() < 2) --up;
          if (up >= 0) {
            liftPair(*path[up].branch, path[up].i, path[up].bit, const_cast<InlinePair<K, V>&>(*lone));
            depth = up;  // that branch took the pair and is still a branch
            break;
          }
        }
        step.settle(*slot, i, bit, true);
        break;
      } else {
        // The pair stays a pair or becomes a node of a branch that stays a
        // branch: nothing above settles.
        return step.atPair(PairInOwnBranch<K, V>{*slot, i, static_cast<std::uint32_t>(bit), nextShift(s)});
      }
    }
    // Up the branches passed: each whose child is no longer a branch settles.
    while (depth > 0) {
      const Level& l = path[--depth];
      const Kind now = l.branch->subChild(static_cast<std::int64_t>(l.i), l.bit).kind();
      if (now == Kind::BitmapIndexed || now == Kind::Full) break;
      step.settle(*l.branch, l.i, l.bit, now == Kind::Empty);
    }
    return true;
  }
}

// Puts r into slot unless r is the very node there; true when it changed.
template <class K, class V>
bool replaceIfChanged(HashMap<K, V>& slot, HashMap<K, V>&& r) noexcept {
  if (ptrEq(r, slot)) return false;
  slot = std::move(r);
  return true;
}

// The branch t grown by `node` at child position i for fragment bit `bit`:
// a Full node when that fills the bitmap.
template <class K, class V>
void growInPlace(HashMap<K, V>& t, Bitmap bit, std::size_t i, HashMap<K, V>&& node) {
  const Bitmap nb = t.bitmap() | bit;
  const std::uint8_t tag = tagOf(nb == fullBitmap ? Kind::Full : Kind::BitmapIndexed);
  editOwnBranch(t, BranchEdit::Insert, i, std::move(node), tag, nb);
}

// Takes child i out of the branch t held once, in place: the later children
// move down and the node gets the kind and word given. The block keeps its
// size. Only pairs that move without throwing are edited in place (see
// editInPlace); a loose branch is rebuilt.
template <class K, class V>
void eraseChildInPlace(HashMap<K, V>& t, std::size_t i, Kind kind, Bitmap word) {
  using Pair = InlinePair<K, V>;
  static_assert(std::is_nothrow_move_constructible_v<Pair>);
  auto* b = const_cast<BranchBlock<K, V>*>(static_cast<const BranchBlock<K, V>*>(t.node()));
  // The child's fragment: the one bit the word lacks, at position i.
  const std::uint32_t f = b->isLoose() ? 0 : b->fitBitmap() & ~static_cast<std::uint32_t>(word);
  if (b->isLoose() || (word & ~Bitmap{b->fitBitmap()}) != 0 || std::popcount(f) != 1 ||
      static_cast<std::size_t>(std::popcount(b->fitBitmap() & (f - 1))) != i) {
    editOwnBranch(t, BranchEdit::Remove, i, HashMap<K, V>(), tagOf(kind), word);
  } else {
    HashMap<K, V> released;  // released once the block is consistent again
    Pair* oldPairs = b->pairs();
    const std::size_t np = b->pairCount();
    if ((b->pairMap() & f) != 0) {
      const auto r = static_cast<std::size_t>(std::popcount(b->pairMap() & (f - 1)));
      destroyPair(oldPairs[r]);
      for (std::size_t j = r; j + 1 < np; ++j) {
        ::new (static_cast<void*>(oldPairs + j)) Pair(std::move(oldPairs[j + 1]));
        destroyPair(oldPairs[j + 1]);
      }
    } else {
      const auto r = static_cast<std::size_t>(std::popcount(b->nodeMap() & (f - 1)));
      const std::size_t ns = b->subCount();
      HashMap<K, V>* subs = b->subs();
      released = std::move(subs[r]);
      for (std::size_t j = r; j + 1 < ns; ++j) subs[j] = std::move(subs[j + 1]);
      subs[ns - 1].~HashMap();  // moved from: holds the empty node
    }
    b->reshape(tagOf(kind), word, b->nodeMap() & ~f);
    Pair* newPairs = b->pairs();
    if (newPairs != oldPairs) {
      // One handle fewer: the pairs move down into the space it left.
      const std::size_t left = b->pairCount();
      for (std::size_t j = 0; j < left; ++j) {
        Pair moving(std::move(oldPairs[j]));
        destroyPair(oldPairs[j]);
        ::new (static_cast<void*>(newPairs + j)) Pair(std::move(moving));
      }
    }
  }
}

// The collapses of a removal, in place, after child i (for `bit`) of the
// branch t held once has changed (`emptied`: it is gone; the block still
// has it): as the persistent deletion rebuilds it. An emptied child leaves
// the branch (a Full node becomes BitmapIndexed of 31; a branch left with
// one Leaf or Collision child becomes that child; a branch whose last child
// went becomes Empty); a one-child branch whose child became a Leaf or
// Collision is replaced by that child; a child that became a Leaf node
// goes back into the branch as a pair.
template <class K, class V>
void settleAfterRemoval(HashMap<K, V>& t, std::size_t i, Bitmap bit, bool emptied) {
  const auto n = static_cast<std::size_t>(t.childCount());
  const auto at = static_cast<std::int64_t>(i);
  if (t.kind() == Kind::Full) {
    if (emptied) {
      eraseChildInPlace(t, i, Kind::BitmapIndexed, fullBitmap & ~bit);
    } else if (!t.childIsPair(at, bit) && t.subChild(at, bit).kind() == Kind::Leaf) {
      editOwnBranch(t, BranchEdit::Replace, i, HashMap<K, V>(t.subChild(at, bit)), tagOf(Kind::Full), fullBitmap,
                    static_cast<std::uint32_t>(bit));
    }
    return;
  }
  if (emptied) {
    if (n == 1) {
      t = HashMap<K, V>();
      return;
    }
    if (n == 2) {
      HashMap<K, V> other = t.child(i == 0 ? 1 : 0);
      if (isLeafOrCollision(other)) {
        t = std::move(other);
        return;
      }
    }
    eraseChildInPlace(t, i, Kind::BitmapIndexed, t.bitmap() & ~bit);
    return;
  }
  if (t.childIsPair(at, bit)) return;
  const HashMap<K, V>& c = t.subChild(at, bit);
  if (n == 1 && isLeafOrCollision(c)) {
    HashMap<K, V> only = c;
    t = std::move(only);
    return;
  }
  if (c.kind() == Kind::Leaf) {
    editOwnBranch(t, BranchEdit::Replace, i, HashMap<K, V>(c), tagOf(t.kind()), t.bitmap(),
                  static_cast<std::uint32_t>(bit));
  }
}

// The pieces of a step that never grows a branch and settles nothing.
struct NoGrowth {
  static bool onPath(Bitmap b, Bitmap bit, std::size_t, std::size_t) noexcept { return (b & bit) != 0; }
  template <class M>
  static bool absent(M&, Bitmap, std::size_t, Shift) noexcept {
    return false;
  }
  template <class M>
  static void settle(M&, std::size_t, Bitmap, bool) noexcept {}
};

// The hash bits of h below shift s, as the position-steered walks read them.
constexpr Hash bitsFrom(Hash h, Shift s) noexcept { return s < 64 ? h >> s : 0; }

}  // namespace hashgrove::internal::detail
