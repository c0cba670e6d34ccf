#pragma once
// The node model of the hash array mapped trie.
//
// ## Reading a node
//
// `HashMap<K, V>` is one counted pointer to a node; a map *is* its root node.
// `m.kind()` gives the node's `Kind` (ordinals fixed: Empty 0, BitmapIndexed
// 1, Leaf 2, Full 3, Collision 4). By kind:
//
//   Empty          no fields. One shared immortal node; only ever a whole map.
//   BitmapIndexed  m.bitmap(): 64-bit occupancy word (bits 0..31 used);
//                  m.childCount(), m.child(i): the children in ascending bit
//                  order (child for fragment f at sparseIndex(bitmap, 1 << f)).
//   Leaf           m.nodeHash(): the key's full hash; m.leaf(): the pair L
//                  (m.leaf().key, m.leaf().value, a basis::Lazy<V>).
//   Full           m.childCount() == 32 children, indexed by fragment;
//                  no bitmap (m.bitmap() reads fullBitmap).
//   Collision      m.nodeHash(): the shared hash; m.bucketSize(),
//                  m.bucket()[i]: the pairs L, in insertion order.
//
// That is the logical trie. In memory a branch holds its pairs itself: a
// child that is one key is not a Leaf node of its own but a pair (full hash,
// key, value) inline in the branch's block, beside the handles of the child
// nodes. `m.child(i)` shows such a pair as a Leaf, made for the occasion (a
// new node holding copies of the key and of the stored value: the value
// object keeps its cell, a deferred value is not evaluated); the walks read
// it in place through `m.childIsPair(i)`, `m.pairChild(i)` (the pair with its
// hash) and `m.subChild(i)` (a child node). A Leaf node is only ever a whole
// map, or a child in a damaged trie. m.childArray() hands out the children as
// a new `array::Array` (pairs as Leaf nodes); m.bucketArray() the pairs of a
// bucket as an array sharing the node's own block (no copy).
//
// ## Building a node
//
// The builders named after the kinds take the fields in declared order:
// `Leaf(h, L<K, V>{k, v})`, `BitmapIndexed(bitmap, children)`,
// `Full(children)`, `Collision(h, pairs)`, with `array::Array` arguments. They
// check nothing (the validator does), so they can build damaged tries for
// tests. A branch builder lays out a new block: a Leaf child becomes a pair
// in it (its key and value copied, or moved from a Leaf nothing else holds),
// any other child is shared. A Collision takes over the block of a fresh
// pair array handed in (moved, its only reference) and copies a shared one.
// `bitmapIndexedOrFull(b, children)` picks `Full` when b == fullBitmap.
// Inside the library the walks build nodes with `detail::makeLeaf`,
// `detail::fillBranch` (children given one by one, the block laid out at
// `finish`), `detail::GatheredBranch` (children gathered in fragment order
// with their bits known, as union and intersection meet them) and
// `detail::editBranch` / `editBranchPair` (one child replaced, inserted or
// removed: the other children's pairs copied and their nodes shared), or
// `editFittingBranch` given the handle of a branch held once, whose
// children move instead.
//
// ## Layout, counts and sharing
//
// Every node is one allocation with basis's 16-byte counted header (atomic
// count, a tag byte, one word). A branch's word holds its two masks, the
// bitmap and `nodeMap` (the fragments whose child is a node); the handles
// of its child nodes follow the header, then its pairs (full hash, key,
// value), each in fragment order, exactly sized, so that a lookup ranks a
// node or a pair with one shifted mask each (see lookup.hpp). Child j is
// the bitmap's j-th bit: the walks over every child read the masks once
// (`BranchChildren`), and those that follow a hash have the child's bit. A
// Leaf keeps its hash's low half in the word and its high half after the
// header, then its pair; a bucket the same, with its length, then its
// pairs: the word's high half, where a branch keeps nodeMap, is 0 in every
// other node, which stops a lookup there. The tag byte says more than the
// kind: a Full branch of nodes only (a lookup indexes it by fragment), and a
// loose branch, which a builder makes of children that do not fit their
// bitmap (only a damaged trie has one: every child a handle, in the order
// given); `kind()` reads either as the kind it stands for. Copying a HashMap
// bumps the count; the last release hands the node to basis's one loop
// (basis/ref.hpp), which frees it, destroys its pairs and releases its child
// nodes (no recursion on depth, see `NodeFree`). The Empty
// node is never counted. Nodes are immutable once handed out: an update
// copies the path to the change (a branch on the path with its pairs) and
// shares everything else. `ptrEq(a, b)` (same node) is how the single-key
// updates tell that nothing changed below them. A node may be written in
// place only by an owner whose reference is the only one
// (`m.isUniqueNode()`), which the bulk builders and the updates of a moved
// map check.

#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>
#include <optional>
#include <basis/std_ranges.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <basis/functor.hpp>
#include <basis/hashable.hpp>
#include <basis/lazy.hpp>

#include "hashgrove/internal/array_block.hpp"

namespace hashgrove::internal {

// ---------------------------------------------------------------------------
// Scalars and constants

// The full hash of a key: the key's 64 hash bits, unsigned.
using Hash = std::uint64_t;
// Occupancy of a sparse branch: bit i set means a child for fragment i.
using Bitmap = std::uint64_t;
// Hash bits consumed above a node: 0, 5, ..., 60.
using Shift = std::int64_t;

inline constexpr std::int64_t bitsPerSubkey = 5;
inline constexpr std::int64_t maxChildren = 32;
inline constexpr std::uint64_t subkeyMask = 31;
inline constexpr std::uint64_t fullBitmap = 0xffffffff;

enum class Kind : std::uint8_t { Empty = 0, BitmapIndexed = 1, Leaf = 2, Full = 3, Collision = 4 };

// One key with its value, as a Leaf or a bucket slot stores it: the key
// evaluated, the value possibly deferred.
template <class K, class V>
struct L {
  K key;
  basis::Lazy<V> value;
};
template <class K, class V>
L(K, basis::Lazy<V>) -> L<K, V>;

// The container classes live in a namespace of their own that holds their
// operators and no other free function (but the overload of
// internal/misuse.hpp that turns an unqualified insert into a message), so
// that argument-dependent lookup of an unqualified call on a map or a set
// finds no operation: the value-lazy and value-strict modules share the map
// type, and a call must name its module (qualified, or through a
// using-directive) instead of getting one silently.
// `==` and the orderings are brought in by using-declarations beside their
// definitions; `<<` is defined there.
namespace containers {
template <class K, class V>
class HashMap;
}  // namespace containers
using containers::HashMap;

// Range-for over a map (defined in hashgrove/internal/iterate.hpp).
template <class K, class V, class Proj>
class TrieIterator;
namespace detail {
template <class K, class V>
struct AsStoredPair;
// Whether K has the hash the maps call (basis::hash, through basis::Hashable).
template <class K>
inline constexpr bool hasKeyHash = requires(const K& k) { basis::Hashable<K>::hash(k); };
}  // namespace detail

namespace detail {

using array::BlockHeader;

// A lookup reads the high half of every node's header word (offset 12) as a
// branch's nodeMap, without testing the kind first: every node that is not a
// branch fitting its bitmap holds 0 there, so the walk stops at it (see
// lookup.hpp). A Leaf, like a bucket, keeps the low half of its hash in the
// header word and the high half at offset 20 (`HighWord`).
struct HighWord {
  std::uint32_t unused = 0;
  std::uint32_t high = 0;
};
inline constexpr std::size_t kHashHighOffset = 20;
// Where the header word's high half lies.
inline constexpr std::size_t kNodeMapOffset = std::endian::native == std::endian::little ? 12 : 8;

// The one empty node, shared by every map of every type; never counted.
struct EmptyBlock final : BlockHeader {
  constexpr EmptyBlock() noexcept : BlockHeader(BlockHeader::EmptyNode{}) {}
  HighWord hashHigh;
};
inline constinit EmptyBlock emptyNode;

template <class K, class V>
struct LeafBlock final : BlockHeader {
  template <class... Args>
  LeafBlock(Hash h, Args&&... args)
      : BlockHeader(static_cast<std::uint8_t>(Kind::Leaf), static_cast<std::uint32_t>(h)),
        hashHigh{0, static_cast<std::uint32_t>(h >> 32)},
        pair{std::forward<Args>(args)...} {}
  HighWord hashHigh;
  L<K, V> pair;
};

// The full hash of a Leaf or bucket (0 for the empty node): its two halves.
inline Hash splitHashOf(const BlockHeader* n) noexcept {
  std::uint32_t high;
  std::memcpy(&high, reinterpret_cast<const std::byte*>(n) + kHashHighOffset, sizeof high);
  return static_cast<std::uint32_t>(n->word()) | Hash{high} << 32;
}

// A pair held inline in its branch: the key's full hash beside the pair.
template <class K, class V>
struct InlinePair {
  Hash hash;
  L<K, V> pair;
};

// Ends the pair p. A plain evaluated value of a type with nothing to destroy,
// beside such a key, needs no destructor run.
template <class K, class V>
inline void destroyPair(InlinePair<K, V>& p) noexcept {
  if constexpr (std::is_trivially_destructible_v<K> && std::is_trivially_destructible_v<V>) {
    if (p.pair.value.isInline()) return;
  }
  p.~InlinePair();
}

inline constexpr std::uint8_t tagOf(Kind k) noexcept { return static_cast<std::uint8_t>(k); }

// Branch tags beyond the kinds, read back as kinds by `kindOfTag`: a Full
// branch whose children are all nodes (a lookup indexes it by fragment), and
// the two branches a builder makes of children that do not fit their bitmap
// (only damaged tries, built for tests, have them).
// The tags of the branches a lookup reads by their masks are the odd ones
// (1, 3, 5), so one bit test tells them from every other node.
inline constexpr std::uint8_t kFullOfNodesTag = 5;
inline constexpr std::uint8_t kLooseBitmapIndexedTag = BlockHeader::kLooseBitmapIndexedTag;
inline constexpr std::uint8_t kLooseFullTag = BlockHeader::kLooseFullTag;
// The kind of each tag, a table in read-only data (one load).
inline constexpr Kind kKindOfTag[16] = {Kind::Empty,     Kind::BitmapIndexed, Kind::Leaf,  Kind::Full,
                                        Kind::Collision, Kind::Full,          Kind::BitmapIndexed, Kind::Empty,
                                        Kind::Full};
inline constexpr Kind kindOfTag(std::uint8_t tag) noexcept { return kKindOfTag[tag & 15]; }

// The bit of the i-th set bit of w (0: w has no more than i bits), found by
// halves: five counts, no loop over the bits.
constexpr std::uint32_t nthBit(std::uint32_t w, std::size_t i) noexcept {
  if (static_cast<std::size_t>(std::popcount(w)) <= i) return 0;
  auto j = static_cast<std::uint32_t>(i);
  std::uint32_t at = 0;
  for (std::uint32_t width = 16; width != 0; width >>= 1) {
    const auto c = static_cast<std::uint32_t>(std::popcount((w >> at) & ((std::uint32_t{1} << width) - 1)));
    if (j >= c) {
      j -= c;
      at += width;
    }
  }
  return std::uint32_t{1} << at;
}

// A branch node that fits its bitmap (tag BitmapIndexed, Full, or Full of
// nodes): the header word holds the bitmap (one bit per fragment that has a
// child) in its low half and nodeMap (the fragments whose child is a node)
// in its high half; the block holds the handles of the child nodes, then the
// other children as pairs (hash, key, value), each in fragment order. A
// lookup ranks a node by the bits of nodeMap below its fragment, a pair by
// those of the bitmap that nodeMap lacks. Child j (the model's position) is
// the bitmap's j-th bit. A builder given children that do not fit their
// bitmap (a count other than the bitmap's, bits past 31, a Full node of
// other than 32) makes a loose branch instead: every child a handle as
// given, the count in the word's low half and 0 in its high half, which a
// lookup reads as "no node children", and the word given after the handles.
template <class K, class V>
class BranchBlock final : public BlockHeader {
 public:
  using Map = HashMap<K, V>;
  using Pair = InlinePair<K, V>;
  static constexpr std::size_t kAlign = alignof(Pair) > 8 ? alignof(Pair) : 8;
  static constexpr std::size_t kSubOffset = sizeof(BlockHeader);

