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

// A node whose destructor looks at a Ref the program keeps, the one being
// reset, while the reset frees the node and what it held.
struct ResetWatcher : basis::RefCounted {
  basis::Ref<ResetWatcher> child;
  ~ResetWatcher();
};
basis::Ref<ResetWatcher> watchedRoot;
std::vector<bool> rootSeenNull;  // a destructor's view of watchedRoot, in order
bool replaceRootAtLeaf = false;

ResetWatcher::~ResetWatcher() {
  rootSeenNull.push_back(watchedRoot == nullptr);
  if (replaceRootAtLeaf && !child) {
    replaceRootAtLeaf = false;
    watchedRoot = basis::makeRef<ResetWatcher>();
  }
}

TEST(DropRef, AResetRefIsNullBeforeAnyDestructorRuns) {
  watchedRoot = basis::makeRef<ResetWatcher>();
  watchedRoot->child = basis::makeRef<ResetWatcher>();
  rootSeenNull.clear();
  watchedRoot.reset();
  EXPECT_EQ(rootSeenNull, (std::vector<bool>{true, true}));

  // A destructor may give that Ref a new target, which it keeps.
  watchedRoot = basis::makeRef<ResetWatcher>();
  watchedRoot->child = basis::makeRef<ResetWatcher>();
  replaceRootAtLeaf = true;
  watchedRoot.reset();
  EXPECT_TRUE(watchedRoot);
  watchedRoot.reset();
}

}  // namespace
