/*
 * Checks the lifted operations (equality, order, showing, reading, hashing and deep evaluation)
 * across the functor tags. A compile-time check first requires every tag to provide all six. The
 * tests then compare each lifted form with the plain operation on the same value. They also check
 * that a layer's operation calls back into the function given for its children, and that reading
 * returns no parse on deep or unclosed nesting. A property test ties Compose to the vector of
 * optionals it wraps.
 */
#include "basis/lifted.hpp"

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using basis::Compose;
using basis::Either;
using basis::Identity;
using basis::Lazy;
using basis::Left;
using basis::List;
using basis::Ordering;
using basis::Right;
using basis::These;
using VO = basis::ComposeOf<basis::VectorTag, basis::OptionalTag>;
using PVO = basis::ProductOf<basis::VectorTag, basis::OptionalTag>;
using Pair = basis::functor::Product<basis::VectorTag, basis::OptionalTag, int>;

// Fails the build, not a test, when a tag lacks any one of the six lifted operations; each use
// below names one tag.
#define CHECK_LIFTED(T)                                                                     \
  static_assert(basis::Eq1Tag<T> && basis::Ord1Tag<T> && basis::Show1Tag<T> &&             \
                basis::Read1Tag<T> && basis::Hashable1Tag<T> && basis::NFData1Tag<T>);
CHECK_LIFTED(basis::OptionalTag)
CHECK_LIFTED(basis::VectorTag)
CHECK_LIFTED(basis::IdentityTag)
CHECK_LIFTED(basis::EitherOf<std::string>)
CHECK_LIFTED(basis::TheseOf<std::string>)
CHECK_LIFTED(basis::PairOf<std::string>)
CHECK_LIFTED(basis::ConstOf<std::string>)
CHECK_LIFTED(basis::ListTag)
CHECK_LIFTED(VO)
CHECK_LIFTED(PVO)

// A layer with one optional child, as a fixed point's layer is used: the
// lifted operations are given the operation for the children.
struct OptionalLayer {
  // An empty optional ends the chain, and each present child adds one more layer beneath.
  std::optional<std::shared_ptr<const OptionalLayer>> below;
};
// Builds from the inside out: one layer with no child, then n wrappings, so nat(0) has one layer
// and nat(1) shows as Fix (Just (Fix Nothing)).
std::shared_ptr<const OptionalLayer> nat(int n) {
  auto x = std::make_shared<const OptionalLayer>(OptionalLayer{std::nullopt});
  for (int i = 0; i < n; ++i) x = std::make_shared<const OptionalLayer>(OptionalLayer{x});
  return x;
}
// The lifted show for optional is handed showNat itself for the child, at precedence 11, so
// recursion passes through the lifted operation; the outer parentheses come only when d exceeds
// 10.
void showNat(int d, const std::shared_ptr<const OptionalLayer>& x, std::string& out) {
  basis::showParen(d > 10, out, [&](std::string& o) {
    o += "Fix ";
    basis::Show1<basis::OptionalTag>::liftShowsPrec(showNat, basis::lifted::sl<int>, 11, x->below, o);
  });
}

TEST(Lifted, LayerOperationsCallBackIntoTheChildren) {
  std::string out;
  showNat(0, nat(1), out);
  EXPECT_EQ(out, "Fix (Just (Fix Nothing))");
  out.clear();
  // At 11 the outer layer also takes parentheses; the inner one always has them, since the child
  // of Just is shown at 11.
  showNat(11, nat(1), out);
  EXPECT_EQ(out, "(Fix (Just (Fix Nothing)))");
  // The std::function lets the lambda pass itself as the children's equality: liftEq compares
  // presence and calls eqNat only on two present children, so nat(3) against nat(2) fails where
  // one side runs out first.
  std::function<bool(const std::shared_ptr<const OptionalLayer>&, const std::shared_ptr<const OptionalLayer>&)> eqNat =
      [&](const auto& a, const auto& b) { return basis::Eq1<basis::OptionalTag>::liftEq(eqNat, a->below, b->below); };
  EXPECT_TRUE(eqNat(nat(3), nat(3)));
  EXPECT_FALSE(eqNat(nat(3), nat(2)));
}

