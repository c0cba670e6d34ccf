// The set's standard interfaces: lifted equality, the order's definitions
// from `compare`, hashing, the Foldable record and the monoid of union
// (including the combination of long lists of sets).

#include <gtest/gtest.h>

#include <compare>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <basis/error.hpp>
#include <basis/foldable.hpp>
#include <basis/lifted.hpp>
#include <basis/semigroup.hpp>
#include <hashgrove/set.hpp>

#include "walks_support.hpp"

namespace hashgrove::internal::set {
namespace {

using testing::Key;
using testing::key;
using testing::tagged;
using Set = HashSet<Key>;
using Ints = HashSet<std::int64_t>;

Ints intSet(const std::vector<std::int64_t>& xs) { return fromList(xs); }
Set keySet(const std::vector<Key>& keys) { return fromList(keys); }

int storedTag(const Set& s, std::int64_t id) {
  for (const Key& x : s)
    if (x.id == id) return x.tag;
  return -1;
}

static_assert(basis::FoldableTag<HashSetTag>);
static_assert(basis::Eq1Tag<HashSetTag>);
static_assert(basis::Ord1Tag<HashSetTag>);
static_assert(basis::Hashable1Tag<HashSetTag>);
static_assert(basis::NFData1Tag<HashSetTag>);
static_assert(basis::MonoidType<Ints>);
static_assert(basis::HashableType<Ints>);

// `always` accepts every pair, so this check only passes if the two sets have the same structure:
// the same stored hashes in the same order and buckets of the same length.
TEST(SetEquality, LiftedEqualityWalksLeavesAndBucketsInTrieOrder) {
  const auto always = [](const auto&, const auto&) { return true; };
  // Same hashes in the same order, buckets of equal length: equal under a
  // relation that always holds, even with other elements.
  const Set a = keySet({key(1, 1), key(2, 9), key(3, 9)});
  // b has the same hashes as a (1, 9, 9) but different ids, so the sets differ as elements while
  // matching in structure.
  const Set b = keySet({key(7, 1), key(8, 9), key(9, 9)});
  EXPECT_TRUE(liftEq(always, a, b));
  EXPECT_FALSE(a == b);
  // Dropping one element turns the hash-9 bucket of two into a single Leaf, so the structures
  // differ even though `always` is used.
  EXPECT_FALSE(liftEq(always, a, keySet({key(7, 1), key(8, 9)})));
  // Changing hash 1 to 2 changes the stored hash of the first leaf, so the walk fails before the
  // relation is ever asked.
  EXPECT_FALSE(liftEq(always, a, keySet({key(7, 2), key(8, 9), key(9, 9)})));
  // Buckets match as permutations under the relation, first set on the left.
  const auto byId = [](const Key& x, const Key& y) { return x.id == y.id; };
  // The bucket was built in the order 3, 2 here and 2, 3 in a, yet it still matches, because
  // buckets are compared as permutations.
  EXPECT_TRUE(liftEq(byId, a, keySet({key(1, 1), key(3, 9), key(2, 9)})));
  // Element types may differ.
  const HashSet<std::int64_t> small = intSet({1, 2});
  const HashSet<std::int64_t> other = intSet({1, 3});
  EXPECT_TRUE(basis::Eq1<HashSetTag>::liftEq([](std::int64_t, std::int64_t) { return true; }, small, small));
  // {1,2} and {1,3} fail even with an always-true relation, so their structures differ and not
  // just their elements.
  EXPECT_FALSE(basis::Eq1<HashSetTag>::liftEq([](std::int64_t, std::int64_t) { return true; }, small, other));
  // eq1 does not depend on insertion order: {1,2} and {2,1} are the same set.
  EXPECT_TRUE(basis::eq1(small, intSet({2, 1})));
}

TEST(SetOrdering, TheOperatorsFollowCompareWithTheirOwnArgumentOrders) {
  const Ints empty;
  const Ints one = intSet({1});
  struct Case {
    Ints x, y;
    basis::Ordering order;
  };
  // {2} is greater than the larger set {1,3}, so size is not the first thing the comparison looks
  // at.
  const Case cases[] = {
      {empty, one, basis::LT},       {one, empty, basis::GT},        {one, intSet({1}), basis::EQ},
      {intSet({1}), intSet({2}), basis::LT}, {intSet({1, 2}), intSet({1}), basis::GT}, {intSet({2}), intSet({1, 3}), basis::GT},
  };
  // Each operator, the three-way `<=>` and compare1 must agree with compare on every case in the
  // table.
  for (const Case& c : cases) {
    EXPECT_EQ(compare(c.x, c.y), c.order);
    EXPECT_EQ(c.x < c.y, c.order == basis::LT);
    EXPECT_EQ(c.x <= c.y, c.order != basis::GT);
    EXPECT_EQ(c.x > c.y, c.order == basis::GT);
    EXPECT_EQ(c.x >= c.y, c.order != basis::LT);
    EXPECT_EQ(basis::toOrdering(c.x <=> c.y), c.order);
    EXPECT_EQ(basis::compare1(c.x, c.y), c.order);
  }
  // On a tie max returns the second argument and min the first.
  const Ints a = intSet({4, 5});
  const Ints b = intSet({5, 4});
  EXPECT_TRUE(ptrEq(max(a, b), b));
  EXPECT_TRUE(ptrEq(min(a, b), a));
  // When the sets are not tied, max and min return the larger and smaller set whatever the
  // argument order.
  EXPECT_TRUE(ptrEq(max(one, empty), one));
  EXPECT_TRUE(ptrEq(min(one, empty), empty));
}

TEST(SetOrdering, LeafBeforeBucketThenBucketsByLengthThenUnordered) {
  // leaf is one element of hash 9. pair and triple put two and three elements in one hash-9
  // bucket.
  const Set leaf = keySet({key(1, 9)});
  const Set pair = keySet({key(1, 9), key(2, 9)});
  const Set triple = keySet({key(1, 9), key(2, 9), key(3, 9)});
  EXPECT_EQ(compare(leaf, pair), basis::LT);
  EXPECT_EQ(compare(triple, pair), basis::GT);
  // The same bucket built in a different order compares EQ, which is the unordered step in the
  // test name.
  EXPECT_EQ(compare(pair, keySet({key(2, 9), key(1, 9)})), basis::EQ);
  // A lifted comparison that sees only the tags.
  const auto byTag = [](const Key& x, const Key& y) { return basis::compare(x.tag, y.tag); };
  // Both sets are a Leaf with hash 1, so only the lifted comparison decides: tag 1 against tag 2
  // gives LT, although the ids differ.
  EXPECT_EQ(liftCompare(byTag, keySet({tagged(1, 1, 1)}), keySet({tagged(2, 1, 2)})), basis::LT);
}

TEST(SetHashing, EmptySetHashesToTheSaltAndEqualSetsAlike) {
  // On the empty set neither function mixes anything into the salt, and the lifted hash function
  // is never applied.
  for (std::int64_t salt : {std::int64_t{0}, std::int64_t{-7}, basis::defaultSalt}) {
    EXPECT_EQ(hashWithSalt(salt, Ints()), salt);
    EXPECT_EQ(liftHashWithSalt([](std::int64_t s, std::int64_t x) { return s ^ x; }, salt, Ints()), salt);
  }
  // The hash does not depend on insertion order, and `hash` is the same as hashWithSalt with
  // basis::defaultSalt.
  EXPECT_EQ(hash(intSet({1, 2, 3})), basis::hash(intSet({3, 2, 1})));
  EXPECT_EQ(hash(intSet({1, 2, 3})), hashWithSalt(basis::defaultSalt, intSet({1, 2, 3})));
  EXPECT_NE(hash(intSet({1, 2, 3})), hash(intSet({1, 2})));
  // A set hashes like its map: it threads the same stored hashes and units.
  const Set s = keySet({key(1, 1), key(2, 9), key(3, 9)});
  // The set's hash equals the hash of its underlying map under the same salt.
  EXPECT_EQ(hashWithSalt(5, s), internal::hashWithSalt(5, s.asMap()));
  EXPECT_EQ(basis::hashWithSalt1(5, intSet({1, 2})), liftHashWithSalt(basis::lifted::hws, 5, intSet({1, 2})));
  // Sets are keys of sets and of standard containers.
  const HashSet<Ints> nested = fromList(std::vector<Ints>{intSet({1}), intSet({1}), intSet({2, 1}), intSet({1, 2})});
  EXPECT_EQ(size(nested), 2);
  // The std::hash specialisation gives the set's own hash, cast to std::size_t.
  EXPECT_EQ(std::hash<Ints>{}(intSet({1, 2})), static_cast<std::size_t>(hash(intSet({2, 1}))));
}

TEST(SetFoldable, SlotsOverTheElementsInTrieOrder) {
  // Iteration lists this set as 1, 2, 3, and the folds below rely on that order.
  const Ints s = intSet({3, 1, 2});
  EXPECT_EQ(basis::length(s), 3);
  EXPECT_FALSE(basis::null(s));
  EXPECT_TRUE(basis::null(Ints()));
  EXPECT_EQ(basis::sum(s), 6);
  EXPECT_EQ(basis::product(s), 6);
  EXPECT_EQ(basis::sum(Ints()), 0);
  EXPECT_EQ(basis::product(Ints()), 1);
  // foldr1 over [1,2,3] computes 1 - (2 - 3) = 2, while foldl1 computes (1 - 2) - 3 = -4.
  EXPECT_EQ(basis::foldr1([](std::int64_t a, std::int64_t b) { return a - b; }, s), 2);
  EXPECT_EQ(basis::foldl1([](std::int64_t a, std::int64_t b) { return a - b; }, s), -4);
  const auto fail = [](std::int64_t, std::int64_t) -> std::int64_t { throw std::logic_error("called"); };
  // With one element both folds return it and never call the function, which would throw.
  EXPECT_EQ(basis::foldr1(fail, intSet({9})), 9);
  EXPECT_EQ(basis::foldl1(fail, intSet({9})), 9);
  EXPECT_EQ(basis::maximum(s), 3);
  EXPECT_EQ(basis::minimum(s), 1);
  EXPECT_TRUE(basis::elem(2, s));
  EXPECT_FALSE(basis::elem(4, s));
  std::vector<std::int64_t> listed;
  for (std::int64_t x : basis::toList(s)) listed.push_back(x);
  EXPECT_EQ(listed, (std::vector<std::int64_t>{1, 2, 3}));
  // foldMap joins the strings in trie order, giving "123". foldMap_ and fold of a string set do
  // the same.
  const std::string text =
      basis::foldMap([](std::int64_t x) { return std::to_string(x); }, s);
  EXPECT_EQ(text, "123");
  EXPECT_EQ(basis::foldMap_([](std::int64_t x) { return std::to_string(x); }, s), "123");
  EXPECT_EQ(basis::fold(HashSet<std::string>(fromList(std::vector<std::string>{"b"}))), "b");
}

TEST(SetFoldable, EmptyStructureErrorsAndElemWithoutComparisons) {
  const auto minus = [](std::int64_t a, std::int64_t b) { return a - b; };
  struct Case {
    std::function<void()> run;
    const char* message;
  };
  // Each case runs a function that needs at least one element on an empty set and expects
  // basis::ErrorCall with exactly this message.
  const Case cases[] = {
      {[&] { basis::foldr1(minus, Ints()); }, "foldr1: empty structure"},
      {[&] { basis::foldl1(minus, Ints()); }, "foldl1: empty structure"},
      {[] { basis::maximum(Ints()); }, "maximum: empty structure"},
      {[] { basis::minimum(Ints()); }, "minimum: empty structure"},
  };
  for (const Case& c : cases) {
    try {
      c.run();
      // Reached only if run() returned normally, so a missing error fails the test.
      ADD_FAILURE() << c.message << " not raised";
    } catch (const basis::ErrorCall& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  // Counters are reset before each probe, so only the calls made by that elem are counted.
  Key::resetCounts();
  EXPECT_FALSE(basis::elem(key(1), Set()));
  EXPECT_EQ(Key::equalityCalls, 0);
  // A linear search from the front that stops at the first match, x on the
  // left; it never hashes.
  const Set s = keySet({key(1), key(2), key(3)});
  Key::resetCounts();
  EXPECT_TRUE(basis::elem(key(2), s));
  EXPECT_EQ(Key::equalityCalls, 2);
  EXPECT_EQ(Key::hashCalls, 0);
}

// Elements equal under the order (same rank) but told apart by `==` (id).
struct Ranked {
  // Ranked's `==` and its Hashable specialisation use id only, so elements with the same id are
  // the same set element.
  std::int64_t id;
  // The ordering operators use rank only, so elements with different ids can still tie under the
  // order.
  int rank;
  friend bool operator==(const Ranked& a, const Ranked& b) { return a.id == b.id; }
  [[maybe_unused]] friend bool operator<(const Ranked& a, const Ranked& b) { return a.rank < b.rank; }
  friend bool operator<=(const Ranked& a, const Ranked& b) { return a.rank <= b.rank; }
  friend bool operator>=(const Ranked& a, const Ranked& b) { return a.rank >= b.rank; }
};
}  // namespace
}  // namespace hashgrove::internal::set

// Hashing uses id alone, so it agrees with Ranked's `==`. A set of Ranked needs this to find equal
// elements.
template <>
struct basis::Hashable<hashgrove::internal::set::Ranked> {
  static std::int64_t hash(const hashgrove::internal::set::Ranked& x) { return x.id; }
  static std::int64_t hashWithSalt(std::int64_t s, const hashgrove::internal::set::Ranked& x) {
    return basis::hashWithSalt(s, x.id);
  }
};

namespace hashgrove::internal::set {
namespace {

TEST(SetFoldable, MaximumAndMinimumKeepTheFirstOfEqualsInTrieOrder) {
  // Ids 1 and 2 tie for the highest rank, 5. Ids 4 and 5 tie for the lowest, 0.
  const HashSet<Ranked> s = fromList(std::vector<Ranked>{{3, 1}, {1, 5}, {2, 5}, {4, 0}, {5, 0}});
  // maximum keeps id 1 and minimum keeps id 4, the first of each tie in trie order.
  EXPECT_EQ(basis::maximum(s).id, 1);
  EXPECT_EQ(basis::minimum(s).id, 4);
}

TEST(SetMonoid, CombinationIsLeftBiasedUnionWithTheEmptySetAsIdentity) {
  // a and b each hold an element with id 1 and hash 1, told apart only by tags 1 and 2.
  const Set a = keySet({tagged(1, 1, 1), key(2)});
  const Set b = keySet({tagged(1, 1, 2), key(3)});
  const Set ab = basis::combine(a, b);
  EXPECT_EQ(size(ab), 3);
  // combine(a, b) keeps a's copy, so the tag is 1. mappend(b, a) keeps b's copy, so the tag is 2.
  EXPECT_EQ(storedTag(ab, 1), 1);
  EXPECT_EQ(storedTag(basis::mappend(b, a), 1), 2);
  EXPECT_TRUE(null(basis::mempty<Set>()));
  // A list of one set gives back that very set object, through both sconcat and mconcat.
  EXPECT_TRUE(ptrEq(basis::sconcat<Set>(std::vector<Set>{a}), a));
  EXPECT_TRUE(ptrEq(basis::mconcat<Set>(std::vector<Set>{a}), a));
  EXPECT_TRUE(null(basis::mconcat<Set>(std::vector<Set>{})));
  // sconcat needs at least one set and throws std::invalid_argument on an empty list, while
  // mconcat returns the empty set.
  EXPECT_THROW(basis::sconcat<Set>(std::vector<Set>{}), std::invalid_argument);
}

TEST(SetMonoid, StimesIsEmptyForZeroTheSetItselfForMoreAndFailsBelowZero) {
  const Set a = keySet({key(1), key(2)});
  // A multiplier of 0 gives the empty set. Any positive multiplier, including an unsigned 8-bit
  // one, returns a itself, since a ∪ a = a.
  EXPECT_TRUE(null(basis::Semigroup<Set>::stimes(0, a)));
  EXPECT_TRUE(ptrEq(basis::Semigroup<Set>::stimes(1, a), a));
  EXPECT_TRUE(ptrEq(basis::Semigroup<Set>::stimes(std::uint8_t{5}, a), a));
  EXPECT_TRUE(ptrEq(basis::stimes(5, a), a));
  try {
    basis::Semigroup<Set>::stimes(-1, a);
    ADD_FAILURE() << "no error";
  } catch (const basis::ErrorCall& e) {
    EXPECT_STREQ(e.what(), "stimesIdempotentMonoid: negative multiplier");
  }
}

TEST(SetMonoid, LongListsCombineWithoutDeepRecursionTheEarliestElementStaying) {
  // A million sets holding one equal element each, told apart by tags: far
  // deeper than any stack would take one frame per set.
  constexpr int many = 1000000;
  std::vector<Set> same;
  same.reserve(many);
  // All million singletons hold the same element (id 1, hash 1), with tag i.
  for (int i = 0; i < many; ++i) same.push_back(singleton(tagged(1, 1, i)));
  // Each combinator must give one element, and tag 0 shows the earliest set's object survived.
  for (const Set& u : {basis::sconcat<Set>(same), basis::mconcat<Set>(same), unions(same)}) {
    ASSERT_EQ(size(u), 1);
    EXPECT_EQ(storedTag(u, 1), 0);
  }
  // 20000 sets {i, i + 1}, tagged with their position: every element but the
  // first and the last is in two sets, and the earlier one's object stays.
  constexpr std::int64_t n = 20000;
  std::vector<Set> sets;
  sets.reserve(n);
  for (std::int64_t i = 0; i < n; ++i) {
    const auto tag = static_cast<int>(i);
    // Set i holds ids i and i + 1, each with a hash of its id times a fixed constant, and both
    // carry tag i.
    sets.push_back(keySet({tagged(i, static_cast<std::uint64_t>(i) * 0x9e3779b97f4a7c15ULL, tag),
                          tagged(i + 1, static_cast<std::uint64_t>(i + 1) * 0x9e3779b97f4a7c15ULL, tag)}));
  }
  for (const Set& u : {basis::sconcat<Set>(sets), basis::mconcat<Set>(sets), unions(sets)}) {
    // Ids 0..n give n + 1 elements. Id 0 is only in set 0 and id n only in set n − 1. Id n/2 =
    // 10000 is in sets 9999 and 10000, and the earlier set's tag, 9999, wins.
    ASSERT_EQ(size(u), n + 1);
    EXPECT_EQ(storedTag(u, 0), 0);
    EXPECT_EQ(storedTag(u, n / 2), static_cast<int>(n / 2 - 1));
    EXPECT_EQ(storedTag(u, n), static_cast<int>(n - 1));
  }
}

}  // namespace
}  // namespace hashgrove::internal::set
