// Aligning, zipping, repeating and unzipping lists, zip lists, non-empty
// lists and rose trees.

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <juxtor/internal/list.hpp>

#include "support.hpp"

namespace {
namespace list_test {

using namespace juxtor_test;
using basis::NonEmpty;
using basis::Tree;
using basis::ZipList;
using T = These<int, int>;

// Compile-time checks of which capabilities each list-like tag must provide.
static_assert(juxtor::AlignTag<basis::ListTag>);
static_assert(juxtor::RepeatTag<basis::ListTag>);
static_assert(juxtor::UnzipTag<basis::ListTag>);
static_assert(juxtor::AlignTag<basis::ZipListTag>);
static_assert(juxtor::UnzipTag<basis::ZipListTag>);
static_assert(juxtor::RepeatTag<basis::NonEmptyTag>);
static_assert(juxtor::UnzipTag<basis::NonEmptyTag>);
static_assert(juxtor::RepeatTag<basis::TreeTag>);
static_assert(juxtor::UnzipTag<basis::TreeTag>);

TEST(ListAlign, KeepsTheLongerSidesExtraElements) {
  struct Case {
    std::vector<int> xs, ys;
    std::vector<T> aligned;
  };
  // The longer side's extra elements become This when they come from the left and That when they
  // come from the right; two empty lists give an empty result.
  const std::vector<Case> cases = {
      {{1, 2}, {10}, {Both(1, 10), This<int, int>(2)}},
      {{}, {10, 20}, {That<int, int>(10), That<int, int>(20)}},
      {{}, {}, {}},
      {{1}, {10, 20, 30}, {Both(1, 10), That<int, int>(20), That<int, int>(30)}},
      {{1, 2}, {3, 4}, {Both(1, 3), Both(2, 4)}},
  };
  for (const Case& c : cases) {
    auto xs = List<int>::fromRange(c.xs);
    auto ys = List<int>::fromRange(c.ys);
    EXPECT_EQ(juxtor::align(xs, ys).toVector(), c.aligned);
    // alignWith with the identity function must give exactly what align gives.
    EXPECT_EQ(juxtor::alignWith(juxtor::detail::Id{}, xs, ys).toVector(), c.aligned);
  }
}

TEST(ListAlign, ExaminesTheRightListFirst) {
  // An empty right list: the left list is not examined until the result is.
  auto r = juxtor::align(failingList<int>(), List<int>());
  EXPECT_THROW(r.isNil(), Boom);
  // A non-empty right list: the left one is examined during the call.
  EXPECT_THROW(juxtor::align(failingList<int>(), list({1})), Boom);
  // The right list is examined first, so a failing right list throws during the call even with a
  // good left list.
  EXPECT_THROW(juxtor::align(list({1}), failingList<int>()), Boom);
}

TEST(ListAlign, WorksOnEndlessListsAndDefersTheFunction) {
  // An endless list of 1s aligned with {7, 8} gives two Both values and then This(1) forever, so
  // only a prefix is taken.
  auto ones = juxtor::repeat<basis::ListTag>(1);
  auto r = juxtor::align(ones, list({7, 8}));
  EXPECT_EQ(take(r, 4), (std::vector<T>{Both(1, 7), Both(1, 8), This<int, int>(1), This<int, int>(1)}));

  int calls = 0;
  // The function is applied lazily: none of the three results is computed by the call itself.
  auto counted = juxtor::alignWith(
      [&calls](const T& t) {
        ++calls;
        return t.isThese();
      },
      list({1, 2, 3}), list({4}));
  EXPECT_EQ(calls, 0);
  // Reading the head computes only the first element, Both(1, 4), so exactly one call is made.
  EXPECT_EQ(counted.head(), true);
  EXPECT_EQ(calls, 1);
}

TEST(ListAlign, IndexedFormCountsFromZero) {
  using P = std::pair<std::int64_t, These<char, char>>;
  // Indices count positions from 0: (0, these('a', 'c')) and then (1, this_('b')).
  auto r = juxtor::ialignWith([](std::int64_t i, const These<char, char>& t) { return P(i, t); },
                              list({'a', 'b'}), list({'c'}));
  EXPECT_EQ(r.toVector(), (std::vector<P>{P(0, These<char, char>::these('a', 'c')),
                                          P(1, These<char, char>::this_('b'))}));
}

TEST(ListZip, StopsAtTheShorterList) {
  using P = std::pair<int, int>;
  // Plain lists and ZipList both stop at the shorter side, giving one pair.
  EXPECT_EQ(juxtor::zip(list({1, 2, 3}), list({4})).toVector(), (std::vector<P>{P(1, 4)}));
  auto zl = juxtor::zip(ZipList<int>{list({1, 2, 3})}, ZipList<int>{list({4})});
  EXPECT_EQ(zl.getZipList.toVector(), (std::vector<P>{P(1, 4)}));
  // Nothing is examined during the call; the right list not at all after an
  // empty left one.
  auto lazy = juxtor::zip(failingList<int>(), list({1}));
  EXPECT_THROW(lazy.isNil(), Boom);
  // An empty left list makes the result nil without ever examining the failing right list.
  EXPECT_TRUE(juxtor::zip(List<int>(), failingList<int>()).isNil());
}

TEST(ListZip, IndexedFormsCountFromZero) {
  // The formula is i * 100 + a * 10 + b: 0 + 10 + 4 = 14 and 100 + 20 + 5 = 125, and the third
  // element is dropped.
  auto r = juxtor::izipWith([](std::int64_t i, int a, int b) { return i * 100 + a * 10 + b; }, list({1, 2, 3}),
                            list({4, 5}));
  EXPECT_EQ(r.toVector(), (std::vector<std::int64_t>{14, 125}));
  // Lengths 1 and 2 give one element: 0 + 1 + 1 = 2.
  auto z = juxtor::izipWith([](std::int64_t i, int a, int b) { return i + a + b; }, ZipList<int>{list({1})},
                            ZipList<int>{list({1, 2})});
  EXPECT_EQ(z.getZipList.toVector(), (std::vector<std::int64_t>{2}));
}

TEST(ListRepeat, IndexedRepeatGivesEachIndex) {
  // Position i holds f(i).
  auto r = juxtor::irepeat<basis::ListTag>([](std::int64_t i) { return i; });
  EXPECT_EQ(take(r, 4), (std::vector<std::int64_t>{0, 1, 2, 3}));
  // For NonEmpty the head gets index 0 and the tail continues from 1, giving 2 and 4.
  auto ne = juxtor::irepeat<basis::NonEmptyTag>([](std::int64_t i) { return i * 2; });
  EXPECT_EQ(ne.head.force(), 0);
  EXPECT_EQ(take(ne.tail, 2), (std::vector<std::int64_t>{2, 4}));
  // For ZipList the values are 0, -1 and -2.
  auto zl = juxtor::irepeat<basis::ZipListTag>([](std::int64_t i) { return -i; });
  EXPECT_EQ(take(zl.getZipList, 3), (std::vector<std::int64_t>{0, -1, -2}));
}

TEST(ListUnzip, ListExaminesAtOnceZipListDoesNot) {
  using P = std::pair<int, char>;
  // List unzip examines the list during the call, so the call throws. ZipList unzip defers the
  // work, and each half throws only when examined.
  EXPECT_THROW(juxtor::unzip(failingList<P>()), Boom);
  auto [l, r] = juxtor::unzip(ZipList<P>{failingList<P>()});
  EXPECT_THROW(l.getZipList.isNil(), Boom);
  EXPECT_THROW(r.getZipList.isNil(), Boom);

  auto [xs, ys] = juxtor::unzip(list({P(1, 'a'), P(2, 'b')}));
  EXPECT_EQ(xs.toVector(), (std::vector<int>{1, 2}));
  EXPECT_EQ(ys.toVector(), (std::vector<char>{'a', 'b'}));
}

TEST(ListUnzip, UnzipWithCallsTheFunctionOncePerElement) {
  // f runs once per element (three times) even though both halves, six values in all, are read.
  int calls = 0;
  auto [xs, ys] = juxtor::unzipWith(
      [&calls](int x) {
        ++calls;
        return std::pair(x, x * 2);
      },
      list({1, 2, 3}));
  EXPECT_EQ(xs.toVector(), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(ys.toVector(), (std::vector<int>{2, 4, 6}));
  EXPECT_EQ(calls, 3);
}

TEST(ListUnzip, UnzipsAnEndlessListIncrementally) {
  // Unzipping an endless list works incrementally; each half yields a finite prefix on demand.
  auto pairs = juxtor::repeat<basis::ListTag>(std::pair(1, 'x'));
  auto [xs, ys] = juxtor::unzip(pairs);
  EXPECT_EQ(take(xs, 3), (std::vector<int>{1, 1, 1}));
  EXPECT_EQ(take(ys, 2), (std::vector<char>{'x', 'x'}));
}

TEST(ListAlign, LongListsNeedNoDeepStack) {
  // The lists have 100000 elements, so walking and unzipping them must not use stack depth that
  // grows with the list length.
  std::vector<int> big(100000);
  for (int i = 0; i < 100000; ++i) big[static_cast<std::size_t>(i)] = i;
  auto xs = List<int>::fromRange(big);
  std::int64_t n = 0;
  // Only the first element pairs with 1, so the other 99999 are This.
  for (const T& t : juxtor::align(xs, list({1}))) n += t.isThis() ? 1 : 0;
  EXPECT_EQ(n, 99999);
  // Zip of xs with itself followed by unzip keeps all 100000 elements.
  auto [a, b] = juxtor::unzip(juxtor::zip(xs, xs));
  EXPECT_EQ(basis::length(a), 100000);
}

// ---------------------------------------------------------------------------
// Laws, against a plain model over vectors.

std::vector<T> alignModel(const std::vector<int>& xs, const std::vector<int>& ys) {
  // At each position up to the longer length, Both is used where both sides have an element, and
  // otherwise This or That for the side that does.
  std::vector<T> out;
  for (std::size_t i = 0; i < std::max(xs.size(), ys.size()); ++i) {
    if (i < xs.size() && i < ys.size()) out.push_back(Both(xs[i], ys[i]));
    else if (i < xs.size()) out.push_back(This<int, int>(xs[i]));
    else out.push_back(That<int, int>(ys[i]));
  }
  return out;
}

RC_GTEST_PROP(ListLaws, AlignMatchesThePositionModel, (std::vector<int> xs, std::vector<int> ys)) {
  auto a = List<int>::fromRange(xs);
  auto b = List<int>::fromRange(ys);
  RC_ASSERT(juxtor::align(a, b).toVector() == alignModel(xs, ys));
  // Both non-empty lists have head 0, so Both(0, 0) leads, followed by the model alignment of the
  // tails.
  auto ne = juxtor::align(NonEmpty<int>{0, a}, NonEmpty<int>{0, b});
  std::vector<T> expected{Both(0, 0)};
  for (const T& t : alignModel(xs, ys)) expected.push_back(t);
  RC_ASSERT(ne.toList().toVector() == expected);
}

RC_GTEST_PROP(ListLaws, ZipThenUnzipGivesTheCommonPrefixes, (std::vector<int> xs, std::vector<int> ys)) {
  // Zip followed by unzip gives the first min(|xs|, |ys|) elements of each side.
  auto [l, r] = juxtor::unzip(juxtor::zip(List<int>::fromRange(xs), List<int>::fromRange(ys)));
  const std::size_t n = std::min(xs.size(), ys.size());
  RC_ASSERT(l.toVector() == std::vector<int>(xs.begin(), xs.begin() + static_cast<std::ptrdiff_t>(n)));
  RC_ASSERT(r.toVector() == std::vector<int>(ys.begin(), ys.begin() + static_cast<std::ptrdiff_t>(n)));
  // The heads 1 and 2 are always paired, and the tails keep the common prefix of length n.
  auto [nl, nr] = juxtor::unzip(juxtor::zip(NonEmpty<int>{1, List<int>::fromRange(xs)},
                                            NonEmpty<int>{2, List<int>::fromRange(ys)}));
  RC_ASSERT(nl.head.force() == 1);
  RC_ASSERT(nr.tail.toVector() == std::vector<int>(ys.begin(), ys.begin() + static_cast<std::ptrdiff_t>(n)));
}

// ---------------------------------------------------------------------------
// Non-empty lists.

TEST(NonEmptyAlign, PairsTheHeadsAndAlignsTheTails) {
  // {1, 2, 3} against {10}: the heads pair as Both(1, 10), and the tail {2, 3} against the empty
  // tail gives This for each element.
  NonEmpty<int> a{1, list({2, 3})};
  NonEmpty<int> b{10, List<int>()};
  auto r = juxtor::align(a, b);
  EXPECT_EQ(r.toList().toVector(), (std::vector<T>{Both(1, 10), This<int, int>(2), This<int, int>(3)}));
  using P = std::pair<std::int64_t, T>;
  // The head takes index 0 and the tail continues from 1.
  auto ir = juxtor::ialignWith([](std::int64_t i, const T& t) { return P(i, t); }, a, b);
  EXPECT_EQ(ir.toList().toVector(), (std::vector<P>{P(0, Both(1, 10)), P(1, This<int, int>(2)),
                                                    P(2, This<int, int>(3))}));
  // {1, 2, 3} zipped with {5, 6} stops at 2: 0 + 1 + 5 = 6 and 1 + 2 + 6 = 9.
  auto z = juxtor::izipWith([](std::int64_t i, int x, int y) { return i + x + y; }, a, NonEmpty<int>{5, list({6})});
  EXPECT_EQ(z.toList().toVector(), (std::vector<std::int64_t>{6, 9}));
}

TEST(NonEmptyAlign, ExaminesNothingDuringTheCall) {
  // The head and the tail both throw when examined; alignWith must touch neither during the call.
  NonEmpty<int> bad{failing<int>(), failingList<int>()};
  auto r = juxtor::alignWith([](const T&) { return 0; }, bad, bad);
  EXPECT_THROW(r.head.force(), Boom);
  EXPECT_THROW(r.tail.isNil(), Boom);
  // The failing head affects only the head of each half; the empty tail stays readable without
  // forcing it.
  auto [l, rr] = juxtor::unzip(NonEmpty<std::pair<int, int>>{failing<std::pair<int, int>>(), {}});
  EXPECT_THROW(l.head.force(), Boom);
  EXPECT_TRUE(rr.tail.isNil());
}

TEST(NonEmptyUnzip, UnzipWithSharesEachApplication) {
  // Each element's pair is computed once and shared: two elements, two calls, four values read.
  int calls = 0;
  auto [l, r] = juxtor::unzipWith(
      [&calls](int x) {
        ++calls;
        return std::pair(x, -x);
      },
      NonEmpty<int>{1, list({2})});
  EXPECT_EQ(l.toList().toVector(), (std::vector<int>{1, 2}));
  EXPECT_EQ(r.toList().toVector(), (std::vector<int>{-1, -2}));
  EXPECT_EQ(calls, 2);
}

// ---------------------------------------------------------------------------
// Trees.

Tree<int> leaf(int x) { return Tree<int>::node(x); }
// leaf makes a node without children; node gives a label and a list of child trees.
Tree<int> node(int x, std::initializer_list<Tree<int>> cs) { return Tree<int>::node(x, list(cs)); }

TEST(TreeAlign, KeepsANodeWhereEitherTreeHasOne) {
  // s is 1 with children 2 and 3, and 3 has the child 4. t is 10 with the child 20.
  Tree<int> s = node(1, {leaf(2), node(3, {leaf(4)})});
  Tree<int> t = node(10, {leaf(20)});
  // Roots pair as Both; children align by position, so 2 meets 20 and the lone subtree 3[4]
  // becomes This all the way down.
  auto r = juxtor::align(s, t);
  using TT = Tree<T>;
  TT expected = TT::node(Both(1, 10), List<TT>::fromRange(std::vector<TT>{
                                          TT::node(Both(2, 20)),
                                          TT::node(This<int, int>(3), List<TT>::fromRange(std::vector<TT>{
                                                                              TT::node(This<int, int>(4))}))}));
  EXPECT_TRUE(r == expected);
}

TEST(TreeZip, KeepsANodeWhereBothTreesHaveOne) {
  Tree<int> s = node(1, {leaf(2), node(3, {leaf(4)})});
  Tree<int> t = node(10, {node(20, {leaf(30), leaf(40)})});
  // Only nodes present in both trees survive: 1 + 10 = 11 and 2 + 20 = 22. Leaf 2 against 20's
  // children gives no children, and 3 is dropped.
  auto r = juxtor::zipWith([](int a, int b) { return a + b; }, s, t);
  EXPECT_TRUE(r == node(11, {leaf(22)}));
  // The endless tree zipped with t has exactly t's shape.
  auto shaped = juxtor::zipWith([](int, int b) { return b; }, juxtor::repeat<basis::TreeTag>(0), t);
  EXPECT_TRUE(shaped == t);
}

TEST(TreeUnzip, SplitsEveryLabel) {
  using P = std::pair<int, char>;
  using TP = Tree<P>;
  // Unzip splits each label pair into two trees of the same shape.
  TP t = TP::node(P(1, 'a'), List<TP>::fromRange(std::vector<TP>{TP::node(P(2, 'b'))}));
  auto [l, r] = juxtor::unzip(t);
  EXPECT_TRUE(l == node(1, {leaf(2)}));
  EXPECT_TRUE(r == (Tree<char>::node('a', List<Tree<char>>::fromRange(std::vector<Tree<char>>{Tree<char>::node('b')}))));
}

TEST(TreeRepeat, IsEndlessInDepthAndBreadth) {
  // Every node of the repeated tree has an endless list of children, each again the same tree.
  // Following first children 1000 levels deep still reaches a 7.
  auto t = juxtor::repeat<basis::TreeTag>(7);
  Tree<int> cur = t;
  for (int depth = 0; depth < 1000; ++depth) cur = cur.subForest().head();
  EXPECT_EQ(cur.rootLabel(), 7);
  EXPECT_EQ(take(basis::Functor<basis::ListTag>::fmap([](const Tree<int>& s) { return s.rootLabel(); },
                                                     t.subForest()),
                 3),
            (std::vector<int>{7, 7, 7}));
}

}  // namespace list_test
}  // namespace
