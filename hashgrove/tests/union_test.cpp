// Union of two maps: contents against a model, node shapes, which key and
// node is kept, sharing, deferred combining, unionArrayBy, and the map's
// semigroup and monoid.

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include <basis/semigroup.hpp>
#include <hashgrove/internal/union.hpp>

#include "algebra_support.hpp"
#include "union_errors.hpp"

namespace hashgrove::internal {
namespace {

using testing::Key;
using testing::key;
using testing::tagged;
using testing::algebra::genTwoSamples;
using testing::algebra::holdsExactly;
using testing::algebra::Map;
using testing::algebra::mapOf;
using testing::algebra::Model;

// Its value throws only when demanded, so any union that forced a carried value would fail the
// test.
basis::Lazy<int> failingLazy() {
  return basis::Lazy<int>::defer([]() -> int { throw std::runtime_error("value demanded"); });
}

// --- contents against the model ---------------------------------------------

RC_GTEST_PROP(UnionModel, LeftBiasedUnionHoldsEveryKeyWithTheLeftValue, ()) {
  // Start from the right map and overwrite with the left, so a key in both ends up with the left
  // value.
  const auto [a, b] = genTwoSamples();
  Model expected = b.model;
  for (const auto& [id, v] : a.model) expected[id] = v;
  RC_ASSERT(holdsExactly(union_(a.map, b.map), expected));
}

// x * 1000 + y keeps the order visible: left 3 and right 7 give 3007, while swapped arguments
// would give 7003.
RC_GTEST_PROP(UnionModel, UnionWithCombinesCommonKeysLeftValueFirst, ()) {
  const auto [a, b] = genTwoSamples();
  Model expected = b.model;
  for (const auto& [id, v] : a.model) {
    const auto it = b.model.find(id);
    expected[id] = it == b.model.end() ? v : v * 1000 + it->second;
  }
  RC_ASSERT(holdsExactly(unionWith([](int x, int y) { return x * 1000 + y; }, a.map, b.map), expected));
}

RC_GTEST_PROP(UnionModel, UnionWithKeyPassesTheKeyAndBothValues, ()) {
  const auto [a, b] = genTwoSamples();
  Model expected = b.model;
  for (const auto& [id, v] : a.model) {
    const auto it = b.model.find(id);
    // The key id goes in the millions: key 5 with values 3 and 7 expects 5003007.
    expected[id] = it == b.model.end() ? v : static_cast<int>(id) * 1000000 + v * 1000 + it->second;
  }
  auto f = [](const Key& k, int x, int y) { return static_cast<int>(k.id) * 1000000 + x * 1000 + y; };
  RC_ASSERT(holdsExactly(unionWithKey(f, a.map, b.map), expected));
}

RC_GTEST_PROP(UnionModel, UnionsOfSeveralMapsLetTheEarliestWin, ()) {
  const auto [a, b] = genTwoSamples();
  const auto c = testing::algebra::build(*testing::algebra::genPairs(), 3);
  // Overwriting c, then b, then a makes the earliest map's value win; unions, mconcat and sconcat
  // must all agree.
  Model expected = c.model;
  for (const auto& [id, v] : b.model) expected[id] = v;
  for (const auto& [id, v] : a.model) expected[id] = v;
  const std::vector<Map> maps{a.map, b.map, c.map};
  RC_ASSERT(holdsExactly(unions(maps), expected));
  RC_ASSERT(holdsExactly(basis::mconcat<Map>(maps), expected));
  RC_ASSERT(holdsExactly(basis::sconcat<Map>(maps), expected));
}

// --- sharing and identity ----------------------------------------------------

TEST(Union, WithAnEmptySideReturnsTheOtherMapItself) {
  const Map m = mapOf({{key(1), 1}, {key(33), 2}, {key(7), 3}});
  int calls = 0;
  auto f = [&calls](int x, int) {
    ++calls;
    return x;
  };
  // ptrEq shows the non-empty operand comes back as the very same node, and calls staying 0 shows
  // f is never run.
  EXPECT_TRUE(ptrEq(union_(m, Map()), m));
  EXPECT_TRUE(ptrEq(union_(Map(), m), m));
  EXPECT_TRUE(ptrEq(unionWith(f, m, Map()), m));
  EXPECT_TRUE(ptrEq(unionWith(f, Map(), m), m));
  EXPECT_TRUE(ptrEq(unionWithKey([&](const Key&, int x, int y) { return f(x, y); }, Map(), m), m));
  EXPECT_EQ(union_(Map(), Map()).kind(), Kind::Empty);
  EXPECT_EQ(calls, 0);
}

TEST(Union, OfAMapWithItselfKeepsItsPairsAndRebuildsEveryBranch) {
  const Map m = mapOf({{key(1), 1}, {key(33), 2}, {key(7), 3}, {key(100, 7), 4}});
  // Keys 1 and 33 share fragment 1 (33 is 32 + 1), and key(100, 7) collides with key 7 into a
  // bucket, giving four pairs under two root children.
  const Map u = union_(m, m);
  EXPECT_EQ(size(u), 4);
  ASSERT_EQ(u.kind(), Kind::BitmapIndexed);
  EXPECT_FALSE(ptrEq(u, m));
  // Fragment 1 holds the branch of keys 1 and 33; fragment 7 the bucket of
  // keys 7 and 100.
  ASSERT_EQ(u.childCount(), 2);
  EXPECT_FALSE(ptrEq(u.child(0), m.child(0)));
  // union_ builds new branches but reuses the left leaf values as the same objects.
  EXPECT_TRUE(basis::identical(u.child(0).child(0).leaf().value, m.child(0).child(0).leaf().value));
  EXPECT_TRUE(basis::identical(u.child(0).child(1).leaf().value, m.child(0).child(1).leaf().value));
  ASSERT_EQ(u.child(1).kind(), Kind::Collision);
  EXPECT_FALSE(ptrEq(u.child(1), m.child(1)));

  const Map w = unionWithKey([](const Key& k, int x, int y) { return static_cast<int>(k.id) + x + y; }, m, m);
  EXPECT_FALSE(ptrEq(w.child(0).child(0), m.child(0).child(0)));
  // unionWithKey stores a new leaf for each common key: key 33 gives 33 + 2 + 2 = 37, and the
  // bucketed key 100 gives 100 + 4 + 4 = 108.
  EXPECT_EQ(lookup(key(33), w)->force(), 33 + 2 + 2);
  EXPECT_EQ(lookup(key(100, 7), w)->force(), 100 + 4 + 4);
}

TEST(Union, SharesTheSubtreesThatOnlyOneMapHas) {
  // Left uses only fragment 1 (keys 1 and 33) and right only fragment 2 (keys 2 and 34), so
  // neither subtree meets the other and each is reused by pointer.
  const Map left = mapOf({{key(1), 1}, {key(33), 2}});
  const Map right = mapOf({{key(2), 3}, {key(34), 4}});
  const Map u = union_(left, right);
  ASSERT_EQ(u.kind(), Kind::BitmapIndexed);
  EXPECT_TRUE(ptrEq(u.child(0), left.child(0)));   // the branch of fragment 1
  EXPECT_TRUE(ptrEq(u.child(1), right.child(0)));  // the branch of fragment 2
}

// A leaf-like node that meets a Full node travels down by its fields: where it
// lands unchanged, a copy lands; where two equal keys meet there, the left
// pair comes back in a new Leaf.
TEST(Union, ALeafMeetingAFullNodeIsPlacedAsACopy) {
  Map full;
  // Keys 0 to 31 fill every root fragment, so the root is a Full node.
  for (int i = 0; i < 32; ++i) full = insert(key(i), i, full);
  ASSERT_EQ(full.kind(), Kind::Full);
  // Key 32 lands in fragment 0 beside key 0 and parts from it one level down (0 against 1), so
  // slot 0 turns into a branch holding key 0 first and a new leaf for 32 second.
  const Map lone = mapOf({{key(32), 99}});  // fragment 0, then 1 one level down
  const Map u = union_(lone, full);
  ASSERT_EQ(u.kind(), Kind::Full);
  ASSERT_EQ(u.child(0).kind(), Kind::BitmapIndexed);
  EXPECT_EQ(u.child(0).child(0).leaf().key.id, 0);
  EXPECT_FALSE(ptrEq(u.child(0).child(1), lone));
  EXPECT_EQ(u.child(0).child(1).leaf().value.force(), 99);

  // An equal key with tag 1: slot 5 becomes a new leaf that neither map had, holding the left
  // key's tag and the left value 50.
  const Map same = mapOf({{tagged(5, 5, 1), 50}});
  const Map v = union_(same, full);
  EXPECT_FALSE(ptrEq(v.child(5), same));
  EXPECT_FALSE(ptrEq(v.child(5), full.child(5)));
  EXPECT_EQ(v.child(5).leaf().key.tag, 1);
  EXPECT_EQ(v.child(5).leaf().value.force(), 50);

  // Below a sparse branch the left pair is kept.
  const Map sparse = mapOf({{key(5), 5}, {key(6), 6}});
  // Keys 5 and 6 make fragment 5 the first child of sparse's root, and there too the left pair,
  // tag 1 and value 50, is stored.
  EXPECT_EQ(union_(same, sparse).child(0).leaf().key.tag, 1);
  EXPECT_EQ(union_(same, sparse).child(0).leaf().value.force(), 50);
}

// --- shapes ------------------------------------------------------------------

TEST(Union, TwoLeavesSplittingAtBitFiveGiveAOneChildBranchAboveTwoLeaves) {
  // 0x00 and 0x20 share fragment 0 in bits 0 to 4 and part at bit 5, so the root bitmap is 1 with
  // one child, and the inner bitmap is 3 with the leaves in fragment order; argument order makes
  // no difference.
  const Map low = mapOf({{key(0x00), 1}});
  const Map high = mapOf({{key(0x20), 2}});
  for (const Map& u : {union_(low, high), union_(high, low)}) {
    ASSERT_EQ(u.kind(), Kind::BitmapIndexed);
    EXPECT_EQ(u.bitmap(), 1u);
    ASSERT_EQ(u.childCount(), 1);
    const Map& inner = u.child(0);
    ASSERT_EQ(inner.kind(), Kind::BitmapIndexed);
    EXPECT_EQ(inner.bitmap(), 3u);
    EXPECT_EQ(inner.child(0).nodeHash(), 0x00u);
    EXPECT_EQ(inner.child(1).nodeHash(), 0x20u);
    EXPECT_TRUE(debug::valid(u).isValid());
  }
}

TEST(Union, BranchesCoveringEveryFragmentGiveAFullNode) {
  Map evens;
  Map odds;
  // Evens and odds each fill 16 fragments; their union covers all 32, so the root becomes Full,
  // and a further union with either side kept on the left or right stays Full.
  for (int i = 0; i < 32; i += 2) evens = insert(key(i), i, evens);
  for (int i = 1; i < 32; i += 2) odds = insert(key(i), i, odds);
  const Map u = union_(evens, odds);
  EXPECT_EQ(u.kind(), Kind::Full);
  EXPECT_TRUE(debug::valid(u).isValid());
  const Map full = union_(u, evens);
  EXPECT_EQ(union_(evens, u).kind(), Kind::Full);
  EXPECT_EQ(full.kind(), Kind::Full);
  // A leaf filling the last free fragment of a 31-child branch.
  Map most;
  // Keys 0 to 30 leave fragment 31 free; filling it from either side turns the 31-child branch
  // into a Full node.
  for (int i = 0; i < 31; ++i) most = insert(key(i), i, most);
  ASSERT_EQ(most.kind(), Kind::BitmapIndexed);
  EXPECT_EQ(union_(most, mapOf({{key(31), 31}})).kind(), Kind::Full);
  EXPECT_EQ(union_(mapOf({{key(31), 31}}), most).kind(), Kind::Full);
}

// Bucket merges: the order of the pairs, the key kept and the value stored,
// for union_ and for unionWithKey (whose f receives the key that is stored).
TEST(Union, BucketMergesKeepTheOrderAndTheKeyOfTheTable) {
  struct Stored {
    std::int64_t id;
    int tag;
    // The value union_ stores: always the left value.
    int leftBiased;  // the value union_ stores
    // The value unionWithKey stores for a common key, read through f's encoding of key tag and
    // both values.
    int combined;    // the value unionWithKey stores
  };
  struct Case {
    const char* name;
    Map left;
    Map right;
    std::vector<Stored> pairs;  // in bucket order
  };
  // Every key here has hash 9, so all of them collide into buckets.
  const Map leafA = mapOf({{tagged(1, 9, 1), 10}});
  const Map leafB = mapOf({{tagged(2, 9, 2), 20}});
  const Map bucketL = mapOf({{tagged(1, 9, 1), 10}, {tagged(3, 9, 1), 30}});
  const Map bucketR = mapOf({{tagged(4, 9, 2), 40}, {tagged(3, 9, 2), 31}, {tagged(5, 9, 2), 50}});
  // f records the tag of the key it receives, the left value, the right value.
  auto f = [](const Key& k, int x, int y) { return k.tag * 10000 + x * 100 + y; };
  const std::vector<Case> cases = {
      {"two leaves, unequal keys", leafA, leafB, {{1, 1, 10, 10}, {2, 2, 20, 20}}},
      {"left leaf, key not in right bucket",
       mapOf({{tagged(6, 9, 1), 60}}),
       bucketR,
       {{4, 2, 40, 40}, {3, 2, 31, 31}, {5, 2, 50, 50}, {6, 1, 60, 60}}},
      {"left leaf, key in right bucket",
       leafA,
       mapOf({{tagged(3, 9, 2), 31}, {tagged(1, 9, 2), 11}}),
       {{3, 2, 31, 31}, {1, 1, 10, 11011}}},
      {"left bucket, right leaf with a key in it",
       bucketL,
       mapOf({{tagged(1, 9, 2), 11}}),
       {{1, 2, 10, 21011}, {3, 1, 30, 30}}},
      {"left bucket, right leaf not in it", bucketL, leafB, {{1, 1, 10, 10}, {3, 1, 30, 30}, {2, 2, 20, 20}}},
      {"two buckets",
       bucketL,
       bucketR,
       {{1, 1, 10, 10}, {3, 1, 30, 13031}, {4, 2, 40, 40}, {5, 2, 50, 50}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Map biased = union_(c.left, c.right);
    const Map combined = unionWithKey(f, c.left, c.right);
    // Both results must be one Collision node of the expected size, valid, with each pair's id,
    // tag and value in bucket order.
    for (const Map* u : {&biased, &combined}) {
      ASSERT_EQ(u->kind(), Kind::Collision);
      ASSERT_EQ(u->bucketSize(), static_cast<std::int64_t>(c.pairs.size()));
      EXPECT_TRUE(debug::valid(*u).isValid());
      for (std::size_t i = 0; i < c.pairs.size(); ++i) {
        const L<Key, int>& p = u->bucket()[i];
        EXPECT_EQ(p.key.id, c.pairs[i].id);
        EXPECT_EQ(p.key.tag, c.pairs[i].tag);
        EXPECT_EQ(p.value.force(), u == &biased ? c.pairs[i].leftBiased : c.pairs[i].combined);
      }
    }
  }
}

TEST(Union, TwoLeavesOfEqualKeysKeepTheLeftKey) {
  const Map left = mapOf({{tagged(4, 4, 1), 1}});
  const Map right = mapOf({{tagged(4, 4, 2), 2}});
  // With equal keys in two leaves, union_ returns the left leaf node itself.
  EXPECT_TRUE(ptrEq(union_(left, right), left));
  int tagSeen = 0;
  const Map u = unionWithKey(
      [&tagSeen](const Key& k, int x, int y) {
        tagSeen = k.tag;
        return x - y;
      },
      left, right);
  // unionWithKey passes f the left key (tag 1) and stores 1 - 2 = -1 under that key.
  EXPECT_EQ(u.leaf().key.tag, 1);
  EXPECT_EQ(u.leaf().value.force(), -1);
  EXPECT_EQ(tagSeen, 1);
}

// --- deferred combining --------------------------------------------------------

TEST(Union, CombiningIsDeferredUntilTheValueIsDemanded) {
  int calls = 0;
  auto f = [&calls](int x, int y) {
    ++calls;
    if (x == 2) throw std::runtime_error("combine failed");
    return x + y;
  };
  const Map left = mapOf({{key(1), 1}, {key(2), 2}, {key(3), 3}});
  const Map right = mapOf({{key(1), 10}, {key(2), 20}, {key(4), 40}});
  const Map u = unionWith(f, left, right);
  // Building the union calls f for none of its two common keys; only forcing key 1 runs it once,
  // giving 1 + 10 = 11.
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(lookup(key(1), u)->force(), 11);
  EXPECT_EQ(calls, 1);
  // The throw for left value 2 surfaces only when this value is forced, and key 4, present on the
  // right alone, gives 40 without going through f.
  EXPECT_THROW(lookup(key(2), u)->force(), std::runtime_error);
  EXPECT_EQ(lookup(key(4), u)->force(), 40);

  // Failing values are carried, not evaluated.
  const Map bad = insert(key(5), failingLazy(), Map());
  const Map v = union_(bad, right);
  // Keys 1, 2, 4 and 5 are counted without forcing the failing value of key 5, which throws only
  // on demand.
  EXPECT_EQ(size(v), 4);
  EXPECT_THROW(lookup(key(5), v)->force(), std::runtime_error);
}

// The walk's unreachable paths raise fixed errors; valid maps never get there,
// so the raisers are checked directly.
TEST(Union, DefensiveErrorsCarryTheirTextsAndRaisingSite) {
  union_errors::expectRaised(detail::throwUnionLeafHashCode, detail::throwUnionPatternFailure, union_errors::kLazy);
}

// --- unionArrayBy -----------------------------------------------------------------

TEST(UnionArrayBy, MergesTwoPackedArraysByBit) {
  using A = array::Array<int>;
  std::vector<std::pair<int, int>> calls;
  auto f = [&calls](const basis::Lazy<int>& x, const basis::Lazy<int>& y) {
    calls.emplace_back(x.force(), y.force());
    return basis::Lazy<int>(x.force() * 10 + y.force());
  };
  const A a1 = array::fromList(2, std::vector<int>{1, 2});
  const A a2 = array::fromList(2, std::vector<int>{3, 4});
  // Equal bitmaps 0b101 pair the slots up in bit order and call f on each pair: 1 * 10 + 3 = 13
  // and 2 * 10 + 4 = 24.
  const A same = unionArrayBy(f, 0b101, 0b101, a1, a2);
  ASSERT_EQ(same.size(), 2);
  EXPECT_EQ(array::index(same, 0), 13);
  EXPECT_EQ(array::index(same, 1), 24);
  EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{1, 3}, {2, 4}}));