  // Whether n children under this tag and bitmap make a branch of pairs and
  // nodes (otherwise a loose one).
  static constexpr bool fits(std::size_t n, std::uint8_t tag, std::uint64_t word) noexcept {
    return word <= fullBitmap && static_cast<std::size_t>(std::popcount(word)) == n &&
           (tag != tagOf(Kind::Full) || word == fullBitmap);
  }
  // The nodeMap of a bitmap whose children at the positions in `pairs` are pairs.
  static constexpr std::uint32_t nodeMapOf(std::uint64_t word, std::uint32_t pairs) noexcept {
    std::uint32_t nodes = 0;
    auto w = static_cast<std::uint32_t>(word);
    for (std::uint32_t j = 0; w != 0; ++j, w &= w - 1) {
      if (((pairs >> j) & 1u) == 0) nodes |= w & (0u - w);
    }
    return nodes;
  }

  bool isLoose() const noexcept { return tag() >= kLooseBitmapIndexedTag; }
  // The masks of a branch that fits; nodeMap is 0 in a loose branch.
  std::uint32_t fitBitmap() const noexcept { return static_cast<std::uint32_t>(word()); }
  // nodeMap is read as the 32-bit half it is (one load, as a lookup reads
  // it at every level), not as a shift of the whole word.
  std::uint32_t nodeMap() const noexcept {
    std::uint32_t nodes;
    std::memcpy(&nodes, reinterpret_cast<const std::byte*>(this) + kNodeMapOffset, sizeof nodes);
    return nodes;
  }
  std::uint32_t pairMap() const noexcept { return fitBitmap() & ~nodeMap(); }
  // The bitmap as the branch was made with it.
  std::uint64_t bitmap() const noexcept {
    if (!isLoose()) return fitBitmap();
    std::uint64_t w;
    std::memcpy(&w, reinterpret_cast<const std::byte*>(subs() + looseCount()), sizeof w);
    return w;
  }
  std::size_t length() const noexcept {
    return isLoose() ? looseCount() : static_cast<std::size_t>(std::popcount(fitBitmap()));
  }
  // The child count of a loose branch.
  std::size_t looseCount() const noexcept { return static_cast<std::uint32_t>(word()); }
  // The mask of the fragments below the fragment bit f.
  static constexpr std::uint32_t below(std::uint32_t f) noexcept { return f - 1; }
  // The fragment bit of child j of a branch that fits (0 past its children).
  std::uint32_t fragmentBitOf(std::size_t j) const noexcept { return nthBit(fitBitmap(), j); }
  bool isPair(std::size_t j) const noexcept { return !isLoose() && (pairMap() & fragmentBitOf(j)) != 0; }
  std::size_t pairCount() const noexcept { return isLoose() ? 0 : static_cast<std::size_t>(std::popcount(pairMap())); }
  std::size_t subCount() const noexcept {
    return isLoose() ? looseCount() : static_cast<std::size_t>(std::popcount(nodeMap()));
  }
  // The position of child j among the pairs, or among the handles.
  std::size_t pairRank(std::size_t j) const noexcept {
    return isLoose() ? 0 : static_cast<std::size_t>(std::popcount(pairMap() & below(fragmentBitOf(j))));
  }
  std::size_t subRank(std::size_t j) const noexcept {
    return isLoose() ? j : static_cast<std::size_t>(std::popcount(nodeMap() & below(fragmentBitOf(j))));
  }
  static constexpr std::size_t pairOffset(std::size_t subs) noexcept {
    return (kSubOffset + subs * sizeof(void*) + alignof(Pair) - 1) / alignof(Pair) * alignof(Pair);
  }
  Map* subs() noexcept { return std::launder(reinterpret_cast<Map*>(reinterpret_cast<std::byte*>(this) + kSubOffset)); }
  const Map* subs() const noexcept {
    return std::launder(reinterpret_cast<const Map*>(reinterpret_cast<const std::byte*>(this) + kSubOffset));
  }
  Pair* pairs() noexcept { return pairsAfter(subCount()); }
  const Pair* pairs() const noexcept { return pairsAfter(subCount()); }
  // The same for a reader that knows the count of handles (a lookup).
  const Pair* pairs(std::size_t subs) const noexcept {
    if constexpr (alignof(Pair) <= alignof(Map)) {
      return std::launder(reinterpret_cast<const Pair*>(this->subs() + subs));
    } else {
      return pairsAfter(subs);
    }
  }

  // A block for n children of which those at the positions in `mask` are
  // pairs, none constructed yet; count 0. The tag is BitmapIndexed or Full;
  // a loose branch (see `fits`) takes no pairs (mask 0).
  static BranchBlock* allocate(std::size_t n, std::uint32_t mask, std::uint8_t tag, std::uint64_t word) {
    if (!fits(n, tag, word)) {
      HASHGROVE_ASSERT(mask == 0);
      if (n > 0xffffffffu) throw std::length_error("hashgrove: array too long");
      const std::uint8_t loose = tag == tagOf(Kind::Full) ? kLooseFullTag : kLooseBitmapIndexedTag;
      BranchBlock* b = make(kSubOffset + (n + 1) * sizeof(void*), loose, n, 0);
      std::memcpy(reinterpret_cast<std::byte*>(b->subs() + n), &word, sizeof word);
      return b;
    }
    return allocate(mask, tag, word, nodeMapOf(word, mask));
  }
  // The same for a block that fits, of popcount(mask) pairs, its nodeMap known.
  static BranchBlock* allocate(std::uint32_t mask, std::uint8_t tag, std::uint64_t word, std::uint32_t nodes) {
    const auto np = static_cast<std::size_t>(std::popcount(mask));
    return make(pairOffset(static_cast<std::size_t>(std::popcount(word)) - np) + np * sizeof(Pair), tagFor(tag, nodes),
                masks(word, nodes), 0);
  }
  // A block that fits, of `subs` handles and `np` pairs (nodes has `subs`
  // bits), its tag already chosen (see `tagFor`): counted once for its
  // maker, who hands it to HashMap::adoptCounted.
  static BranchBlock* allocateCounted(std::size_t subs, std::size_t np, std::uint8_t tag, std::uint64_t word,
                                      std::uint32_t nodes) {
    return make(pairOffset(subs) + np * sizeof(Pair), tag, masks(word, nodes), 1);
  }
  // The tag of a branch that fits: Full of nodes only is told apart.
  static constexpr std::uint8_t tagFor(std::uint8_t tag, std::uint32_t nodes) noexcept {
    return tag == tagOf(Kind::Full) && nodes == fullBitmap ? kFullOfNodesTag : tag;
  }
  // The pairs of a branch of `subs` handles.
  Pair* pairsAfter(std::size_t subs) noexcept {
    return std::launder(reinterpret_cast<Pair*>(reinterpret_cast<std::byte*>(this) + pairOffset(subs)));
  }
  const Pair* pairsAfter(std::size_t subs) const noexcept {
    return std::launder(reinterpret_cast<const Pair*>(reinterpret_cast<const std::byte*>(this) + pairOffset(subs)));
  }
  // Frees the memory; the caller has released the handles and destroyed the pairs.
  static void freeStorage(BranchBlock* b) noexcept {
    b->~BranchBlock();
    if constexpr (kAlign > alignof(std::max_align_t)) {
      ::operator delete(static_cast<void*>(b), std::align_val_t(kAlign));
    } else {
      std::free(static_cast<void*>(b));
    }
  }
  // Sets the tag (BitmapIndexed or Full), bitmap and nodeMap of a branch
  // that fits, edited in place.
  void reshape(std::uint8_t tag, std::uint64_t word, std::uint32_t nodes) noexcept {
    setTag(tagFor(tag, nodes));
    setWord(masks(word, nodes));
  }

 private:
  static constexpr std::uint64_t masks(std::uint64_t word, std::uint32_t nodes) noexcept {
    return static_cast<std::uint32_t>(word) | std::uint64_t{nodes} << 32;
  }
  static BranchBlock* make(std::size_t bytes, std::uint8_t tag, std::uint64_t word, std::uint32_t references) {
    void* mem;
    if constexpr (kAlign > alignof(std::max_align_t)) {
      mem = ::operator new(bytes, std::align_val_t(kAlign));
    } else {
      // Raw storage of the block's own size, taken where operator new would
      // take it, without the call through it: a path copy makes one per level.
      mem = std::malloc(bytes);
      if (mem == nullptr) throw std::bad_alloc();
    }
    return ::new (mem) BranchBlock(tag, word, references);
  }
  BranchBlock(std::uint8_t tag, std::uint64_t word, std::uint32_t references) noexcept
      : BlockHeader(tag, word, references) {}
  ~BranchBlock() = default;
};
static_assert(sizeof(BlockHeader) == 16);

template <class K, class V>
using BucketBlock = array::Block<L<K, V>>;


// How a node of a HashMap<K, V> is freed, by its tag: the free functions
// basis's drain calls for it (a type with no object of its own: the node is
// a Leaf, branch or bucket block). A branch destroys its pairs, releases its
// child nodes and frees its block. Of the children whose count reaches zero,
// all but the last join the drain's pending objects; the last, which the
// drain would take next, is freed next in the same loop, as if pushed and
// popped (the order the drain gives is kept, with no call and no entry per
// node on a path). A branch of pairs alone (the bottom of a trie, most of
// what a map frees) is freed without the loop. A branch reads its counts
// from its masks; one that waited on the drain's list past its room has
// lost its word to the link: basis calls `keepAtDeath` first, which keeps
// the counts where the count was, and `destroyKept`, which writes masks of
// those counts back.
template <class K, class V>
struct NodeFree final : BlockHeader {
  NodeFree() = delete;
  // A branch's counts, as `kept`: its handles, and (a branch that fits its
  // bitmap) its pairs above bit 8; a loose branch's word is its count.
  void keepAtDeath() const noexcept {
    if (tag() >= kLooseBitmapIndexedTag || (tag() & 1u) != 0) {
      const Counts counts = countsOf(tag(), word());
      setKept(static_cast<std::uint32_t>(counts.nodes | counts.pairs << 8));
    }
  }
  static void destroyKept(NodeFree* node) noexcept {
    const std::uint32_t kept = node->kept();
    if ((node->tag() & 1u) != 0) {
      // The handles first, then the pairs: the masks of those counts.
      const std::uint64_t nodes = (std::uint64_t{1} << (kept & 0xffu)) - 1;
      const std::uint64_t bitmap = (std::uint64_t{1} << ((kept & 0xffu) + (kept >> 8))) - 1;
      node->setWord(bitmap | nodes << 32);
    } else if (node->tag() >= kLooseBitmapIndexedTag) {
      node->setWord(kept);
    }
    destroy(node);
  }
  static void destroy(NodeFree* node) noexcept {
    if ((node->tag() & 1u) != 0 && (node->word() >> 32) == 0) {
      auto* b = static_cast<BranchBlock<K, V>*>(static_cast<BlockHeader*>(node));
      const auto np = static_cast<std::size_t>(std::popcount(static_cast<std::uint32_t>(node->word())));
      if (holdNothing(b->pairsAfter(0), np)) {
        BranchBlock<K, V>::freeStorage(b);
        return;
      }
    }
    free(node);
  }

