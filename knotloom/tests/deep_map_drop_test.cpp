// A Fix whose layer holds a map of its children, a million levels deep (a
// tenth under the sanitizers), dropped on the main thread and on a 256 KiB thread, alone and beside a
// copy: the cells and the map's nodes are freed through basis's one loop.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

#include <hashgrove/strict.hpp>
#include <knotloom/fixpoints.hpp>

#include "deep_drop.hpp"

namespace {

using drop_check::MarkerRef;

// The layer: the children by key, and a marker at the bottom.
template <class R>
struct MapLayer {
  hashgrove::HashMap<int, R> kids;
  MarkerRef mark;
};
struct MapLayerOf {
  template <class R>
  using apply = MapLayer<R>;
};
using Tree = knotloom::Fix<MapLayerOf>;

Tree fixChain(std::int64_t depth, MarkerRef bottom) {
  Tree t(MapLayer<Tree>{{}, std::move(bottom)});
  for (std::int64_t i = 0; i < depth; ++i) {
    t = Tree(MapLayer<Tree>{hashgrove::strict::insert(0, std::move(t), hashgrove::HashMap<int, Tree>()), {}});
  }
  return t;
}

TEST(DeepMapDrop, AFixOfMapsAMillionLevelsDeepIsFreedWithItsCopyOnTheMainThread) {
  EXPECT_EQ(deep_drop::failures(fixChain, depth_check::kDeepTable, depth_check::Stack::Default, 120), "");
}

TEST(DeepMapDrop, AFixOfMapsAMillionLevelsDeepIsFreedWithItsCopyOnA256KiBThread) {
  EXPECT_EQ(deep_drop::failures(fixChain, depth_check::kDeepTable, depth_check::Stack::Small, 120), "");
}

}  // namespace
