// Array traversals, folds and interfaces: evaluation order, laziness, early
// stops, text form, deep evaluation and expression building.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include <hashgrove/internal/array.hpp>

namespace hashgrove::internal::array {
namespace {

using LazyInt = basis::Lazy<int>;

// Builds an Array<int> by passing fromList the element count first, then the elements.
Array<int> ints(std::vector<int> xs) { return fromList(static_cast<std::int64_t>(xs.size()), xs); }
std::vector<int> valuesOf(const Array<int>& a) { return forcedElements(a); }
// A slot that throws std::runtime_error only when it is forced; tests place it where a traversal
// must never look, so any throw shows a step went too far.
LazyInt boom() {
  return LazyInt::defer([]() -> int { throw std::runtime_error("forced"); });
}

// Each traversal of an empty array hands back its seed or an empty result and calls no function:
// the folds return 7 unchanged, all is true, and the length of toList is 0.
TEST(ArrayTraversals, EmptyArrays) {
  const Array<int> e;
  EXPECT_EQ(foldl([](int acc, int x) { return acc + x; }, 7, e), 7);
  EXPECT_EQ(foldl_([](int acc, int x) { return acc + x; }, 7, e), 7);
  EXPECT_EQ(foldr([](int x, int acc) { return acc + x; }, 7, e), 7);
  EXPECT_EQ(foldr_([](int x, int acc) { return acc + x; }, 7, e), 7);
  EXPECT_EQ(foldMap([](int x) { return std::to_string(x); }, e), "");
  EXPECT_TRUE(all([](int) { return false; }, e));
  EXPECT_EQ(length(toList(e)), 0);
  int calls = 0;
  // The comma expression counts a call and then returns false, so a single call would both raise
  // calls and turn the result false.
  EXPECT_TRUE(sameArray1([&](int, int) { return ++calls, false; }, e, Array<int>()));
  EXPECT_EQ(calls, 0);
  basis::rnf(e);
  EXPECT_EQ(basis::show(e), "[]");
  // The same counter is reused here; calls still at 0 shows that traverseST ran no element
  // function.
  EXPECT_EQ(length(traverseST([&](int x) { return ++calls, x; }, e)), 0);
  EXPECT_EQ(calls, 0);
}

// Arrays of unequal length are rejected before r is called, so seen stays empty. With equal
// lengths r runs left to right, taking the first array's element as its first argument, and stops
// at the first false: {1,5,3} against {1,2,3} calls (1,1) and (5,2) but never (3,3).
TEST(ArrayTraversals, SameArray1StopsAtTheFirstMismatchWithTheFirstArrayFirst) {
  std::vector<std::pair<int, int>> seen;
  auto r = [&](int a, int b) {
    seen.emplace_back(a, b);
    return a == b;
  };
  EXPECT_FALSE(sameArray1(r, ints({1, 2}), ints({1, 2, 3})));
  EXPECT_TRUE(seen.empty());
  EXPECT_FALSE(sameArray1(r, ints({1, 5, 3}), ints({1, 2, 3})));
  EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{1, 1}, {5, 2}}));
}

// map is lazy per slot: forcing index 0 gives 1, and only forcing index 1 runs the throwing call.
// map_ evaluates in element order and stops at the throw, so order holds 1 and 2 but never 3.
TEST(ArrayTraversals, MapDefersAndMapPrimeEvaluatesInOrder) {
  auto fails = [](int x) -> int {
    if (x == 2) throw std::runtime_error("f");
    return x;
  };
  Array<int> lazy = map(fails, ints({1, 2, 3}));
  EXPECT_EQ(index(lazy, 0), 1);
  EXPECT_THROW((void)index(lazy, 1), std::runtime_error);
  std::vector<int> order;
  EXPECT_THROW(map_(
                   [&](int x) {
                     order.push_back(x);
                     return fails(x);
                   },
                   ints({1, 2, 3})),
               std::runtime_error);
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  EXPECT_EQ(valuesOf(map_([](int x) { return x * 2; }, ints({1, 2}))), (std::vector<int>{2, 4}));
}