 private:
  // A branch's handles and pairs, read from its tag and word: a branch that
  // fits its bitmap counts its masks' bits, a loose branch's word is its
  // count of handles (and it holds no pairs).
  struct Counts {
    std::size_t nodes;
    std::size_t pairs;
  };
  [[gnu::always_inline]] static Counts countsOf(std::uint8_t tag, std::uint64_t word) noexcept {
    if ((tag & 1u) != 0) {
      const auto bitmap = static_cast<std::uint32_t>(word);
      const auto nodes = static_cast<std::uint32_t>(word >> 32);
      return {static_cast<std::size_t>(std::popcount(nodes)), static_cast<std::size_t>(std::popcount(bitmap & ~nodes))};
    }
    return {static_cast<std::uint32_t>(word), 0};
  }
  // Whether the pairs need no destructor run: plain keys beside evaluated
  // plain values. Read without a call, so that such a branch is freed
  // without the loop's frame.
  [[gnu::always_inline]] static bool holdNothing(const InlinePair<K, V>* ps, std::size_t np) noexcept {
    if constexpr (std::is_trivially_destructible_v<K> && std::is_trivially_destructible_v<V>) {
      for (const InlinePair<K, V>* const end = ps + np; ps != end; ++ps) {
        if (!ps->pair.value.isInline()) return false;
      }
      return true;
    } else {
      return false;
    }
  }
  [[gnu::always_inline]] static void destroyPairs(InlinePair<K, V>* ps, std::size_t np) noexcept {
    if constexpr (!std::is_trivially_destructible_v<InlinePair<K, V>>) {
      std::size_t j = 0;
      for (; j + 2 <= np; j += 2) {
        destroyPair(ps[j]);
        destroyPair(ps[j + 1]);
      }
      if (j < np) destroyPair(ps[j]);
    }
  }
  // A child whose count reached zero before the branch's last such child:
  // pending on the drain. Out of line: a branch freed after a persistent
  // update has at most one such child, and only a map dropped whole more.
  [[gnu::noinline]] static void pend(BlockHeader* n) noexcept { basis::destroyCounted(static_cast<NodeFree*>(n)); }
  [[gnu::noinline]] static void free(BlockHeader* n) noexcept {
    for (;;) {
      // The branches read by their masks (the odd tags) are most of what a
      // trie frees: they are told apart first.
      const std::uint8_t tag = n->tag();
      if ((tag & 1u) == 0 && tag < kLooseBitmapIndexedTag) {
        switch (static_cast<Kind>(tag)) {
          case Kind::Leaf:
            delete static_cast<LeafBlock<K, V>*>(n);
            break;
          case Kind::Collision:
            BucketBlock<K, V>::destroy(static_cast<BucketBlock<K, V>*>(n));
            break;
          default:
            break;
        }
        return;
      }
      const Counts counts = countsOf(tag, n->word());
      n = freeBranch(static_cast<BranchBlock<K, V>*>(n), counts.nodes, counts.pairs);
      if (n == nullptr) return;
    }
  }
  // Frees branch b of ns handles and np pairs; returns the last child whose
  // count reached zero (null if none), which the caller frees next.
  [[gnu::always_inline]] static BlockHeader* freeBranch(BranchBlock<K, V>* b, std::size_t ns, std::size_t np) noexcept {
    static_assert(sizeof(HashMap<K, V>) == sizeof(BlockHeader*), "a child handle is its node's address");
    // The pairs first: what they hold is pending below the children, so the
    // last child dead is the last object pushed.
    destroyPairs(b->pairsAfter(ns), np);
    BlockHeader* const* c = reinterpret_cast<BlockHeader* const*>(b->subs());
    BlockHeader* next = nullptr;
    // The children of a node freed after a persistent update are mostly
    // held by the new version too, those of a map dropped whole mostly
    // not: the first child's count picks the loop. A handle moved out is
    // the empty node, which is immortal: the shared loop's decrement may
    // move its count (as a path copy's increment may), but the loop never
    // frees it. Four at a time: the loop's own steps cost as much as a
    // release.
    auto dropAll = [c, ns, &next](auto released) {
      auto drop = [&next, released](BlockHeader* child) {
        if (released(child)) {
          if (next != nullptr) pend(next);
          next = child;
        }
      };
      std::size_t i = 0;
      for (; i + 4 <= ns; i += 4) {
        drop(c[i]);
        drop(c[i + 1]);
        drop(c[i + 2]);
        drop(c[i + 3]);
      }
      for (; i < ns; ++i) drop(c[i]);
    };
    if (ns != 0 && c[0]->useCount() != 1) {
      dropAll([](BlockHeader* child) { return child->releaseShared() && !child->isImmortal(); });
    } else {
      dropAll([](BlockHeader* child) { return child->release(); });
    }
    BranchBlock<K, V>::freeStorage(b);
    return next;
  }
};

// The policy of a map's root handle (basis::CountedHandle): an empty map
// holds the shared empty node, and the last reference hands the node to
// basis's one loop, which frees it as NodeFree says. The release is out of
// line, so that a handle's death inlines one compare.
template <class K, class V>
struct RootHandle {
  static constexpr bool kNullable = false;
  static constexpr BlockHeader* empty() noexcept { return &emptyNode; }
  [[gnu::noinline]] static void release(BlockHeader* p) noexcept {
    if (p->release()) basis::destroyCounted(static_cast<NodeFree<K, V>*>(p));
  }
};

// Q looks keys of type K up without building a K: K names a probe type in
// basis::TransparentKey and Q converts to it (a std::string_view or a string
// literal for std::string keys). A K itself takes the plain overloads.
template <class Q, class K>
concept ProbeFor = requires { typename basis::TransparentKey<K>::probe; } &&
                   !std::same_as<std::remove_cvref_t<Q>, K> &&
                   std::convertible_to<const Q&, typename basis::TransparentKey<K>::probe>;

}  // namespace detail

// ---------------------------------------------------------------------------
// HashMap<K, V>: a persistent map from K to V, the handle of its root node.

namespace containers {

template <class K, class V>
class HashMap {
 public:
  using key_type = K;
  using mapped_type = V;
  using pair_type = L<K, V>;

  // The empty map. A copy shares the root node; the last handle frees it
  // (basis::CountedHandle; a moved-from map is empty).
  HashMap() noexcept = default;
  HashMap(const HashMap&) noexcept = default;
  HashMap(HashMap&&) noexcept = default;
  HashMap& operator=(const HashMap&) noexcept = default;
  HashMap& operator=(HashMap&&) noexcept = default;
  ~HashMap() {
    static_assert(detail::hasKeyHash<K>,
                  "hashgrove: the key type K has no hash: specialise basis::Hashable<K> (static hash(const K&) and "
                  "hashWithSalt(std::int64_t, const K&)), or std::hash<K>");
  }

  // The members below forward to the free operations and are defined in
  // hashgrove/internal/members.hpp. A probe Q (detail::ProbeFor: a string
  // view or literal for string keys) looks a key up without building one.

  // The map of the pairs, as `fromList` builds it: a repeated key keeps its
  // last value. O(n log32 n); hashes each key once; throws what hashing throws.
  HashMap(std::initializer_list<std::pair<K, V>> pairs);
  template <std::input_iterator It, std::sentinel_for<It> S>
  HashMap(It first, S last);

  // A pointer to the value bound to k, forced first, or null when k is absent:
  // no copy, valid while the map lives. O(log32 n); throws what forcing throws.
  const V* find(const K& k) const;
  template <detail::ProbeFor<K> Q>
  const V* find(const Q& k) const;
  // True when k is bound; forces nothing. O(log32 n); throws what hashing or ==
  // throws.
  bool contains(const K& k) const;
  template <detail::ProbeFor<K> Q>
  bool contains(const Q& k) const;
  // The value bound to k, forced. O(log32 n); throws basis::ErrorCall
  // "Data.HashMap.Internal.(!): key not found" as the free `at` does.
  const V& at(const K& k) const;
  template <detail::ProbeFor<K> Q>
  const V& at(const Q& k) const;

  // The number of pairs; visits every node. O(n): nodes keep no count, so
  // the map is not a std::ranges::sized_range (see below).
  std::int64_t size() const;

  // The stored pairs L<K, V> in trie order: `for (const auto& [k, v] : m)`,
  // v the stored basis::Lazy<V>. O(1) per step, stack bounded by the trie's
  // depth. Defined in hashgrove/internal/iterate.hpp.
  TrieIterator<K, V, detail::AsStoredPair<K, V>> begin() const;
  TrieIterator<K, V, detail::AsStoredPair<K, V>> end() const noexcept;

  // --- the node ---
  Kind kind() const noexcept { return detail::kindOfTag(root()->tag()); }
  // BitmapIndexed: the bitmap (Full: fullBitmap).
  Bitmap bitmap() const noexcept { return branch()->bitmap(); }
  // Leaf, Collision: the stored full hash.
  Hash nodeHash() const noexcept { return detail::splitHashOf(root()); }
  // BitmapIndexed, Full: the children. A pair held in the branch is seen
  // as a Leaf: `child(i)` then makes one (a new node holding copies of the
  // key and of the stored value).
  std::int64_t childCount() const noexcept { return static_cast<std::int64_t>(branch()->length()); }
  HashMap child(std::int64_t i) const;
  // Whether child i is a pair held in the branch; that pair, with its hash;
  // child i when it is a node.
  bool childIsPair(std::int64_t i) const noexcept { return branch()->isPair(static_cast<std::size_t>(i)); }
  const detail::InlinePair<K, V>& pairChild(std::int64_t i) const noexcept {
    HASHGROVE_ASSERT(childIsPair(i));
    const auto* b = branch();
    return b->pairs()[b->pairRank(static_cast<std::size_t>(i))];
  }
  const HashMap& subChild(std::int64_t i) const noexcept {
    HASHGROVE_ASSERT(i >= 0 && i < childCount() && !childIsPair(i));
    const auto* b = branch();
    return b->subs()[b->subRank(static_cast<std::size_t>(i))];
  }
  // The same for child i whose fragment bit f a walk that follows a hash
  // already has: no search for the i-th bit of the bitmap. O(1).
  bool childIsPair(std::int64_t i, Bitmap f) const noexcept {
    HASHGROVE_ASSERT(childIsPair(i) == ((branch()->pairMap() & f) != 0 && !branch()->isLoose()));
    (void)i;
    const auto* b = branch();
    return !b->isLoose() && (b->pairMap() & f) != 0;
  }
  const detail::InlinePair<K, V>& pairChild(std::int64_t i, Bitmap f) const noexcept {
    HASHGROVE_ASSERT(childIsPair(i, f));
    (void)i;
    const auto* b = branch();
    return b->pairs()[std::popcount(b->pairMap() & static_cast<std::uint32_t>(f - 1))];
  }
  const HashMap& subChild(std::int64_t i, Bitmap f) const noexcept {
    HASHGROVE_ASSERT(!childIsPair(i, f));
    const auto* b = branch();
    if (b->isLoose()) return b->subs()[i];
    return b->subs()[std::popcount(b->nodeMap() & static_cast<std::uint32_t>(f - 1))];
  }
  // Leaf: the pair.
  const L<K, V>& leaf() const noexcept { return static_cast<const detail::LeafBlock<K, V>*>(opaque(root()))->pair; }
  // Collision: the pairs.
  std::int64_t bucketSize() const noexcept { return bucketBlock()->length; }
  const L<K, V>* bucket() const noexcept { return bucketBlock()->slots(); }
  // The children as a new array, a pair as a Leaf; the pairs of a bucket as
  // an array sharing this node's block.
  array::Array<HashMap> childArray() const;
  array::Array<L<K, V>> bucketArray() const {
    return array::Array<L<K, V>>::share(const_cast<detail::BucketBlock<K, V>*>(bucketBlock()));
  }

