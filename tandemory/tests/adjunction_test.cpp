// The adjunction implementations' edge cases, the defaults, and the derived
// operations.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>

#include "tandemory/functor/adjunction.hpp"

namespace {
namespace adjunction_test {

using Int = std::int64_t;
using S = std::string;

// A pair type whose adjunction gives only leftAdjunct and rightAdjunct, to
// exercise the defaults of unit and counit.
template <class A>
struct Tagged2 {
  // Position half of the pair. The specialised leftAdjunct below fills it with the environment it
  // is called at, and rightAdjunct reads h(value) at it.
  Int env;
  A value;
  friend bool operator==(const Tagged2&, const Tagged2&) = default;
};
// Tag for Tagged2: apply<A> names Tagged2<A>, which is how the functor and adjunction
// specialisations below are keyed.
struct Tagged2Tag {
  template <class A>
  using apply = Tagged2<A>;
};

}  // namespace adjunction_test
}  // namespace

// Maps each Tagged2<A> back to its tag and element type, so the free functions such as counit can
// find Tagged2Tag from a value alone.
template <class A>
struct basis::TagOf<adjunction_test::Tagged2<A>> {
  using type = adjunction_test::Tagged2Tag;
  using element = A;
};
// fmap keeps env and replaces value with f(value), so the shape of a Tagged2 never changes under
// mapping.
template <>
struct basis::Functor<adjunction_test::Tagged2Tag> : basis::FunctorDefaults<adjunction_test::Tagged2Tag> {
  template <class Fn, class A>
  static adjunction_test::Tagged2<basis::Mapped<Fn, A>> fmap(Fn f, const adjunction_test::Tagged2<A>& t) {
    return {t.env, f(t.value)};
  }
};
// Gives only the two adjuncts against functions from Int; unit and counit must come from
// AdjunctionDefaults, which the Defaults tests below check.
template <>
struct tandemory::Adjunction<adjunction_test::Tagged2Tag> : tandemory::AdjunctionDefaults<adjunction_test::Tagged2Tag> {
  using Right = basis::FunctionFrom<adjunction_test::Int>;
  template <class H, class A>
  static auto leftAdjunct(H h, const A& a) {
    using B = basis::Mapped<H, adjunction_test::Tagged2<A>>;
    // Returns a function of the environment e that builds Tagged2{e, a} and hands it to h. h and a
    // are held by copy in the std::function, and B is h's result type.
    return std::function<B(const adjunction_test::Int&)>([h, a](const adjunction_test::Int& e) { return h(adjunction_test::Tagged2<A>{e, a}); });
  }
  template <class H, class A>
  static auto rightAdjunct(H h, const adjunction_test::Tagged2<A>& x) {
    // h(value) yields a function of Int, which is read at the stored environment.
    return h(x.value)(x.env);
  }
};