  calls.clear();
  // Bitmaps 0b1001 and 0b0110 share no bit, so slots merge by bit position, bit 0 taking 1, bit 1
  // taking 3, bit 2 taking 4 and bit 3 taking 2, with no call to f.
  const A disjoint = unionArrayBy(f, 0b1001, 0b0110, a1, a2);
  ASSERT_EQ(disjoint.size(), 4);
  EXPECT_EQ(array::index(disjoint, 0), 1);
  EXPECT_EQ(array::index(disjoint, 1), 3);
  EXPECT_EQ(array::index(disjoint, 2), 4);
  EXPECT_EQ(array::index(disjoint, 3), 2);
  EXPECT_TRUE(calls.empty());

  EXPECT_EQ(unionArrayBy(f, 0, 0, A(), A()).size(), 0);
  // A bitmap of three bits over an empty array throws std::out_of_range.
  EXPECT_THROW(unionArrayBy(f, 0b111, 0, a1, A()), std::out_of_range);
}

// --- semigroup and monoid ------------------------------------------------------

TEST(MapMonoid, StimesGivesEmptyTheMapItselfOrAnError) {
  const Map m = mapOf({{key(1), 1}, {key(2), 2}});
  // A count of 0 gives the empty map, a positive count returns the map itself by pointer, and a
  // negative count raises ErrorCall with that exact text.
  EXPECT_EQ(basis::Semigroup<Map>::stimes(0, m).kind(), Kind::Empty);
  EXPECT_TRUE(ptrEq(basis::stimes(3, m), m));
  try {
    basis::Semigroup<Map>::stimes(-1, m);
    ADD_FAILURE() << "no error";
  } catch (const basis::ErrorCall& e) {
    EXPECT_STREQ(e.what(), "stimesIdempotentMonoid: negative multiplier");
  }
}

TEST(MapMonoid, ConcatenationsOfNoneOrOneMap) {
  const Map m = mapOf({{key(1), 1}, {key(2), 2}});
  // Concatenating no maps gives Empty, and a single map comes back by pointer; sconcat alone needs
  // at least one map and throws std::invalid_argument on none.
  EXPECT_EQ(basis::mconcat<Map>(std::vector<Map>{}).kind(), Kind::Empty);
  EXPECT_EQ(unions(std::vector<Map>{}).kind(), Kind::Empty);
  EXPECT_TRUE(ptrEq(basis::mconcat<Map>(std::vector<Map>{m}), m));
  EXPECT_TRUE(ptrEq(basis::sconcat<Map>(std::vector<Map>{m}), m));
  EXPECT_TRUE(ptrEq(unions(std::vector<Map>{m}), m));
  EXPECT_TRUE(ptrEq(basis::mempty<Map>(), Map()));
  EXPECT_TRUE(ptrEq(basis::combine(m, Map()), m));
  EXPECT_TRUE(ptrEq(basis::mappend(Map(), m), m));
  EXPECT_THROW(basis::sconcat<Map>(std::vector<Map>{}), std::invalid_argument);
}

TEST(MapMonoid, TheEarliestMapWinsAKeyInAllThree) {
  const Map a = mapOf({{key(1), 1}});
  const Map b = mapOf({{key(1), 2}, {key(2), 2}});
  const Map c = mapOf({{key(1), 3}, {key(3), 3}});
  const std::vector<Map> maps{a, b, c};
  // Key 1 is in all three maps and keeps a's value 1; keys 2 and 3 come from the only map that
  // holds them.
  for (const Map& u : {unions(maps), basis::mconcat<Map>(maps), basis::sconcat<Map>(maps)}) {
    EXPECT_TRUE(holdsExactly(u, Model{{1, 1}, {2, 2}, {3, 3}}));
  }
}

}  // namespace
}  // namespace hashgrove::internal
