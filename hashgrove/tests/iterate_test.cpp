// Iteration in trie order: range-for with structured bindings, the on-demand
// ranges toList, keys and elems, and walks of deep and large tries in
// constant stack.

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <ranges>
#include <stdexcept>
#include <string>
#include <vector>

#include <hashgrove/internal.hpp>

#include "walks_support.hpp"

namespace hashgrove::internal {
namespace {

using basis::Lazy;
using testing::build;
using testing::failing;
using testing::Key;
using testing::key;
using testing::Pairs;
using testing::trieOrder;
using Map = HashMap<Key, int>;

static_assert(std::ranges::forward_range<Map>);
static_assert(std::ranges::forward_range<decltype(toList(Map()))>);
static_assert(std::ranges::forward_range<decltype(keys(Map()))>);
static_assert(std::ranges::forward_range<decltype(elems(Map()))>);
static_assert(std::same_as<std::ranges::range_reference_t<Map>, const L<Key, int>&>);
static_assert(std::same_as<std::ranges::range_reference_t<decltype(toList(Map()))>, std::pair<Key, Lazy<int>>>);

RC_GTEST_PROP(Iteration, RangesListThePairsInTrieOrder, ()) {
  const Pairs ps = *testing::genPairs();
  const Map m = build(ps);
  const auto expected = trieOrder(ps);
  Pairs viaFor;
  for (const auto& [k, v] : m) viaFor.push_back({k, v.force()});
  RC_ASSERT(testing::idsOf(viaFor) == testing::idsOf(expected));
  std::vector<int> expectedValues;
  for (const auto& p : expected) expectedValues.push_back(p.second);
  std::vector<int> values;
  for (const auto& p : viaFor) values.push_back(p.second);
  RC_ASSERT(values == expectedValues);

  Pairs viaToList;
  for (auto [k, v] : toList(m)) viaToList.push_back({k, v});
  RC_ASSERT(testing::idsOf(viaToList) == testing::idsOf(expected));
  std::vector<std::int64_t> keyIds;
  for (const Key& k : keys(m)) keyIds.push_back(k.id);
  RC_ASSERT(keyIds == testing::idsOf(expected));
  std::vector<int> elemValues;
  for (const Lazy<int>& v : elems(m)) elemValues.push_back(v);
  RC_ASSERT(elemValues == expectedValues);
  RC_ASSERT(std::ranges::distance(m) == size(m));
}

TEST(Iteration, EmptyMapHasNoPairs) {
  const Map m;
  EXPECT_EQ(m.begin(), m.end());
  EXPECT_TRUE(toList(m).empty());
  EXPECT_EQ(std::ranges::distance(keys(m)), 0);
}

TEST(Iteration, StructuredBindingsSeeTheStoredValueUnforced) {
  Map m = build(Pairs{{key(1), 10}});
  m = insert(key(2), failing(), m);
  int keysSeen = 0;
  for (const auto& [k, v] : m) {
    ++keysSeen;
    if (k.id == 1) {
      EXPECT_EQ(v.force(), 10);
    }
  }
  EXPECT_EQ(keysSeen, 2);
  // A range of pairs converts into standard containers; only forcing the
  // failing value fails.
  std::vector<std::pair<Key, Lazy<int>>> copied(toList(m).begin(), toList(m).end());
  ASSERT_EQ(copied.size(), 2u);
  EXPECT_THROW(copied[1].second.force(), std::runtime_error);
}

TEST(Iteration, IteratorsAndRangesOutliveTheirMap) {
  auto range = keys(build(testing::consecutive(100)));  // the map is a temporary
  auto it = range.begin();
  auto copy = it;  // a copy walks on its own
  ++copy;
  EXPECT_EQ((*it).id, 0);
  EXPECT_EQ((*copy).id, 32);  // the second key in trie order
  std::vector<std::int64_t> ids;
  for (; it != range.end(); ++it) ids.push_back((*it).id);
  EXPECT_EQ(ids.size(), 100u);
  auto pairIt = build(testing::consecutive(3)).begin();
  EXPECT_EQ(pairIt->key.id, 0);
  EXPECT_EQ((++pairIt)->value.force(), 1);
}

TEST(Iteration, WalksTheDeepestTriesAndLargeBuckets) {
  // Hashes equal in their low 60 bits differ only at the last level: a chain
  // of 12 one-child branches, then a 13th branch with both leaves, and below
  // one of them a bucket of 2000 colliding keys.
  const std::uint64_t low = 0x0abcdef012345678ULL;
  Pairs ps{{key(1, low), 1}, {key(2, low | (1ULL << 60)), 2}};
  for (int i = 0; i < 2000; ++i) ps.push_back({key(100 + i, low | (3ULL << 60)), i});
  const Map m = build(ps);
  ASSERT_TRUE(testing::isValid(m));
  std::vector<std::int64_t> ids;
  for (const auto& [k, v] : m) ids.push_back(k.id);
  ASSERT_EQ(ids.size(), 2002u);
  EXPECT_EQ(ids[0], 1);
  EXPECT_EQ(ids[1], 2);
  EXPECT_EQ(ids[2], 100);
  EXPECT_EQ(ids.back(), 2099);
}

TEST(Iteration, CoversAQuarterMillionPairs) {
  Map m;
  std::vector<std::pair<Key, int>> ps;
  ps.reserve(250000);
  for (int i = 0; i < 250000; ++i) ps.push_back({key(i, static_cast<std::uint64_t>(i) * 0x9e3779b97f4a7c15ULL), 1});
  m = fromList(ps);
  std::int64_t count = 0;
  std::int64_t sum = 0;
  for (const auto& [k, v] : m) {
    ++count;
    sum += k.id;
  }
  EXPECT_EQ(count, 250000);
  EXPECT_EQ(sum, 249999LL * 250000LL / 2);
}

TEST(Iteration, BrokenTrieDeeperThanAnyHashAllowsIsRefusedNotOverrun) {
  // 14 one-child branches above a leaf: no 64-bit hash needs them.
  Map t = Leaf<Key, int>(0, L<Key, int>{key(0), 0});
  for (int i = 0; i < 14; ++i) t = BitmapIndexed<Key, int>(1, array::singleton(t));
  EXPECT_THROW((void)t.begin(), std::logic_error);
}

// Damaged tries are built node by node: a Leaf node whose hash is its id, a
// bucket, the children of a branch.
Map leafNode(std::int64_t id) { return Leaf<Key, int>(static_cast<Hash>(id), L<Key, int>{key(id), static_cast<int>(id)}); }
Map bucketNode(std::int64_t id1, std::int64_t id2) {
  const std::vector<L<Key, int>> ps{{key(id1, 5), 1}, {key(id2, 5), 2}};
  return Collision<Key, int>(5, array::fromList(2, ps));
}
array::Array<Map> kids(const std::vector<Map>& xs) { return array::fromList(static_cast<std::int64_t>(xs.size()), xs); }

// The key ids in the order range-for meets them, and in the order of the
// Leaf and Collision nodes a walk of nodes meets.
std::vector<std::int64_t> idsByRangeFor(const Map& m) {
  std::vector<std::int64_t> ids;
  for (const auto& [k, v] : m) ids.push_back(k.id);
  return ids;
}
std::vector<std::int64_t> idsByNodeWalk(const Map& m) {
  std::vector<std::int64_t> ids;
  for (const Map& n : leavesAndCollisions(m)) {
    if (n.kind() == Kind::Leaf) {
      ids.push_back(n.leaf().key.id);
    } else {
      for (std::int64_t i = 0; i < n.bucketSize(); ++i) ids.push_back(n.bucket()[i].key.id);
    }
  }
  return ids;
}

TEST(Iteration, LooseBranchesOfAnyWidthAreWalkedInTheirOrder) {
  // Children that do not fit their bitmap make a branch of handles only, as
  // many as given. Among the Leaf nodes, every 10th child is a branch of two
  // pairs and every 7th a bucket of two, each walked in its place.
  for (int n : {0, 1, 2, 61, 62, 63, 124, 125, 200}) {
    SCOPED_TRACE(n);
    std::vector<Map> children;
    std::vector<std::int64_t> expected;
    for (int i = 0; i < n; ++i) {
      if (i % 10 == 5) {
        children.push_back(BitmapIndexed<Key, int>(0b11, kids({leafNode(1000 + i), leafNode(2000 + i)})));
        expected.insert(expected.end(), {1000 + i, 2000 + i});
      } else if (i % 7 == 3) {
        children.push_back(bucketNode(3000 + i, 4000 + i));
        expected.insert(expected.end(), {3000 + i, 4000 + i});
      } else {
        children.push_back(leafNode(i));
        expected.push_back(i);
      }
    }
    for (const Map& m : {BitmapIndexed<Key, int>(0b100, kids(children)), Full<Key, int>(kids(children))}) {
      EXPECT_EQ(idsByRangeFor(m), expected);
      EXPECT_EQ(idsByNodeWalk(m), expected);
      std::vector<std::int64_t> viaKeys;
      for (const Key& k : keys(m)) viaKeys.push_back(k.id);
      EXPECT_EQ(viaKeys, expected);
    }
  }
}

TEST(Iteration, EmptyChildrenOfDamagedBranchesAreSkipped) {
  // A branch of no children, an empty bucket and the empty map as children.
  const Map emptyBranch = BitmapIndexed<Key, int>(0, kids({}));
  const Map emptyBucket = Collision<Key, int>(9, array::fromList(0, std::vector<L<Key, int>>{}));
  const Map m = BitmapIndexed<Key, int>(0b11111, kids({leafNode(0), emptyBranch, Map(), emptyBucket, leafNode(4)}));
  EXPECT_EQ(idsByRangeFor(m), (std::vector<std::int64_t>{0, 4}));
  EXPECT_EQ(idsByNodeWalk(m), (std::vector<std::int64_t>{0, 4}));
  const Map onlyEmpty = BitmapIndexed<Key, int>(0b11, kids({emptyBranch, emptyBucket}));
  EXPECT_EQ(onlyEmpty.begin(), onlyEmpty.end());
  EXPECT_TRUE(idsByNodeWalk(onlyEmpty).empty());
  EXPECT_EQ(emptyBucket.begin(), emptyBucket.end());
}

TEST(Iteration, ABranchBelowTheThirteenthLevelIsRefusedByEveryWalk) {
  // The 13th branch level is the last a 64-bit hash reaches. Here a branch
  // of a pair and one more child hangs under a chain of one-child branches.
  struct Case {
    const char* name;
    Map child;
    std::vector<std::int64_t> ids;
  };
  const std::vector<Case> cases{
      {"branch of pairs", BitmapIndexed<Key, int>(0b11, kids({leafNode(1), leafNode(2)})), {0, 1, 2}},
      {"branch of nodes", BitmapIndexed<Key, int>(0b11, kids({bucketNode(1, 2), bucketNode(3, 4)})), {0, 1, 2, 3, 4}},
      {"loose branch", BitmapIndexed<Key, int>(0b1, kids({leafNode(1), leafNode(2)})), {0, 1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int levels : {12, 13}) {
      Map t = BitmapIndexed<Key, int>(0b11, kids({leafNode(0), c.child}));
      for (int i = 1; i < levels; ++i) t = BitmapIndexed<Key, int>(1, array::singleton(t));
      if (levels == 12) {  // the child is a branch at the 13th level
        EXPECT_EQ(idsByRangeFor(t), c.ids);
        EXPECT_EQ(idsByNodeWalk(t), c.ids);
      } else {
        EXPECT_THROW(idsByRangeFor(t), std::logic_error);
        EXPECT_THROW(idsByNodeWalk(t), std::logic_error);
        EXPECT_THROW((void)std::ranges::distance(toList(t)), std::logic_error);
      }
    }
  }
  // A bucket under the 13th level is as deep as a trie goes.
  Map t = BitmapIndexed<Key, int>(0b11, kids({leafNode(0), bucketNode(1, 2)}));
  for (int i = 1; i < 13; ++i) t = BitmapIndexed<Key, int>(1, array::singleton(t));
  EXPECT_EQ(idsByRangeFor(t), (std::vector<std::int64_t>{0, 1, 2}));
  EXPECT_EQ(idsByNodeWalk(t), (std::vector<std::int64_t>{0, 1, 2}));
}

TEST(Iteration, ACopyTakenMidWalkGoesOnByItself) {
  // Scattered hashes, and a few that share their low 50 bits: frames several
  // levels deep at the copies.
  Pairs ps;
  for (int i = 0; i < 3000; ++i) ps.push_back({key(i, static_cast<std::uint64_t>(i) * 0x9e3779b97f4a7c15ULL), i});
  for (int i = 0; i < 40; ++i) ps.push_back({key(5000 + i, 0x0003456789abcdefULL | (static_cast<std::uint64_t>(i) << 50)), i});
  const Map m = build(ps);
  const std::vector<std::int64_t> all = idsByRangeFor(m);
  ASSERT_EQ(all.size(), ps.size());
  PairIterator<Key, int> assigned = m.begin();
  for (int i = 0; i < 25; ++i) ++assigned;  // somewhere else before it is assigned to
  auto it = m.begin();
  for (std::size_t i = 0; i < all.size(); ++i, ++it) {
    if (i % 97 != 0 && i + 1 != all.size() && (i < 3000 || i > 3010)) continue;
    const std::vector<std::int64_t> rest(all.begin() + static_cast<std::ptrdiff_t>(i), all.end());
    auto copy = it;
    assigned = it;
    const auto& alias = assigned;
    assigned = alias;  // assigned to itself: unchanged
    std::vector<std::int64_t> viaCopy, viaAssigned;
    for (; copy != m.end(); ++copy) viaCopy.push_back(copy->key.id);
    for (auto a = assigned; a != m.end(); ++a) viaAssigned.push_back(a->key.id);
    ASSERT_EQ(viaCopy, rest);
    ASSERT_EQ(viaAssigned, rest);
    ASSERT_EQ(it->key.id, all[i]);  // the original did not move
  }
  EXPECT_EQ(it, m.end());
}

}  // namespace
}  // namespace hashgrove::internal
