// Insertion: node shapes, sharing and key replacement.

#include <gtest/gtest.h>

#include <hashgrove/internal.hpp>

#include "depth_check.hpp"
#include "test_key.hpp"

namespace hashgrove::internal {
namespace {

using testing::Key;
using testing::key;
using Map = HashMap<Key, int>;

TEST(Insertion, IntoEmptyGivesALeaf) {
  Map m = insert(key(7), 1, Map());
  ASSERT_EQ(m.kind(), Kind::Leaf);
  EXPECT_EQ(m.nodeHash(), 7u);
  EXPECT_EQ(m.leaf().key.id, 7);
  EXPECT_EQ(m.leaf().value.force(), 1);
}

TEST(Insertion, SecondKeyWithLowerFragmentGoesFirst) {
  Map m = insert(key(1), 10, insert(key(5), 50, Map()));
  ASSERT_EQ(m.kind(), Kind::BitmapIndexed);
  EXPECT_EQ(m.bitmap(), (Bitmap{1} << 1) | (Bitmap{1} << 5));
  ASSERT_EQ(m.childCount(), 2);
  EXPECT_EQ(m.child(0).leaf().key.id, 1);
  EXPECT_EQ(m.child(1).leaf().key.id, 5);
}

TEST(Insertion, SameValueObjectReturnsTheSameMap) {
  auto v = basis::Lazy<int>::defer([] { return 3; });
  Map m = insert(key(2), v, insert(key(1), 1, Map()));
  Map again = insert(key(2), v, m);
  EXPECT_TRUE(ptrEq(m, again));
  Map other = insert(key(2), basis::Lazy<int>::defer([] { return 3; }), m);
  EXPECT_FALSE(ptrEq(m, other));
}

}  // namespace
}  // namespace hashgrove::internal