  // The node itself: identity, and the right to write in place.
  const array::BlockHeader* node() const noexcept { return root(); }
  bool isUniqueNode() const noexcept { return root()->isHeldOnce(); }

  // Takes over a node under no reference yet (count 0) or already counted for
  // this handle (`adoptCounted`).
  static HashMap adopt(array::BlockHeader* p) noexcept {
    p->retain();
    return HashMap(p);
  }
  static HashMap adoptCounted(array::BlockHeader* p) noexcept { return HashMap(p); }

  // Mutable access for a holder of the only reference (building and editing
  // in place): child i, a node.
  HashMap& mutableSub(std::int64_t i) noexcept {
    HASHGROVE_ASSERT(root()->isHeldOnce());
    return const_cast<HashMap&>(subChild(i));
  }
  HashMap& mutableSub(std::int64_t i, Bitmap f) noexcept {
    HASHGROVE_ASSERT(root()->isHeldOnce());
    return const_cast<HashMap&>(subChild(i, f));
  }
  // Leaves the handle empty without a release, for an editor that has freed
  // its node itself (the node was held once and its children moved out).
  void forgetFreedNode() noexcept { h_.detach(); }

 private:
  explicit HashMap(array::BlockHeader* p) noexcept : h_(p, basis::adoptRef) {}
  // The node as the block its kind says it is. The empty barrier hides from
  // the optimiser that a handle may point at the static empty node,
  // which no caller reads as a branch, bucket or leaf (the kind is tested
  // first), but which would otherwise draw array-bounds warnings.
  static const array::BlockHeader* opaque(const array::BlockHeader* p) noexcept {
    __asm__("" : "+r"(p));
    return p;
  }
  const detail::BranchBlock<K, V>* branch() const noexcept {
    HASHGROVE_ASSERT(kind() == Kind::BitmapIndexed || kind() == Kind::Full);
    return static_cast<const detail::BranchBlock<K, V>*>(opaque(root()));
  }
  const detail::BucketBlock<K, V>* bucketBlock() const noexcept {
    HASHGROVE_ASSERT(kind() == Kind::Collision);
    return static_cast<const detail::BucketBlock<K, V>*>(opaque(root()));
  }
  array::BlockHeader* root() const noexcept { return h_.get(); }

  basis::CountedHandle<array::BlockHeader, detail::RootHandle<K, V>> h_;
};

}  // namespace containers

// `ptrEq`: true exactly when x and y are the same node. O(1).
template <class K, class V>
bool ptrEq(const HashMap<K, V>& x, const HashMap<K, V>& y) noexcept {
  return x.node() == y.node();
}
// `ptrEq` of two values: the same stored object (see basis::identical).
template <class V>
bool ptrEq(const basis::Lazy<V>& x, const basis::Lazy<V>& y) noexcept {
  return basis::identical(x, y);
}

}  // namespace hashgrove::internal

// A map is a range whose size takes a walk of the whole trie, so it does not
// model std::ranges::sized_range, whose size is constant time. A count kept in
// every branch would cost a sum over the children of each node that union,
// intersection, difference and the filters rebuild (up to one more visit of
// every child, which at 10^6 pairs is 16% of a union's time and 40% of a
// filter's) and memory the nodes are kept small to save; `null` is O(1).
template <class K, class V>
inline constexpr bool std::ranges::disable_sized_range<hashgrove::internal::containers::HashMap<K, V>> = true;

namespace hashgrove::internal::array {
// Child maps and bucket pairs are held in their slots as they are.
template <class K, class V>
struct StrictElement<HashMap<K, V>> : std::true_type {
  static HashMap<K, V> undefined() { return HashMap<K, V>(); }
};
template <class K, class V>
struct StrictElement<L<K, V>> : std::true_type {
  static L<K, V> undefined()
    requires std::default_initializable<K>
  {
    return L<K, V>{K{}, basis::Lazy<V>::defer([]() -> V { throw undefinedElementError(); })};
  }
};
}  // namespace hashgrove::internal::array

namespace hashgrove::internal {

// ---------------------------------------------------------------------------
// Hash fragments

// `hash`: the key's 64 hash bits as a Hash. Throws what the key's hash throws.
template <class K>
Hash hash(const K& k) {
  // A key type with no hash is reported once, by ~HashMap, not here as well.
  if constexpr (detail::hasKeyHash<K>) return static_cast<Hash>(basis::hash(k));
  else return 0;
}
namespace detail {
// Byte strings whose == compares their bytes: std::string (any allocator)
// and std::string_view.
template <class T>
inline constexpr bool isByteString = false;
template <class A>
inline constexpr bool isByteString<std::basic_string<char, std::char_traits<char>, A>> = true;
template <>
inline constexpr bool isByteString<std::basic_string_view<char, std::char_traits<char>>> = true;

// Whether the first and the last sizeof(W) of the n bytes at a and b
// (sizeof(W) <= n, the two overlapping where n < 2 sizeof(W)) are equal.
template <class W>
[[gnu::always_inline]] inline bool sameEnds(const char* a, const char* b, std::size_t n) noexcept {
  W a0, b0, a1, b1;
  __builtin_memcpy(&a0, a, sizeof(W));
  __builtin_memcpy(&b0, b, sizeof(W));
  __builtin_memcpy(&a1, a + n - sizeof(W), sizeof(W));
  __builtin_memcpy(&b1, b + n - sizeof(W), sizeof(W));
  return ((a0 ^ b0) | (a1 ^ b1)) == 0;
}

// Whether the n bytes at a and b are equal; up to 16 bytes by two
// overlapping loads from each side, inline.
[[gnu::always_inline]] inline bool sameBytes(const char* a, const char* b, std::size_t n) noexcept {
  if (n >= 8) return n > 16 ? __builtin_memcmp(a, b, n) == 0 : sameEnds<std::uint64_t>(a, b, n);
  if (n >= 4) return sameEnds<std::uint32_t>(a, b, n);
  // 0 to 3 bytes: the first, middle and last cover them all.
  return n == 0 || (a[0] == b[0] && a[n / 2] == b[n / 2] && a[n - 1] == b[n - 1]);
}
}  // namespace detail

// `sameKey`: a == b for two keys (or a key and a probe), in the caller's
// order: a leaf's stored key first, the searched key first in a bucket.
// Byte strings compare their lengths, then their bytes inline where
// std::string's == calls memcmp. Throws what the keys' == throws.
template <class A, class B>
[[gnu::always_inline]] inline bool sameKey(const A& a, const B& b) {
  if constexpr (detail::isByteString<A> && detail::isByteString<B>) {
    return a.size() == b.size() && detail::sameBytes(a.data(), b.data(), a.size());
  } else {
    return static_cast<bool>(a == b);
  }
}

// The fragment of h at shift s, 0 to 31 (0 past the hash's end, which only
// a damaged trie deeper than 13 levels can reach).
constexpr std::int64_t index(Hash h, Shift s) noexcept {
  return s < 64 ? static_cast<std::int64_t>((h >> s) & subkeyMask) : 0;
}
// The bitmap with the one bit of h's fragment at s.
constexpr Bitmap mask(Hash h, Shift s) noexcept { return Bitmap{1} << index(h, s); }
// The position of m's child in a packed child array: popcount(b & (m - 1)).
constexpr std::int64_t sparseIndex(Bitmap b, Bitmap m) noexcept { return std::popcount(b & (m - 1)); }
constexpr Shift nextShift(Shift s) noexcept { return s + bitsPerSubkey; }

namespace detail {
// The error of two keys of different hashes met where none of their
// fragments from the node's shift on differ (std::invalid_argument), built
// in libhashgrove.
[[noreturn]] void throwNoFragmentApart();
}  // namespace detail

// The first shift from s at which the fragments of h1 and h2 differ, where
// two pairs of different hashes meeting at shift s are pushed apart. O(1).
// Throws std::invalid_argument when they differ in no fragment from s on:
// the hashes then differ only above s, and a pair that sits where its own
// hash does not lead is found only in a damaged trie.
inline Shift splitShift(Hash h1, Hash h2, Shift s) {
  const Hash apart = s < 64 ? (h1 ^ h2) >> s : 0;
  if (apart == 0) [[unlikely]] detail::throwNoFragmentApart();
  return s + static_cast<Shift>(std::countr_zero(apart)) / bitsPerSubkey * bitsPerSubkey;
}

// ---------------------------------------------------------------------------
// Node builders

namespace detail {

// The children of the branch t one after another, in child order (or from
// the last, `Backward`), read from its masks once: at each step whether the
// child is a pair, and the pair or the node. A walk over every child uses
// it where `childIsPair(i)` would search the bitmap for each i. O(1) a step.
template <class K, class V, bool Backward = false>
class BranchChildren {
 public:
  explicit BranchChildren(const HashMap<K, V>& t) noexcept {
    const auto* b = static_cast<const BranchBlock<K, V>*>(t.node());
    left_ = b->length();
    pair_ = b->pairs();
    sub_ = b->subs();
    if (b->isLoose()) {
      // Every child a node: the one bit read stays a node's.
      rest_ = nodes_ = ~std::uint32_t{0};
      loose_ = true;
    } else {
      rest_ = b->fitBitmap();
      nodes_ = b->nodeMap();
    }
    if constexpr (Backward) {
      pair_ += b->pairCount();
      sub_ += b->subCount();
    }
  }
  explicit operator bool() const noexcept { return left_ != 0; }
  // The child's position.
  std::int64_t index() const noexcept {
    return Backward ? static_cast<std::int64_t>(left_) - 1 : static_cast<std::int64_t>(seen_);
  }
  bool isPair() const noexcept { return (nodes_ & bit()) == 0; }
  const InlinePair<K, V>& pair() const noexcept { return Backward ? pair_[-1] : *pair_; }
  const HashMap<K, V>& sub() const noexcept { return Backward ? sub_[-1] : *sub_; }
  void next() noexcept {
    if (isPair()) {
      pair_ += Backward ? -1 : 1;
    } else {
      sub_ += Backward ? -1 : 1;
    }
    if (!loose_) rest_ &= ~bit();
    --left_;
    ++seen_;
  }

 private:
  // The child's fragment bit (in a loose branch, a bit of nodes_).
  std::uint32_t bit() const noexcept {
    if constexpr (Backward) {
      return rest_ == 0 ? 0 : std::uint32_t{1} << (31 - std::countl_zero(rest_));
    } else {
      return rest_ & (0u - rest_);
    }
  }

