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
#include "hashgrove/internal/insert.hpp"
#include "hashgrove/internal/node.hpp"
#include "hashgrove/internal/update.hpp"

namespace hashgrove::internal {

namespace detail {

// The step of `insertModifying` (Inserts: x bound to an absent k) and of
// `adjust#` (an absent k leaves the map): the stored value of k (hash h)
// replaced by modify(stored value), called at once; the map kept when modify
// answers the very stored object. See update.hpp.
template <bool Inserts, class K, class V, class F>
struct ModifyKey {
  static constexpr bool kRebuildsPath = false;
  static constexpr bool kRemoves = false;
  Hash h;
  const K& k;
  const basis::Lazy<V>* x;  // Inserts: the value of an absent key
  F& modify;
  std::optional<basis::Lazy<V>> made{};

  Change<K, V> absent() const noexcept {
    if constexpr (Inserts) return Change<K, V>::pair(h, k, *x);
    return Change<K, V>::same();
  }
  Change<K, V> atPair(const PairPlace<K, V>& at) {
    if (at.hash() == h && internal::sameKey(at.pair().key, k)) {
      const basis::Lazy<V>& old = at.pair().value;
      made.emplace(modify(old));
      if (basis::identical(*made, old)) return Change<K, V>::same();
      return Change<K, V>::pair(h, k, *made, Change<K, V>::kMoveValue);
    }
    if constexpr (Inserts) return joinPair(at, h, k, *x);
    return Change<K, V>::same();
  }
  Change<K, V> atBucket(const HashMap<K, V>& t, Shift s) {
    const Hash hy = t.nodeHash();
    if (hy != h) {
      if constexpr (Inserts) return Change<K, V>::to(two<K, V>(s, h, k, *x, hy, t));
      return Change<K, V>::same();
    }
    const auto n = static_cast<std::size_t>(t.bucketSize());
    const std::int64_t i = bucketIndexOf(k, t.bucket(), t.bucketSize());
    if (i < 0) {
      if constexpr (Inserts) {
        return Change<K, V>::to(
            HashMap<K, V>::adopt(array::detail::snocTo(t.bucket(), n, L<K, V>{k, *x}, tagOf(Kind::Collision), h)));
      }
      return Change<K, V>::same();
    }
    const basis::Lazy<V>& old = t.bucket()[i].value;
    basis::Lazy<V> v2(modify(old));
    if (basis::identical(v2, old)) return Change<K, V>::same();
    return Change<K, V>::to(HashMap<K, V>::adopt(array::detail::updateAt(
        t.bucket(), n, static_cast<std::size_t>(i), L<K, V>{k, std::move(v2)}, tagOf(Kind::Collision), h)));
  }
};

}  // namespace detail

// m with x bound to an absent k, or the stored value of k replaced by
// modify(stored value) (called at once, its result stored as returned; the
// very stored object leaves m itself). Hashes k once; O(log32 n).
template <class K, class V, class F>
HashMap<K, V> insertModifying(std::type_identity_t<basis::Lazy<V>> x, F&& modify, const std::type_identity_t<K>& k,
                              const HashMap<K, V>& m) {
  const Hash h = internal::hash(k);
  detail::ModifyKey<true, K, V, F> step{h, k, &x, modify};
  return detail::updated(m, h, step);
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
  detail::ModifyKey<false, K, V, F> step{h, k, nullptr, modify};
  return detail::updated(m, h, step);
}

// m with the value of a present k replaced by a deferred f(stored value); m
// itself when k is absent. f is not called here. O(log32 n).
template <class K, class V, class F>
HashMap<K, V> adjust(F f, const std::type_identity_t<K>& k, const HashMap<K, V>& m) {
  auto modify = [&f](const basis::Lazy<V>& old) { return basis::Lazy<V>::defer([f, old]() { return f(old); }); };
  return adjust_raw<K, V>(modify, k, m);
}

// The moved-map forms: the same maps as above, with the nodes only m refers
// to edited in place (see update.hpp), so that `m = adjust(f, k,
// std::move(m))` copies no branch. Hashes k once, before m is touched; when
// `hash`, `==` or the function throws, m keeps exactly its pairs.
template <class K, class V, class F>
HashMap<K, V> insertModifying(std::type_identity_t<basis::Lazy<V>> x, F&& modify, const std::type_identity_t<K>& k,
                              HashMap<K, V>&& m) {
  const Hash h = internal::hash(k);
  detail::ModifyKey<true, K, V, F> step{h, k, &x, modify};
  detail::updateOwn(m, h, step);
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
  detail::ModifyKey<false, K, V, F> step{h, k, nullptr, modify};
  detail::updateOwn(m, h, step);
  return std::move(m);
}
template <class K, class V, class F>
HashMap<K, V> adjust(F f, const std::type_identity_t<K>& k, HashMap<K, V>&& m) {
  auto modify = [&f](const basis::Lazy<V>& old) { return basis::Lazy<V>::defer([f, old]() { return f(old); }); };
  return adjust_raw<K, V>(modify, k, std::move(m));
}

}  // namespace hashgrove::internal
