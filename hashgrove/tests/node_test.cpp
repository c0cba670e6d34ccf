// The node model: constants, hash fragments, builders, size and sharing.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <random>
#include <type_traits>
#include <vector>

#include <hashgrove/internal.hpp>

#include "test_key.hpp"

namespace hashgrove::internal {
namespace {

using testing::Key;
using testing::key;
using Map = HashMap<Key, int>;

TEST(Node, KindOrdinalsAndConstantsAreFixed) {
  EXPECT_EQ(static_cast<int>(Kind::Empty), 0);
  EXPECT_EQ(static_cast<int>(Kind::BitmapIndexed), 1);
  EXPECT_EQ(static_cast<int>(Kind::Leaf), 2);
  EXPECT_EQ(static_cast<int>(Kind::Full), 3);
  EXPECT_EQ(static_cast<int>(Kind::Collision), 4);
  EXPECT_EQ(bitsPerSubkey, 5);
  EXPECT_EQ(maxChildren, 32);
  EXPECT_EQ(subkeyMask, 31u);
  EXPECT_EQ(fullBitmap, 0xffffffffu);
}

TEST(Node, FragmentArithmetic) {
  EXPECT_EQ(index(0xffffffffffffffffULL, 60), 15);
  EXPECT_EQ(index(0x1f, 0), 31);
  EXPECT_EQ(mask(0x1f, 0), Bitmap{1} << 31);
  EXPECT_EQ(index(0x3e0, 5), 31);
  EXPECT_EQ(sparseIndex(0xffffffff, Bitmap{1} << 31), 31);
  EXPECT_EQ(sparseIndex(0xdeadbeef, 1), 0);
  EXPECT_EQ(sparseIndex(0xa, 1 << 2), 1);  // bit 2 itself is not set
  EXPECT_EQ(nextShift(55), 60);
  EXPECT_EQ(hash(std::int64_t{-1}), 0xffffffffffffffffULL);
}

TEST(Node, EmptyAndSingleton) {
  Map e = empty<Key, int>();
  EXPECT_TRUE(null(e));
  EXPECT_EQ(size(e), 0);
  EXPECT_TRUE(ptrEq(e, Map()));  // one shared Empty node
  Map s = singleton(key(3), basis::Lazy<int>::defer([]() -> int { throw std::runtime_error("forced"); }));
  EXPECT_FALSE(null(s));
  EXPECT_EQ(size(s), 1);
  EXPECT_EQ(s.kind(), Kind::Leaf);
  EXPECT_THROW(s.leaf().value.force(), std::runtime_error);
}

TEST(Node, SizeCountsBucketPairs) {
  Map m;
  for (int i = 0; i < 3; ++i) m = insert(key(i, 7), i, m);
  EXPECT_EQ(m.kind(), Kind::Collision);
  EXPECT_EQ(size(m), 3);
  EXPECT_EQ(m.size(), 3);
}

TEST(Node, BitmapIndexedOrFullPicksByTheWholeBitmap) {
  std::vector<Map> kids;
  for (int i = 0; i < 32; ++i) kids.push_back(singleton(key(i), i));
  auto all = array::fromList(32, kids);
  EXPECT_EQ(bitmapIndexedOrFull(fullBitmap, all).kind(), Kind::Full);
  auto some = array::fromList(31, std::vector<Map>(kids.begin(), kids.begin() + 31));
  Map b = bitmapIndexedOrFull(0x7fffffff, some);
  EXPECT_EQ(b.kind(), Kind::BitmapIndexed);
  EXPECT_EQ(b.bitmap(), 0x7fffffffu);
  EXPECT_EQ(b.childCount(), 31);
}

// A Leaf handed to a branch builder is held in the branch as a pair, its
// key and value copied; a branch child is shared. The array keeps its
// contents.
TEST(Node, BranchBuildersHoldLeavesAsPairsAndShareBranches) {
  const Map inner = insert(key(3), 3, insert(key(35), 35, Map()));
  auto kids = array::pair(singleton(key(1), 1), inner);
  Map m = BitmapIndexed(0b1010, kids);
  EXPECT_NE(static_cast<const void*>(m.node()), static_cast<const void*>(kids.block()));
  EXPECT_EQ(array::length(kids), 2);
  EXPECT_TRUE(m.childIsPair(0));
  EXPECT_FALSE(m.childIsPair(1));
  EXPECT_EQ(m.child(0).kind(), Kind::Leaf);
  EXPECT_EQ(m.child(0).leaf().key.id, 1);
  EXPECT_EQ(m.child(0).nodeHash(), 1u);
  EXPECT_TRUE(ptrEq(m.child(1), inner));
  EXPECT_EQ(size(m), 3);
}

// `childArray` makes a new array of the children, a pair as a Leaf;
// `bucketArray` shares the bucket's block.
TEST(Node, ChildArrayCopiesAndBucketArrayShareTheNode) {
  Map m = insert(key(1), 1, insert(key(2), 2, Map()));
  auto kids = m.childArray();
  EXPECT_NE(static_cast<const void*>(kids.block()), static_cast<const void*>(m.node()));
  EXPECT_EQ(array::length(kids), 2);
  EXPECT_EQ(array::index(kids, 1).leaf().key.id, 2);
  Map c = insert(key(2, 9), 2, insert(key(1, 9), 1, Map()));
  auto pairs = c.bucketArray();
  EXPECT_EQ(array::index(pairs, 1).key.id, 2);
}

TEST(Node, CollisionAndLeafBuilders) {
  Map c = collision<Key, int>(5, L<Key, int>{key(1, 5), 1}, L<Key, int>{key(2, 5), 2});
  ASSERT_EQ(c.kind(), Kind::Collision);
  EXPECT_EQ(c.nodeHash(), 5u);
  EXPECT_EQ(c.bucketSize(), 2);
  EXPECT_EQ(c.bucket()[0].key.id, 1);
  Map l = Leaf<Key, int>(9, L<Key, int>{key(4), 4});
  EXPECT_EQ(l.nodeHash(), 9u);
  EXPECT_TRUE(isLeafOrCollision(l));
  EXPECT_TRUE(isLeafOrCollision(c));
  EXPECT_FALSE(isLeafOrCollision(Map()));
}

TEST(Node, LookupResToMaybe) {
  EXPECT_FALSE(lookupResToMaybe(Absent<int>()).has_value());
  auto r = lookupResToMaybe(Present<int>(7, -1));
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->force(), 7);
  EXPECT_EQ(Present<int>(7, 3).tag(), LookupRes<int>::Tag::Present);
  EXPECT_EQ(Absent<int>().tag(), LookupRes<int>::Tag::Absent);
}

TEST(Node, CopiesShareAndTheLastReleaseFrees) {
  Map a = insert(key(1), 1, insert(key(2), 2, Map()));
  {
    Map b = a;
    EXPECT_TRUE(ptrEq(a, b));
    EXPECT_FALSE(a.isUniqueNode());
  }
  EXPECT_TRUE(a.isUniqueNode());
  Map moved = std::move(a);
  EXPECT_TRUE(null(a));  // NOLINT: a moved-from map is empty
  EXPECT_EQ(size(moved), 2);
}

// Nodes and arrays share basis's counted header: 16 bytes, the length right
// after it, and the empty node an immortal constant that no handle counts.
TEST(Node, NodesUseTheFamilysCountedHeader) {
  static_assert(std::is_base_of_v<basis::RefCounted, array::BlockHeader>);
  static_assert(sizeof(array::BlockHeader) == 16);
  // A Leaf's pair follows the 8 bytes that hold its hash's high half; a
  // branch's children follow the header, whose word holds its masks.
  static_assert(sizeof(detail::LeafBlock<std::int64_t, int>) ==
                16 + 8 + sizeof(L<std::int64_t, int>));
  static_assert(detail::BranchBlock<std::int64_t, int>::pairOffset(0) == 16);
  EXPECT_TRUE(detail::emptyNode.isImmortal());
  const std::uint32_t emptyCount = detail::emptyNode.useCount();
  {
    Map e1, e2 = e1, e3 = Map(e2);
    EXPECT_FALSE(e1.isUniqueNode());
    EXPECT_EQ(detail::emptyNode.useCount(), emptyCount);
  }
  EXPECT_EQ(detail::emptyNode.useCount(), emptyCount);
  Map leaf = singleton(key(1), 1);
  EXPECT_FALSE(leaf.node()->isImmortal());
  EXPECT_EQ(leaf.node()->useCount(), 1u);
  Map copy = leaf;
  EXPECT_EQ(leaf.node()->useCount(), 2u);
  Map branch = insert(key(2), 2, leaf);
  const auto* block = branch.childArray().block();
  EXPECT_EQ(reinterpret_cast<const std::byte*>(&block->length) - reinterpret_cast<const std::byte*>(block), 16);
}

// A damaged branch may hold the empty node as a child handle. A path copy
// counts its children without testing for the immortal node, and the free
// of an old version releases them so: the empty node's count moves, but it
// is never freed, and its tag and word (which every lookup reads) stay.
TEST(Node, TheEmptyNodeInADamagedBranchSurvivesPathCopiesAndFrees) {
  const Map damaged = BitmapIndexed(0b11, array::pair(Map(), singleton(key(1), 1)));
  ASSERT_EQ(damaged.child(0).kind(), Kind::Empty);
  {
    std::vector<Map> versions{damaged};
    for (std::int64_t i = 1; i <= 300; ++i) {
      // Each version copies the root, its empty child shared: the pair at
      // fragment 1 is pushed down into a new branch beside a second key,
      // then the first key's removal moves the second back up.
      versions.push_back(insert(key(1 + 32 * i), static_cast<int>(i), versions.back()));
      versions.push_back(delete_(key(1 + 32 * (i - 1)), versions.back()));
    }
    EXPECT_EQ(size(versions[versions.size() - 2]), 2);
    EXPECT_EQ(size(versions.back()), 1);
    ASSERT_TRUE(lookup(key(1 + 32 * 300), versions.back()).has_value());
    EXPECT_EQ(lookup(key(1 + 32 * 300), versions.back())->force(), 300);
    EXPECT_FALSE(lookup(key(0), versions.back()).has_value());
    // Dropped oldest first and newest first: the old paths are freed by
    // the loop that releases children held elsewhere too.
    for (std::size_t j = 0; j < versions.size(); j += 2) versions[j] = Map();
    while (!versions.empty()) versions.pop_back();
  }
  EXPECT_TRUE(detail::emptyNode.isImmortal());
  EXPECT_EQ(detail::emptyNode.tag(), detail::tagOf(Kind::Empty));
  EXPECT_EQ(detail::emptyNode.word(), 0u);
  const Map m = insert(key(7), 7, Map());
  ASSERT_TRUE(lookup(key(7), m).has_value());
  EXPECT_EQ(lookup(key(7), m)->force(), 7);
  EXPECT_FALSE(lookup(key(8), Map()).has_value());
  EXPECT_EQ(size(delete_(key(7), m)), 0);
}

// A branch block shared as an array outlives the map and is freed, with its
// children, by the array's last reference.
TEST(Node, ASharedChildArrayFreesTheNodeAfterTheMap) {
  array::Array<Map> kids;
  {
    Map m;
    for (int i = 0; i < 40; ++i) m = insert(key(i), i, m);
    kids = m.childArray();
  }
  EXPECT_TRUE(kids.isUnique());
  std::int64_t pairs = 0;
  for (const Map& c : kids) pairs += size(c);
  EXPECT_EQ(pairs, 40);
  kids = array::Array<Map>();
}

TEST(Node, HashMapOfIsTheTagOfMaps) {
  static_assert(std::is_same_v<basis::tag_of<HashMap<int, char>>, HashMapOf<int>>);
  static_assert(std::is_same_v<HashMapOf<int>::apply<char>, HashMap<int, char>>);
}

}  // namespace
}  // namespace hashgrove::internal