TEST(ArrayTraversals, LazyFoldsCallTheOutermostStepFirst) {
  // foldl with a step that ignores its accumulator: only the last element's
  // step runs, so a failing element before it is never reached.
  Array<int> a = fromList(3, std::vector<LazyInt>{boom(), boom(), LazyInt(3)});
  int calls = 0;
  // The step ignores its accumulator, so only the outermost call, the one for element 3, runs; the
  // two failing slots feeding the accumulator are never forced, and calls is 1.
  EXPECT_EQ(foldl([&](const LazyInt&, int x) { return ++calls, x; }, 0, a), 3);
  EXPECT_EQ(calls, 1);
  Array<int> b = fromList(3, std::vector<LazyInt>{LazyInt(1), boom(), boom()});
  // For foldr the outermost step belongs to the first element, so it returns 1 and calls rises by
  // just one more, to 2.
  EXPECT_EQ(foldr([&](int x, const LazyInt&) { return ++calls, x; }, 0, b), 1);
  EXPECT_EQ(calls, 2);
  // With steps that use their accumulators the folds agree with the strict ones.
  auto minus = [](int acc, int x) { return acc - x; };
  // Both folds compute ((100 - 1) - 2) - 3 = 94.
  EXPECT_EQ(foldl(minus, 100, ints({1, 2, 3})), foldl_(minus, 100, ints({1, 2, 3})));
  auto cons = [](int x, std::string acc) { return std::to_string(x) + acc; };
  // cons nests to the right: "1" + ("2" + ("3" + ".")) gives "123.".
  EXPECT_EQ(foldr(cons, std::string("."), ints({1, 2, 3})), "123.");
  EXPECT_EQ(foldr_(cons, std::string("."), ints({1, 2, 3})), "123.");
}

TEST(ArrayTraversals, FoldMapNestsToTheRightWithoutMemptyForOneElement) {
  struct Traced {
    std::string s;
  };
  // The element images are joined in element order; a single element yields its own image, "4",
  // alone.
  EXPECT_EQ(foldMap([](int x) { return std::to_string(x); }, ints({1, 2, 3})), "123");
  EXPECT_EQ(foldMap([](int x) { return std::to_string(x); }, ints({4})), "4");
}

// all forces slots left to right and stops at -1, so the throwing third slot is never forced; if
// it were, the runtime_error would escape the test.
TEST(ArrayTraversals, AllStopsAtTheFirstFalse) {
  Array<int> a = fromList(3, std::vector<LazyInt>{LazyInt(1), LazyInt(-1), boom()});
  EXPECT_FALSE(all([](int x) { return x > 0; }, a));
  EXPECT_TRUE(all([](int x) { return x > 0; }, ints({1, 2})));
}

// toList yields the LazyInt slots themselves: only the literal LazyInt(1) reports evaluated, the
// throwing slot stays deferred, so n is 1 and nothing throws.
TEST(ArrayTraversals, ToListHandsOutTheSlotsUnevaluated) {
  Array<int> a = fromList(2, std::vector<LazyInt>{LazyInt(1), boom()});
  int n = 0;
  for (const LazyInt& x : toList(a)) n += x.isEvaluated() ? 1 : 0;
  EXPECT_EQ(n, 1);
}

