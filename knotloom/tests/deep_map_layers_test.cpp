// A Fix whose layer is a map of children, a million layers deep, compares,
// orders, hashes, prints and evaluates deeply on the default stack and on a
// 256 KiB thread, each layer's lifted operation running once.

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>
#include <utility>

#include <basis/lazy.hpp>
#include <hashgrove/lazy.hpp>
#include <hashgrove/strict.hpp>
#include <knotloom/knotloom.hpp>

#include "deep_values.hpp"
#include "layers.hpp"
#include "depth_check.hpp"

namespace deep_map_layers_test {

// The tree layer of layers.hpp, its lifted equality, comparison and hash
// counting their runs.
struct CountedTreeOf {
  template <class A>
  using apply = knotloom_test::TreeF<A>;
};
inline std::int64_t layerRuns = 0;

}  // namespace deep_map_layers_test

template <>
struct basis::Eq1<deep_map_layers_test::CountedTreeOf> {
  template <class Eq, class A, class B>
  static bool liftEq(const Eq& eq, const knotloom_test::TreeF<A>& x, const knotloom_test::TreeF<B>& y) {
    ++deep_map_layers_test::layerRuns;
    return basis::Eq1<knotloom_test::TreeOf>::liftEq(eq, x, y);
  }
};
template <>
struct basis::Ord1<deep_map_layers_test::CountedTreeOf> {
  template <class Cmp, class A, class B>
  static basis::Ordering liftCompare(const Cmp& cmp, const knotloom_test::TreeF<A>& x,
                                     const knotloom_test::TreeF<B>& y) {
    ++deep_map_layers_test::layerRuns;
    return basis::Ord1<knotloom_test::TreeOf>::liftCompare(cmp, x, y);
  }
};
template <>
struct basis::Hashable1<deep_map_layers_test::CountedTreeOf> {
  template <class H, class A>
  static std::int64_t liftHashWithSalt(const H& h, std::int64_t s, const knotloom_test::TreeF<A>& t) {
    ++deep_map_layers_test::layerRuns;
    return basis::Hashable1<knotloom_test::TreeOf>::liftHashWithSalt(h, s, t);
  }
};

namespace deep_map_layers_test {
namespace {

using F = hashgrove::HashMapOf<std::int64_t>;
using Knot = knotloom::Fix<F>;
using Layer = Knot::Layer;

struct MapLayers {
  using T = Knot;
  static T leaf() { return T(Layer()); }
  static T wrap(T inner) { return T(hashgrove::strict::insert(0, std::move(inner), Layer())); }
  static T wrapDeferred(T inner) {
    return T(basis::Lazy<Layer>::defer([x = std::move(inner)] {
      ++deep_values::computed;
      return hashgrove::strict::insert(0, x, Layer());
    }));
  }
  static constexpr std::string_view open = "Fix (fromList [(0,";
  static constexpr std::string_view bottom = "Fix (fromList [])";
  static constexpr std::string_view close = ")])";
};

// A test per operation, so that the operations run side by side.
class DeepValues : public testing::TestWithParam<depth_check::Row> {};

TEST_P(DeepValues, WalksAtAnyDepth) { EXPECT_EQ(depth_check::failuresOnEveryStack(GetParam()), ""); }

INSTANTIATE_TEST_SUITE_P(FixOfMapLayers, DeepValues, testing::ValuesIn(deep_values::rows<MapLayers>()),
                         depth_check::CaseName());

// A spine of `depth` nodes, each with a leaf on the left and the rest on the
// right, under one leaf at the bottom.
knotloom::Fix<CountedTreeOf> spine(std::int64_t depth) {
  using T = knotloom::Fix<CountedTreeOf>;
  using L = knotloom_test::TreeF<T>;
  T t(L::leaf(0));
  for (std::int64_t i = 0; i < depth; ++i) t = T(L::node(1, T(L::leaf(2)), std::move(t)));
  return t;
}

TEST(DeepMapLayers, EachLayerRunsItsLiftedOperationOnce) {
  constexpr std::int64_t kSpine = 2'000;
  const auto a = spine(kSpine);
  const auto b = spine(kSpine);
  const std::int64_t layers = 2 * kSpine + 1;
  struct Run {
    const char* name;
    void (*run)(const knotloom::Fix<CountedTreeOf>&, const knotloom::Fix<CountedTreeOf>&);
  };
  const Run runs[] = {
      {"==", [](const auto& x, const auto& y) { EXPECT_TRUE(x == y); }},
      {"compare", [](const auto& x, const auto& y) { EXPECT_EQ(basis::compare(x, y), basis::EQ); }},
      {"hashWithSalt", [](const auto& x, const auto&) { (void)basis::hashWithSalt(3, x); }},
  };
  for (const Run& r : runs) {
    layerRuns = 0;
    r.run(a, b);
    EXPECT_EQ(layerRuns, layers) << r.name;
  }
}

}  // namespace
}  // namespace deep_map_layers_test
