#pragma once
// The engine of every single-key update: one descent of the key's path, the
// operation's step at its end, and one climb that rebuilds or edits the
// branches passed.
//
// `insert`, `insertWith`, `delete_`, `adjust`, `alter`, `update`, their
// strict forms, their forms for a moved map and the one-key workers of the
// other walks (`unsafeInsert`, the position-steered walks) are each a step
// given to `updated` (the map kept: the path copied) or `updateOwn` (a moved
// map: the branches held once from the root down edited in place, the path
// below the first shared node copied). An in-place edit is a climb that finds
// its branch held once; the step does not know which climb it is in.
//
// The three phases:
//   descent  reads the branches on the key's path (no call that can throw),
//            noting for each whether it and every branch above it is held
//            once; it ends at a slot of a branch that holds a pair or no
//            child, or at a node that is not a branch fitting its bitmap
//            (Empty, a Leaf, a bucket, a damaged trie's loose branch below
//            which the descent goes on as through any branch).
//   step     answers a `Change` for the place where the descent ended. It
//            makes every call of the caller's code (==, the caller's
//            function, forcing) and builds any node below the path (a
//            bucket, the branch a pair is pushed down into); it writes
//            nothing the map holds.
//   climb    applies the change to each branch passed, bottom up. A removal
//            collapses as it goes (a branch left with one pair hands the
//            pair up, one left with a bucket hands the bucket up). Copying a
//            branch never writes the old one. A branch held once is written
//            over instead: its child handle replaced, its pair rewritten, a
//            child taken out, a pair replaced by the handle of the branch it
//            was pushed down into, each without a call that can throw; or, where
//            its shape changes, a new block is made first (the only
//            allocation, and the only key or value copies, of an in-place
//            update), its children then moved in, and the new block put in
//            the branch's slot. The first branch written in place ends the
//            climb: the branches above it stay as they are. A write reads
//            the root's count again (`stillOwn`): the step's calls may
//            have kept a copy of the map, which is then not written.
// So a throwing hash, ==, key or value copy, computation or allocation leaves
// the caller's map as it was: nothing is written before the last call that
// can throw has returned.
//
// A step is a struct with
//   static constexpr bool kRebuildsPath;   // copy every branch descended into
//                                          // even where nothing changes (the
//                                          // strict `adjust` and `insertWith`)
//   static constexpr bool kRemoves;        // may answer `gone()` or a shrunk
//                                          // change (delete, alter, update);
//                                          // without it, the climb's removals
//                                          // and collapses are not compiled
//   Change absent();                       // no child on the path (or Empty)
//   Change atPair(const PairPlace& at);    // one pair: in a branch or a Leaf
//   Change atBucket(const HashMap& t, Shift s);  // a Collision at shift s
// answering one of `Change::same()`, `gone()` (the key removed), `to(node)`
// (the place becomes that node) or `pair(h, k, v)` (the place becomes that
// pair). The pair's key and value are read where the step keeps them until
// the update returns.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include <basis/lazy.hpp>

#include "hashgrove/internal/node.hpp"

namespace hashgrove::internal::detail {

// What an update makes of one place: a pair's slot, a branch, the root.
template <class K, class V>
struct Change {
  enum class What : std::uint8_t { Same, Done, Node, Pair, Gone };
  // The pair may be moved from: its value (kMoveValue), and its key too
  // (kMoveKey, only together with the value).
  static constexpr std::uint8_t kMoveValue = 2;
  static constexpr std::uint8_t kMoveAll = 3;

  What what = What::Same;
  bool shrunk = false;  // the change took a key away: collapses apply
  std::uint8_t moves = 0;
  Hash hash = 0;
  const K* key = nullptr;
  const basis::Lazy<V>* value = nullptr;
  HashMap<K, V> node;  // Node; for a Pair, a Leaf holding it (or Empty)