// Each case shows a value through showsPrec1 and compares it with the expected text; at 11
// constructor applications and negative numbers get parentheses, at 0 none.
TEST(Lifted, TextFormsMatchThePlainOnes) {
  struct Case {
    std::string lifted;
    std::string expected;
  };
  auto s1 = [](int d, const auto& x) {
    std::string out;
    basis::showsPrec1(d, x, out);
    return out;
  };
  const Case cases[] = {
      {s1(11, std::optional<int>(-1)), "(Just (-1))"},
      {s1(0, std::optional<int>()), "Nothing"},
      {s1(11, std::vector<int>{1, -2}), "[1,-2]"},
      {s1(11, Identity<int>{4}), "(Identity 4)"},
      {s1(0, Either<std::string, int>(Left{std::string("e")})), "Left \"e\""},
      {s1(11, These<char32_t, int>::these(U'x', 1)), "(These 'x' 1)"},
      {s1(11, std::pair<int, int>(1, -2)), "(1,-2)"},
      {s1(11, basis::Const<int, int>{-5}), "(Const (-5))"},
      {s1(11, List<int>::fromRange({3})), "[3]"},
      {s1(0, Compose<basis::VectorTag, basis::OptionalTag, int>{{1, std::nullopt}}), "Compose [Just 1,Nothing]"},
      {s1(11, Pair{std::vector<int>{}, std::optional<int>(2)}), "(Pair [] (Just 2))"},
      {basis::show(List<char32_t>::fromRange(std::u32string(U"ab"))), "\"ab\""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.lifted, c.expected);
  // The lifted and plain forms must agree as well, checked at both precedence 0 and 11.
  EXPECT_EQ(s1(0, std::optional<int>(3)), basis::show(std::optional<int>(3)));
  EXPECT_EQ(s1(11, These<int, int>::this_(1)), basis::showsPrec(11, These<int, int>::this_(1)));
  std::string two;
  // showsPrec2 lifts over both type arguments of Either.
  basis::showsPrec2(11, Either<int, std::string>(Right{std::string("r")}), two);
  EXPECT_EQ(two, "(Right \"r\")");
}

// Show then read must round-trip, and reading skips spaces and redundant parentheses around the
// whole value.
TEST(Lifted, ReadingAcceptsWhatShowingProduces) {
  auto c = Compose<basis::VectorTag, basis::OptionalTag, int>{{1, std::nullopt, -3}};
  EXPECT_EQ(basis::read<decltype(c)>(basis::show(c)), c);
  EXPECT_EQ(basis::read<decltype(c)>(" ( ( Compose [ Just (-3) ] ) ) "),
            (Compose<basis::VectorTag, basis::OptionalTag, int>{{-3}}));
  auto p = Pair{std::vector<int>{1, 2}, std::nullopt};
  auto q = basis::read<Pair>(basis::show(p));
  ASSERT_TRUE(q);
  EXPECT_EQ(*q, p);
  EXPECT_EQ(basis::read<List<int>>("[1,2,3]"), List<int>::fromRange({1, 2, 3}));
  // A constructor application needs parentheses at precedence 11.
  EXPECT_TRUE(basis::readsPrec1<std::optional<int>>(11, "Just 1").empty());
  EXPECT_EQ(basis::readsPrec1<std::optional<int>>(11, "(Just 1)").size(), 1u);
  // A constructor name run straight into other letters gives no parse.
  EXPECT_TRUE(basis::readsPrec1<std::optional<int>>(0, "Justx").empty());
  // readsPrec1 gives a list of parses, each a value paired with the remaining text; exactly one
  // parse is expected here.
  auto these = basis::readsPrec1<These<std::string, int>>(0, "These \"a\" 2");
  ASSERT_EQ(these.size(), 1u);
  EXPECT_EQ(these[0].first, (These<std::string, int>::these("a", 2)));
  auto pair = basis::readsPrec2<std::pair<int, std::string>>(0, "(1,\"x\")");
  ASSERT_EQ(pair.size(), 1u);
  EXPECT_EQ(pair[0].first, (std::pair<int, std::string>(1, "x")));
  using C = basis::Const<int, int>;
  EXPECT_EQ(basis::read<C>("Const 4"), C{4});
}

// 100,000 nested parentheses and 5,000 unclosed Compose openings must each end in an empty result.
TEST(Lifted, HostileNestingGivesNoParse) {
  std::string deep(100000, '(');
  deep += "Just 1";
  deep += std::string(100000, ')');
  EXPECT_TRUE(basis::readsPrec1<std::optional<int>>(0, deep).empty());
  std::string nested;
  for (int i = 0; i < 5000; ++i) nested += "Compose [";
  using C = Compose<basis::VectorTag, basis::OptionalTag, int>;
  EXPECT_TRUE(basis::readsPrec1<C>(0, nested).empty());
}

// Order follows constructors, then contents: Nothing before Just, a vector before a longer one it
// prefixes, That after This, Left before Right, and a list by its first differing element.
TEST(Lifted, ComparisonsFollowThePlainOrder) {
  using O = std::optional<int>;
  EXPECT_EQ(basis::compare1(O(), O(1)), basis::LT);
  EXPECT_EQ(basis::compare1(O(2), O(1)), basis::GT);
  EXPECT_EQ(basis::compare1(std::vector<int>{1}, std::vector<int>{1, 0}), basis::LT);
  EXPECT_EQ(basis::compare1(List<int>::fromRange({2}), List<int>::fromRange({1, 5})), basis::GT);
  using T = These<int, int>;
  EXPECT_EQ(basis::compare1(T::that(9), T::this_(0)), basis::GT);
  EXPECT_EQ(basis::compare1(T::these(1, 2), T::these(1, 3)), basis::LT);
  using E = Either<int, int>;
  EXPECT_EQ(basis::compare2(E(Left{5}), E(Right{0})), basis::LT);
  EXPECT_TRUE(basis::eq1(Pair{std::vector<int>{1}, O()}, Pair{std::vector<int>{1}, O()}));
  EXPECT_FALSE(basis::eq1(Pair{std::vector<int>{1}, O()}, Pair{std::vector<int>{1}, O(0)}));
  // Different element types are compared by the function given.
  auto sameLength = [](const std::string& a, int n) { return static_cast<int>(a.size()) == n; };
  // Each string's length is matched against the int at the same position, so {"ab", ""} equals {2,
  // 0}.
  EXPECT_TRUE(basis::Eq1<basis::VectorTag>::liftEq(sameLength, std::vector<std::string>{"ab", ""},
                                                   std::vector<int>{2, 0}));
}

// For every salt, including a negative one and the default, the lifted hash must equal the plain
// hash; a List hashes like a vector of the same elements.
TEST(Lifted, HashesAgreeWithThePlainHashes) {
  const std::int64_t salts[] = {0, 1, basis::defaultSalt, -77};
  for (std::int64_t s : salts) {
    EXPECT_EQ(basis::hashWithSalt1(s, std::optional<int>(3)), basis::hashWithSalt(s, std::optional<int>(3)));
    EXPECT_EQ(basis::hashWithSalt1(s, std::optional<int>()), basis::hashWithSalt(s, std::optional<int>()));
    EXPECT_EQ(basis::hashWithSalt1(s, std::vector<int>{1, 2}), basis::hashWithSalt(s, std::vector<int>{1, 2}));
    EXPECT_EQ(basis::hashWithSalt1(s, List<int>::fromRange({1, 2})), basis::hashWithSalt(s, std::vector<int>{1, 2}));
    EXPECT_EQ(basis::hashWithSalt1(s, Identity<int>{4}), basis::hashWithSalt(s, Identity<int>{4}));
    using E = Either<std::string, int>;
    EXPECT_EQ(basis::hashWithSalt1(s, E(Right{4})), basis::hashWithSalt(s, E(Right{4})));
    EXPECT_EQ(basis::hashWithSalt2(s, E(Left{std::string("l")})), basis::hashWithSalt(s, E(Left{std::string("l")})));
    EXPECT_EQ(basis::hashWithSalt1(s, std::pair<int, int>(1, 2)), basis::hashWithSalt(s, std::pair<int, int>(1, 2)));
  }
  using T = These<int, int>;
  // This and That with the same payload must hash apart, so the constructor enters the hash.
  EXPECT_NE(basis::hashWithSalt1(1, T::this_(1)), basis::hashWithSalt1(1, T::that(1)));
}

// A raised deferred element anywhere, in a vector, in a list, or as one part of a product, makes
// deep evaluation rethrow its exception.
TEST(Lifted, DeepEvaluationForcesEveryElement) {
  std::vector<Lazy<int>> xs{Lazy<int>(1), Lazy<int>::raise(std::runtime_error("deep"))};
  EXPECT_THROW(basis::rnf1(xs), std::runtime_error);
  auto list = List<int>::cons(Lazy<int>(1), List<int>::cons(Lazy<int>::raise(std::runtime_error("elem")), List<int>()));
  EXPECT_THROW(basis::rnf(list), std::runtime_error);
  int forced = 0;
  auto counted = List<int>::fromRange({1, 2, 3});
  // liftRnf calls the given function once per element: 3 calls for a 3-element list.
  basis::NFData1<basis::ListTag>::liftRnf([&](const int&) { ++forced; }, counted);
  EXPECT_EQ(forced, 3);
  using P = basis::functor::Product<basis::OptionalTag, basis::OptionalTag, int>;
  P p{std::optional<int>(1), Lazy<std::optional<int>>::raise(std::runtime_error("part"))};
  EXPECT_THROW(basis::rnf(p), std::runtime_error);
}

RC_GTEST_PROP(LiftedModel, ComposeAgreesWithItsLayers, (std::vector<int> xs, std::vector<int> ys)) {
  auto wrap = [](const std::vector<int>& v) {
    std::vector<std::optional<int>> out;
    // Multiples of 5 become Nothing, so generated inputs contain both constructors.
    for (int x : v) out.push_back(x % 5 == 0 ? std::nullopt : std::optional<int>(x));
    return Compose<basis::VectorTag, basis::OptionalTag, int>{out};
  };
  auto a = wrap(xs);
  auto b = wrap(ys);
  // Each lifted operation on Compose must give the same answer as the same operation on its value
  // field; the plain hash equals the lifted hash with the default salt.
  RC_ASSERT(basis::eq1(a, b) == (a.value == b.value));
  RC_ASSERT(basis::compare1(a, b) == basis::compare1(a.value, b.value));
  RC_ASSERT(basis::read<decltype(a)>(basis::show(a)) == a);
  RC_ASSERT(basis::hash(a) == basis::hashWithSalt1(basis::defaultSalt, a.value));
}

}  // namespace
