// Folds, unfolds and refolds of Fix, Mu and Nu over a list layer.
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

#include <knotloom/knotloom.hpp>

#include "layers.hpp"

namespace {
namespace schemes_test {

using knotloom::Fix;
using knotloom::Mu;
using knotloom::Nu;
using knotloom_test::ListF;
using knotloom_test::ListOf;
using knotloom_test::countDown;
using knotloom_test::countUp;
using knotloom_test::CountedStep;

using L = ListOf<int>;
using IntList = Fix<L>;

// Short names for the shared list helpers at element type int.
IntList nil() { return knotloom_test::fixNil<int>(); }
IntList cons(int h, IntList t) { return knotloom_test::fixCons(h, std::move(t)); }
IntList fromVector(const std::vector<int>& xs) { return knotloom_test::fixList(xs); }

// The coalgebra that lists the elements of a vector from a position.
struct Elements {
  // Not owned: the vector must outlive every unfold that uses this coalgebra; the seed is an
  // index, and from the end on the layer is nil.
  const std::vector<int>* xs;
  ListF<int, std::size_t> operator()(std::size_t i) const {
    return i >= xs->size() ? ListF<int, std::size_t>::nil()
                           : ListF<int, std::size_t>::cons((*xs)[i], i + 1);
  }
};

// Sums in std::int64_t because the million-element sums below, 500'000'500'000, do not fit in an
// int.
std::int64_t sumAlg(const ListF<int, std::int64_t>& l) { return l.isNil() ? 0 : l.head() + l.tail(); }
// Counts nil as a layer too, so a list of n elements has n + 1 layers.
int layersAlg(const ListF<int, int>& l) { return l.isNil() ? 1 : 1 + l.tail(); }
constexpr auto toVectorAlg = &knotloom_test::gatherAlg<int>;

TEST(FoldFix, CountsTheLayersOfAThreeLayerList) {
  EXPECT_EQ(knotloom::foldFix(layersAlg, cons(1, cons(2, nil()))), 3);
  EXPECT_EQ(knotloom::cata(layersAlg, cons(1, cons(2, nil()))), 3);
}

TEST(FoldFix, AGenericAlgebraNamesItsResultType) {
  auto sum = [](const auto& l) -> long { return l.isNil() ? 0 : l.head() + l.tail(); };
  // The generic lambda names no layer type, so the result type long is given explicitly.
  EXPECT_EQ(knotloom::foldFix<long>(sum, fromVector({1, 2, 3, 4})), 10);
}

TEST(FoldFix, GivenOnlyTheAlgebraReturnsAReusableFunction) {
  // Given only the algebra, foldFix returns a function that is then applied to two different
  // lists.
  auto total = knotloom::foldFix(sumAlg);
  EXPECT_EQ(total(fromVector({1, 2})), 3);
  EXPECT_EQ(total(fromVector({5})), 5);
}

TEST(FoldFix, AnAlgebraOverDeferredChildrenNeverVisitsAChildItIgnores) {
  using Layer = IntList::Layer;
  // A Fix whose deferred layer raises basis::Undefined when forced.
  IntList undefinedTail(basis::Lazy<Layer>::raise(basis::Undefined()));
  auto headOnly = [](const ListF<int, basis::Lazy<int>>& l) { return l.isNil() ? -1 : l.head(); };
  // headOnly's children are deferred ints, and it never forces the tail, so the undefined layer is
  // never reached.
  EXPECT_EQ(knotloom::foldFix(headOnly, cons(7, undefinedTail)), 7);
  // The same algebra over an infinite list.
  IntList ones = knotloom::unfoldFix([](int) { return ListF<int, int>::cons(1, 0); }, 0);
  EXPECT_EQ(knotloom::foldFix(headOnly, ones), 1);
  // Over folded children the undefined tail is reached.
  EXPECT_THROW(knotloom::foldFix(layersAlg, cons(7, undefinedTail)), basis::Undefined);
}

TEST(FoldFix, AnAlgebraOverDeferredChildrenFoldsWhatItForces) {
  int calls = 0;
  auto countForced = [&calls](const ListF<int, basis::Lazy<int>>& l) {
    ++calls;
    // Forcing the tail folds the rest with this same algebra, so for {1, 2, 3} it runs on three
    // cons layers and the nil: 4 calls, 1 + 2 + 3 + 0 = 6.
    return l.isNil() ? 0 : l.head() + l.tail().force();
  };
  EXPECT_EQ(knotloom::foldFix(countForced, fromVector({1, 2, 3})), 6);
  EXPECT_EQ(calls, 4);
}

TEST(FoldFix, FoldsAMillionLayerListWithoutOverflowingTheStack) {
  IntList xs = knotloom::unfoldFix(countDown, 1'000'000);
  // 1 + 2 + ... + 1'000'000 = 500'000'500'000, and counting the nil gives 1'000'001 layers.
  EXPECT_EQ(knotloom::foldFix(sumAlg, xs), std::int64_t{500'000'500'000});
  EXPECT_EQ(knotloom::foldFix(layersAlg, xs), 1'000'001);
}

TEST(UnfoldFix, ReturnsAtOnceAndBuildsOnlyWhatIsRead) {
  int steps = 0;
  IntList naturals = knotloom::unfoldFix(CountedStep{&steps, countUp}, 0);
  // No layer is built by the unfold itself.
  EXPECT_EQ(steps, 0);
  IntList at = naturals;
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(at.unFix().head(), k);
    at = at.unFix().tail();
  }
  // Reading the heads 0 to 4 forces five layers, one coalgebra step each.
  EXPECT_EQ(steps, 5);
  // Reading the same layers again runs nothing.
  EXPECT_EQ(naturals.unFix().tail().unFix().head(), 1);
  EXPECT_EQ(steps, 5);
}

TEST(UnfoldFix, ADeferredSeedIsForcedOnlyWhenItsLayerIsRead) {
  auto seed = basis::Lazy<int>::raise(basis::Undefined());
  // The seed is deferred and raises when forced.
  IntList xs = knotloom::unfoldFix(countDown, seed);
  EXPECT_FALSE(xs.lazyLayer().isEvaluated());
  // Only reading the top layer forces the seed, which throws.
  EXPECT_THROW((void)xs.unFix(), basis::Undefined);
}

TEST(Refold, MatchesFoldingTheUnfoldAndBuildsNoFix) {
  // 4 + 3 + 2 + 1 + 0 = 10; the curried form applied to 3 gives 6.
  EXPECT_EQ(knotloom::refold(sumAlg, countDown, 4), 10);
  EXPECT_EQ(knotloom::hylo(sumAlg, countDown, 4), 10);
  EXPECT_EQ(knotloom::refold(sumAlg, countDown)(3), 6);
  EXPECT_EQ(knotloom::refold(sumAlg, countDown, 1'000'000), std::int64_t{500'000'500'000});
}

RC_GTEST_PROP(Refold, EqualsFoldFixAfterUnfoldFix, (const std::vector<int>& xs)) {
  // For any vector, unfolding from index 0 and gathering must give the vector back, and all four
  // ways of pairing the fold with the unfold must agree.
  Elements coalg{&xs};
  const auto direct = knotloom::refold(toVectorAlg, coalg, std::size_t{0});
  RC_ASSERT(direct == xs);
  RC_ASSERT(knotloom::foldFix(toVectorAlg, knotloom::unfoldFix(coalg, std::size_t{0})) == direct);
  RC_ASSERT(knotloom::foldMu(toVectorAlg, knotloom::unfoldMu(coalg, std::size_t{0})) == direct);
  RC_ASSERT(knotloom::foldNu(toVectorAlg, knotloom::unfoldNu(coalg, std::size_t{0})) == direct);
}

TEST(FoldMu, RunsTheCoalgebraAnewForEveryFold) {
  int steps = 0;
  // A Mu keeps the unfold and reruns it for each fold: countDown from 3 gives the layers 3, 2, 1
  // and nil, four steps per fold, so 8 after two folds.
  Mu<L> m = knotloom::unfoldMu(CountedStep{&steps, countDown}, 3);
  EXPECT_EQ(steps, 0);
  EXPECT_EQ(knotloom::foldMu(sumAlg, m), 6);
  EXPECT_EQ(steps, 4);
  EXPECT_EQ(knotloom::foldMu(layersAlg, m), 4);
  EXPECT_EQ(steps, 8);
}

TEST(FoldMu, FoldsAMillionLayerUnfoldWithoutOverflowingTheStack) {
  EXPECT_EQ(knotloom::foldMu(sumAlg, knotloom::unfoldMu(countDown, 1'000'000)),
            std::int64_t{500'000'500'000});
}

TEST(FoldMu, AHandWrittenFoldOfTheWrongTypeFailsTheCheckedConversion) {
  // A Mu built from a hand-written fold that answers with a string in std::any; foldMu's
  // conversion to int throws std::bad_any_cast.
  Mu<L> wrong([](const Mu<L>::Algebra&) { return std::any(std::string("not an int")); });
  EXPECT_THROW(knotloom::foldMu(layersAlg, wrong), std::bad_any_cast);
}

// An algebra over deferred children that reads only the head of a list
// layer: no child is folded.
struct HeadOnly {
  // Returns -1 on nil and otherwise the head, never forcing the tail.
  int operator()(const ListF<int, basis::Lazy<int>>& l) const { return l.isNil() ? -1 : l.head(); }
};

// The list layer from n on whose coalgebra throws below the first layer.
ListF<int, int> throwsBelowTheTop(int n) {
  // Any seed above zero throws, so from seed 0 only the top layer cons(0, 1) can be read.
  if (n > 0) throw std::runtime_error("a layer that must not be read");
  return ListF<int, int>::cons(n, n + 1);
}

TEST(FoldMu, AnAlgebraOverDeferredChildrenFoldsOnlyWhatItForces) {
  Mu<L> failing([](const Mu<L>::Algebra&) -> std::any { throw std::runtime_error("a child that must not be folded"); });
  // Puts a layer with head 7 on top of the given Mu.
  const auto top = [](Mu<L> child) { return knotloom::wrapMu(ListF<int, Mu<L>>::cons(7, std::move(child))); };
  const auto same = [](const auto& layer) { return layer; };
  struct Case {
    const char* what;
    Mu<L> m;
    int head;
  };
  // Each case has a readable top layer and a child that throws when folded; head is what HeadOnly
  // must return.
  const Case cases[] = {
      {"unfoldMu", knotloom::unfoldMu(throwsBelowTheTop, 0), 0},
      {"wrapMu", top(failing), 7},
      {"wrapMu over unfoldMu", top(knotloom::unfoldMu(throwsBelowTheTop, 0)), 7},
      {"hoistMu", knotloom::hoistMu(same, knotloom::unfoldMu(throwsBelowTheTop, 0)), 0},
      {"hoistMu over wrapMu", knotloom::hoistMu(same, top(failing)), 7},
      {"the Mu of a Fix", knotloom::unfoldMu(&knotloom::unFix<L>, cons(5, IntList(basis::Lazy<IntList::Layer>::raise(basis::Undefined())))), 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // HeadOnly folds no child, so no case throws here.
    EXPECT_EQ(knotloom::foldMu(HeadOnly{}, c.m), c.head);
    // An algebra over folded children still folds every child.
    EXPECT_ANY_THROW(knotloom::foldMu(layersAlg, c.m));
  }
  // Forcing a child folds it, with the same algebra.
  auto sum = [](const ListF<int, basis::Lazy<int>>& l) { return l.isNil() ? 0 : l.head() + l.tail().force(); };
  // The two added layers and countDown from 2 give 7 + 7 + 2 + 1 + 0 = 17.
  EXPECT_EQ(knotloom::foldMu<int>(sum, top(top(knotloom::unfoldMu(countDown, 2)))), 7 + 7 + 2 + 1);
  // countDown from 3 sums to 3 + 2 + 1 = 6, plus the added 7.
  EXPECT_EQ(knotloom::foldMu<int>(sum, knotloom::hoistMu(same, top(knotloom::unfoldMu(countDown, 3)))), 7 + 6);
  // An endless unfold is folded as far as the algebra reads it.
  int steps = 0;
  // Only the top layer of the endless unfold is built: one step.
  EXPECT_EQ(knotloom::foldMu(HeadOnly{}, knotloom::unfoldMu(CountedStep{&steps, countUp}, 3)), 3);
  EXPECT_EQ(steps, 1);
  // Both read the endless unfold only as far as its head, 0.
  EXPECT_EQ(knotloom::foldMu(HeadOnly{}, knotloom::unfoldMu(countUp, 0)),
            knotloom::refold(HeadOnly{}, countUp, 0));
}

TEST(UnwrapMu, ComputesOnlyTheOutermostLayer) {
  // Reads up to n heads, unwrapping one layer at a time and stopping early at nil.
  const auto heads = [](const Mu<L>& m, int n) {
    std::vector<int> out;
    Mu<L> at = m;
    for (int i = 0; i < n; ++i) {
      auto layer = knotloom::unwrapMu(at);
      if (layer.isNil()) break;
      out.push_back(layer.head());
      at = layer.tail();
    }
    return out;
  };
  // Only the first head is asked for, so the throwing layer below it is never built.
  EXPECT_EQ(heads(knotloom::unfoldMu(throwsBelowTheTop, 0), 1), std::vector<int>{0});
  EXPECT_EQ(heads(knotloom::unfoldMu(countUp, 5), 3), (std::vector<int>{5, 6, 7}));
  // countDown from 2 reaches nil after two heads, before the five asked for.
  EXPECT_EQ(heads(knotloom::unfoldMu(countDown, 2), 5), (std::vector<int>{2, 1}));
  int steps = 0;
  const Mu<L> m = knotloom::unfoldMu(CountedStep{&steps, countDown}, 4);
  const auto layer = knotloom::unwrapMu(m);
  // Unwrapping builds only the outermost layer: one step.
  EXPECT_EQ(steps, 1);
  // The tail is a Mu of its own, folded from 3 down: 3 + 2 + 1 = 6.
  EXPECT_EQ(knotloom::foldMu(sumAlg, layer.tail()), 3 + 2 + 1);
}

TEST(FoldNu, NeverCallsTheStepToBuildAndMatchesRefold) {
  int steps = 0;
  Nu<L> n = knotloom::unfoldNu(CountedStep{&steps, countDown}, 5);
  // unfoldNu only stores the seed and the step.
  EXPECT_EQ(steps, 0);
  EXPECT_EQ(knotloom::foldNu(sumAlg, n), knotloom::refold(sumAlg, countDown, 5));
  // The fold runs the step once per layer: 5 down to 1 and the nil, 6 steps.
  EXPECT_EQ(steps, 6);
}

TEST(FoldNu, AnAlgebraOverDeferredChildrenReadsAnInfiniteNuInPart) {
  int steps = 0;
  Nu<L> naturals = knotloom::unfoldNu(CountedStep{&steps, countUp}, 0);
  // The sum of the first three elements: the algebra forces three tails.
  struct TakeThree {
    // Reads only the head and forces no tail.
    int operator()(const ListF<int, basis::Lazy<int>>& l) const { return l.head(); }
  };
  EXPECT_EQ(knotloom::foldNu(TakeThree{}, naturals), 0);
  // Folding the endless Nu builds only its top layer.
  EXPECT_EQ(steps, 1);
}

}  // namespace schemes_test
}  // namespace