  static Change same() noexcept { return {}; }
  static Change gone() noexcept {
    Change c;
    c.what = What::Gone;
    c.shrunk = true;
    return c;
  }
  static Change done() noexcept {
    Change c;
    c.what = What::Done;
    return c;
  }
  static Change to(HashMap<K, V> n, bool shrunk = false) noexcept {
    Change c;
    c.what = What::Node;
    c.shrunk = shrunk;
    c.node = std::move(n);
    return c;
  }
  static Change pair(Hash h, const K& k, const basis::Lazy<V>& v, std::uint8_t moves = 0,
                     bool shrunk = false) noexcept {
    Change c;
    c.what = What::Pair;
    c.shrunk = shrunk;
    c.moves = moves;
    c.hash = h;
    c.key = &k;
    c.value = &v;
    return c;
  }
};

// Whether a pair of K and V moves without a possible throw: the in-place
// edits need it.
template <class K, class V>
inline constexpr bool kPairMovesFreely = std::is_nothrow_move_constructible_v<InlinePair<K, V>> &&
                                         std::is_nothrow_move_assignable_v<K> &&
                                         std::is_nothrow_move_assignable_v<basis::Lazy<V>>;

// A pair on the key's path, held in a branch or as a Leaf: its hash, the pair,
// and the shift of its place (where a branch pushed down beside it starts).
template <class K, class V>
struct PairPlace {
  Hash h;
  const L<K, V>& p;
  Shift s;
  Hash hash() const noexcept { return h; }
  const L<K, V>& pair() const noexcept { return p; }
};

// Constructs the pair of a Pair change at dst: copied, or moved where the
// change says it may be. A plain evaluated value of a trivially copyable
// type is copied as the plain value.
template <class K, class V>
[[gnu::always_inline]] inline void emitPair(InlinePair<K, V>* dst, const Change<K, V>& c) {
  using Pair = InlinePair<K, V>;
  auto& key = const_cast<K&>(*c.key);
  auto& value = const_cast<basis::Lazy<V>&>(*c.value);
  if constexpr (kPairMovesFreely<K, V>) {
    if (c.moves == Change<K, V>::kMoveAll) {
      ::new (static_cast<void*>(dst)) Pair{c.hash, L<K, V>{std::move(key), std::move(value)}};
      return;
    }
    if (c.moves == Change<K, V>::kMoveValue) {
      ::new (static_cast<void*>(dst)) Pair{c.hash, L<K, V>{key, std::move(value)}};
      return;
    }
  }
  if constexpr (std::is_trivially_copyable_v<K> && std::is_trivially_copyable_v<V>) {
    if (const V* x = value.inlineValue()) {
      ::new (static_cast<void*>(dst)) Pair{c.hash, L<K, V>{key, basis::Lazy<V>(*x)}};
      return;
    }
  }
  ::new (static_cast<void*>(dst)) Pair{c.hash, L<K, V>{key, value}};
}

// The pair of the Pair change c, made where a branch edit asks for it: one
// type for every edit of the engine, so that the climb and the end of the
// descent share their branch editors.
template <class K, class V>
struct EmitChangedPair {
  const Change<K, V>& c;
  void operator()(InlinePair<K, V>* dst) const { emitPair(dst, c); }
};

// The same for the new pair a moved map's insertion lays out where the
// descent ended: a type of its own, so that this edit of the branch held
// once is an instantiation of its own, made where the descent ends.
template <class K, class V>
struct EmitNewPair {
  const Change<K, V>& c;
  void operator()(InlinePair<K, V>* dst) const { emitPair(dst, c); }
};

// The pair `held` (in a branch held once) given the key and value of the
// Pair change c: made first (the copies that can throw), then moved over
// the old ones.
template <class K, class V>
inline void rewritePair(InlinePair<K, V>& held, const Change<K, V>& c) {
  static_assert(kPairMovesFreely<K, V>);
  alignas(InlinePair<K, V>) std::byte room[sizeof(InlinePair<K, V>)];
  auto* made = reinterpret_cast<InlinePair<K, V>*>(room);
  emitPair(made, c);
  held.pair.key = std::move(made->pair.key);
  held.pair.value = std::move(made->pair.value);
  made->~InlinePair<K, V>();
}

// The pair of a Pair change as a node of its own (a whole map of one pair).
template <class K, class V>
HashMap<K, V> leafOf(Change<K, V>&& c) {
  if (c.node.kind() == Kind::Leaf && c.moves == 0) return std::move(c.node);
  auto& key = const_cast<K&>(*c.key);
  auto& value = const_cast<basis::Lazy<V>&>(*c.value);
  if constexpr (kPairMovesFreely<K, V>) {
    if (c.moves == Change<K, V>::kMoveAll) return makeLeaf<K, V>(c.hash, std::move(key), std::move(value));
    if (c.moves == Change<K, V>::kMoveValue) return makeLeaf<K, V>(c.hash, key, std::move(value));
  }
  return makeLeaf<K, V>(c.hash, key, value);
}

// A Node change whose node is a Leaf becomes the Leaf's pair (a branch holds
// a pair, not a Leaf), the Leaf kept alive by the change; moved from when
// nothing else holds it.
template <class K, class V>
inline void pairFromLeaf(Change<K, V>& c) noexcept {
  const L<K, V>& p = c.node.leaf();
  c.what = Change<K, V>::What::Pair;
  c.hash = c.node.nodeHash();
  c.key = &p.key;
  c.value = &p.value;
  c.moves = kPairMovesFreely<K, V> && c.node.isUniqueNode() ? Change<K, V>::kMoveAll : 0;
}

// The map a change at the root makes of `m`.
template <class K, class V>
HashMap<K, V> rootOf(Change<K, V>&& c, const HashMap<K, V>& m) {
  using What = typename Change<K, V>::What;
  switch (c.what) {
    case What::Same:
    case What::Done:
      return m;
    case What::Node:
      return std::move(c.node);
    case What::Pair:
      return leafOf(std::move(c));
    case What::Gone:
      return HashMap<K, V>();
  }
  __builtin_unreachable();
}

// Moves the pair `from` to `to` through a temporary, `from` ended: the two
// places may overlap, as a pair's new place in a block reshaped in place
// can overlap its old one.
template <class K, class V>
[[gnu::always_inline]] inline void relocatePair(InlinePair<K, V>* to, InlinePair<K, V>& from) noexcept {
  InlinePair<K, V> moving(std::move(from));
  destroyPair(from);
  ::new (static_cast<void*>(to)) InlinePair<K, V>(std::move(moving));
}

// Takes child i out of the branch t held once, in place: the later children
// move down and the node gets the kind and word given. The block keeps its
// size. Only pairs that move without throwing are edited in place; a loose
// branch is rebuilt.
template <class K, class V>
void eraseChildInPlace(HashMap<K, V>& t, std::size_t i, Kind kind, Bitmap word) noexcept {
  using Pair = InlinePair<K, V>;
  static_assert(std::is_nothrow_move_constructible_v<Pair>);
  auto* b = const_cast<BranchBlock<K, V>*>(static_cast<const BranchBlock<K, V>*>(t.node()));
  // The child's fragment: the one bit the word lacks, at position i.
  const std::uint32_t f = b->fitBitmap() & ~static_cast<std::uint32_t>(word);
  HASHGROVE_ASSERT(!b->isLoose() && std::popcount(f) == 1);
  (void)i;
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
    for (std::size_t j = 0; j < left; ++j) relocatePair(newPairs + j, oldPairs[j]);
  }
}