namespace {
namespace adjunction_test {

using namespace tandemory;
using P = basis::PairOf<Int>;
using IntFn = std::function<Int(const Int&)>;

// unit<P>("a") is the function e -> (e, "a"), so at 4 it gives (4, "a"). counit applies the
// function in the second slot to the first: 3 * 3 = 9.
TEST(PairAdjunction, UnitCounitAndTheAdjuncts) {
  EXPECT_EQ(unit<P>(S("a"))(4), (std::pair<Int, S>(4, "a")));
  EXPECT_EQ(counit(std::pair<Int, IntFn>(3, [](const Int& e) { return e * e; })), 9);
  auto h = [](const std::pair<Int, S>& p) { return p.second + std::to_string(p.first); };
  // leftAdjunct builds the pair (5, "x") before calling h, which appends the environment: "x" +
  // "5".
  EXPECT_EQ(leftAdjunct<P>(h, S("x"))(5), "x5");
  auto g = [](const S& b) { return std::function<S(const Int&)>([b](const Int& e) { return b + "@" + std::to_string(e); }); };
  // rightAdjunct calls g on the element "y" and reads the result at the environment 2.
  EXPECT_EQ(rightAdjunct(g, std::pair<Int, S>(2, "y")), "y@2");
}

TEST(Defaults, UnitAndCounitFromTheAdjuncts) {
  using T = Tagged2Tag;
  // The default unit goes through leftAdjunct: at 6 it gives Tagged2{6, "u"}. The default counit
  // goes through rightAdjunct, applying the held function at env 5 to give 6.
  EXPECT_EQ(unit<T>(S("u"))(6), (Tagged2<S>{6, "u"}));
  EXPECT_EQ(counit(Tagged2<IntFn>{5, [](const Int& e) { return e + 1; }}), 6);
}

// The defaults run the other way here: the adjuncts are built from unit and counit.
TEST(Defaults, AdjunctsFromUnitAndCounit) {
  using E = basis::IdentityTOf<P>;  // gives only unit and counit
  auto h = [](const basis::IdentityT<P, Int>& x) { return x.runIdentityT.first * 10 + x.runIdentityT.second; };
  // h sees the pair (4, 3), so 4 * 10 + 3 = 43.
  EXPECT_EQ(leftAdjunct<E>(h, Int(3)).runIdentityT(4), 43);
  auto k = [](Int v) { return basis::IdentityT<basis::FunctionFrom<Int>, Int>{[v](const Int& e) { return v - e; }}; };
  // k(9) is e -> 9 - e, read at the environment 2, which gives 7.
  EXPECT_EQ(rightAdjunct(k, basis::IdentityT<P, Int>{{2, 9}}), 7);
}

// Given only h, or only k, each adjunct returns a function and calls nothing yet. calls rises by
// exactly one per use, to 2.
TEST(Defaults, PartialAdjunctsCallNothing) {
  int calls = 0;
  auto h = [&calls](const std::pair<Int, Int>& p) { return ++calls, p.first; };
  auto l = leftAdjunct<P>(h);
  auto r = rightAdjunct<P>([&calls](Int v) { return ++calls, IntFn([v](const Int&) { return v; }); });
  EXPECT_EQ(calls, 0);
  // l(1)(8) passes h the pair (8, 1), whose first is 8.
  EXPECT_EQ(l(Int(1))(8), 8);
  // r takes k(5), a constant function, and reads it at 0 to give 5.
  EXPECT_EQ(r(std::pair<Int, Int>(0, 5)), 5);
  EXPECT_EQ(calls, 2);
}

// The element is a raised Lazy, so any attempt to force it would throw. The empty U1 result shows
// unit never looks at it, and the second check shows leftAdjunct never calls its throwing h.
TEST(VoidAdjunction, UnitIgnoresItsArgument) {
  auto u = unit<basis::V1Tag>(basis::Lazy<Int>::raise(std::runtime_error("argument")));
  EXPECT_EQ(u, (basis::U1<basis::V1<basis::Lazy<Int>>>{}));
  auto l = leftAdjunct<basis::V1Tag>([](const basis::V1<Int>&) -> Int { throw std::logic_error("called"); }, Int(1));
  EXPECT_EQ(l, basis::U1<Int>{});
}

TEST(ComposedAdjunction, NestsTheOuterPairAroundTheInner) {
  using E2 = basis::PairOf<S>;
  using C = basis::ComposeOf<E2, P>;  // record 1: pairs with Int, record 2: pairs with S
  auto u = unit<C>(S("a"));
  // u holds Int -> S -> Compose (S, (Int, a)): e1 first, then e2.
  auto at = u.value(7)("seven");
  // The outer pair (on S) wraps the inner one (on Int), while the element "a" sits innermost.
  EXPECT_EQ(at, (basis::Compose<E2, P, S>{{"seven", {7, "a"}}}));
}

// unit over the sum is a Product whose halves are Lazy. Neither half is built until asked for, and
// forcing snd() leaves first untouched.
TEST(SumAdjunction, EachSideUsesItsOwnRecord) {
  using Sm = basis::SumOf<P, basis::IdentityTag>;
  using Prod = basis::functor::Product<basis::FunctionFrom<Int>, basis::IdentityTag, S>;
  auto u = unit<Sm>(S("v"));
  EXPECT_FALSE(u.first.isEvaluated());
  EXPECT_FALSE(u.second.isEvaluated());
  EXPECT_EQ(u.snd().value, (basis::functor::Sum<P, basis::IdentityTag, S>::InR({"v"})));
  EXPECT_FALSE(u.first.isEvaluated());
  using X = basis::functor::Sum<P, basis::IdentityTag, Prod>;
  // The left half is raised, so the next check passes only because counit on InR never forces it.
  Prod onlyRight{basis::Lazy<std::function<S(const Int&)>>::raise(std::runtime_error("left half")), basis::Identity<S>{"r"}};
  EXPECT_EQ(counit(X::InR(basis::Identity<Prod>{onlyRight})), "r");
  Prod onlyLeft{std::function<S(const Int&)>([](const Int& e) { return std::to_string(e); }),
                basis::Lazy<basis::Identity<S>>::raise(std::runtime_error("right half"))};
  // InL carries environment 3, and counit applies the left half's function at 3. The raised right
  // half is never forced.
  EXPECT_EQ(counit(X::InL({3, onlyLeft})), "3");
}

TEST(FreeCofreeAdjunction, CounitReadsThroughTheLayers) {
  using Fr = basis::FreeOf<P>;
  using U = basis::FunctionFrom<Int>;
  using C = basis::Cofree<U, S>;
  // A tree labelled by the path of environments taken from the root.
  std::function<C(const S&)> tree = [&tree](const S& path) {
    // Children are built only when a child is requested, so this unbounded tree costs nothing
    // until read. It refers to tree by reference, so tree must outlive every use.
    return C(path, std::function<C(const Int&)>([&tree, path](const Int& e) { return tree(path + std::to_string(e)); }));
  };
  using X = basis::Free<P, C>;
  // A Pure leaf reads the label at the root.
  EXPECT_EQ(counit(X::pure(tree("root:"))), "root:");
  // One layer: the child at the environment of the layer.
  auto oneLayer = X::wrap({4, X::pure(tree("r:"))});
  // Each wrap layer (e, rest) steps into the child at e before continuing, giving "r:" + "4".
  EXPECT_EQ(counit(oneLayer), "r:4");
  auto twoLayers = X::wrap({1, X::wrap({2, X::pure(tree(""))})});
  // Layers are taken outside in, so 1 then 2 gives "12".
  EXPECT_EQ(counit(twoLayers), "12");
  (void)sizeof(Fr);
}

// The root is labelled Pure "a", and the children stay unevaluated until asked for.
TEST(FreeCofreeAdjunction, UnitBuildsTheTreeOnDemand) {
  using Fr = basis::FreeOf<P>;
  auto u = unit<Fr>(S("a"));
  EXPECT_TRUE(u.extract().isPure());
  EXPECT_EQ(u.extract().pureValue(), "a");
  EXPECT_FALSE(u.children().isEvaluated());
  // The child at environment 5 is labelled by one layer (5, Pure a).
  auto child = u.unwrap()(5);
  ASSERT_FALSE(child.extract().isPure());
  EXPECT_EQ(child.extract().layer().first, 5);
  EXPECT_EQ(child.extract().layer().second.pureValue(), "a");
  // counit of a layer whose leaf is the unit tree reads the labelled child.
  EXPECT_EQ(index(u, basis::Seq<Int>{3}).layer().first, 3);
}

// splitL separates the element "a" from the shape (4, Unit). unsplitL refills that shape with "b",
// and duplicateL puts the whole of x in as element while keeping env 4.
TEST(DerivedOperations, SplitExtractAndUnsplit) {
  std::pair<Int, S> x(4, "a");
  auto [element, shape] = splitL(x);
  EXPECT_EQ(element, "a");
  EXPECT_EQ(shape, (std::pair<Int, basis::Unit>(4, basis::Unit{})));
  EXPECT_EQ(extractL(x), "a");
  EXPECT_EQ(unsplitL(S("b"), shape), (std::pair<Int, S>(4, "b")));
  EXPECT_EQ(duplicateL(x), (std::pair<Int, std::pair<Int, S>>(4, x)));
}

// tabulateAdjunction turns a function of the shape (Int, Unit) into a function of Int, so 21 gives
// 42.
TEST(DerivedOperations, TabulateIndexAndZap) {
  auto t = tabulateAdjunction<P>([](const std::pair<Int, basis::Unit>& s) { return s.first * 2; });
  EXPECT_EQ(t(21), 42);
  IntFn table = [](const Int& e) { return e + 100; };
  auto read = indexAdjunction<P>(table);
  // indexAdjunction reads the table at the pair's environment 5, giving 105. The raised element
  // shows the element is never forced.
  EXPECT_EQ(read(std::pair<Int, basis::Lazy<Int>>(5, basis::Lazy<Int>::raise(std::runtime_error("element")))), 105);
  auto zap = zapWithAdjunction<P>([](Int a, const S& b) { return b + std::to_string(a); }, table);
  // table(1) = 101 is combined with the element "n" to give "n101".
  EXPECT_EQ(zap(std::pair<Int, S>(1, "n")), "n101");
}

TEST(DerivedOperations, ZipAndUnzipThroughTheRightAdjoint) {
  IntFn t1 = [](const Int& e) { return e + 1; };
  std::function<S(const Int&)> t2 = [](const Int& e) { return std::to_string(e); };
  // zipR turns a pair of functions of Int into one function yielding pairs, so 7 gives (8, "7").
  // unzipR splits it back apart.
  auto zipped = zipR<P>(std::pair(t1, t2));
  EXPECT_EQ(zipped(7), (std::pair<Int, S>(8, "7")));
  auto [firsts, seconds] = unzipR(zipped);
  EXPECT_EQ(firsts(2), 3);
  EXPECT_EQ(seconds(2), "2");
}

TEST(DerivedOperations, CozipSplitsByTheElementsSide) {
  using E = basis::Either<S, Int>;
  // cozipL moves the Either from the element to the outside and keeps the environment with
  // whichever side holds the element. uncozipL turns this back.
  auto left = cozipL(std::pair<Int, E>(1, E(basis::Left<S>{"a"})));
  ASSERT_TRUE(left.isLeft());
  EXPECT_EQ(left.fromLeft(), (std::pair<Int, S>(1, "a")));
  auto right = cozipL(std::pair<Int, E>(2, E(basis::Right<Int>{9})));
  ASSERT_TRUE(right.isRight());
  EXPECT_EQ(right.fromRight(), (std::pair<Int, Int>(2, 9)));
  using FE = basis::Either<std::pair<Int, S>, std::pair<Int, Int>>;
  auto back = uncozipL(FE(basis::Left<std::pair<Int, S>>{{1, "a"}}));
  EXPECT_EQ(back.first, 1);
  EXPECT_EQ(back.second.fromLeft(), "a");
  // The impossible directions compile against the impossible type.
  [[maybe_unused]] auto never = &unabsurdL<std::pair<Int, basis::Void>>;
  [[maybe_unused]] auto never2 = &absurdL<P>;
}

// adjuncted turns p into q, which takes a function from pairs to Int. For (3, "ab"), c = "ab" has
// size 2, and k(2) read at env 3 calls fromPairs((3, 2)), giving 3 * 100 + 2 = 302.
TEST(DerivedOperations, AdjunctedConvertsBothSidesOfAFunction) {
  using In = std::function<IntFn(const Int&)>;                           // a -> u b
  using Out = basis::Identity<std::function<IntFn(const S&)>>;           // g (c -> u d)
  std::function<Out(const In&)> p = [](const In& k) {
    return Out{[k](const S& c) { return k(Int(c.size())); }};
  };
  auto q = adjuncted<P, basis::IdentityTag>(p);
  std::function<Int(const std::pair<Int, Int>&)> fromPairs = [](const std::pair<Int, Int>& x) { return x.first * 100 + x.second; };
  auto result = q(fromPairs);
  EXPECT_EQ(result.value(std::pair<Int, S>(3, "ab")), 302);
}

// The same conversion must accept by-value parameters and a plain lambda as well as a
// std::function.
TEST(DerivedOperations, AdjunctedTakesAnyCallableOfTheShape) {
  // p as a lambda, taking its function by value as std::function<R(A)> and
  // giving functions that take their argument by value.
  using In = std::function<IntFn(Int)>;
  using Inner = std::function<IntFn(S)>;
  auto p = [](const In& k) { return basis::Identity<Inner>{[k](S c) { return k(Int(c.size())); }}; };
  std::function<Int(const std::pair<Int, Int>&)> fromPairs = [](const std::pair<Int, Int>& x) { return x.first * 100 + x.second; };
  EXPECT_EQ((adjuncted<P, basis::IdentityTag>(p)(fromPairs).value(std::pair<Int, S>(3, "ab"))), 302);
  // p as a std::function of a by-value parameter.
  std::function<basis::Identity<Inner>(In)> q = p;
  // Here c = "abc" has size 3 and the env is 4, so the result is 4 * 100 + 3 = 403.
  EXPECT_EQ((adjuncted<P, basis::IdentityTag>(q)(fromPairs).value(std::pair<Int, S>(4, "abc"))), 403);
}

}  // namespace adjunction_test
}  // namespace
