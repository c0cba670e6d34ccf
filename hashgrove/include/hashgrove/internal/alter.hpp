#pragma once
// Alteration: one decision, through the caller's function, that inserts,
// replaces, removes or leaves a key alone, hashing the key once.
//
// `alter` and `update` are one walk: the step at the key's place calls the
// caller's function and makes its answer (update.hpp). `alterFEager` looks
// the key up once and, for each answer that changes something, walks again
// steered only by the hash bits and the bucket position (`insertKeyExists`,
// `deleteKeyExists`, `insertNewKey`), with no further key comparison. `alterF` defers the lookup until the function or a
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
#include "hashgrove/internal/update.hpp"
#include "hashgrove/internal/insert.hpp"
#include "hashgrove/internal/lookup.hpp"
#include "hashgrove/internal/node.hpp"

namespace hashgrove::internal {

namespace detail {

// An answer as std::optional<basis::Lazy<V>>: the caller's function may
// answer with an optional of V or of basis::Lazy<V>.
template <class V, class R>
std::optional<basis::Lazy<V>> answer(R&& r) {
  if (!r) return std::nullopt;
  return basis::Lazy<V>(*std::forward<R>(r));
}

// The step of `alter` (and of `update`, which consults f only for a present
// key): f called once, with the stored value of k (hash h) or nothing, and
// its answer inserted, stored (the caller's key with it), removed, or, for
// nothing on an absent key or the very stored value object, the map kept.
// See update.hpp.
template <bool OnlyPresent, class K, class V, class F>
struct AlterKey {
  static constexpr bool kRebuildsPath = false;
  static constexpr bool kRemoves = true;
  Hash h;
  const K& k;
  F& f;
  std::optional<basis::Lazy<V>> made{};

