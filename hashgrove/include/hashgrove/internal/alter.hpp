#pragma once
// Alteration: one decision, through the caller's function, that inserts,
// replaces, removes or leaves a key alone, hashing the key once.
//
// `alter`, `update` and `alterFEager` look the key up once and, when
// something changes, walk again steered only by the hash bits and the bucket
// position (`insertKeyExists`, `deleteKeyExists`, `insertNewKey`), with no
// further key comparison. `alterF` defers the lookup until the function or a
// `Nothing` answer looks at it, and finishes with `insert'` or `delete'`.
//
// The caller's function receives the stored value as `basis::Lazy<V>` and
// answers with a std::optional of a V or a basis::Lazy<V>; answering the very
// value object it was given (same `basis::Lazy` cell) leaves the map itself.

#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>

#include <basis/error.hpp>
#include <basis/functor.hpp>
#include <basis/lazy.hpp>

#include "hashgrove/internal/delete.hpp"
#include "hashgrove/internal/edit_in_place.hpp"
#include "hashgrove/internal/insert.hpp"
#include "hashgrove/internal/lookup.hpp"
#include "hashgrove/internal/node.hpp"

namespace hashgrove::internal {

namespace detail {

// Position-steered walks: `w` holds the hash bits not yet consumed. A slot or
// position outside its array (a broken precondition) leaves the node as it is.
// A pair held in a branch on the path is replaced or removed where it is held.
template <class K, class V>
HashMap<K, V> insertKeyExistsWalk(std::int64_t p, Hash w, const K& k, const basis::Lazy<V>& x, const HashMap<K, V>& t) {
  switch (t.kind()) {
    case Kind::Empty:
      return t;
    case Kind::Leaf:
      return makeLeaf<K, V>(t.nodeHash(), k, x);
    case Kind::BitmapIndexed:
    case Kind::Full: {
      const Bitmap b = t.bitmap();
      const Hash f = w & subkeyMask;
      const Bitmap bit = Bitmap{1} << f;
      // A fragment the bitmap lacks leads to no child.
      if (t.kind() == Kind::BitmapIndexed && (b & bit) == 0) return t;
      const auto i =
          t.kind() == Kind::Full ? static_cast<std::size_t>(f) : static_cast<std::size_t>(sparseIndex(b, bit));
      if (i >= static_cast<std::size_t>(t.childCount())) return t;
      const auto at = static_cast<std::int64_t>(i);
      const std::uint8_t tag = tagOf(t.kind());
      if (t.childIsPair(at, bit)) {
        return editBranchPair<K, V>(t, BranchEdit::Replace, i, t.pairChild(at, bit).hash, k, x, tag, b,
                                    static_cast<std::uint32_t>(bit));
      }
      HashMap<K, V> sub = insertKeyExistsWalk(p, w >> bitsPerSubkey, k, x, t.subChild(at, bit));
      return branchUpdateAt(t, at, std::move(sub), tag, b, static_cast<std::uint32_t>(bit));
    }
    case Kind::Collision: {
      if (p < 0) return HashMap<K, V>();
      const auto n = static_cast<std::size_t>(t.bucketSize());
      if (static_cast<std::size_t>(p) >= n) return t;
      return HashMap<K, V>::adopt(array::detail::updateAt(t.bucket(), n, static_cast<std::size_t>(p),
                                                          L<K, V>{k, x}, tagOf(Kind::Collision), t.nodeHash()));
    }
  }
  __builtin_unreachable();
}

template <class K, class V>
Pruned<K, V> deleteKeyExistsWalk(std::int64_t p, Hash w, const HashMap<K, V>& t) {
  switch (t.kind()) {
    case Kind::Empty:
      return {t};
    case Kind::Leaf:
      return {};
    case Kind::BitmapIndexed:
    case Kind::Full: {
      const bool full = t.kind() == Kind::Full;
      const Bitmap b = t.bitmap();
      const Bitmap bit = Bitmap{1} << (w & subkeyMask);
      if (!full && (b & bit) == 0) return {t};  // no child there
      const auto i = full ? static_cast<std::size_t>(w & subkeyMask) : static_cast<std::size_t>(sparseIndex(b, bit));
      if (i >= static_cast<std::size_t>(t.childCount())) return {t};
      const auto at = static_cast<std::int64_t>(i);
      Pruned<K, V> sub;  // a pair on the path goes
      if (!t.childIsPair(at, bit)) sub = deleteKeyExistsWalk<K, V>(p, w >> bitsPerSubkey, t.subChild(at, bit));
      return full ? fullWithNewChild(t, i, std::move(sub)) : branchWithNewChild(t, b, bit, i, std::move(sub));
    }
    case Kind::Collision: {
      const auto n = static_cast<std::size_t>(t.bucketSize());
      if (n == 2) return {bucketWithout(t, p == 0 ? 0 : 1)};
      if (p < 0 || static_cast<std::size_t>(p) >= n) return {t};
      return {bucketWithout(t, static_cast<std::size_t>(p))};
    }
  }
  __builtin_unreachable();
}

// An answer as std::optional<basis::Lazy<V>>: the caller's function may
// answer with an optional of V or of basis::Lazy<V>.
template <class V, class R>
std::optional<basis::Lazy<V>> answer(R&& r) {
  if (!r) return std::nullopt;
  return basis::Lazy<V>(*std::forward<R>(r));
}

// The decision table of `alter` and `alterFEager`.
template <class K, class V>
HashMap<K, V> decide(const LookupHit<V>& found, std::optional<basis::Lazy<V>> answer, Hash h, const K& k,
                     const HashMap<K, V>& m) {
  if (!found) {
    if (!answer) return m;
    return insertNewKey<K, V>(h, k, std::move(*answer), m);
  }
  if (!answer) return deleteKeyExistsWalk<K, V>(found.position, h, m).node();
  if (basis::identical(*answer, *found.value)) return m;
  return insertKeyExistsWalk<K, V>(found.position, h, k, *answer, m);
}

// The in-place steps of the position-steered walks and of `insertNewKey`:
// the persistent walk below the branches held once, a pair such a branch
// holds edited where it is held.
template <class K, class V>
struct InsertKeyExistsStep : NoGrowth {
  std::int64_t p;
  Hash h;
  const K& k;
  const basis::Lazy<V>& x;
  bool atEnd(HashMap<K, V>& slot, Shift s) const {
    return replaceIfChanged(slot, insertKeyExistsWalk<K, V>(p, bitsFrom(h, s), k, x, slot));
  }
  bool atPair(const PairInOwnBranch<K, V>& at) const { return at.withPair(at.hash(), k, x); }
};

template <class K, class V>
struct DeleteKeyExistsStep : NoGrowth {
  std::int64_t p;
  Hash h;
  bool atEnd(HashMap<K, V>& slot, Shift s) const {
    return replaceIfChanged(slot, deleteKeyExistsWalk<K, V>(p, bitsFrom(h, s), slot).node());
  }
  static bool removesPair(const InlinePair<K, V>&) noexcept { return true; }  // a pair on the path goes
  static void settle(HashMap<K, V>& t, std::size_t i, Bitmap bit, bool emptied) {
    settleAfterRemoval(t, i, bit, emptied);
  }
};

template <class K, class V>
struct InsertNewKeyStep : NoGrowth {
  Hash h;
  const K& k;
  const basis::Lazy<V>& x;
  bool absent(HashMap<K, V>& t, Bitmap bit, std::size_t i, Shift) const {
    growInPlace(t, bit, i, makeLeaf<K, V>(h, k, x));
    return true;
  }
  bool atEnd(HashMap<K, V>& slot, Shift s) const {
    return replaceIfChanged(slot, insertNewKeyWalk<K, V>(h, k, x, s, slot));
  }
  bool atPair(const PairInOwnBranch<K, V>& at) const {
    NoCombine none;
    return insertAt<true>(at, h, k, x, none);
  }
};

// The decision table of `alter`, for a moved map edited in place.
template <class K, class V>
HashMap<K, V> decideInPlace(const LookupHit<V>& found, std::optional<basis::Lazy<V>> answer, Hash h, const K& k,
                            HashMap<K, V>&& m) {
  if (!found) {
    if (answer) {
      InsertNewKeyStep<K, V> step{{}, h, k, *answer};
      editInPlace(m, h, 0, step);
    }
    return std::move(m);
  }
  if (!answer) {
    DeleteKeyExistsStep<K, V> step{{}, found.position, h};
    editInPlace(m, h, 0, step);
    return std::move(m);
  }
  if (basis::identical(*answer, *found.value)) return std::move(m);
  InsertKeyExistsStep<K, V> step{{}, found.position, h, k, *answer};
  editInPlace(m, h, 0, step);
  return std::move(m);
}

}  // namespace detail

// m with k's pair replaced by (k, x), steered by k's hash h and its bucket
// position p (-1 in a Leaf) without comparing keys. Requires k present at p;
// a bucket reached with p < 0 becomes Empty, and a slot or position outside
// its array leaves that node unchanged. O(log32 n).
template <class K, class V>
HashMap<K, V> insertKeyExists(std::int64_t p, Hash h, const std::type_identity_t<K>& k,
                              std::type_identity_t<basis::Lazy<V>> x, const HashMap<K, V>& m) {
  return detail::insertKeyExistsWalk<K, V>(p, h, k, x, m);
}

// m without k, steered by its hash h and bucket position p, without comparing
// keys; collapses as `delete_` does. Requires k present at p; a slot or
// position outside its array leaves that node unchanged. O(log32 n).
template <class K, class V>
HashMap<K, V> deleteKeyExists(std::int64_t p, Hash h, const std::type_identity_t<K>& /*k*/, const HashMap<K, V>& m) {
  return detail::deleteKeyExistsWalk<K, V>(p, h, m).node();
}

// m with k inserted, replaced, removed or left alone as f (called at once
// with the stored value, or nothing) answers; m itself for an answer of
// nothing on an absent key or of the very stored value object. Hashes k once.
template <class K, class V, class F>
HashMap<K, V> alter(F&& f, const std::type_identity_t<K>& k, const HashMap<K, V>& m) {
  const Hash h = internal::hash(k);
  const LookupHit<V> found = lookupRecordCollision_raw(h, k, m);
  std::optional<basis::Lazy<V>> given;
  if (found) given = *found.value;
  return detail::decide<K, V>(found, detail::answer<V>(std::forward<F>(f)(std::move(given))), h, k, m);
}

// `alter` consulting f only for a present key: f(value) answers the new
// value or nothing (removal). m itself for an absent key.
template <class K, class V, class F>
HashMap<K, V> update(F&& f, const std::type_identity_t<K>& k, const HashMap<K, V>& m) {
  const Hash h = internal::hash(k);
  const LookupHit<V> found = lookupRecordCollision_raw(h, k, m);
  if (!found) return m;
  return detail::decide<K, V>(found, detail::answer<V>(std::forward<F>(f)(*found.value)), h, k, m);
}

// `alter` of a map handed over by value (moved): the same map, with the
// nodes only m refers to edited in place (see edit_in_place.hpp). Hashes k
// once; when `hash`, `==` or f throws, m keeps exactly its pairs.
template <class K, class V, class F>
HashMap<K, V> alter(F&& f, const std::type_identity_t<K>& k, HashMap<K, V>&& m) {
  const Hash h = internal::hash(k);
  const LookupHit<V> found = lookupRecordCollision_raw(h, k, m);
  std::optional<basis::Lazy<V>> given;
  if (found) given = *found.value;
  auto a = detail::answer<V>(std::forward<F>(f)(std::move(given)));
  return detail::decideInPlace<K, V>(found, std::move(a), h, k, std::move(m));
}

// `update` of a moved map, edited in place as `alter`'s moved form is.
template <class K, class V, class F>
HashMap<K, V> update(F&& f, const std::type_identity_t<K>& k, HashMap<K, V>&& m) {
  const Hash h = internal::hash(k);
  const LookupHit<V> found = lookupRecordCollision_raw(h, k, m);
  if (!found) return std::move(m);
  auto a = detail::answer<V>(std::forward<F>(f)(*found.value));
  return detail::decideInPlace<K, V>(found, std::move(a), h, k, std::move(m));
}

// `alterF` with the lookup done first: f receives the stored value (or
// nothing) as a std::optional<basis::Lazy<V>>, and answers a functor value F
// of optional values; the result is that functor value mapped to maps. The
// functor is the answer's tag (basis::Functor). Hashes k once.
template <class K, class V, class Fn>
auto alterFEager(Fn&& f, const std::type_identity_t<K>& k, const HashMap<K, V>& m) {
  const Hash h = internal::hash(k);
  const LookupHit<V> found = lookupRecordCollision_raw(h, k, m);
  std::optional<basis::Lazy<V>> given;
  if (found) given = *found.value;
  const auto fa = std::forward<Fn>(f)(std::move(given));
  return basis::fmap([found, h, k, m](const auto& a) { return detail::decide<K, V>(found, detail::answer<V>(a), h, k, m); },
                     fa);
}

// `alterF`: as `alterFEager`, but the lookup is a deferred value
// (basis::Lazy<std::optional<basis::Lazy<V>>>, handed to f when f takes one)
// that runs only when f or an answer of nothing examines it; an answer of a
// value is stored with `insert'`, nothing with `delete'`.
template <class K, class V, class Fn>
auto alterF(Fn&& f, const std::type_identity_t<K>& k, const HashMap<K, V>& m) {
  const Hash h = internal::hash(k);
  using Found = std::optional<basis::Lazy<V>>;
  auto mv = basis::Lazy<Found>::defer([h, k, m]() -> Found { return lookup_<K, V>(h, k, m); });
  // f sees the lookup deferred when it takes a basis::Lazy; a function that
  // takes the optional value itself demands it, and gets it forced.
  const auto fa = [&] {
    if constexpr (std::is_invocable_v<Fn&, const basis::Lazy<Found>&>) {
      return f(mv);
    } else {
      return f(mv.force());
    }
  }();
  return basis::fmap(
      [mv, h, k, m](const auto& a) {
        std::optional<basis::Lazy<V>> ans = detail::answer<V>(a);
        if (!ans) {
          if (!mv.force()) return m;
          return delete_<K, V>(h, k, m);
        }
        return insert_<K, V>(h, k, std::move(*ans), m);
      },
      fa);
}

// `alterFEager` under the entry point that takes two probe values, which it
// neither evaluates nor uses.
template <class K, class V, class P1, class P2, class Fn>
auto alterFWeird(const P1& /*probe1*/, const P2& /*probe2*/, Fn&& f, const std::type_identity_t<K>& k,
                 const HashMap<K, V>& m) {
  return alterFEager<K, V>(std::forward<Fn>(f), k, m);
}

// The errors of the internal-error probes, built once.
const basis::ErrorCall& testBottomError();
const basis::ErrorCall& bogusError();

// A constant whose evaluation always raises "Data.HashMap.alterF internal
// error: hit test_bottom".
template <class A = basis::Unit>
const basis::Lazy<A>& test_bottom() {
  static const basis::Lazy<A> bottom = basis::Lazy<A>::defer([]() -> A { throw testBottomError(); });
  return bottom;
}

// `bogus#`: raises "Data.HashMap.alterF internal error: hit bogus#".
[[noreturn]] void bogus_raw();

}  // namespace hashgrove::internal
