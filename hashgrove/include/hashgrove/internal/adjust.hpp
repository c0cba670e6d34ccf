#pragma once
// Insert-with and adjust: the value of one key changed through a function of
// its old value, in one walk with the key hashed once.
//
// A modifier (of `insertModifying` and `adjust#`) is called at once with the
// stored value (a basis::Lazy<V>) and its result, a V or a basis::Lazy<V>, is
// stored as it is; answering the very stored object leaves the map itself.
// `insertWith` and `adjust` store a deferred application of the caller's
// function instead and never call it themselves.

#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>

#include <basis/lazy.hpp>

#include "hashgrove/internal/bucket.hpp"
#include "hashgrove/internal/edit_in_place.hpp"
#include "hashgrove/internal/insert.hpp"
#include "hashgrove/internal/node.hpp"

namespace hashgrove::internal {

namespace detail {

// The stored value at the place `at` (a pair of key k, hash h) replaced by
// modify(stored value); the place kept when modify answers the very stored
// object.
template <class K, class At, class F>
auto modifyAt(const At& at, Hash h, const K& k, F& modify) {
  const auto& old = at.pair().value;
  std::remove_cvref_t<decltype(old)> v2(modify(old));
  if (basis::identical(v2, old)) return at.same();
  return at.withPair(h, k, std::move(v2));
}

// An adjustment's step at a place holding one pair: what change(stored
// value) makes of it when the pair's key is k (of hash h), the place kept
// otherwise.
template <class K, class At, class Change>
auto adjustAt(const At& at, Hash h, const K& k, Change&& change) {
  if (at.hash() != h || !(at.pair().key == k)) return at.same();
  return change(at.pair().value);
}

// `adjust#`'s step at a place holding one pair.
template <class K, class At, class F>
auto adjustModifyingAt(const At& at, Hash h, const K& k, F& modify) {
  return adjustAt(at, h, k, [&](const auto&) { return modifyAt(at, h, k, modify); });
}

// `insertModifying`'s step at a place holding one pair.
template <class K, class V, class F, class At>
auto insertModifyingAt(const At& at, Hash h, const K& k, const basis::Lazy<V>& x, F& modify) {
  return insertAtPair<true>(
      at, h, k, [&x]() -> const basis::Lazy<V>& { return x; },
      [&](const basis::Lazy<V>&) { return modifyAt(at, h, k, modify); });
}

template <class K, class V, class F>
HashMap<K, V> insertModifyingWalk(Hash h, const K& k, const basis::Lazy<V>& x, F& modify, Shift s,
                                  const HashMap<K, V>& t) {
  switch (t.kind()) {
    case Kind::Empty:
      return makeLeaf<K, V>(h, k, x);
    case Kind::Leaf:
      return insertModifyingAt(LeafNode<K, V>{t, s}, h, k, x, modify);
    case Kind::BitmapIndexed:
    case Kind::Full:
      return descend<true>(
          h, s, t, [&](const HashMap<K, V>& c) { return insertModifyingWalk(h, k, x, modify, nextShift(s), c); },
          [&](const auto& at) { return insertModifyingAt(at, h, k, x, modify); },
          [&](auto& grow) { return grow(makeLeaf<K, V>(h, k, x)); });
    case Kind::Collision: {
      const Hash hy = t.nodeHash();
      if (hy != h) return two<K, V>(s, h, k, x, hy, t);
      const auto n = static_cast<std::size_t>(t.bucketSize());
      const std::int64_t i = bucketIndexOf(k, t.bucket(), t.bucketSize());
      if (i < 0) {
        return HashMap<K, V>::adopt(array::detail::snocTo(t.bucket(), n, L<K, V>{k, x}, tagOf(Kind::Collision), h));
      }
      const basis::Lazy<V>& old = t.bucket()[i].value;
      basis::Lazy<V> v2(modify(old));
      if (basis::identical(v2, old)) return t;
      return HashMap<K, V>::adopt(array::detail::updateAt(t.bucket(), n, static_cast<std::size_t>(i),
                                                          L<K, V>{k, std::move(v2)}, tagOf(Kind::Collision), h));
    }
  }
  __builtin_unreachable();
}

template <class K, class V, class F>
HashMap<K, V> adjustWalk(Hash h, const K& k, F& modify, Shift s, const HashMap<K, V>& t) {
  switch (t.kind()) {
    case Kind::Empty:
      return t;
    case Kind::Leaf:
      return adjustModifyingAt(LeafNode<K, V>{t, s}, h, k, modify);
    case Kind::BitmapIndexed:
    case Kind::Full:
      return descend<true>(
          h, s, t, [&](const HashMap<K, V>& c) { return adjustWalk(h, k, modify, nextShift(s), c); },
          [&](const auto& at) { return adjustModifyingAt(at, h, k, modify); },
          [&](auto&) { return t; });
    case Kind::Collision: {
      if (t.nodeHash() != h) return t;
      const auto n = static_cast<std::size_t>(t.bucketSize());
      const std::int64_t i = bucketIndexOf(k, t.bucket(), t.bucketSize());
      if (i < 0) return t;
      const basis::Lazy<V>& old = t.bucket()[i].value;
      basis::Lazy<V> v2(modify(old));
      if (basis::identical(v2, old)) return t;
      return HashMap<K, V>::adopt(array::detail::updateAt(t.bucket(), n, static_cast<std::size_t>(i),
                                                          L<K, V>{k, std::move(v2)}, tagOf(Kind::Collision), h));
    }
  }
  __builtin_unreachable();
}

// Where `slot` is a Leaf of k held once: gives it modify's value, rewritten
// in place where it can be, and says whether the value changed; nothing
// where `slot` is not such a Leaf.
template <class K, class V, class F>
std::optional<bool> modifyOwnLeaf(HashMap<K, V>& slot, Hash h, const K& k, F& modify) {
  if (slot.kind() != Kind::Leaf || !slot.isUniqueNode() || slot.nodeHash() != h || !(slot.leaf().key == k)) {
    return std::nullopt;
  }
  basis::Lazy<V> v2(modify(slot.leaf().value));
  if (basis::identical(v2, slot.leaf().value)) return false;
  if (!rewritePair(slot.leaf(), k, std::move(v2))) slot = makeLeaf<K, V>(h, k, std::move(v2));
  return true;
}

// The in-place step of `insertModifying`: a new Leaf where the path ends in
// a branch held once, a Leaf held once or a pair such a branch holds
// rewritten in place, the persistent walk elsewhere.
template <class K, class V, class F>
struct InsertModifying : NoGrowth {
  Hash h;
  const K& k;
  const basis::Lazy<V>& x;
  F& modify;
  bool absent(HashMap<K, V>& t, Bitmap bit, std::size_t i, Shift) const {
    growInPlace(t, bit, i, makeLeaf<K, V>(h, k, x));
    return true;
  }
  bool atEnd(HashMap<K, V>& slot, Shift s) const {
    if (const std::optional<bool> changed = modifyOwnLeaf<K, V>(slot, h, k, modify)) return *changed;
    return replaceIfChanged(slot, insertModifyingWalk<K, V>(h, k, x, modify, s, slot));
  }
  bool atPair(const PairInOwnBranch<K, V>& at) const { return insertModifyingAt<K, V>(at, h, k, x, modify); }
};

// The in-place step of `adjust#`.
template <class K, class V, class F>
struct AdjustKey : NoGrowth {
  Hash h;
  const K& k;
  F& modify;
  bool atEnd(HashMap<K, V>& slot, Shift s) const {
    if (const std::optional<bool> changed = modifyOwnLeaf<K, V>(slot, h, k, modify)) return *changed;
    return replaceIfChanged(slot, adjustWalk<K, V>(h, k, modify, s, slot));
  }
  bool atPair(const PairInOwnBranch<K, V>& at) const { return adjustModifyingAt(at, h, k, modify); }
};

}  // namespace detail

// m with x bound to an absent k, or the stored value of k replaced by
// modify(stored value) (called at once, its result stored as returned; the
// very stored object leaves m itself). Hashes k once; O(log32 n).
template <class K, class V, class F>
HashMap<K, V> insertModifying(std::type_identity_t<basis::Lazy<V>> x, F&& modify, const std::type_identity_t<K>& k,
                              const HashMap<K, V>& m) {
  const Hash h = internal::hash(k);
  return detail::insertModifyingWalk<K, V>(h, k, x, modify, 0, m);
}

// m with v bound to an absent k, or k bound to a deferred f(v, stored value);
// f is not called here. Hashes k once; O(log32 n).
template <class K, class V, class F>
HashMap<K, V> insertWith(F f, const std::type_identity_t<K>& k, std::type_identity_t<basis::Lazy<V>> v,
                         const HashMap<K, V>& m) {
  auto modify = [&f, &v](const basis::Lazy<V>& old) {
    return basis::Lazy<V>::defer([f, v, old]() { return f(v, old); });
  };
  return insertModifying<K, V>(v, modify, k, m);
}

// `adjust#`: m with the value of a present k replaced by modify(stored value)
// (called at once, stored as returned); m itself when k is absent or modify
// answers the stored object. Hashes k once; O(log32 n).
template <class K, class V, class F>
HashMap<K, V> adjust_raw(F&& modify, const std::type_identity_t<K>& k, const HashMap<K, V>& m) {
  const Hash h = internal::hash(k);
  return detail::adjustWalk<K, V>(h, k, modify, 0, m);
}

// m with the value of a present k replaced by a deferred f(stored value); m
// itself when k is absent. f is not called here. O(log32 n).
template <class K, class V, class F>
HashMap<K, V> adjust(F f, const std::type_identity_t<K>& k, const HashMap<K, V>& m) {
  auto modify = [&f](const basis::Lazy<V>& old) { return basis::Lazy<V>::defer([f, old]() { return f(old); }); };
  return adjust_raw<K, V>(modify, k, m);
}

// The moved-map forms: the same maps as above, with the nodes only m refers
// to edited in place (see edit_in_place.hpp), so that `m = adjust(f, k,
// std::move(m))` copies no branch. Hashes k once, before m is touched; when
// `hash`, `==` or the function throws, m keeps exactly its pairs.
template <class K, class V, class F>
HashMap<K, V> insertModifying(std::type_identity_t<basis::Lazy<V>> x, F&& modify, const std::type_identity_t<K>& k,
                              HashMap<K, V>&& m) {
  const Hash h = internal::hash(k);
  detail::InsertModifying<K, V, F> step{{}, h, k, x, modify};
  detail::editInPlace(m, h, 0, step);
  return std::move(m);
}
template <class K, class V, class F>
HashMap<K, V> insertWith(F f, const std::type_identity_t<K>& k, std::type_identity_t<basis::Lazy<V>> v,
                         HashMap<K, V>&& m) {
  auto modify = [&f, &v](const basis::Lazy<V>& old) {
    return basis::Lazy<V>::defer([f, v, old]() { return f(v, old); });
  };
  return insertModifying<K, V>(v, modify, k, std::move(m));
}
template <class K, class V, class F>
HashMap<K, V> adjust_raw(F&& modify, const std::type_identity_t<K>& k, HashMap<K, V>&& m) {
  const Hash h = internal::hash(k);
  detail::AdjustKey<K, V, F> step{{}, h, k, modify};
  detail::editInPlace(m, h, 0, step);
  return std::move(m);
}
template <class K, class V, class F>
HashMap<K, V> adjust(F f, const std::type_identity_t<K>& k, HashMap<K, V>&& m) {
  auto modify = [&f](const basis::Lazy<V>& old) { return basis::Lazy<V>::defer([f, old]() { return f(old); }); };
  return adjust_raw<K, V>(modify, k, std::move(m));
}

}  // namespace hashgrove::internal