  std::uint32_t rest_;
  std::uint32_t nodes_;
  bool loose_ = false;
  std::size_t left_;
  std::size_t seen_ = 0;
  const InlinePair<K, V>* pair_;
  const HashMap<K, V>* sub_;
};

template <class K, class V, class KK, class VV>
HashMap<K, V> makeLeaf(Hash h, KK&& k, VV&& v) {
  return HashMap<K, V>::adopt(new LeafBlock<K, V>(h, std::forward<KK>(k), std::forward<VV>(v)));
}

// Copies the pair p into dst. An evaluated value of a trivially copyable
// type is copied as the plain value, which skips the variant's dispatch.
template <class K, class V>
[[gnu::always_inline]] inline void copyPair(InlinePair<K, V>* dst, const InlinePair<K, V>& p) {
  if constexpr (std::is_trivially_copyable_v<K> && std::is_trivially_copyable_v<V>) {
    if (const V* x = p.pair.value.inlineValue()) {
      ::new (static_cast<void*>(dst)) InlinePair<K, V>{p.hash, L<K, V>{p.pair.key, basis::Lazy<V>(*x)}};
      return;
    }
  }
  ::new (static_cast<void*>(dst)) InlinePair<K, V>(p);
}
// Puts the pair of the Leaf c into dst: moved out when nothing else holds c.
template <class K, class V>
inline void movePairOut(InlinePair<K, V>* dst, HashMap<K, V>& c) {
  if constexpr (std::is_nothrow_move_constructible_v<L<K, V>>) {
    if (c.isUniqueNode()) {
      ::new (static_cast<void*>(dst)) InlinePair<K, V>{c.nodeHash(), std::move(const_cast<L<K, V>&>(c.leaf()))};
      return;
    }
  }
  ::new (static_cast<void*>(dst)) InlinePair<K, V>{c.nodeHash(), c.leaf()};
}

// node, the subtrie at shift d of keys sharing the fragments of h above it,
// under the one-child branches that lead to it from shift s (s <= d): each a
// block of one handle. node is a branch (a Leaf would be a pair there).
template <class K, class V>
HashMap<K, V> underOneChildBranches(HashMap<K, V> node, Hash h, Shift d, Shift s) {
  HASHGROVE_ASSERT(node.kind() != Kind::Leaf);
  while (d > s) {
    d -= bitsPerSubkey;
    const Bitmap b = mask(h, d);
    BranchBlock<K, V>* blk =
        BranchBlock<K, V>::allocateCounted(1, 0, tagOf(Kind::BitmapIndexed), b, static_cast<std::uint32_t>(b));
    ::new (static_cast<void*>(blk->subs())) HashMap<K, V>(std::move(node));
    node = HashMap<K, V>::adoptCounted(blk);
  }
  return node;
}

// A child of `branchApart`: of hash `hash`, a pair copied from the branch
// slot `held`, or, where held is null, made of the pair held elsewhere.
template <class K, class V>
struct PairFrom {
  Hash hash;
  const L<K, V>* pair;
  const InlinePair<K, V>* held;
  void operator()(InlinePair<K, V>* dst) const {
    if (held != nullptr) {
      copyPair(dst, *held);
    } else {
      ::new (static_cast<void*>(dst)) InlinePair<K, V>{hash, *pair};
    }
  }
};

// The smallest branch at shift s holding two children of the different
// hashes h1 and h2: one-child branches while their fragments agree, then
// the two ordered by fragment (never Full). Child 1 is the node *node1
// (shared: a Collision), or, where node1 is null, the pair c1; child 2
// likewise. The first child's pair is made first, and a throw leaves
// nothing behind. Throws std::invalid_argument where the hashes differ in
// no fragment from s on (see `splitShift`).
template <class K, class V>
HashMap<K, V> branchApart(Shift s, const PairFrom<K, V>& c1, const HashMap<K, V>* node1, const PairFrom<K, V>& c2,
                          const HashMap<K, V>* node2) {
  using Block = BranchBlock<K, V>;
  using Pair = InlinePair<K, V>;
  using Map = HashMap<K, V>;
  const Hash h1 = c1.hash;
  const Hash h2 = c2.hash;
  const bool sub1 = node1 != nullptr;
  const bool sub2 = node2 != nullptr;
  const Shift d = splitShift(h1, h2, s);
  const auto m1 = static_cast<std::uint32_t>(mask(h1, d));
  const auto m2 = static_cast<std::uint32_t>(mask(h2, d));
  const std::size_t ns = std::size_t{sub1} + sub2;
  Block* blk = Block::allocateCounted(ns, 2 - ns, tagOf(Kind::BitmapIndexed), m1 | m2,
                                      (sub1 ? m1 : 0u) | (sub2 ? m2 : 0u));
  // Each child's place among the pairs or among the handles: second where
  // the other child is of its sort and comes first by fragment.
  const bool firstIsLow = m1 < m2;
  const std::size_t at1 = sub1 == sub2 && !firstIsLow;
  const std::size_t at2 = sub1 == sub2 && firstIsLow;
  Pair* pairs = blk->pairsAfter(ns);
  try {
    if (!sub1) c1(pairs + at1);
    if (!sub2) {
      try {
        c2(pairs + at2);
      } catch (...) {
        if (!sub1) pairs[at1].~Pair();
        throw;
      }
    }
  } catch (...) {
    Block::freeStorage(blk);
    throw;
  }
  if (sub1) ::new (static_cast<void*>(blk->subs() + at1)) Map(*node1);
  if (sub2) ::new (static_cast<void*>(blk->subs() + at2)) Map(*node2);
  Map branch = Map::adoptCounted(blk);
  if (d == s) return branch;
  return underOneChildBranches(std::move(branch), h1, d, s);
}

// An array of n default-initialised T on the heap (no zeroing of trivial
// types), freed with its owner: std::unique_ptr<T[]>'s job for the fillers
// and the bulk builders, without <memory>.
template <class T>
class OwnedArray {
 public:
  OwnedArray() noexcept = default;
  explicit OwnedArray(std::size_t n) : p_(new T[n]) {}
  OwnedArray(const OwnedArray&) = delete;
  OwnedArray& operator=(const OwnedArray&) = delete;
  ~OwnedArray() { delete[] p_; }
  // Frees the array held and holds p.
  void reset(T* p) noexcept {
    delete[] p_;
    p_ = p;
  }
  T* get() const noexcept { return p_; }
  explicit operator bool() const noexcept { return p_ != nullptr; }
  T& operator[](std::size_t i) const noexcept { return p_[i]; }

 private:
  T* p_ = nullptr;
};

// Collects the n children of a new branch in order, then builds the block
// at once: a Leaf child, or a pair of another branch, is held inline. Until
// `finish`, an exception leaves nothing behind; a key or value copy that
// throws in `finish` frees the block and leaves the children given.
template <class K, class V>
class BranchFiller {
 public:
  using Map = HashMap<K, V>;
  using Pair = InlinePair<K, V>;

  BranchFiller(std::size_t n, std::uint8_t tag, std::uint64_t word) : n_(n), tag_(tag), word_(word) {
    if (n > kInline) spill_.reset(new Entry[n]);
  }
  BranchFiller(const BranchFiller&) = delete;
  BranchFiller& operator=(const BranchFiller&) = delete;
  ~BranchFiller() {
    if (!spill_) {
      for (std::size_t j = 0; j < filled_; ++j) local()[j].~Entry();
    }
    for (std::size_t j = 0; j < ownedCount_; ++j) owned()[j].~Pair();
  }

  template <class... Args>
  void emplace(Args&&... args) {
    HASHGROVE_ASSERT(filled_ < n_);
    if (spill_) {
      spill_[filled_].node = Map(std::forward<Args>(args)...);
    } else {
      ::new (static_cast<void*>(local() + filled_)) Entry{Map(std::forward<Args>(args)...), nullptr, false};
    }
    ++filled_;
  }
  // A pair (a Leaf child) given by its fields, held by the filler until
  // `finish` moves it into the block: no Leaf node is made for it.
  template <class KK, class VV>
  void emplacePair(Hash h, KK&& key, VV&& value) {
    if (filled_ >= kInline || spill_) {
      emplace(makeLeaf<K, V>(h, std::forward<KK>(key), std::forward<VV>(value)));
      return;
    }
    Pair* p = ::new (static_cast<void*>(owned() + ownedCount_)) Pair{h, L<K, V>{std::forward<KK>(key), std::forward<VV>(value)}};
    ++ownedCount_;
    ::new (static_cast<void*>(local() + filled_)) Entry{Map(), p, true};
    ++filled_;
  }
  // Child j of the branch t as it is there: a pair is copied into the new
  // block, a node shared. t must outlive `finish`.
  void emplaceChildOf(const Map& t, std::int64_t j) {
    if (t.childIsPair(j)) {
      emplaceHeldPair(t.pairChild(j));
    } else {
      emplace(t.subChild(j));
    }
  }
  // The pair p, held in a branch that outlives `finish`, copied into the
  // new block there.
  void emplaceHeldPair(const Pair& p) {
    HASHGROVE_ASSERT(filled_ < n_);
    Entry e{Map(), &p, false};
    if (spill_) {
      spill_[filled_] = std::move(e);
    } else {
      ::new (static_cast<void*>(local() + filled_)) Entry(std::move(e));
    }
    ++filled_;
  }
  std::size_t filled() const noexcept { return filled_; }
  // Child j when it is a single key or a bucket, as a node (a pair given by
  // its fields or taken from a branch becomes a Leaf); otherwise Empty.
  Map leafLike(std::size_t j) {
    const Entry& e = (spill_ ? spill_.get() : local())[j];
    if (e.pair != nullptr) return makeLeaf<K, V>(e.pair->hash, e.pair->pair.key, e.pair->pair.value);
    const Kind k = e.node.kind();
    return k == Kind::Leaf || k == Kind::Collision ? e.node : Map();
  }
  // Builds only the children given so far, with this tag and word.
  void cutDown(std::uint8_t tag, std::uint64_t word) noexcept {
    n_ = filled_;
    tag_ = tag;
    word_ = word;
  }

  // The branch, under no reference yet (count 0).
  BranchBlock<K, V>* finish() {
    HASHGROVE_ASSERT(filled_ == n_);
    Entry* es = spill_ ? spill_.get() : local();
    std::uint32_t mask = 0;
    std::uint32_t nodes = 0;
    const bool fits = BranchBlock<K, V>::fits(n_, tag_, word_);
    if (fits) {
      // Child j is the fragment of the bitmap's j-th bit: a pair sets bit j
      // of the pair mask, a node that fragment's bit of the nodeMap.
      auto w = static_cast<std::uint32_t>(word_);
      for (std::size_t j = 0; j < n_; ++j, w &= w - 1) {
        if (es[j].pair != nullptr || es[j].node.kind() == Kind::Leaf) {
          mask |= std::uint32_t{1} << j;
        } else {
          nodes |= w & (0u - w);
        }
      }
    } else {
      // A loose branch holds every child as a node: a pair becomes a Leaf.
      for (std::size_t j = 0; j < n_; ++j) {
        if (es[j].pair != nullptr) {
          es[j].node = makeLeaf<K, V>(es[j].pair->hash, es[j].pair->pair.key, es[j].pair->pair.value);
          es[j].pair = nullptr;
        }
      }
    }
    BranchBlock<K, V>* b = fits ? BranchBlock<K, V>::allocate(mask, tag_, word_, nodes)
                                : BranchBlock<K, V>::allocate(n_, mask, tag_, word_);
    Pair* out = b->pairs();
    std::size_t made = 0;
    try {
      for (std::uint32_t r = mask; r != 0; r &= r - 1) {
        Entry& e = es[std::countr_zero(r)];
        if (e.owned && std::is_nothrow_move_constructible_v<Pair>) {
          ::new (static_cast<void*>(out + made)) Pair(std::move(*const_cast<Pair*>(e.pair)));
        } else if (e.pair != nullptr) {
          copyPair(out + made, *e.pair);
        } else if constexpr (std::is_nothrow_move_constructible_v<L<K, V>>) {
          if (e.node.isUniqueNode()) {
            // A Leaf only this filler holds: its key and value move in.
            auto& p = const_cast<L<K, V>&>(e.node.leaf());
            ::new (static_cast<void*>(out + made)) Pair{e.node.nodeHash(), std::move(p)};
          } else {
            ::new (static_cast<void*>(out + made)) Pair{e.node.nodeHash(), e.node.leaf()};
          }
        } else {
          ::new (static_cast<void*>(out + made)) Pair{e.node.nodeHash(), e.node.leaf()};
        }
        ++made;
      }
    } catch (...) {
      for (std::size_t j = 0; j < made; ++j) out[j].~Pair();
      BranchBlock<K, V>::freeStorage(b);
      throw;
    }
    Map* subs = b->subs();
    std::size_t k = 0;
    for (std::size_t j = 0; j < n_; ++j) {
      if (((mask >> (j & 31)) & 1u) != 0 && j < 32) continue;
      ::new (static_cast<void*>(subs + k++)) Map(std::move(es[j].node));
    }
    return b;
  }

