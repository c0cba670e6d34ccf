// Alteration, insert-with and adjust: the decision table, sharing, laziness
// and the position-steered workers.

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include <hashgrove/internal.hpp>
#include <hashgrove/internal/debug.hpp>

#include "test_key.hpp"

namespace hashgrove::internal {
namespace {

using testing::Key;
using testing::key;
using testing::tagged;
using Map = HashMap<Key, int>;
using LazyInt = basis::Lazy<int>;
using MaybeLazy = std::optional<LazyInt>;

// A deferred cell rather than a plain int, so a test can tell whether the map kept this very
// object (ptrEq) or stored a new one.
LazyInt deferred(int x) {
  return LazyInt::defer([x] { return x; });
}
// Forcing this cell throws, so a test passes only if the code under test never forces it.
LazyInt failing() {
  return LazyInt::defer([]() -> int { throw std::runtime_error("forced"); });
}

// key(1) in a Leaf; key(2, 9) and key(3, 9) in a bucket.
struct Fixture {
  LazyInt one = deferred(1);
  LazyInt two = deferred(2);
  // one and two are kept as fields, so a function that returns the stored cell hands back the same
  // object the map already holds.
  Map m = insert(key(3, 9), 3, insert(key(2, 9), two, insert(key(1), one, Map())));
};

TEST(Alter, DecisionTable) {
  Fixture f;
  // absent, Nothing: the map itself.
  EXPECT_TRUE(ptrEq(alter([](MaybeLazy) { return MaybeLazy(); }, key(5), f.m), f.m));
  // absent, Just: inserted.
  Map ins = alter([](MaybeLazy v) { return v ? v : MaybeLazy(7); }, key(5), f.m);
  EXPECT_EQ(lookup(key(5), ins)->force(), 7);
  // present, Nothing: removed (leaf and bucket).
  EXPECT_FALSE(member(key(1), alter([](MaybeLazy) { return MaybeLazy(); }, key(1), f.m)));
  // Removing one key of the two-key bucket must keep the other.
  Map noTwo = alter([](MaybeLazy) { return MaybeLazy(); }, key(2, 9), f.m);
  EXPECT_FALSE(member(key(2, 9), noTwo));
  EXPECT_TRUE(member(key(3, 9), noTwo));
  // present, Just the same object: the map itself, also in a bucket.
  EXPECT_TRUE(ptrEq(alter([](MaybeLazy v) { return v; }, key(1), f.m), f.m));
  // Returning the stored cell unchanged gives back the map itself, in a bucket as well as at a
  // Leaf.
  EXPECT_TRUE(ptrEq(alter([](MaybeLazy v) { return v; }, key(2, 9), f.m), f.m));
  // present, Just another object: replaced.
  Map rep = alter([](MaybeLazy) { return MaybeLazy(deferred(1)); }, key(1), f.m);
  EXPECT_FALSE(ptrEq(rep, f.m));
  // Every map built here must still pass the trie's validity checks.
  for (const Map& m : {ins, noTwo, rep}) EXPECT_TRUE(debug::valid(m).isValid());
}

TEST(Alter, ReplacingStoresTheKeyPassedAndRemovingFromAPairLeavesALeaf) {
  Map m = insert(tagged(2, 9, 0), 2, insert(tagged(1, 9, 0), 1, Map()));
  Map rep = alter([](MaybeLazy) { return MaybeLazy(5); }, tagged(2, 9, 7), m);
  // The replaced pair keeps its place, second in the bucket, and now holds the key passed in (tag
  // 7), not the stored one (tag 0).
  EXPECT_EQ(rep.bucket()[1].key.tag, 7);
  Map leaf = alter([](MaybeLazy) { return MaybeLazy(); }, key(1, 9), m);
  // Removing one key of a two-key bucket leaves a single Leaf, not a one-element bucket; here that
  // Leaf is the whole map, still with hash 9.
  ASSERT_EQ(leaf.kind(), Kind::Leaf);
  EXPECT_EQ(leaf.nodeHash(), 9u);
  EXPECT_EQ(leaf.leaf().key.id, 2);
}

TEST(Alter, HashesOnceAndComparesKeysOnlyInTheLookup) {
  Fixture f;
  Key::resetCounts();
  (void)alter([](MaybeLazy) { return MaybeLazy(4); }, key(3, 9), f.m);
  // The key is hashed once; the replacement that follows goes by the found position and compares
  // no keys.
  EXPECT_EQ(Key::hashCalls, 1);
  EXPECT_EQ(Key::equalityCalls, 2);  // the lookup's scan of the bucket
}

TEST(Update, ConsultsTheFunctionOnlyForAPresentKey) {
  Fixture f;
  int calls = 0;
  auto bump = [&](const LazyInt& v) {
    ++calls;
    return std::optional<int>(v.force() + 10);
  };
  // The key is absent: the function is never called and the map comes back unchanged.
  EXPECT_TRUE(ptrEq(update(bump, key(9), f.m), f.m));
  EXPECT_EQ(calls, 0);
  // The stored value 2 plus 10 gives 12.
  EXPECT_EQ(lookup(key(2, 9), update(bump, key(2, 9), f.m))->force(), 12);
  EXPECT_FALSE(member(key(1), update([](const LazyInt&) { return MaybeLazy(); }, key(1), f.m)));
  EXPECT_TRUE(ptrEq(update([](const LazyInt& v) { return MaybeLazy(v); }, key(1), f.m), f.m));
}

TEST(AlterF, WithTheOptionalFunctor) {
  Fixture f;
  auto none = alterF([](const auto&) { return std::optional<MaybeLazy>(); }, key(1), f.m);
  // The optional functor's empty answer makes the whole result empty, so no map is built.
  EXPECT_FALSE(none.has_value());
  auto some = alterF([](const auto&) { return std::optional<MaybeLazy>(MaybeLazy(8)); }, key(1), f.m);
  ASSERT_TRUE(some.has_value());
  EXPECT_EQ(lookup(key(1), *some)->force(), 8);
  // Just Nothing from the eager variant deletes the key.
  auto eager = alterFEager([](const auto&) { return std::optional<MaybeLazy>(MaybeLazy()); }, key(1), f.m);
  ASSERT_TRUE(eager.has_value());
  EXPECT_FALSE(member(key(1), *eager));
}

TEST(AlterF, WithTheListFunctorBuildsOneMapPerAnswer) {
  Fixture f;
  auto answers = [](const basis::Lazy<MaybeLazy>& old) {
    return std::vector<MaybeLazy>{MaybeLazy(), old.force(), MaybeLazy(40)};
  };
  // Both variants must give the same three maps, in the order of the answers: deleted, unchanged,
  // and replaced by 40.
  for (auto results : {alterF(answers, key(2, 9), f.m), alterFEager(answers, key(2, 9), f.m)}) {
    ASSERT_EQ(results.size(), 3u);
    EXPECT_FALSE(member(key(2, 9), results[0]));
    EXPECT_EQ(lookup(key(2, 9), results[1])->force(), 2);
    EXPECT_EQ(lookup(key(2, 9), results[2])->force(), 40);
    for (const Map& m : results) EXPECT_TRUE(debug::valid(m).isValid());
  }
}

// Only the lookup and the insert compare keys, so the equality counts show which of them ran.
TEST(AlterF, LooksUpOnlyWhenTheAnswerOrFunctionNeedsIt) {
  Fixture f;
  // An answer of a value that ignores its argument: no lookup, insert' only.
  Key::resetCounts();
  (void)alterF([](const auto&) { return basis::Identity<MaybeLazy>{MaybeLazy(5)}; }, key(1), f.m);
  EXPECT_EQ(Key::equalityCalls, 1);  // insert' at the Leaf
  Key::resetCounts();
  (void)alterFEager([](const auto&) { return basis::Identity<MaybeLazy>{MaybeLazy(5)}; }, key(1), f.m);
  EXPECT_EQ(Key::equalityCalls, 1);  // the lookup; then steered without comparing
  // The stored object of a bucket: alterFEager returns the map itself,
  // alterF rebuilds the bucket (insert' always does).
  auto same = [](const basis::Lazy<MaybeLazy>& old) { return basis::Identity<MaybeLazy>{old.force()}; };
  EXPECT_TRUE(ptrEq(alterFEager(same, key(2, 9), f.m).value, f.m));
  EXPECT_FALSE(ptrEq(alterF(same, key(2, 9), f.m).value, f.m));
  // Nothing for an absent key: the map itself.
  auto drop = [](const auto&) { return basis::Identity<MaybeLazy>{MaybeLazy()}; };
  EXPECT_TRUE(ptrEq(alterF(drop, key(8), f.m).value, f.m));
}

TEST(AlterF, AcceptsFunctionsOfThePlainOptionalValue) {
  Fixture f;
  auto inc = [](std::optional<int> v) { return std::optional<std::optional<int>>(v ? *v + 1 : 0); };
  // The stored 1 becomes 2, and an absent key gets 0; the function sees a plain optional int, not
  // a lazy cell.
  EXPECT_EQ(lookup(key(1), *alterF(inc, key(1), f.m))->force(), 2);
  EXPECT_EQ(lookup(key(1), *alterFEager(inc, key(1), f.m))->force(), 2);
  EXPECT_EQ(lookup(key(7), *alterF(inc, key(7), f.m))->force(), 0);
}

TEST(AlterF, WeirdEntryIgnoresItsProbes) {
  Fixture f;
  auto g = [](const auto&) { return basis::Identity<MaybeLazy>{MaybeLazy(6)}; };
  // Both probes throw when forced, so the weird entry must ignore them and still give the same map
  // as the eager path.
  Map weird = alterFWeird(failing(), test_bottom<int>(), g, key(1), f.m).value;
  EXPECT_EQ(lookup(key(1), weird)->force(), 6);
  EXPECT_EQ(size(weird), size(alterFEager(g, key(1), f.m).value));
}

TEST(AlterF, InternalErrorProbesRaiseTheirMessages) {
  // Forced twice, the probe raises the same message and site both times.
  for (int i = 0; i < 2; ++i) {
    try {
      (void)test_bottom<int>().force();
      FAIL();
    } catch (const basis::ErrorCall& e) {
      EXPECT_STREQ(e.what(), "Data.HashMap.alterF internal error: hit test_bottom");
      EXPECT_EQ(e.callStack().entries.at(0),
                (basis::CallSite{"error", "hashgrove", "Data.HashMap.Internal", "./Data/HashMap/Internal", 1349, 15,
                                 1349, 20}));
    }
  }
  try {
    bogus_raw();
  } catch (const basis::ErrorCall& e) {
    EXPECT_STREQ(e.what(), "Data.HashMap.alterF internal error: hit bogus#");
    EXPECT_EQ(e.callStack().entries.at(0),
              (basis::CallSite{"error", "hashgrove", "Data.HashMap.Internal", "./Data/HashMap/Internal", 1354, 12,
                               1354, 17}));
  }
}

TEST(PositionSteeredWorkers, ReplaceAndRemoveWithoutComparingKeys) {
  Fixture f;
  Key::resetCounts();
  // Position 1 in the bucket at hash 9 is key(3, 9); the value is replaced there without comparing
  // any key.
  Map rep = insertKeyExists<Key, int>(1, 9, tagged(3, 9, 5), 33, f.m);
  EXPECT_EQ(Key::equalityCalls, 0);
  EXPECT_EQ(lookup(key(3, 9), rep)->force(), 33);
  // Position -1 selects the Leaf at hash 1 instead of a bucket entry.
  Map leafRep = insertKeyExists<Key, int>(-1, 1, key(1), 11, f.m);
  EXPECT_EQ(lookup(key(1), leafRep)->force(), 11);
  Key::resetCounts();
  // Positions 0 and 1 remove key(2, 9) and key(3, 9) in turn, each leaving the other key in place.
  Map pos0 = deleteKeyExists<Key, int>(0, 9, key(2, 9), f.m);
  Map pos1 = deleteKeyExists<Key, int>(1, 9, key(3, 9), f.m);
  EXPECT_EQ(Key::equalityCalls, 0);
  EXPECT_FALSE(member(key(2, 9), pos0));
  EXPECT_TRUE(member(key(3, 9), pos0));
  EXPECT_FALSE(member(key(3, 9), pos1));
  EXPECT_TRUE(member(key(2, 9), pos1));
  for (const Map& m : {rep, leafRep, pos0, pos1}) EXPECT_TRUE(debug::valid(m).isValid());
}

TEST(PositionSteeredWorkers, BrokenPreconditionsStayInsideTheArrays) {
  Fixture f;
  // A negative position at a bucket: that subtree becomes Empty.
  Map negative = insertKeyExists<Key, int>(-1, 9, key(2, 9), 0, f.m);
  EXPECT_FALSE(member(key(2, 9), negative));
  // Positions past the bucket's end, and a hash leading to a missing child,
  // leave the nodes as they were.
  EXPECT_EQ(size(insertKeyExists<Key, int>(7, 9, key(2, 9), 0, f.m)), 3);
  // A third key at hash 9 makes a three-key bucket; it is child 1, after the Leaf at fragment 1.
  Map three = insert(key(4, 9), 4, f.m);
  // Positions past the bucket's end, or negative ones, must leave the bucket object itself
  // untouched.
  EXPECT_TRUE(ptrEq(deleteKeyExists<Key, int>(9, 9, key(2, 9), three).child(1), three.child(1)));
  EXPECT_TRUE(ptrEq(deleteKeyExists<Key, int>(-3, 9, key(2, 9), three).child(1), three.child(1)));
  // Hash 31 leads to no child of this branch, so the size stays at 3.
  EXPECT_EQ(size(deleteKeyExists<Key, int>(0, 31, key(31), f.m)), 3);
  EXPECT_EQ(size(insertKeyExists<Key, int>(0, 31, key(31), 0, f.m)), 3);
  // A damaged Full node of one child: fragment 31 lies past its array.
  Map damagedFull = Full(array::singleton(singleton(key(0), 0)));
  EXPECT_TRUE(ptrEq(deleteKeyExists<Key, int>(-1, 31, key(31), damagedFull), damagedFull));
  EXPECT_TRUE(ptrEq(insertKeyExists<Key, int>(-1, 31, key(31), 0, damagedFull), damagedFull));
}

// A hash whose fragment a branch lacks, below one it has, leads to no child:
// the walks leave the map as it is (the child at that position is another
// fragment's).
TEST(PositionSteeredWorkers, AFragmentTheBranchLacksLeavesTheMap) {
  Fixture f;  // fragments 1 (a pair) and 9 (a bucket)
  const Map pairsOnly = insert(key(9), 9, insert(key(1), 1, Map()));
  for (const Map& m : {f.m, pairsOnly}) {
    // Hash 0 lies below fragment 1 and hash 5 between 1 and 9, so neither has a child of its own.
    for (Hash h : {Hash{0}, Hash{5}}) {
      SCOPED_TRACE(h);
      EXPECT_TRUE(ptrEq(insertKeyExists<Key, int>(0, h, key(5, h), 0, m), m));
      EXPECT_TRUE(ptrEq(insertKeyExists<Key, int>(-1, h, key(5, h), 0, m), m));
      EXPECT_TRUE(ptrEq(deleteKeyExists<Key, int>(0, h, key(5, h), m), m));
      EXPECT_TRUE(ptrEq(deleteKeyExists<Key, int>(-1, h, key(5, h), m), m));
    }
  }
}

TEST(InsertWith, StoresADeferredCombinationOfNewAndOld) {
  Fixture f;
  int calls = 0;
  auto minus = [&calls](int newer, int older) {
    ++calls;
    return newer - older;
  };
  // The key is absent, so the failing cell is stored as it is and never forced.
  Map absent = insertWith(minus, key(5), failing(), f.m);
  EXPECT_TRUE(member(key(5), absent));  // stored unevaluated, f not called
  Map present = insertWith(minus, key(2, 9), 10, f.m);
  // Storing the combination does not call the function; forcing it later does, giving 10 - 2 = 8
  // and 10 - 1 = 9, hence two calls.
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(ptrEq(present, f.m));
  EXPECT_EQ(lookup(key(2, 9), present)->force(), 8);
  EXPECT_EQ(lookup(key(1), insertWith(minus, key(1), 10, f.m))->force(), 9);
  EXPECT_EQ(calls, 2);
}

TEST(InsertModifying, SameObjectKeepsTheMapAndOtherwiseStoresTheKeyPassed) {
  Fixture f;
  auto keep = [](const LazyInt& old) { return old; };
  // Returning the old cell keeps the map itself, at a Leaf and in a bucket.
  EXPECT_TRUE(ptrEq(insertModifying<Key, int>(0, keep, key(1), f.m), f.m));
  EXPECT_TRUE(ptrEq(insertModifying<Key, int>(0, keep, key(3, 9), f.m), f.m));
  Map rep = insertModifying<Key, int>(0, [](const LazyInt& old) { return old.force() + 1; }, tagged(1, 1, 4), f.m);
  // Child 0 is the Leaf at fragment 1; it now holds the key passed in (tag 4) and the value 1 + 1
  // = 2.
  EXPECT_EQ(rep.child(0).leaf().key.tag, 4);
  EXPECT_EQ(lookup(key(1), rep)->force(), 2);
  // key(6, 1) shares hash 1 with the Leaf, so the Leaf becomes a bucket with the stored key(1)
  // first.
  Map pairUp = insertModifying<Key, int>(5, keep, key(6, 1), f.m);
  const Map& bucket = pairUp.child(0);
  ASSERT_EQ(bucket.kind(), Kind::Collision);
  EXPECT_EQ(bucket.bucket()[0].key.id, 1);
  // A new key at hash 9 is appended to the bucket, after key(2, 9) and key(3, 9).
  Map appended = insertModifying<Key, int>(5, keep, key(6, 9), f.m);
  EXPECT_EQ(appended.child(1).bucket()[2].key.id, 6);
  Map full;
  // Thirty-one keys on fragments 0 to 30; adding the last free fragment must turn the branch Full.
  for (int i = 0; i < 31; ++i) full = insert(key(i), i, full);
  EXPECT_EQ((insertModifying<Key, int>(0, keep, key(31), full).kind()), Kind::Full);
}

TEST(Adjust, LeavesAbsentKeysAndDefersTheFunction) {
  Fixture f;
  int calls = 0;
  auto twice = [&calls](int x) {
    ++calls;
    return 2 * x;
  };
  EXPECT_TRUE(ptrEq(adjust(twice, key(7), f.m), f.m));
  EXPECT_TRUE(null(adjust(twice, key(7), Map())));
  Map adjusted = adjust(twice, key(3, 9), f.m);
  // adjust stores the function's result unevaluated, so nothing runs until the value is forced (3
  // * 2 = 6).
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(lookup(key(3, 9), adjusted)->force(), 6);
  // adjust_raw returns the map itself when the function hands back the same cell, in a bucket and
  // at a Leaf.
  EXPECT_TRUE(ptrEq(adjust_raw([](const LazyInt& v) { return v; }, key(3, 9), f.m), f.m));
  EXPECT_TRUE(ptrEq(adjust_raw([](const LazyInt& v) { return v; }, key(1), f.m), f.m));
  EXPECT_EQ(lookup(key(1), adjust_raw([](const LazyInt&) { return 50; }, key(1), f.m))->force(), 50);
}

TEST(Adjust, StoredKeyFirstAtALeafSearchedKeyFirstInABucket) {
  using testing::OneSidedKey;
  using M = HashMap<OneSidedKey, int>;
  const OneSidedKey wild{2, 5, true};
  M leaf = insert(OneSidedKey{1, 5}, 1, M());
  // The one-sided key is taken as equal to the stored key at a Leaf, so that Leaf's value is
  // replaced.
  EXPECT_FALSE(ptrEq(adjust_raw([](const LazyInt&) { return 9; }, wild, leaf), leaf));
  M bucket = insert(OneSidedKey{3, 5}, 3, leaf);
  // In a bucket the same key is taken as unequal, so the bucket is unchanged.
  EXPECT_TRUE(ptrEq(adjust_raw([](const LazyInt&) { return 9; }, wild, bucket), bucket));
  M modified = insertModifying<OneSidedKey, int>(0, [](const LazyInt&) { return 9; }, wild, bucket);
  // insertModifying also finds no match in the bucket and appends the key, giving three entries.
  EXPECT_EQ(size(modified), 3);
}

}  // namespace
}  // namespace hashgrove::internal