// Puts the node c in place of the pair of fragment bit f in the branch t
// held once, in place (a pair pushed down into a branch of its own): the
// pair ended, the pairs moved to their places past one more handle, and c's
// handle inserted among the handles. The block keeps its size, which is a
// pair's size less a handle's more than the branch needs.
template <class K, class V>
[[gnu::noinline]] void pairToSubInPlace(HashMap<K, V>& t, std::uint32_t f, Kind kind, HashMap<K, V>&& c) noexcept {
  using Block = BranchBlock<K, V>;
  using Map = HashMap<K, V>;
  using Pair = InlinePair<K, V>;
  static_assert(std::is_nothrow_move_constructible_v<Pair>);
  auto* b = const_cast<Block*>(static_cast<const Block*>(t.node()));
  const std::uint32_t nodes = b->nodeMap();
  HASHGROVE_ASSERT(!b->isLoose() && (b->pairMap() & f) != 0);
  const auto ns = static_cast<std::size_t>(std::popcount(nodes));
  const auto np = static_cast<std::size_t>(std::popcount(b->pairMap()));
  const auto r = static_cast<std::size_t>(std::popcount(b->pairMap() & (f - 1)));
  const auto sr = static_cast<std::size_t>(std::popcount(nodes & (f - 1)));
  Pair* oldPairs = b->pairsAfter(ns);
  Pair* newPairs = b->pairsAfter(ns + 1);
  static_assert(alignof(Pair) <= sizeof(Pair));  // the pairs start at most a pair later
  destroyPair(oldPairs[r]);
  // Those before r move up from the last, those after r down from the
  // first, so that none is written over before it has moved.
  if (newPairs != oldPairs) {
    for (std::size_t j = r; j > 0; --j) relocatePair(newPairs + (j - 1), oldPairs[j - 1]);
  }
  for (std::size_t j = r + 1; j < np; ++j) relocatePair(newPairs + (j - 1), oldPairs[j]);
  // The handles from sr on move up one place (into room the pairs left),
  // taken over without a count changing; c's handle goes at sr.
  Map* subs = b->subs();
  for (std::size_t k = ns; k > sr; --k) {
    ::new (static_cast<void*>(subs + k)) Map(Map::adoptCounted(const_cast<array::BlockHeader*>(subs[k - 1].node())));
  }
  ::new (static_cast<void*>(subs + sr)) Map(std::move(c));
  b->reshape(tagOf(kind), b->fitBitmap(), nodes | f);
}

