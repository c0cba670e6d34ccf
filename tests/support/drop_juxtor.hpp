#pragma once
// The chain juxtor builds, as a drop_check kind: the levels of a lazy unzip.

#include <any>
#include <cstdint>
#include <utility>

#include "basis/lazy_list.hpp"
#include "drop_check.hpp"
#include "juxtor/juxtor.hpp"

namespace drop_check {

// The unzip of `depth` pairs whose left side was read to its end, so the
// right side alone holds every level.
inline std::any unzipped(std::int64_t depth, MarkerRef bottom) {
  using Int = std::int64_t;
  using Pair = std::pair<Int, Int>;
  using basis::List;
  auto xs = List<Pair>::lazy([bottom] { return List<Pair>(); });
  for (Int i = 0; i < depth; ++i) xs = List<Pair>::cons(Pair(i, -i), std::move(xs));
  auto halves = juxtor::unzip(xs);
  List<Int> at = halves.first;
  while (auto u = at.uncons()) {
    List<Int> rest = u->second;
    at = std::move(rest);
  }
  return halves;
}

}  // namespace drop_check
