// Long chains of every kind basis builds (deferred cells, a lazy list, a
// chain of function maps whose closures hold the functions below) freed from
// every kind of holder, at exit and at thread end, in both orders of
// construction, and on a 64 KiB thread: each child ends normally and frees
// the chain to its bottom.

#include <gtest/gtest.h>

#include <any>
#include <cstdint>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "basis/functor.hpp"
#include "basis/lazy.hpp"
#include "basis/lazy_list.hpp"
#include "depth_check.hpp"
#include "drop_basis.hpp"
#include "drop_check.hpp"
#include "drop_suites.hpp"

namespace {

using basis::Lazy;
using drop_check::Holder;
using drop_check::Kind;
using drop_check::MarkerRef;
using Int = std::int64_t;

// A million links from every holder (a tenth under the sanitizers, whose
// allocations cost ten times more), and ten million on a 64 KiB thread: a
// chain of ten million takes about 5 s to build and free on the machine,
// so the holders' cases keep to a million.
constexpr Int kDropDepth = depth_check::kSanitized ? 100'000 : 1'000'000;
constexpr Int kLongDropDepth = depth_check::kSanitized ? 1'000'000 : 10'000'000;
constexpr unsigned kSeconds = 60;

const std::vector<Kind>& kinds() { return drop_check::basisKinds(); }

DROP_CHECK_SUITES(AChainIsFreedToItsBottom, kinds, kDropDepth, kLongDropDepth, kSeconds, "Cells", "LazyList", "Closures");

}  // namespace
