// How each standard functor addresses its values, and what reading and
// building them evaluates.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "tandemory/functor/rep.hpp"

namespace {
namespace rep_instances_test {

using namespace tandemory;
using Int = std::int64_t;
using Fn = basis::FunctionFrom<Int>;
using basis::ComplexTag;

TEST(ComplexRepresentation, FalseIsTheRealPartAndTrueTheImaginary) {
  std::vector<bool> calls;
  // Complex tabulates by calling the function at false and then at true: the real part becomes 1.5
  // and the imaginary part 2.5.
  auto z = tabulate<ComplexTag>([&calls](bool b) {
    calls.push_back(b);
    return b ? 2.5 : 1.5;
  });
  EXPECT_EQ(z, (basis::Complex<double>{1.5, 2.5}));
  EXPECT_EQ(calls, (std::vector<bool>{false, true}));
  basis::Complex<int> w{3, 4};
  EXPECT_EQ(index(w, false), 3);
  EXPECT_EQ(index(w, true), 4);
}

TEST(ProductRepresentation, ReadingOneHalfNeverBuildsTheOther) {
  using P = basis::ProductOf<ComplexTag, Fn>;
  using K = Rep<P>;
  int calls = 0;
  // Positions of the product are Either<bool, Int>: Left addresses the Complex half and Right the
  // function half. h throws on any Right position.
  auto p = tabulate<P>([&calls](const K& k) -> Int {
    ++calls;
    if (k.isRight()) throw std::runtime_error("right half demanded");
    return k.fromLeft() ? 1 : 0;
  });
  // Both halves start as unevaluated Lazy values, so building calls h zero times.
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(p.first.isEvaluated());
  // Reading Left true gives 1 and leaves the right half unbuilt.
  EXPECT_EQ(index(p, K(basis::Left<bool>{true})), 1);
  EXPECT_FALSE(p.second.isEvaluated());
  // Reading a Right position builds the right half, which calls h and throws.
  EXPECT_THROW(index(p, K(basis::Right<Int>{3})), std::runtime_error);
}

TEST(PairPositionedRepresentations, ReadBackTheirPairOfPositions) {
  // For these four functors a position is (outer Int, inner bool), and h encodes it as 2e + b.
  // Each index at (e, b) must match h.
  auto h = [](const std::pair<Int, bool>& k) { return k.first * 2 + (k.second ? 1 : 0); };
  auto compose = tabulate<basis::ComposeOf<Fn, ComplexTag>>(h);
  auto reader = tabulate<basis::ReaderTOf<Int, ComplexTag>>(h);
  auto traced = tabulate<basis::TracedTOf<Int, ComplexTag>>(h);
  auto gcompose = tabulate<basis::GComposeOf<Fn, ComplexTag>>(h);
  for (Int e : {-2, 0, 9})
    for (bool b : {false, true}) {
      std::pair<Int, bool> k(e, b);
      EXPECT_EQ(index(compose, k), h(k));
      EXPECT_EQ(index(reader, k), h(k));
      EXPECT_EQ(index(traced, k), h(k));
      EXPECT_EQ(index(gcompose, k), h(k));
    }
}

TEST(TracedRepresentation, BuildsTheInnerTableAnewForEachRead) {
  using T = basis::TracedTOf<Int, basis::IdentityTag>;
  int calls = 0;
  // TracedT over Identity is addressed by (Int, Unit), and h returns the Int part.
  auto t = tabulate<T>([&calls](const std::pair<Int, basis::Unit>& k) {
    ++calls;
    return k.first;
  });
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(index(t, std::make_pair(Int(4), basis::Unit{})), 4);
  EXPECT_EQ(index(t, std::make_pair(Int(4), basis::Unit{})), 4);
  // Two reads at the same position make two calls, so index calls h anew each time and keeps no
  // result from the earlier read.
  EXPECT_EQ(calls, 2);
}

TEST(CofreeRepresentation, PathsFromTheRootAddressTheNodes) {
  using C = basis::CofreeOf<ComplexTag>;
  int calls = 0;
  // A path from the root picks the real child for false and the imaginary child for true. h spells
  // the path as 'r' and 'i' letters, so the root path gives "".
  auto tree = tabulate<C>([&calls](const basis::Seq<bool>& path) {
    ++calls;
    std::string s;
    for (bool b : path) s += b ? 'i' : 'r';
    return s;
  });
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(index(tree, basis::Seq<bool>()), "");
  EXPECT_FALSE(tree.children().isEvaluated());  // reading the root built no subtree
  EXPECT_EQ(index(tree, basis::Seq<bool>{true, false}), "ir");
  EXPECT_EQ(index(tree, basis::Seq<bool>{false, false, true}), "rri");
  // Three reads give three calls to h, one for each node read.
  EXPECT_EQ(calls, 3);
}

TEST(CofreeRepresentation, ReadsALongPathInALoop) {
  using C = basis::CofreeOf<basis::IdentityTag>;
  // Over Identity each node has one child, and h returns the depth of the path. A 20000-step path
  // must come back as 20000.
  auto depth = tabulate<C>([](const basis::Seq<basis::Unit>& path) { return path.size(); });
  std::vector<basis::Unit> path(20000);
  EXPECT_EQ(index(depth, basis::Seq<basis::Unit>::fromRange(path)), 20000u);
}

TEST(FunctionRepresentation, TheFunctionIsItsOwnTable) {
  auto h = [](const Int& k) { return k * k - 1; };
  // For a function functor, tabulate gives back an equivalent function and index just applies the
  // table to the position.
  auto t = tabulate<Fn>(h);
  std::function<Int(const Int&)> w = [](const Int& k) { return 3 - k; };
  for (Int k : {-1, 0, 4}) {
    EXPECT_EQ(t(k), h(k));
    EXPECT_EQ(index(w, k), w(k));
  }
}

TEST(EmptyRepresentations, TabulateNeverCallsItsFunction) {
  // Proxy and U1 are addressed by Void, which has no values, so tabulate has nothing to call. A
  // call would throw here.
  auto throwing = [](const basis::Void&) -> Int { throw std::logic_error("called"); };
  EXPECT_NO_THROW(tabulate<basis::ProxyTag>(throwing));
  EXPECT_NO_THROW(tabulate<basis::U1Tag>(throwing));
}

TEST(OneValueRepresentations, ReadTheirOneValue) {
  auto h = [](basis::Unit) { return std::string("one"); };
  // Each one-value functor is addressed by Unit alone, and its one slot holds h's result.
  EXPECT_EQ(index(tabulate<basis::IdentityTag>(h), basis::Unit{}), "one");
  EXPECT_EQ(index(tabulate<basis::TaggedOf<char>>(h), basis::Unit{}), "one");
  EXPECT_EQ(index(tabulate<basis::Par1Tag>(h), basis::Unit{}), "one");
  EXPECT_EQ(index(tabulate<basis::DualTag>(h), basis::Unit{}), "one");
  auto seven = [](basis::Unit) { return 7; };
  // Sum is compared as a whole with Sum<int>{7} instead of being read through index.
  EXPECT_EQ(tabulate<basis::SumTag>(seven), basis::Sum<int>{7});
  EXPECT_EQ(index(tabulate<basis::ProductTag>(seven), basis::Unit{}), 7);
}

// index of F at k, bound from a temporary structure that make() builds: a
// value, still there to read once the structure is gone.
template <class F, class K, class Make>
void readAfterTemporary(Make make, const K& k, const std::string& expected) {
  // Requires index to return a value type, not a reference. Binding that value to a const
  // reference then keeps it alive after make()'s temporary is destroyed, so reading v is valid.
  static_assert(!std::is_reference_v<decltype(Representable<F>::index(make(), k))>);
  const auto& v = Representable<F>::index(make(), k);
  EXPECT_EQ(v, expected);
}

TEST(OneValueRepresentations, IndexOfATemporaryIsAValue) {
  const std::string s(40, 'v');  // longer than a string's inline buffer
  const basis::Unit u{};
  readAfterTemporary<basis::IdentityTag>([&s] { return basis::Identity<std::string>{s}; }, u, s);
  readAfterTemporary<basis::TaggedOf<char>>([&s] { return basis::Tagged<char, std::string>{s}; }, u, s);
  readAfterTemporary<basis::DualTag>([&s] { return basis::Dual<std::string>{s}; }, u, s);
  readAfterTemporary<basis::SumTag>([&s] { return basis::Sum<std::string>{s}; }, u, s);
  readAfterTemporary<basis::ProductTag>([&s] { return basis::Product<std::string>{s}; }, u, s);
  readAfterTemporary<basis::Par1Tag>([&s] { return basis::Par1<std::string>{s}; }, u, s);
  // For Complex, true reads the imaginary part and false the real part, so s is placed in the part
  // addressed.
  readAfterTemporary<ComplexTag>([&s] { return basis::Complex<std::string>{"re", s}; }, true, s);
  readAfterTemporary<ComplexTag>([&s] { return basis::Complex<std::string>{s, "im"}; }, false, s);
}

TEST(WrapperRepresentations, UseTheirInnerTable) {
  auto h = [](bool b) { return b ? 7 : 3; };
  // Each wrapper tabulates through its inner Complex: false ↦ 3, true ↦ 7, giving {3, 7} in the
  // wrapped field.
  EXPECT_EQ(tabulate<basis::IdentityTOf<ComplexTag>>(h).runIdentityT, (basis::Complex<int>{3, 7}));
  EXPECT_EQ(tabulate<basis::BackwardsOf<ComplexTag>>(h).forwards, (basis::Complex<int>{3, 7}));
  EXPECT_EQ(tabulate<basis::ReverseOf<ComplexTag>>(h).getReverse, (basis::Complex<int>{3, 7}));
  EXPECT_EQ(tabulate<basis::Rec1Of<ComplexTag>>(h).unRec1, (basis::Complex<int>{3, 7}));
  EXPECT_EQ(tabulate<basis::M1Of<ComplexTag>>(h).unM1, (basis::Complex<int>{3, 7}));
  EXPECT_EQ(tabulate<CoOf<ComplexTag>>(h).unCo, (basis::Complex<int>{3, 7}));
}

TEST(WrappedRep, HoldsOnePosition) {
  // WrappedRep stores a single position, and unwrapRep returns it unchanged, a bool for Complex
  // and an Int for functions.
  WrappedRep<ComplexTag> w{true};
  EXPECT_TRUE(unwrapRep(w));
  WrappedRep<Fn> v{42};
  EXPECT_EQ(unwrapRep(v), 42);
}

}  // namespace rep_instances_test
}  // namespace