namespace hashgrove::internal {
namespace {

TEST(Node, ADeepDamagedChainIsCountedAndFreedWithoutRecursion) {
  using M = HashMap<std::int64_t, int>;
  M chain = singleton(std::int64_t{0}, 0);
  for (int i = 0; i < 200000; ++i) chain = BitmapIndexed(1, array::singleton(chain));
  EXPECT_EQ(size(chain), 1);
  chain = M();  // frees 200001 nodes
  EXPECT_TRUE(null(chain));
}

// A map dropped whole can leave more dead nodes waiting at once than the
// free loop keeps at hand: the rest wait on a list through their words, a
// branch's counts kept aside. Every value goes exactly once either way: a
// wide map, and a loose branch of two hundred children, half of them
// branches of two pairs and half loose branches themselves.
TEST(Node, AFreeWithManyNodesWaitingDropsEveryValueOnce) {
  using M = HashMap<std::int64_t, std::shared_ptr<int>>;
  const auto token = std::make_shared<int>(0);
  auto kids = [](std::vector<M> xs) { return array::fromList(static_cast<std::int64_t>(xs.size()), xs); };
  {
    M wide;
    std::mt19937_64 random(42);
    for (int i = 0; i < 20000; ++i) wide = insert(static_cast<std::int64_t>(random()), token, wide);
    const M loose = [&] {
      std::vector<M> children;
      for (std::int64_t i = 0; i < 100; ++i) children.push_back(insert(2 * i, token, insert(2 * i + 1, token, M())));
      for (std::int64_t i = 0; i < 100; ++i) {
        children.push_back(BitmapIndexed(1, kids({singleton(i, token), insert(i, token, insert(i + 1, token, M()))})));
      }
      return BitmapIndexed(1, kids(children));
    }();
    EXPECT_EQ(size(loose), 500);
    EXPECT_EQ(token.use_count(), 1 + 20000 + 500);
  }
  EXPECT_EQ(token.use_count(), 1);
}

TEST(Node, FragmentsPastTheHashAreZero) {
  EXPECT_EQ(index(~Hash{0}, 65), 0);
  EXPECT_EQ(mask(~Hash{0}, 70), Bitmap{1});
}

}  // namespace
}  // namespace hashgrove::internal
