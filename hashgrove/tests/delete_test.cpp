// Deletion: collapse shapes, sharing of absent keys, and operand order.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <hashgrove/internal.hpp>
#include <hashgrove/internal/debug.hpp>

#include "test_key.hpp"

namespace hashgrove::internal {
namespace {

using testing::Key;
using testing::key;
using Map = HashMap<Key, int>;

Map build(const std::vector<Key>& keys) {
  Map m;
  for (const Key& k : keys) m = insert(k, static_cast<int>(k.id), m);
  return m;
}

TEST(Deletion, CollapseShapes) {
  struct Case {
    const char* name;
    std::vector<Key> before;
    Key removed;
    Kind rootAfter;
    std::int64_t sizeAfter;
  };
  const Case cases[] = {
      {"only key of a leaf", {key(1)}, key(1), Kind::Empty, 0},
      {"two leaves: the other moves up", {key(1), key(2)}, key(1), Kind::Leaf, 1},
      {"bucket of two becomes a leaf", {key(1, 7), key(2, 7)}, key(2, 7), Kind::Leaf, 1},
      {"bucket of three stays a bucket", {key(1, 7), key(2, 7), key(3, 7)}, key(2, 7), Kind::Collision, 2},
      {"bucket under a branch moves up", {key(1, 7), key(2, 7), key(3, 8)}, key(3, 8), Kind::Collision, 2},
      {"other child is a branch: kept below a one-child branch",
       {key(1, 0x0), key(2, 0x20), key(3, 0x1)},
       key(3, 0x1),
       Kind::BitmapIndexed,
       2},
      {"three children keep a branch", {key(1), key(2), key(3)}, key(2), Kind::BitmapIndexed, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Map before = build(c.before);
    Map after = delete_(c.removed, before);
    EXPECT_EQ(after.kind(), c.rootAfter);
    EXPECT_EQ(size(after), c.sizeAfter);
    EXPECT_FALSE(member(c.removed, after));
    EXPECT_TRUE(debug::valid(after).isValid()) << basis::show(debug::valid(after));
    EXPECT_EQ(size(before), static_cast<std::int64_t>(c.before.size()));
  }
}

// The layout of t: B{...} a branch, F{...} a Full one holding a pair, N{...}
// a Full branch of nodes only, a "~" before a loose one; pN a pair held in a
// branch, LN a Leaf node, C[N,...] a bucket, E the empty map.
std::string shape(const Map& t) {
  switch (t.kind()) {
    case Kind::Empty:
      return "E";
    case Kind::Leaf:
      return "L" + std::to_string(t.leaf().key.id);
    case Kind::Collision: {
      std::string out = "C[";
      for (std::int64_t i = 0; i < t.bucketSize(); ++i) out += (i ? "," : "") + std::to_string(t.bucket()[i].key.id);
      return out + "]";
    }
    case Kind::BitmapIndexed:
    case Kind::Full:
      break;
  }
  std::string out = isLooseBranch(t) ? "~" : "";
  out += t.node()->tag() == detail::kFullOfNodesTag ? "N{" : t.kind() == Kind::Full ? "F{" : "B{";
  for (std::int64_t i = 0; i < t.childCount(); ++i) {
    if (i > 0) out += ",";
    out += t.childIsPair(i) ? "p" + std::to_string(t.pairChild(i).pair.key.id) : shape(t.subChild(i));
  }
  return out + "}";
}

// n one-child branches around `inner`.
std::string chain(int n, const std::string& inner) {
  std::string out;
  for (int i = 0; i < n; ++i) out += "B{";
  out += inner;
  for (int i = 0; i < n; ++i) out += "}";
  return out;
}

std::vector<std::int64_t> idsOf(const Map& m) {
  std::vector<std::int64_t> out;
  for (const auto& [k, v] : m) out.push_back(k.id);
  std::sort(out.begin(), out.end());
  return out;
}

// Every removal (delete_, alter and update answering nothing, and the
// position-steered deleteKeyExists; persistent, on a moved map held once,
// and on a moved map shared with a copy) collapses the same way: a branch
// left with one pair hands it up through one-child branches to the nearest
// branch that keeps other children, which holds it as a pair; a Full branch
// of nodes given a pair becomes a Full branch; a bucket of two leaves its
// other pair. Keys part at the last, four-bit fragment when one hash has the
// sign bit set and the other does not (twelve levels of one-child branches).
TEST(Deletion, EveryRemovalCollapsesTheSameWay) {
  const Hash s = Hash{1} << 63;
  std::vector<Key> fullOfNodes;  // f and f with the sign bit, for every fragment f
  for (std::int64_t f = 0; f < 32; ++f) {
    fullOfNodes.push_back(key(f, static_cast<Hash>(f)));
    fullOfNodes.push_back(key(100 + f, static_cast<Hash>(f) | s));
  }
  std::vector<Key> fullOfPairs;  // 0..31, and 105 beside 5 at the end of a chain
  for (std::int64_t f = 0; f < 32; ++f) fullOfPairs.push_back(key(f, static_cast<Hash>(f)));
  fullOfPairs.push_back(key(105, 5 | s));
  struct Case {
    const char* name;
    std::vector<Key> before;
    Key removed;
    std::string after;  // empty: checked by `check` alone
    std::function<void(const Map&)> check;
  };
  auto none = [](const Map&) {};
  const Case cases[] = {
      {"pair + pair at the end of a chain, beside a pair at the root",
       {key(1, 0), key(2, s), key(3, 1)}, key(1, 0), "B{p2,p3}", none},
      {"the same from the other side of the last fragment",
       {key(1, 0), key(2, s), key(3, 1)}, key(2, s), "B{p1,p3}", none},
      {"node + node at the root: a chain gives its pair up",
       {key(1, 0), key(2, s), key(3, 1), key(4, 1 | s)}, key(1, 0), "B{p2," + chain(11, "B{p3,p4}") + "}", none},
      {"a chain alone gives its pair up to the root", {key(1, 0), key(2, s)}, key(2, s), "L1", none},
      {"pair + bucket at the end of a chain: the bucket rises to the root",
       {key(1, 0), key(2, s), key(3, s)}, key(1, 0), "C[2,3]", none},
      {"pair + bucket: a bucket of two leaves its other pair",
       {key(1, 0), key(2, s), key(3, s)}, key(2, s), chain(12, "B{p1,p3}"), none},
      {"pair + bucket under a root with a pair", {key(1, 0), key(2, s), key(3, s), key(4, 1)}, key(1, 0),
       "B{C[2,3],p4}", none},
      {"a pair and a branch: the branch stays below a one-child branch",
       {key(1, 0), key(2, 32), key(3, 32 | s), key(4, 1)}, key(4, 1),
       "B{B{p1," + chain(10, "B{p2,p3}") + "}}", none},
      {"a Full branch of nodes takes a pair from a chain", fullOfNodes, key(105, 5 | s), "",
       [](const Map& m) {
         ASSERT_EQ(m.kind(), Kind::Full);
         EXPECT_NE(m.node()->tag(), detail::kFullOfNodesTag);
         ASSERT_TRUE(m.childIsPair(5));
         EXPECT_EQ(m.pairChild(5).pair.key.id, 5);
         for (std::int64_t f = 0; f < 32; ++f) EXPECT_EQ(m.childIsPair(f), f == 5) << f;
       }},
      {"a Full branch of pairs takes a pair back from a chain", fullOfPairs, key(5, 5), "",
       [](const Map& m) {
         ASSERT_EQ(m.kind(), Kind::Full);
         for (std::int64_t f = 0; f < 32; ++f) ASSERT_TRUE(m.childIsPair(f)) << f;
         EXPECT_EQ(m.pairChild(5).pair.key.id, 105);
       }},
      {"a Full branch of pairs loses one", fullOfPairs, key(7, 7), "",
       [](const Map& m) {
         ASSERT_EQ(m.kind(), Kind::BitmapIndexed);
         EXPECT_EQ(m.bitmap(), fullBitmap & ~(Bitmap{1} << 7));
         EXPECT_EQ(shape(m.subChild(5)), chain(11, "B{p5,p105}"));
       }},
  };
  using Removal = std::function<Map(Map&, const Key&)>;
  auto gone = [](const auto&) { return std::optional<int>(); };
  const std::pair<const char*, Removal> removals[] = {
      {"delete_", [](Map& m, const Key& k) { return delete_(k, m); }},
      {"delete_ moved", [](Map& m, const Key& k) { return delete_(k, std::move(m)); }},
      {"alter", [gone](Map& m, const Key& k) { return alter(gone, k, m); }},
      {"alter moved", [gone](Map& m, const Key& k) { return alter(gone, k, std::move(m)); }},
      {"update", [gone](Map& m, const Key& k) { return update(gone, k, m); }},
      {"update moved", [gone](Map& m, const Key& k) { return update(gone, k, std::move(m)); }},
      {"deleteKeyExists",
       [](Map& m, const Key& k) {
         const LookupHit<int> hit = lookupRecordCollision_raw(k.hash, k, m);
         return deleteKeyExists<Key, int>(hit.position, k.hash, k, m);
       }},
  };
  for (const Case& c : cases) {
    std::vector<std::int64_t> expected;
    for (const Key& k : c.before) {
      if (k.id != c.removed.id) expected.push_back(k.id);
    }
    std::sort(expected.begin(), expected.end());
    for (const auto& [name, remove] : removals) {
      for (const bool shared : {false, true}) {
        SCOPED_TRACE(std::string(c.name) + ", " + name + (shared ? ", the map shared" : ""));
        Map m = build(c.before);
        ASSERT_TRUE(member(c.removed, m));
        std::optional<Map> copy;
        if (shared) copy = m;
        const std::string shapeBefore = shape(m);
        const Map after = remove(m, c.removed);
        EXPECT_TRUE(debug::valid(after).isValid()) << basis::show(debug::valid(after));
        EXPECT_EQ(idsOf(after), expected);
        EXPECT_FALSE(member(c.removed, after));
        for (const Key& k : c.before) {
          if (k.id != c.removed.id) {
            EXPECT_EQ(lookup(k, after)->force(), static_cast<int>(k.id)) << k;
          }
        }
        if (!c.after.empty()) {
          EXPECT_EQ(shape(after), c.after);
        }
        c.check(after);
        if (copy) {
          EXPECT_EQ(shape(*copy), shapeBefore);
          EXPECT_EQ(idsOf(*copy), idsOf(build(c.before)));
        }
      }
    }
  }
}

// A loose branch (a damaged trie's) above a branch left with one pair takes
// it as a Leaf node, as it holds every child; the removals that do not look
// the key up first (a lookup does not enter a loose branch) reach it.
TEST(Deletion, ALooseBranchTakesTheLonePairAsALeaf) {
  const Map inner = build({key(1, 0), key(2, 32)});  // one child: {p1, p2} at shift 5
  ASSERT_EQ(inner.childCount(), 1);
  const std::vector<Map> children{inner.subChild(0), singleton(key(3, 1), 3)};
  const Map loose = BitmapIndexed<Key, int>(0b111, array::fromList(2, children));
  ASSERT_TRUE(isLooseBranch(loose));
  ASSERT_EQ(shape(loose), "~B{B{p1,p2},L3}");
  const Map results[] = {delete_(key(1, 0), loose), delete_(key(1, 0), Map(loose)),
                         deleteKeyExists<Key, int>(-1, 0, key(1, 0), loose)};
  for (const Map& m : results) {
    EXPECT_EQ(shape(m), "~B{L2,L3}");
    EXPECT_EQ(idsOf(m), (std::vector<std::int64_t>{2, 3}));
  }
  EXPECT_EQ(shape(loose), "~B{B{p1,p2},L3}");
}

TEST(Deletion, BranchWithABranchChildKeepsItAsOnlyChild) {
  Map m = build({key(1, 0x0), key(2, 0x20), key(3, 0x1)});
  Map after = delete_(key(3, 0x1), m);
  ASSERT_EQ(after.kind(), Kind::BitmapIndexed);
  ASSERT_EQ(after.childCount(), 1);
  EXPECT_TRUE(ptrEq(after.child(0), m.child(0)));
}

TEST(Deletion, BucketRemainderKeepsItsOrderAndDissolvesToTheOtherPair) {
  Map m = build({key(1, 7), key(2, 7), key(3, 7)});
  Map two = delete_(key(2, 7), m);
  ASSERT_EQ(two.kind(), Kind::Collision);
  EXPECT_EQ(two.bucket()[0].key.id, 1);
  EXPECT_EQ(two.bucket()[1].key.id, 3);
  Map one = delete_(key(1, 7), two);
  ASSERT_EQ(one.kind(), Kind::Leaf);
  EXPECT_EQ(one.nodeHash(), 7u);
  EXPECT_EQ(one.leaf().key.id, 3);
}

TEST(Deletion, FromAFullNodeLeavesThirtyOneChildren) {
  std::vector<Key> keys;
  for (int i = 0; i < 32; ++i) keys.push_back(key(i));
  Map full = build(keys);
  ASSERT_EQ(full.kind(), Kind::Full);
  Map after = delete_(key(9), full);
  ASSERT_EQ(after.kind(), Kind::BitmapIndexed);
  EXPECT_EQ(after.bitmap(), fullBitmap & ~(Bitmap{1} << 9));
  EXPECT_EQ(after.childCount(), 31);
  EXPECT_EQ(after.child(9).leaf().key.id, 10);
  EXPECT_TRUE(basis::identical(after.child(9).leaf().value, full.child(10).leaf().value));
}

TEST(Deletion, AnAbsentKeyReturnsTheSameMap) {
  Map m = build({key(1), key(2), key(3, 0x23), key(4, 0x23), key(5, 0x25)});
  const Key absent[] = {key(8), key(6, 0x23), key(5, 0x45), key(9, 0x25), key(3, 0x43)};
  for (const Key& k : absent) EXPECT_TRUE(ptrEq(delete_(k, m), m)) << k;
  EXPECT_TRUE(null(delete_(key(1), Map())));
}

TEST(Deletion, DeletePrimeTakesTheHash) {
  Map m = build({key(1, 7), key(2, 7)});
  EXPECT_EQ(size(delete_<Key, int>(7, key(1, 7), m)), 1);
  EXPECT_TRUE(ptrEq(delete_<Key, int>(8, key(1, 7), m), m));
}

TEST(Deletion, StoredKeyFirstAtALeafSearchedKeyFirstInABucket) {
  using testing::OneSidedKey;
  using M = HashMap<OneSidedKey, int>;
  const OneSidedKey stored{1, 5, false};
  const OneSidedKey wild{2, 5, true};
  M leaf = insert(stored, 1, M());
  EXPECT_TRUE(null(delete_(wild, leaf)));  // stored == wild holds
  M bucket = insert(OneSidedKey{3, 5, false}, 3, leaf);
  EXPECT_TRUE(ptrEq(delete_(wild, bucket), bucket));  // wild == stored does not
}

}  // namespace
}  // namespace hashgrove::internal