namespace hashgrove::internal {
namespace {

using testing::Key;
using testing::key;
using Map = HashMap<Key, int>;

// The chain of one-child branches from the root down to the first branch
// with more than one child; returns that branch and counts the levels.
Map firstFork(const Map& m, int& oneChildLevels) {
  Map t = m;
  oneChildLevels = 0;
  while (t.kind() == Kind::BitmapIndexed && t.childCount() == 1) {
    ++oneChildLevels;
    t = t.child(0);
  }
  return t;
}

TEST(Insertion, SharedPrefixesGrowChainsOfOneChildBranches) {
  struct Case {
    const char* name;
    Hash a, b;
    int oneChildLevels;
    std::int64_t firstSlotOfA;  // 0 or 1 in the forking branch
  };
  const Case cases[] = {
      {"differ in bit 0", 0x0, 0x1, 0, 0},
      {"differ in bit 10", 0x0, 0x400, 2, 0},
      {"differ in bit 14, a higher", 0x4000, 0x0, 2, 1},
      {"differ only in bit 63", 0x5000000000000000ULL, 0xd000000000000000ULL, 12, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Map m = insert(key(2, c.b), 2, insert(key(1, c.a), 1, Map()));
    int levels = 0;
    const Map& fork = firstFork(m, levels);
    EXPECT_EQ(levels, c.oneChildLevels);
    ASSERT_EQ(fork.kind(), Kind::BitmapIndexed);
    ASSERT_EQ(fork.childCount(), 2);
    EXPECT_EQ(fork.child(c.firstSlotOfA).leaf().key.id, 1);
  }
}

TEST(Insertion, Bit63SplitsAtShift60IntoFragmentsFAndFPlus8) {
  Map m = insert(key(2, 0xd000000000000000ULL), 2, insert(key(1, 0x5000000000000000ULL), 1, Map()));
  int levels = 0;
  const Map& fork = firstFork(m, levels);
  EXPECT_EQ(fork.bitmap(), (Bitmap{1} << 5) | (Bitmap{1} << 13));
}

TEST(Insertion, EqualHashesShareABucketInArrivalOrder) {
  Map m = insert(key(2, 9), 20, insert(key(1, 9), 10, Map()));
  ASSERT_EQ(m.kind(), Kind::Collision);
  EXPECT_EQ(m.bucket()[0].key.id, 1);
  EXPECT_EQ(m.bucket()[1].key.id, 2);
  Map appended = insert(key(3, 9), 30, m);
  EXPECT_EQ(appended.bucket()[2].key.id, 3);
  Map replaced = insert(key(1, 9), 11, appended);
  ASSERT_EQ(replaced.bucketSize(), 3);
  EXPECT_EQ(replaced.bucket()[0].value.force(), 11);
  EXPECT_EQ(m.bucketSize(), 2);  // the old map is unchanged
}

TEST(Insertion, IntoABucketAlwaysBuildsANewBucket) {
  auto v = basis::Lazy<int>::defer([] { return 1; });
  Map m = insert(key(2, 9), 2, insert(key(1, 9), v, Map()));
  EXPECT_FALSE(ptrEq(m, insert(key(1, 9), v, m)));
}

TEST(Insertion, ReplacingStoresTheCallersKeyObject) {
  using testing::tagged;
  Map leaf = insert(tagged(1, 4, 2), 2, insert(tagged(1, 4, 1), 1, Map()));
  EXPECT_EQ(leaf.leaf().key.tag, 2);
  EXPECT_EQ(leaf.leaf().value.force(), 2);
  Map bucket = insert(key(2, 4), 0, insert(tagged(1, 4, 1), 1, Map()));
  Map replaced = insert(tagged(1, 4, 3), 3, bucket);
  EXPECT_EQ(replaced.bucket()[0].key.tag, 3);
}

TEST(Insertion, ABucketOfAnotherHashMovesDownBesideTheNewLeaf) {
  Map bucket = insert(key(2, 0x21), 2, insert(key(1, 0x21), 1, Map()));
  Map other = insert(key(3, 0x02), 3, bucket);  // fragment 2 vs 1 at shift 0
  ASSERT_EQ(other.kind(), Kind::BitmapIndexed);
  EXPECT_TRUE(ptrEq(other.child(0), bucket));
  EXPECT_EQ(other.child(1).kind(), Kind::Leaf);
  Map same = insert(key(3, 0x41), 3, bucket);  // same fragment 1 at shift 0
  ASSERT_EQ(same.kind(), Kind::BitmapIndexed);
  ASSERT_EQ(same.childCount(), 1);
  EXPECT_EQ(same.child(0).childCount(), 2);
}

TEST(Insertion, ThirtySecondChildMakesAFullNode) {
  Map m;
  for (int i = 0; i < 31; ++i) m = insert(key(i), i, m);
  EXPECT_EQ(m.kind(), Kind::BitmapIndexed);
  m = insert(key(31), 31, m);
  ASSERT_EQ(m.kind(), Kind::Full);
  EXPECT_EQ(m.childCount(), 32);
  Map deeper = insert(key(32 + 7), 0, m);  // into child 7 of the Full node
  EXPECT_EQ(deeper.kind(), Kind::Full);
  EXPECT_EQ(deeper.child(6).leaf().key.id, 6);  // a pair beside the path, copied as it is
  EXPECT_TRUE(basis::identical(deeper.child(6).leaf().value, m.child(6).leaf().value));
  EXPECT_FALSE(ptrEq(deeper.child(7), m.child(7)));
}

TEST(Insertion, InsertNewKeyNeverComparesKeys) {
  Map m = insert(key(2, 9), 2, insert(key(1, 9), 1, insert(key(3), 3, Map())));
  Key::resetCounts();
  Map n = insertNewKey<Key, int>(9, key(4, 9), 4, m);
  EXPECT_EQ(Key::equalityCalls, 0);
  EXPECT_EQ(size(n), 4);
  Map leafToBucket = insertNewKey<Key, int>(3, key(5, 3), 5, m);
  EXPECT_EQ(Key::equalityCalls, 0);
  EXPECT_EQ(lookup(key(5, 3), leafToBucket)->force(), 5);
}

// A damaged trie still takes the key where its path leads: down a chain of
// one-child branches deeper than a hash has fragments (past them every
// fragment is 0), or into an Empty node held as a branch's child. The map
// given is unchanged.
TEST(Insertion, DamagedTriesTakeTheKeyWhereThePathLeads) {
  auto chain = [](int levels) {
    Map m = singleton(key(0, 0), 0);
    for (int i = 0; i < levels; ++i) m = BitmapIndexed(1, array::singleton(m));
    return m;
  };
  struct Case {
    const char* name;
    Map map;
    Key key;
    std::int64_t sizeAfter;
  };
  const Case cases[] = {
      {"a bucket at the end of 40 levels", chain(40), key(5, 0), 2},
      {"the pair at the end of 40 levels replaced", chain(40), key(0, 0), 1},
      {"a new pair at the top of 40 levels", chain(40), key(6, 1), 2},
      {"an Empty child", BitmapIndexed(0b1000, array::singleton(Map())), key(3, 3), 1},
      {"beside an Empty child", BitmapIndexed(0b1000, array::singleton(Map())), key(2, 2), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::int64_t sizeBefore = size(c.map);
    Map m = insert(c.key, 7, c.map);
    EXPECT_EQ(size(m), c.sizeAfter);
    ASSERT_TRUE(lookup(c.key, m).has_value());
    EXPECT_EQ(lookup(c.key, m)->force(), 7);
    EXPECT_EQ(size(c.map), sizeBefore);
    EXPECT_FALSE(lookup(c.key, c.map).has_value() && lookup(c.key, c.map)->force() == 7);
  }
  // The Empty child on the path became the new key's pair.
  const Map withEmptyChild = BitmapIndexed(0b1000, array::singleton(Map()));
  Map filled = insert(key(3, 3), 7, withEmptyChild);
  ASSERT_EQ(filled.childCount(), 1);
  EXPECT_TRUE(filled.childIsPair(0));
}

// A loose Full branch of 31 children given the 32nd fits its bitmap again:
// the new key is held as a pair in a Full branch, the other children kept
// as they were, in persistent and moved insertion alike.
TEST(Insertion, TheLastChildOfALooseFullBranchMakesItFit) {
  auto loose = [] {
    array::BlockFiller<Map> f(31);
    for (int j = 0; j < 31; ++j) f.emplace(singleton(key(j), j));
    return Full<Key, int>(array::Array<Map>::adopt(f.finish()));
  };
  const Map given = loose();
  ASSERT_TRUE(isLooseBranch(given));
  auto check = [](const Map& m) {
    ASSERT_FALSE(isLooseBranch(m));
    ASSERT_EQ(m.kind(), Kind::Full);
    ASSERT_EQ(m.childCount(), 32);
    ASSERT_TRUE(m.childIsPair(31));
    EXPECT_EQ(m.pairChild(31).pair.key.id, 31);
    EXPECT_EQ(m.pairChild(31).pair.value.force(), 7);
    for (int j = 0; j < 31; ++j) EXPECT_EQ(lookup(key(j), m)->force(), j);
  };
  check(insert(key(31), 7, given));
  check(insert(key(31), 7, loose()));
  EXPECT_EQ(given.childCount(), 31);
}

// A pair held where its own hash does not lead (a damaged trie: hash 1 under
// fragment 0) meets a key whose hash differs from it only in that fragment:
// no later fragment pushes the two apart. Inserting, the union and `two`
// each throw std::invalid_argument and leave the map given as it was. In a
// forked child with a watchdog: such a search for a differing fragment
// never ends.
TEST(Insertion, PairsWhoseHashesDifferOnlyAboveTheirShiftAreRejected) {
  const std::string report = depth_check::isolated(
      depth_check::Stack::Default, depth_check::watched(20, []() -> std::string {
        auto misplaced = [] { return BitmapIndexed<Key, int>(0b1, array::singleton(singleton(key(1, 1), 1))); };
        auto bucketMisplaced = [] {
          return BitmapIndexed<Key, int>(0b1, array::singleton(insert(key(2, 1), 2, singleton(key(1, 1), 1))));
        };
        std::string out;
        // Notes `name` unless `run` throws std::invalid_argument.
        auto rejects = [&out](const char* name, auto&& run) {
          try {
            run();
          } catch (const std::invalid_argument&) {
            return;
          }
          out += name;
          out += ": no error; ";
        };
        const Map given = misplaced();
        rejects("persistent insert", [&] { (void)insert(key(9, 0), 9, given); });
        rejects("moved insert", [&] { (void)insert(key(9, 0), 9, misplaced()); });
        rejects("union, the damaged map first", [&] { (void)union_(given, singleton(key(9, 0), 9)); });
        rejects("union, the damaged map second", [&] { (void)union_(singleton(key(9, 0), 9), given); });
        rejects("a bucket's hash", [&] { (void)insert(key(9, 0), 9, bucketMisplaced()); });
        rejects("two at shift 5", [&] { (void)two<Key, int>(5, 0, key(9, 0), 9, 1, singleton(key(1, 1), 1)); });
        if (size(given) != 1 || given.kind() != Kind::BitmapIndexed || given.childCount() != 1)
          out += "the map given changed; ";
        return out;
      }));
  EXPECT_EQ(report, "");
}

TEST(Insertion, TwoRejectsEqualHashes) {
  Map leaf = insert(key(1, 5), 1, Map());
  EXPECT_THROW((two<Key, int>(0, 5, key(2, 5), 2, 5, leaf)), std::invalid_argument);
}

}  // namespace
}  // namespace hashgrove::internal