  // f's answer for the stored value *old, or for nothing (old null): one
  // call of f, whose argument is known only when it runs.
  [[gnu::noinline]] void answerFor(const basis::Lazy<V>* old) {
    std::optional<basis::Lazy<V>> given;
    if (old != nullptr) given = *old;
    made = answer<V>(f(std::move(given)));
  }
  // f's answer for an absent k: whether it binds a value (in `made`).
  bool answersAbsent() {
    if constexpr (OnlyPresent) {
      return false;
    } else {
      answerFor(nullptr);
      return made.has_value();
    }
  }
  // f's answer for the stored value `old`.
  void answerPresent(const basis::Lazy<V>& old) {
    if constexpr (OnlyPresent) {
      made = answer<V>(f(old));
    } else {
      answerFor(&old);
    }
  }
  Change<K, V> absent() {
    if (!answersAbsent()) return Change<K, V>::same();
    return Change<K, V>::pair(h, k, *made, Change<K, V>::kMoveValue);
  }
  Change<K, V> atPair(const PairPlace<K, V>& at) {
    if (at.hash() == h && internal::sameKey(at.pair().key, k)) {
      answerPresent(at.pair().value);
      if (!made) return Change<K, V>::gone();
      if (basis::identical(*made, at.pair().value)) return Change<K, V>::same();
      return Change<K, V>::pair(h, k, *made, Change<K, V>::kMoveValue);
    }
    if (!answersAbsent()) return Change<K, V>::same();
    return joinPair(at, h, k, *made);
  }
  Change<K, V> atBucket(const HashMap<K, V>& t, Shift s) {
    const Hash hy = t.nodeHash();
    if (hy != h) {
      if (!answersAbsent()) return Change<K, V>::same();
      return Change<K, V>::to(two<K, V>(s, h, k, *made, hy, t));
    }
    const auto n = static_cast<std::size_t>(t.bucketSize());
    const std::int64_t i = bucketIndexOf(k, t.bucket(), t.bucketSize());
    if (i < 0) {
      if (!answersAbsent()) return Change<K, V>::same();
      return Change<K, V>::to(
          HashMap<K, V>::adopt(array::detail::snocTo(t.bucket(), n, L<K, V>{k, *made}, tagOf(Kind::Collision), h)));
    }
    const basis::Lazy<V>& old = t.bucket()[i].value;
    answerPresent(old);
    if (!made) return bucketWithout(t, static_cast<std::size_t>(i));
    if (basis::identical(*made, old)) return Change<K, V>::same();
    return Change<K, V>::to(HashMap<K, V>::adopt(array::detail::updateAt(
        t.bucket(), n, static_cast<std::size_t>(i), L<K, V>{k, *made}, tagOf(Kind::Collision), h)));
  }
};

// The steps of the position-steered updates: k, known present, is found by
// its hash's fragments and its position p in a bucket (-1 in a Leaf or a
// pair), with no key compared. A slot or position outside its array (a
// broken precondition) leaves the node as it is.
template <class K, class V>
struct InsertKeyExists {
  static constexpr bool kRebuildsPath = false;
  static constexpr bool kRemoves = false;
  std::int64_t p;
  const K& k;
  const basis::Lazy<V>& x;
  static Change<K, V> absent() noexcept { return Change<K, V>::same(); }
  Change<K, V> atPair(const PairPlace<K, V>& at) const noexcept { return Change<K, V>::pair(at.hash(), k, x); }
  Change<K, V> atBucket(const HashMap<K, V>& t, Shift) const {
    // A bucket reached with p < 0 becomes Empty.
    if (p < 0) return Change<K, V>::to(HashMap<K, V>());
    const auto n = static_cast<std::size_t>(t.bucketSize());
    if (static_cast<std::size_t>(p) >= n) return Change<K, V>::same();
    return Change<K, V>::to(HashMap<K, V>::adopt(array::detail::updateAt(
        t.bucket(), n, static_cast<std::size_t>(p), L<K, V>{k, x}, tagOf(Kind::Collision), t.nodeHash())));
  }
};

template <class K, class V>
struct DeleteKeyExists {
  static constexpr bool kRebuildsPath = false;
  static constexpr bool kRemoves = true;
  std::int64_t p;
  static Change<K, V> absent() noexcept { return Change<K, V>::same(); }
  static Change<K, V> atPair(const PairPlace<K, V>&) noexcept { return Change<K, V>::gone(); }
  Change<K, V> atBucket(const HashMap<K, V>& t, Shift) const {
    const auto n = static_cast<std::size_t>(t.bucketSize());
    if (n == 2) return bucketWithout(t, p == 0 ? 0 : 1);
    if (p < 0 || static_cast<std::size_t>(p) >= n) return Change<K, V>::same();
    return bucketWithout(t, static_cast<std::size_t>(p));
  }
};

// The decision table of `alterFEager`, for one answer.
template <class K, class V>
HashMap<K, V> decide(const LookupHit<V>& found, std::optional<basis::Lazy<V>> answer, Hash h, const K& k,
                     const HashMap<K, V>& m) {
  if (!found) {
    if (!answer) return m;
    return insertNewKey<K, V>(h, k, std::move(*answer), m);
  }
  if (!answer) {
    DeleteKeyExists<K, V> step{found.position};
    return updated(m, h, step);
  }
  if (basis::identical(*answer, *found.value)) return m;
  InsertKeyExists<K, V> step{found.position, k, *answer};
  return updated(m, h, step);
}

}  // namespace detail

// m with k's pair replaced by (k, x), steered by k's hash h and its bucket
// position p (-1 in a Leaf) without comparing keys. Requires k present at p;
// a bucket reached with p < 0 becomes Empty, and a slot or position outside
// its array leaves that node unchanged. O(log32 n).
template <class K, class V>
HashMap<K, V> insertKeyExists(std::int64_t p, Hash h, const std::type_identity_t<K>& k,
                              std::type_identity_t<basis::Lazy<V>> x, const HashMap<K, V>& m) {
  detail::InsertKeyExists<K, V> step{p, k, x};
  return detail::updated(m, h, step);
}

// m without k, steered by its hash h and bucket position p, without comparing
// keys; collapses as `delete_` does. Requires k present at p; a slot or
// position outside its array leaves that node unchanged. O(log32 n).
template <class K, class V>
HashMap<K, V> deleteKeyExists(std::int64_t p, Hash h, const std::type_identity_t<K>& /*k*/, const HashMap<K, V>& m) {
  detail::DeleteKeyExists<K, V> step{p};
  return detail::updated(m, h, step);
}

// m with k inserted, replaced, removed or left alone as f (called at once
// with the stored value, or nothing) answers; m itself for an answer of
// nothing on an absent key or of the very stored value object. Hashes k once.
template <class K, class V, class F>
HashMap<K, V> alter(F&& f, const std::type_identity_t<K>& k, const HashMap<K, V>& m) {
  const Hash h = internal::hash(k);
  detail::AlterKey<false, K, V, F> step{h, k, f};
  return detail::updated(m, h, step);
}

// `alter` consulting f only for a present key: f(value) answers the new
// value or nothing (removal). m itself for an absent key.
template <class K, class V, class F>
HashMap<K, V> update(F&& f, const std::type_identity_t<K>& k, const HashMap<K, V>& m) {
  const Hash h = internal::hash(k);
  detail::AlterKey<true, K, V, F> step{h, k, f};
  return detail::updated(m, h, step);
}

// `alter` of a map handed over by value (moved): the same map, with the
// nodes only m refers to edited in place (see update.hpp). Hashes k once;
// when `hash`, `==`, f, a copy or an allocation throws, m keeps exactly its
// pairs.
template <class K, class V, class F>
HashMap<K, V> alter(F&& f, const std::type_identity_t<K>& k, HashMap<K, V>&& m) {
  const Hash h = internal::hash(k);
  detail::AlterKey<false, K, V, F> step{h, k, f};
  detail::updateOwn(m, h, step);
  return std::move(m);
}

// `update` of a moved map, edited in place as `alter`'s moved form is.
template <class K, class V, class F>
HashMap<K, V> update(F&& f, const std::type_identity_t<K>& k, HashMap<K, V>&& m) {
  const Hash h = internal::hash(k);
  detail::AlterKey<true, K, V, F> step{h, k, f};
  detail::updateOwn(m, h, step);
  return std::move(m);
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
