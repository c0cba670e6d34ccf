/*
 * Checks Foldable1 and Traversable1 over NonEmpty (a head plus a List tail) and over Identity.
 * Covered are element order for maps and folds, right and left association, gathering 200,001
 * elements without recursion, effects running in element order through optional, and how many
 * times traverse1 copies each result.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "basis/foldable1.hpp"

namespace {

using NE = basis::NonEmpty<int>;
using F1 = basis::Foldable1<basis::NonEmptyTag>;

TEST(Foldable1, NonEmptyFoldsInOrder) {
  // Head 3 with tail 1, 4, 1, 5.
  NE x{3, {1, 4, 1, 5}};
  EXPECT_EQ(F1::foldMap1([](int v) { return std::to_string(v); }, x), "31415");
  EXPECT_EQ(F1::toNonEmpty(x), x);
  EXPECT_EQ(F1::head(x), 3);
  EXPECT_EQ(F1::last(x), 5);
  EXPECT_EQ(F1::maximum(x), 5);
  EXPECT_EQ(F1::minimum(x), 1);
  // The right fold nests to the right: 3-(1-(4-(1-5))) = 10. The left fold below gives 3-1-4-1-5 =
  // -8, so the two results tell the association apart.
  EXPECT_EQ(F1::foldrMap1([](int v) { return v; }, [](int a, int b) { return a - b; }, x), 3 - (1 - (4 - (1 - 5))));
  EXPECT_EQ(F1::foldlMap1_([](int v) { return v; }, [](int a, int b) { return a - b; }, x), 3 - 1 - 4 - 1 - 5);
  EXPECT_EQ(F1::fold1(basis::NonEmpty<std::string>{"a", {"b"}}), "ab");
}

TEST(Foldable1, GathersManyElementsWithoutRecursion) {
  // A zero head and 200,000 ones, so the sum is 200,000 and the size is 200,001.
  NE x{0, basis::List<int>::fromRange(std::vector<int>(200000, 1))};
  EXPECT_EQ(F1::toNonEmpty(x).size(), 200001u);
  EXPECT_EQ(F1::foldMap1_([](int v) { return basis::Sum<long>{v}; }, x).value, 200000);
}

TEST(Traversable1, RunsTheEffectsInOrderOverApply) {
  std::vector<int> seen;
  auto r = basis::Traversable1<basis::NonEmptyTag>::traverse1(
      [&seen](int v) {
        seen.push_back(v);
        return std::optional<int>(v * 2);
      },
      NE{1, {2, 3}});
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
  // Every call yields a value, so the result is a NonEmpty of the doubled elements; an empty
  // optional from any call would make the whole result empty.
  EXPECT_EQ(r, std::optional<NE>(NE{2, {4, 6}}));
  // sequence1 swaps the layers, turning Identity of optional into optional of Identity.
  auto s = basis::Traversable1<basis::IdentityTag>::sequence1(basis::Identity<std::optional<int>>{std::optional<int>(1)});
  EXPECT_EQ(s, std::optional<basis::Identity<int>>(basis::Identity<int>{1}));
}

// An element that counts its copies.
struct Counted {
  // A shared counter, reset just before the traversal it measures.
  static inline long copies = 0;
  int value = 0;
  Counted(int v) : value(v) {}
  Counted(const Counted& o) : value(o.value) { ++copies; }
  Counted& operator=(const Counted& o) {
    value = o.value;
    ++copies;
    return *this;
  }
};

// Each result is copied a few times over the traversal, however long: a
// vector copied whole at every step took n * n / 2 copies (4 million for
// these 2,000 elements, 5 billion for 100,000).
TEST(Traversable1, CopiesEachResultAFewTimesOverALongTraversal) {
  constexpr int n = 2000;
  std::vector<int> tail(n - 1);
  for (int i = 0; i < n - 1; ++i) tail[i] = i + 1;
  const NE x{0, basis::List<int>::fromRange(tail)};
  Counted::copies = 0;
  auto r = basis::Traversable1<basis::NonEmptyTag>::traverse1([](int v) { return std::optional<Counted>(Counted(v)); }, x);
  // At most 20 copies per element, 40,000 in all for 2,000 elements.
  EXPECT_LE(Counted::copies, 20L * n);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->size(), static_cast<std::size_t>(n));
  // The head is a lazy cell, so it must be forced to read its value.
  EXPECT_EQ(r->head.force().value, 0);
  EXPECT_EQ(basis::toList(r->tail).toVector().back().value, n - 1);
}

}  // namespace