// What the descent met in a branch's slot on the path.
enum class SlotHeld : std::uint8_t { Node, Pair, Absent };

// One branch the descent passed: the handle that holds it, the fragment bit
// of the path in it, and whether it and every branch above it are held once
// (an in-place climb writes it).
template <class K, class V>
struct PathStep {
  const HashMap<K, V>* slot;
  std::uint32_t bit;
  std::uint8_t rank;  // of the child node on the path among the handles
  bool own;
};

// Whether the branch l of a path below `top` (the path's first step) may be
// written: it and the branches above it were held once when the descent
// passed, and the root still is. The step runs the caller's code (`==`, the
// function, a forced value), which may keep a copy of the map handed over.
template <class K, class V>
[[gnu::always_inline]] inline bool stillOwn(const PathStep<K, V>& top, const PathStep<K, V>& l) noexcept {
  return l.own && top.slot->node()->useCount() == 1;
}

// The change c (of the child on the path, which was `was`) applied to the
// branch l passed: a new branch, the branch handed up collapsed, or, for a
// branch held once, Done once it is written. Without Removes (a step that
// never takes a key away) c is never Gone nor shrunk.
template <bool InPlace, bool Removes, class K, class V>
Change<K, V> applyTo(const PathStep<K, V>& top, const PathStep<K, V>& l, SlotHeld was, Change<K, V>&& c) {
  using Map = HashMap<K, V>;
  using What = typename Change<K, V>::What;
  const Map& t = *l.slot;
  const bool own = InPlace && kPairMovesFreely<K, V> && stillOwn(top, l);
  const Bitmap bit = l.bit;
  const Kind kind = t.kind();
  const bool full = kind == Kind::Full;
  const Bitmap bitmap = t.bitmap();
  const auto i = full ? static_cast<std::size_t>(std::countr_zero(bit))
                      : static_cast<std::size_t>(sparseIndex(bitmap, bit));
  const auto n = static_cast<std::size_t>(t.childCount());
  const std::uint8_t tag = tagOf(kind);
  const bool fits = (t.node()->tag() & 1u) != 0;  // a branch that fits its bitmap
  const auto* b = static_cast<const BranchBlock<K, V>*>(t.node());
  if (c.what == What::Node && c.node.node()->tag() == tagOf(Kind::Leaf)) pairFromLeaf(c);
  switch (c.what) {
    case What::Same:
    case What::Done:
      return std::move(c);
    case What::Gone: {
      if constexpr (!Removes) {
        __builtin_unreachable();
      } else {
        if (!full) {
          if (n == 1) return Change<K, V>::gone();
          if (n == 2) {
            // The other child, read by its fragment bit (the bitmap's other
            // bit), not searched for by its position.
            const std::int64_t other = i == 0 ? 1 : 0;
            const Bitmap otherBit = bitmap & ~bit;
            if (t.childIsPair(other, otherBit)) {
              // The branch collapses into its other pair, which the branch
              // above takes; moved from a block that goes with the edit.
              const InlinePair<K, V>& p = t.pairChild(other, otherBit);
              return Change<K, V>::pair(p.hash, p.pair.key, p.pair.value,
                                        own && kPairMovesFreely<K, V> ? Change<K, V>::kMoveAll : 0, true);
            }
            const Map& o = t.subChild(other, otherBit);
            if (isLeafOrCollision(o)) return Change<K, V>::to(o, true);
          }
        }
        const Bitmap word = (full ? fullBitmap : bitmap) & ~bit;
        if constexpr (InPlace && kPairMovesFreely<K, V>) {
          if (own) {
            eraseChildInPlace(const_cast<Map&>(t), i, Kind::BitmapIndexed, word);
            return Change<K, V>::done();
          }
        }
        if (fits) {
          Map none;
          auto noPair = [](InlinePair<K, V>*) {};
          return Change<K, V>::to(editFittingBranch<BranchEdit::Remove>(b, static_cast<std::uint32_t>(bit), false,
                                                                        noPair, none, tagOf(Kind::BitmapIndexed),
                                                                        word, static_cast<Map*>(nullptr)),
                                  true);
        }
        return Change<K, V>::to(branchDeleteAt(t, static_cast<std::int64_t>(i), tagOf(Kind::BitmapIndexed), word),
                                true);
      }
    }
    case What::Pair:
      if (Removes && c.shrunk && !full && n == 1 && was != SlotHeld::Absent) return std::move(c);
      break;
    case What::Node:
      if (Removes && c.shrunk && !full && n == 1 && isLeafOrCollision(c.node)) return std::move(c);
      if (was == SlotHeld::Node) {
        if (own) {
          const_cast<Map&>(t).mutableSub(static_cast<std::int64_t>(i), bit) = std::move(c.node);
          return Change<K, V>::done();
        }
      }
      break;
  }
  // The branch with the new child (the pair or the node) at the key's
  // fragment, inserted or in place of the old one: one new block, into
  // which a branch held once moves its children.
  const bool newIsPair = c.what == What::Pair;
  EmitChangedPair<K, V> emit{c};
  Map none;
  Map& node = newIsPair ? none : c.node;
  const Bitmap nb = bitmap | bit;
  const std::uint8_t insertTag = tagOf(nb == fullBitmap ? Kind::Full : Kind::BitmapIndexed);
  Map r;
  if (fits) {
    Map* owner = own ? &const_cast<Map&>(t) : nullptr;
    const auto f = static_cast<std::uint32_t>(bit);
    // A persistent climb has one body for the two edits (Either).
    constexpr bool kEither = !InPlace;
    r = was == SlotHeld::Absent
            ? editFittingBranch<BranchEdit::Insert, InPlace, kEither>(b, f, newIsPair, emit, node, insertTag, nb, owner)
            : editFittingBranch<BranchEdit::Replace, InPlace, kEither>(b, f, newIsPair, emit, node, tag, bitmap, owner);
  } else if (was == SlotHeld::Absent) {
    // A loose branch (damaged tries only), edited child by child.
    array::detail::checkRange(static_cast<std::int64_t>(i), 0, t.childCount(), "insert");
    r = editLooseBranch<K, V>(t, BranchEdit::Insert, i, newIsPair, emit, node, insertTag, nb);
  } else {
    r = editLooseBranch<K, V>(t, BranchEdit::Replace, i, newIsPair, emit, node, tag, bitmap);
  }
  if (own) {
    const_cast<Map&>(t) = std::move(r);
    return Change<K, V>::done();
  }
  return Change<K, V>::to(std::move(r));
}

