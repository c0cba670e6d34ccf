// User types that nest maps and sets in their own values, a million levels
// deep (a tenth under the sanitizers), dropped on the main thread and on a
// 256 KiB thread: a map whose
// values are trees (stored as plain values by the strict and the lazy
// insert), a set nested in its elements' type, and maps whose values are a
// basis::Vector or a basis::List of trees. Every level is freed through
// basis's one loop, so none of them needs stack in proportion to its depth.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <basis/lazy_list.hpp>
#include <basis/vector.hpp>
#include <hashgrove/lazy.hpp>
#include <hashgrove/set.hpp>
#include <hashgrove/strict.hpp>

#include "deep_drop.hpp"

namespace {

using drop_check::MarkerRef;
using hashgrove::HashMap;

constexpr std::int64_t kDepth = depth_check::kDeepTable;
constexpr unsigned kSeconds = 120;

// The tree of the user's example, with a marker at its bottom.
struct Tree {
  HashMap<int, Tree> kids;
  MarkerRef mark;
};

// Each level's one child stored as a plain value by the strict insert.
Tree strictChain(std::int64_t depth, MarkerRef bottom) {
  Tree t{{}, std::move(bottom)};
  for (std::int64_t i = 0; i < depth; ++i) {
    Tree up;
    up.kids = hashgrove::strict::insert(0, std::move(t), HashMap<int, Tree>());
    t = std::move(up);
  }
  return t;
}

// The same through the lazy insert, the value handed over evaluated.
Tree lazyChain(std::int64_t depth, MarkerRef bottom) {
  Tree t{{}, std::move(bottom)};
  for (std::int64_t i = 0; i < depth; ++i) {
    Tree up;
    up.kids = hashgrove::lazy::insert(0, basis::Lazy<Tree>(std::move(t)), HashMap<int, Tree>());
    t = std::move(up);
  }
  return t;
}

// A set nested in its elements' type; an element hashes and compares by its
// level alone.
struct SetTree {
  std::int64_t level = 0;
  hashgrove::set::HashSet<SetTree> kids;
  MarkerRef mark;
  bool operator==(const SetTree& o) const { return level == o.level; }
};

}  // namespace

template <>
struct std::hash<SetTree> {
  std::size_t operator()(const SetTree& t) const noexcept { return static_cast<std::size_t>(t.level); }
};

namespace {

SetTree setChain(std::int64_t depth, MarkerRef bottom) {
  SetTree t{0, {}, std::move(bottom)};
  for (std::int64_t i = 1; i <= depth; ++i) {
    SetTree up{i, hashgrove::set::singleton(t), {}};
    t = std::move(up);
  }
  return t;
}

// Maps whose values are a vector, or a list, of trees.
struct VectorTree {
  HashMap<int, basis::Vector<VectorTree>> kids;
  MarkerRef mark;
};

VectorTree vectorChain(std::int64_t depth, MarkerRef bottom) {
  VectorTree t{{}, std::move(bottom)};
  for (std::int64_t i = 0; i < depth; ++i) {
    std::vector<basis::Lazy<VectorTree>> one;
    one.emplace_back(std::move(t));
    VectorTree up;
    up.kids = hashgrove::strict::insert(0, basis::Vector<VectorTree>::fromLazy(std::move(one)),
                                        HashMap<int, basis::Vector<VectorTree>>());
    t = std::move(up);
  }
  return t;
}

struct ListTree {
  HashMap<int, basis::List<ListTree>> kids;
  MarkerRef mark;
};

ListTree listChain(std::int64_t depth, MarkerRef bottom) {
  ListTree t{{}, std::move(bottom)};
  for (std::int64_t i = 0; i < depth; ++i) {
    auto one = basis::List<ListTree>::cons(basis::Lazy<ListTree>(std::move(t)), basis::List<ListTree>());
    ListTree up;
    up.kids = hashgrove::strict::insert(0, std::move(one), HashMap<int, basis::List<ListTree>>());
    t = std::move(up);
  }
  return t;
}

struct Kind {
  const char* id;
  std::function<std::string(depth_check::Stack)> failures;
};

template <class Build>
Kind kind(const char* id, Build build) {
  return {id, [build](depth_check::Stack stack) { return deep_drop::failures(build, kDepth, stack, kSeconds); }};
}

const std::vector<Kind>& kinds() {
  static const std::vector<Kind> all = {
      kind("MapStrictInsert", strictChain), kind("MapLazyInsert", lazyChain), kind("SetInElements", setChain),
      kind("MapOfVectors", vectorChain),    kind("MapOfLists", listChain),
  };
  return all;
}

class DeepDrop : public testing::TestWithParam<std::tuple<std::size_t, depth_check::Stack>> {};

TEST_P(DeepDrop, AMillionLevelsAreFreedWithTheirCopy) {
  const auto [k, stack] = GetParam();
  EXPECT_EQ(kinds()[k].failures(stack), "");
}

INSTANTIATE_TEST_SUITE_P(
    EveryKind, DeepDrop,
    testing::Combine(testing::Range(std::size_t{0}, std::size_t{5}),
                     testing::Values(depth_check::Stack::Default, depth_check::Stack::Small)),
    [](const testing::TestParamInfo<std::tuple<std::size_t, depth_check::Stack>>& info) {
      return std::string(kinds()[std::get<0>(info.param)].id) + deep_drop::id(std::get<1>(info.param));
    });

// Maps dropped while a free runs wait in basis's room, and past its 128
// entries on its list, where a branch's masks give way to the link and its
// counts are kept where its count was. 300 maps of 200 keys in a vector:
// every key and every value of each is destroyed once, whichever way it
// waited, for pairs that need a destructor (string keys, shared values) and
// for plain pairs whose values are deferred cells.
TEST(DropPastTheRoom, EveryPairOfMapsWaitingPastTheRoomIsDestroyed) {
  constexpr int kMaps = 300;
  constexpr int kKeys = 200;
  const auto token = std::make_shared<int>(0);
  {
    std::vector<basis::Lazy<HashMap<std::string, std::shared_ptr<int>>>> named;
    std::vector<basis::Lazy<HashMap<int, int>>> plain;
    for (int i = 0; i < kMaps; ++i) {
      HashMap<std::string, std::shared_ptr<int>> m;
      HashMap<int, int> p;
      for (int k = 0; k < kKeys; ++k) {
        m = hashgrove::strict::insert("key number " + std::to_string(k) + " of a long name", token, std::move(m));
        p = hashgrove::lazy::insert(k, basis::Lazy<int>::defer([token, k] { return k + *token; }), std::move(p));
      }
      named.emplace_back(std::move(m));
      plain.emplace_back(std::move(p));
    }
    const auto maps = basis::Vector<HashMap<std::string, std::shared_ptr<int>>>::fromLazy(std::move(named));
    const auto cells = basis::Vector<HashMap<int, int>>::fromLazy(std::move(plain));
    ASSERT_EQ(token.use_count(), 1 + 2 * kMaps * kKeys);
  }
  EXPECT_EQ(token.use_count(), 1);
}

}  // namespace