 private:
  struct Entry {
    Map node;
    const Pair* pair = nullptr;
    bool owned = false;  // the pair is the filler's own: moved into the block
  };
  static constexpr std::size_t kInline = 32;
  Entry* local() noexcept { return std::launder(reinterpret_cast<Entry*>(buf_)); }
  Pair* owned() noexcept { return std::launder(reinterpret_cast<Pair*>(ownedBuf_)); }

  std::size_t n_;
  std::uint8_t tag_;
  std::uint64_t word_;
  std::size_t filled_ = 0;
  std::size_t ownedCount_ = 0;
  OwnedArray<Entry> spill_;
  alignas(Entry) std::byte buf_[kInline * sizeof(Entry)];
  alignas(Pair) std::byte ownedBuf_[kInline * sizeof(Pair)];
};

template <class K, class V>
using BucketFiller = array::BlockFiller<L<K, V>>;

// A branch of n children (tag BitmapIndexed or Full) to fill child by child.
template <class K, class V>
BranchFiller<K, V> fillBranch(std::size_t n, Bitmap b) {
  return BranchFiller<K, V>(n, tagOf(b == fullBitmap ? Kind::Full : Kind::BitmapIndexed), b);
}
template <class K, class V>
HashMap<K, V> finish(BranchFiller<K, V>& f) {
  return HashMap<K, V>::adopt(f.finish());
}

// The children of a new branch gathered in child order before its block
// is laid out: the handles of its nodes, and its pairs as pointers (to a
// pair of a source branch, copied at layout, or to one made here, moved).
// The caller gives them in fragment order, each node with its bit. Until
// `layOut`, an exception releases everything gathered.
template <class K, class V>
class GatheredBranch {
 public:
  using Map = HashMap<K, V>;
  using Pair = InlinePair<K, V>;
  using Block = BranchBlock<K, V>;

  GatheredBranch() = default;
  GatheredBranch(const GatheredBranch&) = delete;
  GatheredBranch& operator=(const GatheredBranch&) = delete;
  ~GatheredBranch() {
    if ((ns_ | no_) != 0) release();
  }

  // The next child is the node n (fragment bit m); a Leaf is held as its pair.
  [[gnu::always_inline]] void node(std::uint32_t m, Map&& n) {
    if (n.kind() == Kind::Leaf) [[unlikely]] {
      leafPair(n);
      return;
    }
    ::new (static_cast<void*>(subs() + ns_)) Map(std::move(n));
    ++ns_;
    nodes_ |= m;
  }
  // The next child (fragment bit m) is the node n of a source branch, shared.
  void share(std::uint32_t m, const Map& n) {
    ::new (static_cast<void*>(subs() + ns_)) Map(n);
    ++ns_;
    nodes_ |= m;
  }
  // The next child is the pair p of a source branch, which outlives `layOut`.
  void pair(const Pair* p) { src_[np_++] = p; }
  // The next child is the pair of the Leaf n.
  [[gnu::noinline]] void leafPair(const Map& n) { ownPair(n.nodeHash(), n.leaf().key, n.leaf().value); }
  // The next child is the new pair (h, k, v).
  template <class VV>
  void ownPair(Hash h, const K& k, VV&& v) {
    Pair* p = ::new (static_cast<void*>(owned() + no_)) Pair{h, L<K, V>{k, std::forward<VV>(v)}};
    ++no_;
    ownedMask_ |= std::uint32_t{1} << np_;
    src_[np_++] = p;
  }

  // The branch of the children gathered over the bitmap b.
  Map layOut(Bitmap b) {
    const std::uint8_t tag = Block::tagFor(tagOf(b == fullBitmap ? Kind::Full : Kind::BitmapIndexed), nodes_);
    Block* blk = Block::allocateCounted(ns_, np_, tag, b, nodes_);
    Pair* out = blk->pairsAfter(ns_);
    std::uint32_t made = 0;
    try {
      for (; made < np_; ++made) {
        if constexpr (std::is_nothrow_move_constructible_v<Pair>) {
          if (((ownedMask_ >> made) & 1u) != 0) {
            ::new (static_cast<void*>(out + made)) Pair(std::move(*const_cast<Pair*>(src_[made])));
            continue;
          }
        }
        copyPair(out + made, *src_[made]);
      }
    } catch (...) {
      for (std::uint32_t k = 0; k < made; ++k) out[k].~Pair();
      Block::freeStorage(blk);
      throw;
    }
    Map* so = blk->subs();
    for (std::uint32_t k = 0; k < ns_; ++k) ::new (static_cast<void*>(so + k)) Map(std::move(subs()[k]));
    ns_ = 0;  // the handles moved out are empty: nothing left to release
    return Map::adoptCounted(blk);
  }
  // The one child gathered, when it is a pair (as a new Leaf), a Leaf or a
  // Collision, in place of a branch; otherwise Empty.
  Map soleLeafLike() {
    if (np_ == 1 && ns_ == 0) return makeLeaf<K, V>(src_[0]->hash, src_[0]->pair.key, src_[0]->pair.value);
    if (ns_ == 1 && np_ == 0) {
      const Kind k = subs()[0].kind();
      if (k == Kind::Leaf || k == Kind::Collision) return subs()[0];
    }
    return Map();
  }

 private:
  [[gnu::noinline]] void release() noexcept {
    for (std::uint32_t k = 0; k < ns_; ++k) subs()[k].~Map();
    for (std::uint32_t k = 0; k < no_; ++k) owned()[k].~Pair();
  }
  Map* subs() noexcept { return std::launder(reinterpret_cast<Map*>(subBuf_)); }
  Pair* owned() noexcept { return std::launder(reinterpret_cast<Pair*>(ownBuf_)); }