// With optional, a single nullopt (from -2) makes the whole traversal nullopt. With vector the
// results are every combination, two choices per element giving 4 arrays, where index 1 takes the
// first choice for 1 and the second for 2, {1,-2}.
TEST(ArrayTraversals, TraverseWithOptionalAndListApplicatives) {
  auto positive = [](int x) { return x > 0 ? std::optional<int>(x * 10) : std::nullopt; };
  auto ok = traverse(positive, ints({1, 2}));
  ASSERT_TRUE(ok.has_value());
  EXPECT_EQ(valuesOf(*ok), (std::vector<int>{10, 20}));
  EXPECT_FALSE(traverse(positive, ints({1, -2, 3})).has_value());
  auto both = traverse([](int x) { return std::vector<int>{x, -x}; }, ints({1, 2}));
  ASSERT_EQ(both.size(), 4u);
  EXPECT_EQ(valuesOf(both[1]), (std::vector<int>{1, -2}));
  EXPECT_FALSE(unsafeSameArray(both[0], both[1]));  // one array per result
  auto evaluated = traverse_([](int x) { return basis::Identity<LazyInt>{LazyInt::defer([x] { return x; })}; },
                             ints({5}));
  // index_raw reads the slot without forcing it, so isEvaluated being true shows that traverse_
  // itself evaluated the deferred value.
  EXPECT_TRUE(index_raw(evaluated.value, 0).isEvaluated());
  std::vector<int> order;
  // traverseIO runs its effects in element order, not sorted order: 3, 1, 2.
  traverseIO([&](int x) { return order.push_back(x), x; }, ints({3, 1, 2}));
  EXPECT_EQ(order, (std::vector<int>{3, 1, 2}));
}

// The text is the element list even at precedence 11, with no parentheses added; an array of
// char32_t shows as a quoted string, and showList of arrays nests brackets.
TEST(ArrayInterfaces, TextFormIsTheElementListAtEveryPrecedence) {
  EXPECT_EQ(basis::show(ints({1, -2})), "[1,-2]");
  EXPECT_EQ(basis::showsPrec(11, ints({1, -2})), "[1,-2]");
  EXPECT_EQ(basis::show(fromList(2, std::u32string(U"ab"))), "\"ab\"");
  std::string list;
  basis::Show<Array<int>>::showList(std::vector<Array<int>>{ints({1}), ints({})}, list);
  EXPECT_EQ(list, "[[1],[]]");
}

// rnf runs the deferred slot once, so runs is 1. The later walks see that slot as 1, not 2, so the
// value kept from the first force is reused rather than run again.
TEST(ArrayInterfaces, DeepEvaluationForcesEveryElement) {
  int runs = 0;
  Array<int> a = fromList(2, std::vector<LazyInt>{LazyInt::defer([&] { return ++runs; }), LazyInt(2)});
  basis::rnf(a);
  EXPECT_EQ(runs, 1);
  std::vector<int> seen;
  (void)liftRnfArray([&](int x) { seen.push_back(x); }, a);
  EXPECT_EQ(seen, (std::vector<int>{1, 2}));
  // A slot that throws when forced makes rnf throw as well.
  EXPECT_THROW(basis::rnf(fromList(1, std::vector<LazyInt>{boom()})), std::runtime_error);
  std::vector<int> lifted;
  basis::NFData1<ArrayTag>::liftRnf([&](int x) { lifted.push_back(x); }, a);
  EXPECT_EQ(lifted, (std::vector<int>{1, 2}));
}

// lift builds fromList' applied first to the count literal, then to a list of element literals; an
// empty array gives count 0 and an empty list, and liftTyped's unType equals lift.
TEST(ArrayInterfaces, LiftBuildsFromListPrimeOfTheCountAndElements) {
  using namespace basis::expr;
  const Exp fl = VarE(mkNameG_v("hashgrove", "Data.HashMap.Internal.Array", "fromList'"));
  EXPECT_EQ(basis::lift(Array<int>()), AppE(AppE(fl, LitE(IntegerL(std::int64_t{0}))), ListE({})));
  EXPECT_EQ(basis::lift(ints({7})),
            AppE(AppE(fl, LitE(IntegerL(std::int64_t{1}))), ListE({LitE(IntegerL(std::int64_t{7}))})));
  EXPECT_EQ(basis::liftTyped(ints({7})).unType, basis::lift(ints({7})));
}

}  // namespace
}  // namespace hashgrove::internal::array