// The change `step` makes of the subtrie `root` at shift s, on the path of
// the hash h. With InPlace, the branches held once from `root` down (root is
// the caller's own handle) are written over; otherwise nothing is.
template <bool InPlace, class K, class V, class Step>
Change<K, V> runUpdate(const HashMap<K, V>& root, Hash h, Shift s, Step& step) {
  using Map = HashMap<K, V>;
  using Block = BranchBlock<K, V>;
  // A hash has 13 fragments; only a damaged trie is deeper, and the rest of
  // such a path is updated by a call of its own.
  constexpr int kMaxSteps = 16;
  PathStep<K, V> path[kMaxSteps];
  int depth = 0;
  const Map* t = &root;
  // The hash bits not used yet at t: its fragment is the low five, and
  // past the hash's end (a damaged trie only) they are 0, as `index` says.
  Hash g = s < 64 ? h >> s : 0;
  bool own = InPlace;
  SlotHeld at = SlotHeld::Node;
  const InlinePair<K, V>* held = nullptr;  // the pair on the path, in its branch
  bool deep = false;                         // the path goes on past kMaxSteps
  for (;;) {
    const array::BlockHeader* node = t->node();
    const std::uint8_t tag = node->tag();
    if constexpr (InPlace) own = own && node->isHeldOnce();
    if (depth == kMaxSteps) [[unlikely]] {
      deep = true;
      break;
    }
    // The branches that fit their bitmaps have the odd tags.
    if ((tag & 1u) != 0) [[likely]] {
      const auto* b = static_cast<const Block*>(node);
      const std::uint32_t bit = std::uint32_t{1} << (g & subkeyMask);
      const std::uint32_t nodes = b->nodeMap();
      const auto rank = static_cast<std::uint8_t>(std::popcount(nodes & (bit - 1)));
      path[depth++] = PathStep<K, V>{t, bit, rank, own};
      if ((nodes & bit) != 0) {
        t = b->subs() + rank;
        s = nextShift(s);
        g >>= bitsPerSubkey;
        continue;
      }
      if ((b->fitBitmap() & bit) != 0) {
        held = b->pairs() + std::popcount(b->pairMap() & (bit - 1));
        at = SlotHeld::Pair;
      } else {
        at = SlotHeld::Absent;
      }
      break;
    }
    if (tag >= kLooseBitmapIndexedTag) {
      // A damaged (loose) branch: every child a node, perhaps fewer children
      // than its bitmap says; edited as a shared branch.
      own = false;
      const Bitmap bm = t->bitmap();
      const Bitmap bit = mask(h, s);
      const auto i = t->kind() == Kind::Full ? static_cast<std::size_t>(index(h, s))
                                             : static_cast<std::size_t>(sparseIndex(bm, bit));
      path[depth++] = PathStep<K, V>{t, static_cast<std::uint32_t>(bit), 0, false};
      if ((bm & bit) == 0 || i >= static_cast<std::size_t>(t->childCount())) {
        at = SlotHeld::Absent;
        break;
      }
      t = &t->subChild(static_cast<std::int64_t>(i), bit);
      s = nextShift(s);
      g >>= bitsPerSubkey;
      continue;
    }
    break;  // a Leaf, a bucket or Empty
  }
  // The step's answer where the descent ended, made in place (one
  // expression of prvalues: no Change is assigned).
  const std::uint8_t endTag = t->node()->tag();
  Change<K, V> c = at == SlotHeld::Pair     ? step.atPair(PairPlace<K, V>{held->hash, held->pair, nextShift(s)})
                   : at == SlotHeld::Absent ? step.absent()
                   : deep                   ? runUpdate<false>(*t, h, s, step)
                   : endTag == tagOf(Kind::Leaf)      ? step.atPair(PairPlace<K, V>{t->nodeHash(), t->leaf(), s})
                   : endTag == tagOf(Kind::Collision) ? step.atBucket(*t, s)
                                                      : step.absent();
  using What = typename Change<K, V>::What;
  if constexpr (Step::kRebuildsPath && !InPlace) {
    if (c.what == What::Same) {
      // Nothing changed, and the path is copied all the same: the pair kept
      // as it is, a branch lacking the key's fragment kept itself.
      if (at == SlotHeld::Pair) {
        c = Change<K, V>::pair(held->hash, held->pair.key, held->pair.value);
      } else if (at == SlotHeld::Absent) {
        if (depth == 1) return c;
        c = Change<K, V>::to(*path[--depth].slot);
        at = SlotHeld::Node;
      } else {
        c = Change<K, V>::to(*t);
      }
    }
  }
  if constexpr (InPlace && kPairMovesFreely<K, V>) {
    // A pair held once given a new key and value of its hash (an update of
    // a present key): rewritten where its branch holds it, once made.
    if (at == SlotHeld::Pair && c.what == What::Pair && stillOwn(path[0], path[depth - 1]) && held->hash == c.hash) {
      rewritePair(const_cast<InlinePair<K, V>&>(*held), c);
      return Change<K, V>::done();
    }
    // A pair held once pushed down into a branch of its own (no Leaf, no
    // collapse): the branch's handle put in its place.
    if (at == SlotHeld::Pair && c.what == What::Node && stillOwn(path[0], path[depth - 1]) &&
        !(Step::kRemoves && c.shrunk) &&
        c.node.node()->tag() != tagOf(Kind::Leaf)) {
      const PathStep<K, V>& l = path[depth - 1];
      pairToSubInPlace(const_cast<Map&>(*l.slot), l.bit, l.slot->kind(), std::move(c.node));
      return Change<K, V>::done();
    }
    // A pair held once removed from a branch that keeps two children or
    // more: taken out in place.
    if constexpr (Step::kRemoves) {
      if (at == SlotHeld::Pair && c.what == What::Gone && stillOwn(path[0], path[depth - 1])) {
        const PathStep<K, V>& l = path[depth - 1];
        const std::uint32_t bm = static_cast<const Block*>(l.slot->node())->fitBitmap();
        if (std::popcount(bm) >= 3) {
          eraseChildInPlace(const_cast<Map&>(*l.slot), 0, Kind::BitmapIndexed, bm & ~l.bit);
          return Change<K, V>::done();
        }
      }
    }
  }
  if (at == SlotHeld::Absent && c.what == What::Pair && (path[depth - 1].slot->node()->tag() & 1u) != 0) {
    // A new pair in a branch that fits its bitmap: laid out at once in the
    // branch's new block.
    const PathStep<K, V>& l = path[--depth];
    const auto* b = static_cast<const Block*>(l.slot->node());
    const Bitmap nb = b->fitBitmap() | l.bit;
    const std::uint8_t tag = tagOf(nb == fullBitmap ? Kind::Full : Kind::BitmapIndexed);
    Map r;
    if constexpr (InPlace) {
      // A moved map's branch, held once, reshaped with its children moved:
      // an edit of its own type (EmitNewPair), so that it is made here.
      EmitNewPair<K, V> emit{c};
      Map none;
      const bool own = kPairMovesFreely<K, V> && stillOwn(path[0], l);
      r = editFittingBranch<BranchEdit::Insert>(b, l.bit, true, emit, none, tag, nb,
                                                own ? const_cast<Map*>(l.slot) : nullptr);
      if (own) {
        const_cast<Map&>(*l.slot) = std::move(r);
        return Change<K, V>::done();
      }
    } else {
      EmitChangedPair<K, V> emit{c};
      r = withNewPair(b, l.bit, emit, tag, nb);
    }
    c = Change<K, V>::to(std::move(r));
    at = SlotHeld::Node;
  }
  while (depth > 0) {
    if (c.what == What::Same || c.what == What::Done) return c;
    if (at == SlotHeld::Node && c.what == What::Node && (c.node.node()->tag() & 1u) != 0) {
      // Most levels of a climb: a branch that fits its bitmap, whose child
      // node on the path became another such branch (which no collapse
      // takes). The branch keeps its shape: copied with the new handle, or,
      // held once, given it in place.
      Map r = std::move(c.node);
      for (;;) {
        const PathStep<K, V>& l = path[depth - 1];
        if ((l.slot->node()->tag() & 1u) == 0) break;
        const auto* b = static_cast<const Block*>(l.slot->node());
        if (InPlace && kPairMovesFreely<K, V> && stillOwn(path[0], l)) {
          const_cast<Map*>(b->subs())[l.rank] = std::move(r);
          return Change<K, V>::done();
        }
        r = replaceSub(b, l.rank, r);
        if (--depth == 0) return Change<K, V>::to(std::move(r));
      }
      c.node = std::move(r);
    }
    --depth;
    c = applyTo<InPlace, Step::kRemoves>(path[0], path[depth], at, std::move(c));
    at = SlotHeld::Node;
  }
  return c;
}

// The map `step` makes of m, whose nodes are kept as they are (the path
// copied). h is the key's hash.
template <class K, class V, class Step>
HashMap<K, V> updated(const HashMap<K, V>& m, Hash h, Step& step) {
  Change<K, V> c = runUpdate<false>(m, h, 0, step);
  if (c.what == Change<K, V>::What::Node) [[likely]] return std::move(c.node);
  return rootOf(std::move(c), m);
}

// The same made of m held by the caller alone (a moved map): the branches
// held once from the root down are edited in place, and m holds the result.
// When a call of the update throws, m is as it was. Where a pair's move may
// throw, the map is made as `updated` makes it and put in m at once.
template <class K, class V, class Step>
void updateOwn(HashMap<K, V>& m, Hash h, Step& step) {
  if constexpr (!kPairMovesFreely<K, V>) {
    m = updated(m, h, step);
  } else {
    Change<K, V> c = runUpdate<true>(m, h, 0, step);
    using What = typename Change<K, V>::What;
    if (c.what == What::Same || c.what == What::Done) return;
    HashMap<K, V> r = rootOf(std::move(c), m);
    m = std::move(r);
  }
}

}  // namespace hashgrove::internal::detail