  std::uint32_t ns_ = 0;
  std::uint32_t np_ = 0;
  std::uint32_t no_ = 0;
  std::uint32_t nodes_ = 0;
  std::uint32_t ownedMask_ = 0;
  const Pair* src_[maxChildren];
  alignas(Map) std::byte subBuf_[maxChildren * sizeof(Map)];
  alignas(Pair) std::byte ownBuf_[maxChildren * sizeof(Pair)];
};

// How `editBranch` changes the children of a branch at position i.
enum class BranchEdit : std::uint8_t { Replace, Insert, Remove };

// Copies the n pairs at `in` to `out`, or moves them with `move` (given
// only where a move cannot throw). When a copy throws, the pairs made are
// destroyed and the exception passes on.
template <class K, class V>
[[gnu::always_inline]] inline void takePairs(InlinePair<K, V>* out, const InlinePair<K, V>* in, std::size_t n,
                                             bool move) {
  using Pair = InlinePair<K, V>;
  if constexpr (std::is_nothrow_move_constructible_v<Pair>) {
    if (move) {
      for (std::size_t k = 0; k < n; ++k) ::new (static_cast<void*>(out + k)) Pair(std::move(const_cast<Pair&>(in[k])));
      return;
    }
  }
  std::size_t k = 0;
  try {
    for (; k < n; ++k) copyPair(out + k, in[k]);
  } catch (...) {
    for (std::size_t j = 0; j < k; ++j) out[j].~Pair();
    throw;
  }
}

// Shares the n handles at `in` into `out`: each node's count goes up, with
// no test of the immortal flag. Only a damaged trie has the empty node in a
// branch; its count then moves, which nothing reads, and the free loop
// (NodeFree) never frees it.
template <class K, class V>
[[gnu::always_inline]] inline void shareHandles(HashMap<K, V>* out, const HashMap<K, V>* in, std::size_t n) noexcept {
  auto share = [](HashMap<K, V>* dst, const HashMap<K, V>& h) {
    auto* p = const_cast<array::BlockHeader*>(h.node());
    p->retainShared();
    ::new (static_cast<void*>(dst)) HashMap<K, V>(HashMap<K, V>::adoptCounted(p));
  };
  // Four at a time: the loop's own steps cost as much as a count's rise.
  std::size_t k = 0;
  for (; k + 4 <= n; k += 4) {
    share(out + k, in[k]);
    share(out + k + 1, in[k + 1]);
    share(out + k + 2, in[k + 2]);
    share(out + k + 3, in[k + 3]);
  }
  for (; k < n; ++k) share(out + k, in[k]);
}

// The n handles at `in` taken over by `out` from a block that is freed
// without releasing them: no count changes, and `in` is not written.
template <class K, class V>
[[gnu::always_inline]] inline void relocateHandles(HashMap<K, V>* out, const HashMap<K, V>* in, std::size_t n) noexcept {
  for (std::size_t k = 0; k < n; ++k) {
    ::new (static_cast<void*>(out + k))
        HashMap<K, V>(HashMap<K, V>::adoptCounted(const_cast<array::BlockHeader*>(in[k].node())));
  }
}

// Whether replacing child i (fragment bit f) of the branch src by a node (no
// Leaf), under the tag and word given, leaves src's tag, bitmap and masks as
// they are: src fits its bitmap, child i is a node, and the tag and word
// are src's.
template <class K, class V>
bool keepsShape(const BranchBlock<K, V>* src, std::uint32_t f, std::uint8_t tag, std::uint64_t word) noexcept {
  const std::uint8_t own = src->tag();
  return own < kLooseBitmapIndexedTag && own == BranchBlock<K, V>::tagFor(tag, src->nodeMap()) &&
         word == src->fitBitmap() && (src->nodeMap() & f) != 0;
}

// The branch src (see `keepsShape`) with its handle number r replaced by the
// node c, which it takes: the pairs copied, the other handles shared, the
// tag, bitmap and masks src's own. The pairs are copied first: when a copy
// throws, the new block is freed and c is left to the caller.
template <class K, class V>
[[gnu::always_inline]] inline HashMap<K, V> replaceSub(const BranchBlock<K, V>* src, std::size_t r, HashMap<K, V>& c) {
  using Block = BranchBlock<K, V>;
  using Map = HashMap<K, V>;
  const std::uint32_t nodes = src->nodeMap();
  const auto ns = static_cast<std::size_t>(std::popcount(nodes));
  const auto np = static_cast<std::size_t>(std::popcount(src->pairMap()));
  Block* b = Block::allocateCounted(ns, np, src->tag(), src->fitBitmap(), nodes);
  if (np != 0) {
    try {
      takePairs(b->pairsAfter(ns), src->pairsAfter(ns), np, false);
    } catch (...) {
      Block::freeStorage(b);
      throw;
    }
  }
  Map* out = b->subs();
  const Map* in = src->subs();
  shareHandles(out, in, r);
  ::new (static_cast<void*>(out + r)) Map(std::move(c));
  shareHandles(out + r + 1, in + r + 1, ns - r - 1);
  return Map::adoptCounted(b);
}

// The branch src (fitting its bitmap) with a new pair, which `emitPair`
// constructs at the address it is given, at fragment f (absent from src),
// under the tag and word given: the pairs copied, the handles shared, the
// new pair made first. What `editFittingBranch` makes of an Insert of a
// pair without an owner, with none of its other edits: inlined where a
// persistent insertion meets an empty slot, its commonest edit.
template <class K, class V, class EmitPair>
[[gnu::always_inline]] inline HashMap<K, V> withNewPair(const BranchBlock<K, V>* src, std::uint32_t f,
                                                        EmitPair& emitPair, std::uint8_t tag, std::uint64_t word) {
  using Block = BranchBlock<K, V>;
  using Pair = InlinePair<K, V>;
  HASHGROVE_ASSERT(std::popcount(f) == 1 && (src->fitBitmap() & f) == 0);
  const std::uint32_t nodes = src->nodeMap();
  const std::uint32_t oldPairs = src->pairMap();
  const auto ns = static_cast<std::size_t>(std::popcount(nodes));
  const auto np = static_cast<std::size_t>(std::popcount(oldPairs));
  const auto before = static_cast<std::size_t>(std::popcount(oldPairs & (f - 1)));
  Block* b = Block::allocateCounted(ns, np + 1, Block::tagFor(tag, nodes), word, nodes);
  Pair* out = b->pairsAfter(ns);
  const Pair* in = src->pairsAfter(ns);
  try {
    emitPair(out + before);
    try {
      takePairs(out, in, before, false);
      try {
        takePairs(out + before + 1, in + before, np - before, false);
      } catch (...) {
        for (std::size_t j = 0; j < before; ++j) out[j].~Pair();
        throw;
      }
    } catch (...) {
      out[before].~Pair();
      throw;
    }
  } catch (...) {
    Block::freeStorage(b);
    throw;
  }
  shareHandles(b->subs(), src->subs(), ns);
  return HashMap<K, V>::adoptCounted(b);
}

// The body of `editFittingBranch`. With Either, one body for a Replace
// and an Insert, which reads whether an old child is at f from src's masks
// (an Insert finds none): one instantiation where a caller makes both.
// Without MayMove, owner is null and the moving edit is not compiled.
template <BranchEdit Edit, bool MayMove, bool Either, class K, class V, class EmitPair>
HashMap<K, V> editFittingBranchAt(const BranchBlock<K, V>* src, std::uint32_t f, bool newIsPair, EmitPair& emitPair,
                                  HashMap<K, V>& c, std::uint8_t tag, std::uint64_t word, HashMap<K, V>* owner) {
  using Block = BranchBlock<K, V>;
  using Pair = InlinePair<K, V>;
  using Map = HashMap<K, V>;
  constexpr bool placesNew = Either || Edit != BranchEdit::Remove;
  if constexpr (!placesNew) newIsPair = false;
  HASHGROVE_ASSERT(std::popcount(f) == 1);
  HASHGROVE_ASSERT(owner == nullptr || (owner->node() == src && src->isHeldOnce()));
  const std::uint32_t oldNodes = src->nodeMap();
  const std::uint32_t oldPairs = src->pairMap();
  const bool oldIsPair = (Either || Edit != BranchEdit::Insert) && (oldPairs & f) != 0;
  const bool oldIsSub = Either ? (oldNodes & f) != 0 : Edit != BranchEdit::Insert && !oldIsPair;
  const bool newIsSub = placesNew && !newIsPair;
  const std::uint32_t nodes = newIsSub ? oldNodes | f : oldNodes & ~f;
  const auto npOld = static_cast<std::size_t>(std::popcount(oldPairs));
  const auto nsOld = static_cast<std::size_t>(std::popcount(oldNodes));
  const auto pairsBefore = static_cast<std::size_t>(std::popcount(oldPairs & (f - 1)));
  const auto subsBefore = static_cast<std::size_t>(std::popcount(oldNodes & (f - 1)));
  const std::size_t ns = nsOld - oldIsSub + newIsSub;
  Block* b = Block::allocateCounted(ns, npOld - oldIsPair + newIsPair, Block::tagFor(tag, nodes), word, nodes);
  // The children before i, the new one, and those after the old one, as
  // ranges of pairs and of handles: copied and shared, or, from the block
  // of an owner, moved (a pair) and taken over (a handle).
  const bool move = MayMove && owner != nullptr && std::is_nothrow_move_constructible_v<Pair>;
  Pair* out = b->pairsAfter(ns);
  Pair* in = const_cast<Pair*>(src->pairsAfter(nsOld));
  const std::size_t skip = pairsBefore + oldIsPair;
  try {
    // The new pair is made first, while the source is still whole.
    if (newIsPair) emitPair(out + pairsBefore);
    try {
      takePairs(out, in, pairsBefore, move);
      try {
        takePairs(out + pairsBefore + newIsPair, in + skip, npOld - skip, move);
      } catch (...) {
        for (std::size_t j = 0; j < pairsBefore; ++j) out[j].~Pair();
        throw;
      }
    } catch (...) {
      if (newIsPair) out[pairsBefore].~Pair();
      throw;
    }
  } catch (...) {
    Block::freeStorage(b);
    throw;
  }
  Map* so = b->subs();
  const Map* si = src->subs();
  const std::size_t after = subsBefore + oldIsSub;
  if (move) {
    relocateHandles(so, si, subsBefore);
    if (newIsSub) ::new (static_cast<void*>(so + subsBefore)) Map(std::move(c));
    relocateHandles(so + subsBefore + newIsSub, si + after, nsOld - after);
    // The old block keeps only the child the edit took out, if any, and
    // the pairs moved from: ended, and the block freed.
    if (oldIsSub) const_cast<Map&>(si[subsBefore]).~Map();
    if (oldIsPair) destroyPair(in[pairsBefore]);
    if constexpr (!std::is_trivially_destructible_v<K> || !std::is_trivially_destructible_v<V>) {
      for (std::size_t j = 0; j < npOld; ++j) {
        if (!(oldIsPair && j == pairsBefore)) in[j].~Pair();
      }
    }
    Block::freeStorage(const_cast<Block*>(src));
    owner->forgetFreedNode();
  } else {
    shareHandles(so, si, subsBefore);
    if (newIsSub) ::new (static_cast<void*>(so + subsBefore)) Map(std::move(c));
    shareHandles(so + subsBefore + newIsSub, si + after, nsOld - after);
  }
  return Map::adoptCounted(b);
}

// `editBranchWith` where the source and the result fit their bitmaps and
// the edited child's fragment is f (absent from src's bitmap for an
// Insert, present for a Replace or a Remove): the masks follow from the
// source's. With `owner`, the handle that alone holds src, the children
// move into the new block instead of being copied, src's block is freed
// here and `owner` is left empty for the result (see `editBranchWith`); a
// caller that never has an owner says so (MayMove false), and one that
// makes both a Replace and an Insert may have one body for the two
// (Either).
template <BranchEdit Edit, bool MayMove = true, bool Either = false, class K, class V, class EmitPair>
[[gnu::always_inline]] inline HashMap<K, V> editFittingBranch(const BranchBlock<K, V>* src, std::uint32_t f,
                                                              bool newIsPair, EmitPair& emitPair, HashMap<K, V>& c,
                                                              std::uint8_t tag, std::uint64_t word,
                                                              HashMap<K, V>* owner) {
  HASHGROVE_ASSERT(((src->fitBitmap() & f) != 0) == (Edit != BranchEdit::Insert));
  HASHGROVE_ASSERT(MayMove || owner == nullptr);
  static_assert(!Either || Edit != BranchEdit::Remove);
  constexpr BranchEdit kBody = Either ? BranchEdit::Replace : Edit;
  return editFittingBranchAt<kBody, MayMove, Either, K, V>(src, f, newIsPair, emitPair, c, tag, word, owner);
}

// `editBranchWith` where the source or the result is a loose branch: child
// by child.
template <class K, class V, class EmitPair>
[[gnu::noinline]] HashMap<K, V> editLooseBranch(const HashMap<K, V>& t, BranchEdit edit, std::size_t i,
                                                bool newIsPair, EmitPair& emitPair, HashMap<K, V>& c,
                                                std::uint8_t tag, std::uint64_t word) {
  using Block = BranchBlock<K, V>;
  using Pair = InlinePair<K, V>;
  using Map = HashMap<K, V>;
  const auto* src = static_cast<const Block*>(t.node());
  const std::size_t n = src->length();
  const std::size_t m = edit == BranchEdit::Insert ? n + 1 : edit == BranchEdit::Remove ? n - 1 : n;
  // The source position of each new position j: j, or j - 1 past an insert,
  // or j + 1 past a removal; the new child at i for Replace and Insert.
  auto from = [&](std::size_t j) -> std::size_t {
    if (j < i) return j;
    if (edit == BranchEdit::Insert) return j - 1;
    if (edit == BranchEdit::Remove) return j + 1;
    return j;
  };
  const bool placesNew = edit != BranchEdit::Remove;
  Map leaf;
  std::uint32_t mask = 0;
  if (Block::fits(m, tag, word)) {
    for (std::size_t j = 0; j < m; ++j) {
      const bool pair = placesNew && j == i ? newIsPair : src->isPair(from(j));
      if (pair) mask |= std::uint32_t{1} << j;
    }
  } else if (newIsPair) {
    // No pairs in a loose branch: the new pair becomes a Leaf.
    alignas(Pair) std::byte room[sizeof(Pair)];
    auto* made = reinterpret_cast<Pair*>(room);
    emitPair(made);
    try {
      leaf = makeLeaf<K, V>(made->hash, made->pair.key, made->pair.value);
    } catch (...) {
      made->~Pair();
      throw;
    }
    made->~Pair();
    newIsPair = false;
  }
  Map& node = leaf.kind() == Kind::Leaf ? leaf : c;
  Block* b = Block::allocate(m, mask, tag, word);
  Pair* out = b->pairs();
  const Pair* inPairs = src->pairs();
  const Map* inSubs = src->subs();
  std::size_t made = 0;
  try {
    for (std::uint32_t r = mask; r != 0; r &= r - 1) {
      const auto j = static_cast<std::size_t>(std::countr_zero(r));
      if (placesNew && j == i) {
        emitPair(out + made);
      } else {
        copyPair(out + made, inPairs[src->pairRank(from(j))]);
      }
      ++made;
    }
  } catch (...) {
    for (std::size_t j = 0; j < made; ++j) out[j].~Pair();
    Block::freeStorage(b);
    throw;
  }
  Map* subs = b->subs();
  std::size_t k = 0;
  for (std::size_t j = 0; j < m; ++j) {
    if (j < 32 && ((mask >> j) & 1u) != 0) continue;
    if (placesNew && j == i) {
      ::new (static_cast<void*>(subs + k++)) Map(std::move(node));
    } else {
      ::new (static_cast<void*>(subs + k++)) Map(inSubs[src->subRank(from(j))]);
    }
  }
  return Map::adopt(b);
}

// The core of the edits: the new child is the pair `emitPair` constructs at
// the address it is given (newIsPair), or the node c, moved from. With
// `owner` (t itself, a branch held once), the caller writes the result into
// t: t's children may have moved into it, t's block freed and t left empty.
template <class K, class V, class EmitPair>
HashMap<K, V> editBranchWith(const HashMap<K, V>& t, BranchEdit edit, std::size_t i, bool newIsPair,
                             EmitPair&& emitPair, HashMap<K, V>& c, std::uint8_t tag, std::uint64_t word,
                             std::uint32_t fragmentBit = 0, HashMap<K, V>* owner = nullptr) {
  using Block = BranchBlock<K, V>;
  const auto* src = static_cast<const Block*>(t.node());
  if (!src->isLoose()) {
    // The edited child's fragment: the bit the bitmaps differ in, at child
    // position i. A word that does not say so goes child by child.
    const std::uint32_t sw = src->fitBitmap();
    const auto w = static_cast<std::uint32_t>(word);
    const auto n = static_cast<std::size_t>(std::popcount(sw));
    const auto at = [sw, i](std::uint32_t f) { return static_cast<std::size_t>(std::popcount(sw & (f - 1))) == i; };
    switch (edit) {
      case BranchEdit::Replace:
        if (!Block::fits(n, tag, word) || w != sw || i >= n) break;
        return editFittingBranch<BranchEdit::Replace>(src, fragmentBit != 0 ? fragmentBit : nthBit(sw, i), newIsPair,
                                                      emitPair, c, tag, word, owner);
      case BranchEdit::Insert:
        if (!Block::fits(n + 1, tag, word) || (sw & ~w) != 0 || !at(w & ~sw)) break;
        return editFittingBranch<BranchEdit::Insert>(src, w & ~sw, newIsPair, emitPair, c, tag, word, owner);
      case BranchEdit::Remove:
        if (n == 0 || !Block::fits(n - 1, tag, word) || (w & ~sw) != 0 || !at(sw & ~w)) break;
        return editFittingBranch<BranchEdit::Remove>(src, sw & ~w, false, emitPair, c, tag, word, owner);
    }
  }
  return editLooseBranch<K, V>(t, edit, i, newIsPair, emitPair, c, tag, word);
}

// The branch t with child i replaced by c, with c inserted before child i, or
// without child i; the other children as they are (pairs copied, nodes
// shared), in one new block with the tag and word given. A Leaf c becomes a
// pair (moved out of a Leaf nothing else holds). A pair copy that throws
// frees the new block; t is unchanged.
template <class K, class V>
HashMap<K, V> editBranch(const HashMap<K, V>& t, BranchEdit edit, std::size_t i, HashMap<K, V> c, std::uint8_t tag,
                         std::uint64_t word, std::uint32_t fragmentBit = 0) {
  const auto* src = static_cast<const BranchBlock<K, V>*>(t.node());
  const bool newIsPair = edit != BranchEdit::Remove && c.node()->tag() == tagOf(Kind::Leaf);
  if (edit == BranchEdit::Replace && !newIsPair && !src->isLoose()) {
    const std::uint32_t f = fragmentBit != 0 ? fragmentBit : src->fragmentBitOf(i);
    if (keepsShape(src, f, tag, word)) {
      return replaceSub(src, static_cast<std::size_t>(std::popcount(src->nodeMap() & (f - 1))), c);
    }
  }
  HashMap<K, V> none;
  return editBranchWith<K, V>(
      t, edit, i, newIsPair, [&c](InlinePair<K, V>* dst) { movePairOut(dst, c); }, newIsPair ? none : c, tag, word,
      fragmentBit);
}
// The same with the new child the pair (h, k, v), built in the new block.
template <class K, class V, class KK, class VV>
HashMap<K, V> editBranchPair(const HashMap<K, V>& t, BranchEdit edit, std::size_t i, Hash h, KK&& k, VV&& v,
                             std::uint8_t tag, std::uint64_t word, std::uint32_t fragmentBit = 0) {
  HashMap<K, V> none;
  return editBranchWith<K, V>(
      t, edit, i, true,
      [&](InlinePair<K, V>* dst) {
        ::new (static_cast<void*>(dst)) InlinePair<K, V>{h, L<K, V>{std::forward<KK>(k), std::forward<VV>(v)}};
      },
      none, tag, word, fragmentBit);
}

template <class K, class V, class X>
HashMap<K, V> branchUpdateAt(const HashMap<K, V>& t, std::int64_t i, X&& x, std::uint8_t tag, std::uint64_t word,
                             std::uint32_t fragmentBit = 0) {
  return editBranch<K, V>(t, BranchEdit::Replace, static_cast<std::size_t>(i), HashMap<K, V>(std::forward<X>(x)), tag,
                          word, fragmentBit);
}
template <class K, class V, class X>
HashMap<K, V> branchInsertAt(const HashMap<K, V>& t, std::int64_t i, X&& x, std::uint8_t tag, std::uint64_t word) {
  return editBranch<K, V>(t, BranchEdit::Insert, static_cast<std::size_t>(i), HashMap<K, V>(std::forward<X>(x)), tag,
                          word);
}
template <class K, class V>
HashMap<K, V> branchDeleteAt(const HashMap<K, V>& t, std::int64_t i, std::uint8_t tag, std::uint64_t word) {
  return editBranch<K, V>(t, BranchEdit::Remove, static_cast<std::size_t>(i), HashMap<K, V>(), tag, word);
}

template <class K, class V>
HashMap<K, V> finish(BucketFiller<K, V>& f) {
  return HashMap<K, V>::adopt(f.finish());
}

// A branch of the given kind and word over the children of `a`.
template <class K, class V>
HashMap<K, V> branchFromArray(const array::Array<HashMap<K, V>>& a, Kind kind, std::uint64_t word) {
  BranchFiller<K, V> f(static_cast<std::size_t>(a.size()), tagOf(kind), word);
  for (const HashMap<K, V>& c : a) f.emplace(c);
  return finish(f);
}

// Makes the block of `a` a node with the given tag and word: in place when
// the array handle is the block's only reference, otherwise in a copy.
template <class E, class K, class V>
HashMap<K, V> nodeFromArray(array::Array<E>&& a, Kind kind, std::uint64_t word) {
  using Blk = array::Block<E>;
  Blk* b;
  if (a.isUnique()) {
    b = a.detach();
    b->setTag(tagOf(kind));
    b->setFullWord(word);
    return HashMap<K, V>::adoptCounted(b);
  }
  array::BlockFiller<E> f(static_cast<std::size_t>(a.size()), tagOf(kind), word);
  f.copyFrom(a.data(), static_cast<std::size_t>(a.size()));
  return HashMap<K, V>::adopt(f.finish());
}

}  // namespace detail

template <class K, class V>
HashMap<K, V> HashMap<K, V>::child(std::int64_t i) const {
  HASHGROVE_ASSERT(i >= 0 && i < childCount());
  if (childIsPair(i)) {
    const detail::InlinePair<K, V>& p = pairChild(i);
    return detail::makeLeaf<K, V>(p.hash, p.pair.key, p.pair.value);
  }
  return subChild(i);
}

template <class K, class V>
array::Array<HashMap<K, V>> HashMap<K, V>::childArray() const {
  const std::int64_t n = childCount();
  array::BlockFiller<HashMap> f(static_cast<std::size_t>(n));
  for (std::int64_t i = 0; i < n; ++i) f.emplace(child(i));
  return array::Array<HashMap>::adopt(f.finish());
}

// A Leaf node with hash h holding p.
template <class K, class V>
HashMap<K, V> Leaf(Hash h, L<K, V> p) {
  return detail::makeLeaf<K, V>(h, std::move(p.key), std::move(p.value));
}
// A BitmapIndexed node with bitmap b over the children (not checked).
template <class K, class V>
HashMap<K, V> BitmapIndexed(Bitmap b, array::Array<HashMap<K, V>> children) {
  return detail::branchFromArray<K, V>(children, Kind::BitmapIndexed, b);
}
// A Full node over the children (not checked).
template <class K, class V>
HashMap<K, V> Full(array::Array<HashMap<K, V>> children) {
  return detail::branchFromArray<K, V>(children, Kind::Full, fullBitmap);
}
// A Collision node with hash h over the pairs (not checked).
template <class K, class V>
HashMap<K, V> Collision(Hash h, array::Array<L<K, V>> pairs) {
  return detail::nodeFromArray<L<K, V>, K, V>(std::move(pairs), Kind::Collision, h);
}

// A Full node when b == fullBitmap, else a BitmapIndexed node with bitmap b;
// the caller gives popcount(b) children in bit order.
template <class K, class V>
HashMap<K, V> bitmapIndexedOrFull(Bitmap b, array::Array<HashMap<K, V>> children) {
  if (b == fullBitmap) return Full(std::move(children));
  return BitmapIndexed(b, std::move(children));
}

// True for a loose branch: children that do not fit its bitmap, all held
// as handles (only damaged tries have one).
template <class K, class V>
bool isLooseBranch(const HashMap<K, V>& t) noexcept {
  return t.node()->tag() >= detail::kLooseBitmapIndexedTag;
}

// Whether slot i of the branch t lies past its children: only a damaged
// (loose) branch has fewer children than its bitmap has bits.
template <class K, class V>
bool pastChildren(const HashMap<K, V>& t, std::size_t i) noexcept {
  return isLooseBranch(t) && i >= static_cast<std::size_t>(t.childCount());
}

// True for Leaf and Collision nodes.
template <class K, class V>
bool isLeafOrCollision(const HashMap<K, V>& t) noexcept {
  return t.kind() == Kind::Leaf || t.kind() == Kind::Collision;
}

// A Collision with hash h and the bucket [p1, p2].
template <class K, class V>
HashMap<K, V> collision(Hash h, L<K, V> p1, L<K, V> p2) {
  detail::BucketFiller<K, V> f(2, detail::tagOf(Kind::Collision), h);
  f.emplace(std::move(p1));
  f.emplace(std::move(p2));
  return detail::finish(f);
}

// ---------------------------------------------------------------------------
// Small operations on whole maps

// The empty map (the shared Empty node). O(1).
template <class K, class V>
HashMap<K, V> empty() noexcept {
  return HashMap<K, V>();
}

// A map of one pair, a Leaf; the value is stored unevaluated. O(1); hashes k
// once.
template <class K, class X, class V = typename array::detail::ElementOf<std::remove_cvref_t<X>>::type>
HashMap<K, V> singleton(const K& k, X&& v) {
  const Hash h = internal::hash(k);
  return detail::makeLeaf<K, V>(h, k, basis::Lazy<V>(std::forward<X>(v)));
}

// True exactly when the map is empty. O(1).
template <class K, class V>
bool null(const HashMap<K, V>& m) noexcept {
  return m.kind() == Kind::Empty;
}

// The number of pairs. O(n), linear in the size: nodes keep no counts, so
// every call walks the whole trie; keep the count beside the map rather than
// asking per operation (`null` is O(1)). Walks with an explicit stack, so
// even a damaged, arbitrarily deep trie is counted safely.
template <class K, class V>
std::int64_t size(const HashMap<K, V>& m) {
  std::int64_t n = 0;
  std::vector<const HashMap<K, V>*> stack{&m};
  while (!stack.empty()) {
    const HashMap<K, V>* t = stack.back();
    stack.pop_back();
    switch (t->kind()) {
      case Kind::Empty:
        break;
      case Kind::Leaf:
        n += 1;
        break;
      case Kind::Collision:
        n += t->bucketSize();
        break;
      default:
        for (detail::BranchChildren<K, V> c(*t); c; c.next()) {
          if (c.isPair()) {
            n += 1;
          } else {
            stack.push_back(&c.sub());
          }
        }
        break;
    }
  }
  return n;
}

template <class K, class V>
std::int64_t HashMap<K, V>::size() const {
  return internal::size(*this);
}

// ---------------------------------------------------------------------------
// LookupRes: a lookup's result with the key's position in its bucket.

template <class V>
class LookupRes {
 public:
  enum class Tag : std::uint8_t { Absent = 0, Present = 1 };

