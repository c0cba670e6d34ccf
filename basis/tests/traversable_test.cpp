/*
 * Checks basis::traverse, sequenceA, sequence and mapM over several containers and several
 * applicatives. The static_asserts fix at compile time which tags satisfy TraversableTag. The
 * runtime tests pin down short-circuiting, the order in which effects run, how many results a
 * multi-valued applicative gives, and that a long traversal does not recurse once per element. A
 * closing property relates traverse with Identity, Const and optional to fmap, foldMap and an
 * all-of check.
 */
#include "basis/traversable.hpp"

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "basis/compose.hpp"
#include "basis/const.hpp"
#include "basis/list.hpp"
#include "basis/product.hpp"
#include "depth_check.hpp"

namespace {

using basis::Either;
using basis::Identity;
using basis::Lazy;
using basis::Left;
using basis::List;
using basis::Right;
using basis::These;

// A tag that stops satisfying TraversableTag fails the build here rather than at some call site.
static_assert(basis::TraversableTag<basis::VectorTag>);
static_assert(basis::TraversableTag<basis::OptionalTag>);
static_assert(basis::TraversableTag<basis::IdentityTag>);
static_assert(basis::TraversableTag<basis::EitherOf<std::string>>);
static_assert(basis::TraversableTag<basis::TheseOf<std::string>>);
static_assert(basis::TraversableTag<basis::PairOf<std::string>>);
static_assert(basis::TraversableTag<basis::ConstOf<std::string>>);
static_assert(basis::TraversableTag<basis::ListTag>);
static_assert(basis::TraversableTag<basis::ComposeOf<basis::VectorTag, basis::OptionalTag>>);
static_assert(basis::TraversableTag<basis::ProductOf<basis::VectorTag, basis::OptionalTag>>);

TEST(Traverse, OptionalStopsAtTheFirstFailureAndVisitsNothingAfter) {
  std::vector<int> visited;
  // Records each element the function sees, so the test can tell whether the traversal stopped
  // after a failure.
  auto positive = [&](int x) {
    visited.push_back(x);
    return x > 0 ? std::optional<int>(x * 2) : std::nullopt;
  };
  EXPECT_EQ(basis::traverse(positive, std::vector<int>{1, 2, 3}), (std::vector<int>{2, 4, 6}));
  visited.clear();
  EXPECT_EQ(basis::traverse(positive, std::vector<int>{1, -2, 3, 4}), std::nullopt);
  // -2 is visited and fails, so 3 and 4 are never passed to positive.
  EXPECT_EQ(visited, (std::vector<int>{1, -2}));
  visited.clear();
  // The same stop applies to a basis List: 0 fails, and 6 is never visited.
  EXPECT_EQ(basis::traverse(positive, List<int>::fromRange({5, 0, 6})), std::nullopt);
  EXPECT_EQ(visited, (std::vector<int>{5, 0}));
}

TEST(Traverse, SeveralResultsGiveOneStructurePerCombination) {
  auto choices = [](int x) { return std::vector<int>{x, -x}; };
  auto all = basis::traverse(choices, std::vector<int>{1, 2});
  // There is one result per combination, with the first element varying slowest: 2 elements with 2
  // choices each give 4.
  EXPECT_EQ(all, (std::vector<std::vector<int>>{{1, 2}, {1, -2}, {-1, 2}, {-1, -2}}));
  auto fromList = basis::traverse(choices, List<int>::fromRange({1, 2, 3}));
  ASSERT_EQ(fromList.size(), 8u);
  // With 3 elements there are 2^3 = 8 results. Index 5 is binary 101, so the first and third
  // elements take -x and the second keeps x.
  EXPECT_EQ(fromList[5].toVector(), (std::vector<int>{-1, 2, -3}));
  // Each result is its own structure.
  EXPECT_EQ(basis::traverse(choices, std::vector<int>{}), std::vector<std::vector<int>>{{}});
  // An element with no choices leaves no combination at all, so the whole result is empty.
  EXPECT_TRUE(basis::traverse([](int) { return std::vector<int>{}; }, std::vector<int>{1}).empty());
}

TEST(Traverse, EffectsRunInElementOrder) {
  using W = std::pair<std::string, int>;
  auto logged = [](int x) { return W(std::to_string(x) + ";", x); };
  auto r = basis::traverse(logged, std::vector<int>{3, 1, 2});
  // The pair applicative concatenates the string parts in element order, not sorted order.
  EXPECT_EQ(r.first, "3;1;2;");
  EXPECT_EQ(r.second, (std::vector<int>{3, 1, 2}));
  basis::Compose<basis::VectorTag, basis::OptionalTag, int> c{{1, std::nullopt, 3}};
  auto rc = basis::traverse(logged, c);
  // The empty optional inside the Compose holds no element, so it logs nothing and stays empty in
  // the result.
  EXPECT_EQ(rc.first, "1;3;");
  EXPECT_EQ(rc.second.getCompose(), (std::vector<std::optional<int>>{1, std::nullopt, 3}));
  basis::functor::Product<basis::VectorTag, basis::OptionalTag, int> p{std::vector<int>{4, 5},
                                                                       std::optional<int>(6)};
  // A Product visits its vector part before its optional part.
  EXPECT_EQ(basis::traverse(logged, p).first, "4;5;6;");
}

TEST(Traverse, ConstApplicativeFoldsThroughTheTraversal) {
  auto r = basis::traverse([](int x) { return basis::Const<std::string, int>{std::to_string(x)}; },
                           std::vector<int>{1, 2, 3});
  // Const ignores the element results and concatenates the strings, so the traversal acts as a
  // fold.
  EXPECT_EQ(r.getConst(), "123");
}

TEST(Traverse, FunctionApplicativeRunsLaterWithOneEnvironment) {
  using R = std::function<int(const int&)>;
  int calls = 0;
  auto r = basis::traverse([&](int x) { return R([x, &calls](int e) { return ++calls, x * e; }); },
                           std::vector<int>{1, 2, 3});
  // Building the traversal calls no element function. The three calls happen only when r is
  // applied to 10, and all three share that one environment.
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(r(10), (std::vector<int>{10, 20, 30}));
}

TEST(Traverse, SmallShapesKeepTheirShape) {
  auto half = [](int x) { return x % 2 == 0 ? std::optional<int>(x / 2) : std::nullopt; };
  using E = Either<std::string, int>;
  using T = These<std::string, int>;
  // A Left holds no element, so half is never called and the Left comes back unchanged.
  EXPECT_EQ(basis::traverse(half, E(Left{std::string("l")})), E(Left{std::string("l")}));
  EXPECT_EQ(basis::traverse(half, E(Right{4})), E(Right{2}));
  // The This side is kept, and only the int is halved.
  EXPECT_EQ(basis::traverse(half, T::these("l", 4)), T::these("l", 2));
  EXPECT_EQ(basis::traverse(half, T::this_("l")), T::this_("l"));
  // An empty optional has nothing that can fail, so the result is a success that wraps the empty
  // optional.
  EXPECT_EQ(basis::traverse(half, std::optional<int>()), std::optional<std::optional<int>>(std::optional<int>()));
  // 3 is odd, so half fails and the whole Identity traversal fails.
  EXPECT_EQ(basis::traverse(half, Identity<int>{3}), std::nullopt);
  // Only the second member of the pair is traversed; 'k' stays as it is.
  EXPECT_EQ(basis::traverse(half, std::pair<char, int>('k', 8)), (std::pair<char, int>('k', 4)));
}

TEST(Traverse, SequenceAndMapMAreTraverse) {
  std::vector<std::optional<int>> actions{1, 2};
  EXPECT_EQ(basis::sequenceA(actions), (std::vector<int>{1, 2}));
  EXPECT_EQ(basis::sequence(actions), (std::vector<int>{1, 2}));
  actions.push_back(std::nullopt);
  // A single nullopt among the actions makes the whole sequence nullopt.
  EXPECT_EQ(basis::sequenceA(actions), std::nullopt);
  EXPECT_EQ(basis::mapM([](int x) { return Identity<int>{x + 1}; }, std::vector<int>{1}).value,
            std::vector<int>{2});
}

// Built, traversed and freed on a 256 KiB thread in a child: a traversal that
// recursed once per element, even through a frame of 16 bytes, would need six
// times that stack for 100,000 elements.
TEST(Traverse, LongTraversalDoesNotRecursePerElement) {
  constexpr std::int64_t kLength = 100'000;
  EXPECT_EQ(depth_check::isolated(depth_check::Stack::Small, depth_check::watched(120, [] {
              const std::vector<int> xs(kLength, 1);
              const auto r = basis::traverse([](int x) { return std::optional<int>(x); }, xs);
              if (!r.has_value()) return std::string("no result");
              // An empty string from the child means success; any other string is a failure
              // message and makes the comparison with "" fail.
              return depth_check::expectEq(static_cast<std::int64_t>(r->size()), kLength);
            })),
            "");
}

// Traversing with the identity applicative is mapping; with Const it is
// foldMap; with optional it succeeds exactly when every element does.
RC_GTEST_PROP(TraverseLaws, AgreesWithFmapAndFoldMap, (std::vector<int> xs)) {
  // Integer division keeps f defined on every int; for example f(7) = 7/3 - 1 = 1.
  auto f = [](int x) { return x / 3 - 1; };
  RC_ASSERT(basis::traverse([&](int x) { return Identity<int>{f(x)}; }, xs).value ==
            basis::fmap(f, xs));
  auto show = [](int x) { return std::to_string(x) + ","; };
  RC_ASSERT(basis::traverse([&](int x) { return basis::Const<std::string, int>{show(x)}; }, xs)
                .getConst() == basis::foldMap(show, xs));
  auto even = [](int x) { return x % 2 == 0 ? std::optional<int>(x) : std::nullopt; };
  auto r = basis::traverse(even, List<int>::fromRange(xs));
  bool allEven = std::all_of(xs.begin(), xs.end(), [](int x) { return x % 2 == 0; });
  // The optional traversal succeeds exactly when every element is even, and in that case it
  // returns the list unchanged.
  RC_ASSERT(r.has_value() == allEven);
  if (r) RC_ASSERT(r->toVector() == xs);
}

}  // namespace
