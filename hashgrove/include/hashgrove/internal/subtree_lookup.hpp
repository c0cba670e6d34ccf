#pragma once
// The search for a key by a hash already known, started below the root: the
// two-map walks (intersection, sub-map test) use it to look a key of one map
// up in the subtree of the other that sits at the same place.

#include <cstdint>

#include <basis/lazy.hpp>

#include "hashgrove/internal/node.hpp"

namespace hashgrove::internal::detail {

// The value bound to k (whose full hash is h) in the subtree t that sits at
// shift s, or null. Compares hashes before keys, the searched key first.
// Allocates nothing; never forces a value.
template <class K, class V>
const basis::Lazy<V>* lookupInSubtree(Hash h, const K& k, const HashMap<K, V>& subtree, Shift s) {
  const HashMap<K, V>* t = &subtree;
  for (;;) {
    switch (t->kind()) {
      case Kind::Empty:
        return nullptr;
      case Kind::BitmapIndexed:
      case Kind::Full: {
        std::int64_t j = index(h, s);
        const Bitmap m = mask(h, s);
        if (t->kind() == Kind::BitmapIndexed) {
          const Bitmap b = t->bitmap();
          if ((b & m) == 0) return nullptr;
          j = sparseIndex(b, m);
        }
        if (pastChildren(*t, static_cast<std::size_t>(j))) return nullptr;  // a damaged branch's empty slot
        if (t->childIsPair(j, m)) {
          const InlinePair<K, V>& p = t->pairChild(j, m);
          if (p.hash == h && internal::sameKey(k, p.pair.key)) return &p.pair.value;
          return nullptr;
        }
        t = &t->subChild(j, m);
        s = nextShift(s);
        break;
      }
      case Kind::Leaf:
        if (t->nodeHash() == h && internal::sameKey(k, t->leaf().key)) return &t->leaf().value;
        return nullptr;
      case Kind::Collision: {
        if (t->nodeHash() != h) return nullptr;
        const L<K, V>* pairs = t->bucket();
        for (std::int64_t i = 0, n = t->bucketSize(); i < n; ++i) {
          if (k == pairs[i].key) return &pairs[i].value;
        }
        return nullptr;
      }
      default:
        return nullptr;
    }
  }
}

}  // namespace hashgrove::internal::detail