  // `Absent`.
  LookupRes() = default;
  // `Present` with the value (unevaluated) and the position (-1 for a Leaf).
  LookupRes(basis::Lazy<V> value, std::int64_t position)
      : value_(std::move(value)), position_(position) {}

  Tag tag() const noexcept { return value_ ? Tag::Present : Tag::Absent; }
  bool isPresent() const noexcept { return value_.has_value(); }
  const basis::Lazy<V>& value() const { return *value_; }
  std::int64_t position() const noexcept { return position_; }

 private:
  std::optional<basis::Lazy<V>> value_;
  std::int64_t position_ = 0;
};

template <class V>
LookupRes<V> Absent() {
  return LookupRes<V>();
}
template <class V>
LookupRes<V> Present(basis::Lazy<V> value, std::int64_t position) {
  return LookupRes<V>(std::move(value), position);
}

// The value of a Present result, nothing for Absent; the value unevaluated.
template <class V>
std::optional<basis::Lazy<V>> lookupResToMaybe(const LookupRes<V>& r) {
  if (!r.isPresent()) return std::nullopt;
  return r.value();
}

}  // namespace hashgrove::internal

namespace hashgrove {
using internal::HashMap;

// The tag of the type constructor `HashMap K`, for the interfaces over type
// constructors (Functor, Foldable, Traversable).
template <class K>
struct HashMapOf {
  template <class A>
  using apply = HashMap<K, A>;
};
}  // namespace hashgrove

template <class K, class V>
struct basis::TagOf<hashgrove::internal::HashMap<K, V>> {
  using type = hashgrove::HashMapOf<K>;
  using element = V;
};
