#pragma once
// Editing a map held once: the engine of the single-key updates of a moved
// map (`delete_(k, std::move(m))` and the like).
//
// The walk goes down the key's path through the branches whose count is one:
// only the map being edited refers to them, so their child slots may be
// written. At the first node that is not such a branch (a Leaf, a bucket,
// Empty, or a branch that another map shares) the operation's step updates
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
//   void settle(HashMap& branch, std::size_t i, Bitmap bit) noexcept;
//       child i (for `bit`) of a branch held once has changed

#include <cstddef>
#include <cstdint>
#include <utility>

#include "hashgrove/internal/node.hpp"

namespace hashgrove::internal::detail {

// Runs `step` on the path of hash h from `slot` at shift s; true when the
// subtrie in `slot` changed. Recursion: one level per branch held once.
template <class K, class V, class Step>
bool editInPlace(HashMap<K, V>& slot, Hash h, Shift s, Step& step) {
  const Kind kind = slot.kind();
  if ((kind != Kind::BitmapIndexed && kind != Kind::Full) || !slot.isUniqueNode()) return step.atEnd(slot, s);
  const auto n = static_cast<std::size_t>(slot.childCount());
  std::size_t i;
  Bitmap bit;
  if (kind == Kind::Full) {
    i = static_cast<std::size_t>(index(h, s));
    bit = Bitmap{1} << i;
    if (i >= n) return false;  // a damaged Full node
  } else {
    const Bitmap b = slot.bitmap();
    bit = mask(h, s);
    i = static_cast<std::size_t>(sparseIndex(b, bit));
    if (!step.onPath(b, bit, i, n)) return step.absent(slot, bit, i, s);
  }
  if (!editInPlace(slot.mutableChildren()[i], h, nextShift(s), step)) return false;
  step.settle(slot, i, bit);
  return true;
}

// Puts r into slot unless r is the very node there; true when it changed.
template <class K, class V>
bool replaceIfChanged(HashMap<K, V>& slot, HashMap<K, V>&& r) noexcept {
  if (ptrEq(r, slot)) return false;
  slot = std::move(r);
  return true;
}

// The branch t (held once, or shared) grown by `node` at packed position i
// for fragment bit `bit`: a Full node when that fills the bitmap. A branch
// held once hands its children over to the grown block without touching
// their counts.
template <class K, class V>
void growInPlace(HashMap<K, V>& t, Bitmap bit, std::size_t i, HashMap<K, V>&& node) {
  const Bitmap nb = t.bitmap() | bit;
  const std::uint8_t tag = tagOf(nb == fullBitmap ? Kind::Full : Kind::BitmapIndexed);
  const auto n = static_cast<std::size_t>(t.childCount());
  t = HashMap<K, V>::adopt(t.isUniqueNode()
                               ? array::detail::insertAtMoving(t.mutableChildren(), n, i, std::move(node), tag, nb)
                               : array::detail::insertAt(t.children(), n, i, std::move(node), tag, nb));
}

// Takes child i out of the branch t held once, in place: the later children
// move down one slot and the node gets the kind and word given. The block
// keeps its size; the child's node is released.
template <class K, class V>
void eraseChildInPlace(HashMap<K, V>& t, std::size_t i, Kind kind, Bitmap word) noexcept {
  auto* b = const_cast<BranchBlock<K, V>*>(static_cast<const BranchBlock<K, V>*>(t.node()));
  HashMap<K, V>* c = b->slots();
  const std::size_t n = b->length;
  HashMap<K, V> gone = std::move(c[i]);
  for (std::size_t j = i; j + 1 < n; ++j) c[j] = std::move(c[j + 1]);
  c[n - 1].~HashMap();  // moved from: holds the empty node
  b->length = static_cast<std::uint32_t>(n - 1);
  b->setTag(tagOf(kind));
  b->setWord(word);
}

// The collapses of a removal, in place, after child i (for `bit`) of the
// branch t held once has changed: as the persistent deletion rebuilds it. An
// emptied child leaves the branch (a Full node becomes BitmapIndexed of 31; a
// branch left with one Leaf or Collision child becomes that child; a branch
// whose last child went becomes Empty), and a one-child branch whose child
// became a Leaf or Collision is replaced by that child.
template <class K, class V>
void settleAfterRemoval(HashMap<K, V>& t, std::size_t i, Bitmap bit) noexcept {
  HashMap<K, V>* c = t.mutableChildren();
  const auto n = static_cast<std::size_t>(t.childCount());
  if (t.kind() == Kind::Full) {
    if (c[i].kind() == Kind::Empty) eraseChildInPlace(t, i, Kind::BitmapIndexed, fullBitmap & ~bit);
    return;
  }
  if (c[i].kind() == Kind::Empty) {
    if (n == 1) {
      t = HashMap<K, V>();
      return;
    }
    if (n == 2 && isLeafOrCollision(c[i == 0 ? 1 : 0])) {
      HashMap<K, V> other = std::move(c[i == 0 ? 1 : 0]);
      t = std::move(other);
      return;
    }
    eraseChildInPlace(t, i, Kind::BitmapIndexed, t.bitmap() & ~bit);
    return;
  }
  if (n == 1 && isLeafOrCollision(c[i])) {
    HashMap<K, V> only = std::move(c[i]);
    t = std::move(only);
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
  static void settle(M&, std::size_t, Bitmap) noexcept {}
};

// The hash bits of h below shift s, as the position-steered walks read them.
constexpr Hash bitsFrom(Hash h, Shift s) noexcept { return s < 64 ? h >> s : 0; }

}  // namespace hashgrove::internal::detail
