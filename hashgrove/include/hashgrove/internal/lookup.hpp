#pragma once
// Lookup: finding one key, with or without its position in a bucket.
//
// The search walks from the root with shift 0, one fragment a level, down
// the branches' node children (see pathEnd) to where the path leaves them:
// a pair held in a branch, a Leaf or a Collision compares full hashes first
// and keys (searched key first) only on equal hashes. It allocates nothing
// and never forces a stored value. The walk is inlined into `lookup`,
// `member` and the other single-key reads, which are inlined in turn: a
// lookup is two short loops at the caller, with no call.

#include <bit>
#include <cstdint>
#include <optional>
#include <type_traits>

#include <basis/error.hpp>
#include <basis/lazy.hpp>

#include "hashgrove/internal/node.hpp"

namespace hashgrove::internal {

// `lookupRecordCollision#`'s result: the stored value (null when absent) and
// the key's position in its bucket, -1 in a Leaf. The pointer stays valid as
// long as the map it was found in.
template <class V>
struct LookupHit {
  const basis::Lazy<V>* value = nullptr;
  std::int64_t position = 0;
  explicit operator bool() const noexcept { return value != nullptr; }
};

namespace detail {

// The walk reads nodes by pointer, as node.hpp lays them out: the kind tag
// and the word (bitmap or hash) in the header, a branch's masks, child
// handles and pairs after it. Going from node to node, rather than from
// handle to handle, saves a load per level.

// The root node of m behind a barrier: the optimiser may not follow a handle
// it knows to be empty into the static empty node and then warn about
// the branch reads it cannot see are never made there.
template <class K, class V>
const array::BlockHeader* rootNode(const HashMap<K, V>& m) noexcept {
  const array::BlockHeader* n = m.node();
  __asm__("" : "+r"(n));
  return n;
}

// Where the path of hash h leaves the branches: the pair held in a branch
// on the path, or the node (Leaf, Collision or Empty) the path ends in, or
// neither when a branch on the path has no child for h's fragment.
template <class K, class V>
struct PathEnd {
  const InlinePair<K, V>* pair = nullptr;
  const array::BlockHeader* node = nullptr;
};

// The walk from the root. The top of a large map is Full branches of nodes
// only: while they last, a child is indexed by the fragment itself (`g`, the
// hash bits not used yet, shifted down), so that its address does not wait
// on a read of the node's masks. Below them, one short loop with no test of
// a node's kind: at each node n it shifts the word at nodeMap's place left by
// the complement of the fragment, which puts the fragment's bit on top: set,
// the child is a node, whose rank is the count of the bits left, less one,
// and n becomes that child. Every node but a branch that fits its bitmap
// holds 0 there (see HighWord in node.hpp), so the loop stops at the node
// where the path leaves the branches. Only there is the tag read: a branch
// (the odd tags) may hold h's pair, ranked by the bits of its bitmap shifted
// the same way that nodeMap lacks; any other node (Leaf, Collision, Empty,
// or a loose branch, which holds no pairs) is the end itself.
//
// The loop keeps `up`, the complement of the hash bits not used yet, whose
// low five bits are that shift. Below the root its sign bit is set (the bits
// above the hash are clear), so each level's arithmetic shift brings ones in
// from the top: the four-bit last fragment's complement gets its fifth bit,
// and once the hash is used up (only a damaged trie deeper than 13 levels
// gets there) the fragment is 0, as `index` says. The root of a map whose
// top is not a Full branch of nodes is read before the loop, since all 64
// bits of h may be set there. Inlined into every lookup.
template <class K, class V>
[[gnu::always_inline]] inline PathEnd<K, V> pathEnd(Hash h, const HashMap<K, V>& m) noexcept {
  using Block = BranchBlock<K, V>;
  // The node children of x, shifted left by u's low five bits, and the node
  // child whose bit is on top of them.
  const auto nodesOf = [](const array::BlockHeader* x, std::int64_t u) {
    return static_cast<const Block*>(x)->nodeMap() << (static_cast<std::uint32_t>(u) & subkeyMask);
  };
  const auto topChild = [](const array::BlockHeader* x, std::uint32_t nodes) {
    return static_cast<const Block*>(x)->subs()[std::popcount(nodes) - 1].node();
  };
  const array::BlockHeader* n = rootNode(m);
  std::int64_t up;
  std::uint32_t nodes;
  if (n->tag() == kFullOfNodesTag) {
    Hash g = h;
    do {
      n = static_cast<const Block*>(n)->subs()[g & subkeyMask].node();
      g >>= bitsPerSubkey;
    } while (n->tag() == kFullOfNodesTag);
    up = ~static_cast<std::int64_t>(g);
    nodes = nodesOf(n, up);
  } else {
    up = ~static_cast<std::int64_t>(h);
    nodes = nodesOf(n, up);
    if (static_cast<std::int32_t>(nodes) < 0) {
      n = topChild(n, nodes);
      up = ~static_cast<std::int64_t>(h >> bitsPerSubkey);
      nodes = nodesOf(n, up);
    }
  }
  while (static_cast<std::int32_t>(nodes) < 0) {
    n = topChild(n, nodes);
    up >>= bitsPerSubkey;
    nodes = nodesOf(n, up);
  }
  // Read afresh: the loop keeps no copy of a node's tag or bitmap for this.
  __asm__("" : "+r"(n), "+r"(up));
  if ((n->tag() & 1u) == 0) return {nullptr, n};
  // The children that are pairs, shifted the same way: the fragment's bit
  // on top when it is one of them, then their count is its rank plus one.
  const auto* b = static_cast<const Block*>(n);
  const std::uint32_t pairBits = (b->fitBitmap() << (static_cast<std::uint32_t>(up) & subkeyMask)) ^ nodes;
  if (static_cast<std::int32_t>(pairBits) >= 0) return {};
  const std::size_t rank = static_cast<std::uint32_t>(std::popcount(pairBits));
  const std::size_t handles = static_cast<std::uint32_t>(std::popcount(b->nodeMap()));
  using Pair = InlinePair<K, V>;
  const Pair* pair;
  if constexpr (alignof(Pair) <= alignof(HashMap<K, V>) && sizeof(Pair) % sizeof(HashMap<K, V>) == 0) {
    // The pairs follow the handles: the offset is one count of handle-sized
    // words, which one scaled add makes of the two counts.
    constexpr std::size_t words = sizeof(Pair) / sizeof(HashMap<K, V>);
    pair = std::launder(reinterpret_cast<const Pair*>(
        reinterpret_cast<const std::byte*>(b->subs()) + (handles + (rank - 1) * words) * sizeof(HashMap<K, V>)));
  } else {
    pair = b->pairs(handles) + (rank - 1);
  }
  if (pair == nullptr) __builtin_unreachable();  // lets the caller drop its test
  return {pair, nullptr};
}

// The first pair of a bucket whose key equals k (k first), or null. Out of
// line: buckets are rare, and the walks that inline the lookup stay short.
// k is a K, or a probe that compares with K's keys (see ProbeFor); a scalar
// is passed by value, so that the inlined walk need not keep it in memory.
template <class Q>
using KeyArg = std::conditional_t<std::is_scalar_v<Q>, Q, const Q&>;
template <class K, class V, class Q = K>
[[gnu::noinline]] const L<K, V>* bucketFind(KeyArg<Q> k, const L<K, V>* pairs, std::int64_t n) {
  for (std::int64_t i = 0; i < n; ++i) {
    if (internal::sameKey(k, pairs[i].key)) return &pairs[i];
  }
  return nullptr;
}

// The stored pair of k, whose hash is h, where its path ends (see pathEnd),
// or null: the full hash is compared first, the keys (searched key first)
// only on an equal hash.
template <class K, class V, class Q = K>
[[gnu::always_inline]] inline const L<K, V>* pairAt(const PathEnd<K, V>& e, Hash h, const Q& k) {
  if (e.pair != nullptr) {
    // Integer keys compare as cheaply as hashes, equal keys have equal
    // hashes, and their == has no effect to keep from running.
    if constexpr (std::is_integral_v<K> && std::is_same_v<Q, K>) {
      return k == e.pair->pair.key ? &e.pair->pair : nullptr;
    } else {
      return e.pair->hash == h && internal::sameKey(k, e.pair->pair.key) ? &e.pair->pair : nullptr;
    }
  }
  const array::BlockHeader* n = e.node;
  if (n == nullptr) return nullptr;
  // Read afresh, so that the walk keeps no copy of each node's tag for this.
  __asm__("" : "+r"(n));
  if (n->tag() == tagOf(Kind::Leaf)) {
    const L<K, V>& p = static_cast<const LeafBlock<K, V>*>(n)->pair;
    return splitHashOf(n) == h && internal::sameKey(k, p.key) ? &p : nullptr;
  }
  // The empty map, or a loose branch (no pairs) ends a path too.
  if (n->tag() != tagOf(Kind::Collision) || splitHashOf(n) != h) return nullptr;
  const auto* b = static_cast<const BucketBlock<K, V>*>(n);
  return bucketFind<K, V, Q>(k, b->slots(), b->length);
}

// then(the stored value of k, whose hash is h, or null), called apart where
// the path ends on a pair held in a branch and elsewhere, so that the pair's
// address flows into then's reads without a join.
template <class K, class V, class Q = K, class Then>
[[gnu::always_inline]] inline auto findValueThen(Hash h, const Q& k, const HashMap<K, V>& m, Then then) {
  const PathEnd<K, V> e = pathEnd(h, m);
  if (e.pair != nullptr) {
    const L<K, V>* p = pairAt<K, V, Q>(e, h, k);
    return then(p == nullptr ? nullptr : &e.pair->pair.value);
  }
  const L<K, V>* p = pairAt<K, V, Q>(e, h, k);
  return then(p == nullptr ? nullptr : &p->value);
}

// The stored value of k, whose hash is h, or null.
template <class K, class V, class Q = K>
[[gnu::always_inline]] inline const basis::Lazy<V>* findValue(Hash h, const Q& k, const HashMap<K, V>& m) {
  return findValueThen<K, V, Q>(h, k, m, [](const basis::Lazy<V>* v) { return v; });
}

// The stored value v as a lookup hands it out, or nothing for null. An
// evaluated value is built afresh from the plain value, so that the caller's
// optimiser sees which alternative the copy holds and drops its tests of it.
template <class V>
[[gnu::always_inline]] inline std::optional<basis::Lazy<V>> copyOut(const basis::Lazy<V>* v) {
  if (v == nullptr) return std::nullopt;
  if (const V* x = v->inlineValue()) return std::optional<basis::Lazy<V>>(std::in_place, *x);
  return *v;
}

// The value bound to k, whose hash is h, copied out, or nothing: copyOut on
// each of findValueThen's paths.
template <class K, class V>
[[gnu::always_inline]] inline std::optional<basis::Lazy<V>> lookupCopy(Hash h, const K& k, const HashMap<K, V>& m) {
  return findValueThen<K, V>(h, k, m, [](const basis::Lazy<V>* v) { return copyOut(v); });
}

}  // namespace detail

// `lookupRecordCollision#`: the value bound to k (whose hash is h) and its
// position, or absent. O(log32 n); allocates nothing; never forces the value.
template <class K, class V>
LookupHit<V> lookupRecordCollision_raw(Hash h, const std::type_identity_t<K>& k, const HashMap<K, V>& m) {
  const detail::PathEnd<K, V> e = detail::pathEnd(h, m);
  const L<K, V>* p = detail::pairAt<K, V>(e, h, k);
  if (p == nullptr) return {};
  if (e.pair != nullptr || e.node->tag() == detail::tagOf(Kind::Leaf)) return {&p->value, -1};
  return {&p->value, p - static_cast<const detail::BucketBlock<K, V>*>(e.node)->slots()};
}

// `lookupRecordCollision`: `Present` with the value and position, or `Absent`.
template <class K, class V>
LookupRes<V> lookupRecordCollision(Hash h, const std::type_identity_t<K>& k, const HashMap<K, V>& m) {
  const LookupHit<V> r = lookupRecordCollision_raw(h, k, m);
  if (!r) return Absent<V>();
  return Present<V>(*r.value, r.position);
}

// `lookup'`: the value bound to k, whose hash is h, or nothing.
template <class K, class V>
std::optional<basis::Lazy<V>> lookup_(Hash h, const std::type_identity_t<K>& k, const HashMap<K, V>& m) {
  return detail::lookupCopy<K, V>(h, k, m);
}

// `lookup#`: a pointer to the value bound to k as stored, or null. Hashes k
// once; O(log32 n); no allocation; the pointer lives as long as the map.
template <class K, class V>
[[gnu::always_inline]] inline const basis::Lazy<V>* lookup_raw(const std::type_identity_t<K>& k, const HashMap<K, V>& m) {
  return detail::findValue<K, V>(internal::hash(k), k, m);
}

// The value bound to k, unevaluated, or nothing. Hashes k once; O(log32 n).
template <class K, class V>
[[gnu::always_inline]] inline std::optional<basis::Lazy<V>> lookup(const std::type_identity_t<K>& k, const HashMap<K, V>& m) {
  return detail::lookupCopy<K, V>(internal::hash(k), k, m);
}

// True when k is bound in m; never forces the value. O(log32 n).
template <class K, class V>
[[gnu::always_inline]] inline bool member(const std::type_identity_t<K>& k, const HashMap<K, V>& m) {
  return lookup_raw(k, m) != nullptr;
}

// `!?`: `lookup` with the map first.
template <class K, class V>
std::optional<basis::Lazy<V>> atMaybe(const HashMap<K, V>& m, const std::type_identity_t<K>& k) {
  return lookup(k, m);
}

// The value bound to k, forced, or the default d (forced only when k is
// absent). Throws what forcing the value throws.
template <class K, class V>
V findWithDefault(std::type_identity_t<basis::Lazy<V>> d, const std::type_identity_t<K>& k,
                  const HashMap<K, V>& m) {
  if (const basis::Lazy<V>* v = lookup_raw(k, m)) return v->force();
  return d.force();
}
// The same as `findWithDefault`.
template <class K, class V>
V lookupDefault(std::type_identity_t<basis::Lazy<V>> d, const std::type_identity_t<K>& k,
                const HashMap<K, V>& m) {
  return findWithDefault<K, V>(std::move(d), k, m);
}

// Raises "Data.HashMap.Internal.(!): key not found" with the raising site of
// `!` on top of the caller's chain (the chain unchanged when frozen).
[[noreturn]] void throwKeyNotFound(const basis::CallStack& callers);

// `!`: the value bound to k, forced. Throws basis::ErrorCall "Data.HashMap.
// Internal.(!): key not found" when k is absent; what forcing throws
// otherwise. `callers` is the caller's call-site chain.
template <class K, class V>
const V& at(const HashMap<K, V>& m, const std::type_identity_t<K>& k, const basis::CallStack& callers = {}) {
  if (const basis::Lazy<V>* v = lookup_raw(k, m)) return v->force();
  throwKeyNotFound(callers);
}

}  // namespace hashgrove::internal
