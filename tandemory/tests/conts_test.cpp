// The continuation transformer with a comonadic context.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tandemory/monad/trans/conts.hpp"

namespace {
namespace conts_test {

using namespace tandemory;
using Int = std::int64_t;
using Id = basis::IdentityTag;
// Cont fixes the answer type to std::string, with Identity as both the context and the inner
// monad, so runCont with a plain function hands back the string itself.
template <class A>
using Cont = ContsT<std::string, Id, Id, A>;
using CTag = ContsTOf<std::string, Id, Id>;
using Mon = basis::Monad<CTag>;
using App = basis::Applicative<CTag>;

// Used as the final continuation, show turns each value it receives into digits, so the answer
// string records every call of the continuation and their order.
std::string show(Int x) { return std::to_string(x); }

TEST(ContsInterfaces, AreComplete) {
  static_assert(basis::MonadTag<CTag>);
  static_assert(basis::SemiapplicativeTag<CTag>);
  // An environment pair as the context still leaves a full Monad.
  static_assert(basis::MonadTag<ContsTOf<Int, basis::PairOf<std::string>, Id>>);
  // Mapping needs only W's Functor: vectors of continuations.
  static_assert(basis::FunctorTag<ContsTOf<Int, basis::VectorTag, Id>>);
}

TEST(ContinuationMonad, ContAndPureHandTheirValuesToTheContinuation) {
  // The body calls k twice, with 20 then 22, and joins the answers: "20" + "22" gives "2022",
  // which shows both how many calls were made and their order.
  auto c = cont<std::string, Int>([](const std::function<std::string(const Int&)>& k) { return k(20) + k(22); });
  EXPECT_EQ(runCont(c, show), "2022");
  EXPECT_EQ(runCont(App::pure(Int(7)), show), "7");
  Cont<Int> p = App::pure(Int(5));
  // runContsT takes the continuation wrapped in the Identity context, and that continuation
  // returns Identity<std::string>, so the answer's text is read through .value.
  auto answer = runContsT(p, basis::Identity<Cont<Int>::Continuation>{[](const Int& x) {
                              return basis::Identity<std::string>{"got " + show(x)};
                            }});
  EXPECT_EQ(answer.value, "got 5");
}

TEST(ContinuationMonad, BindPassesTheValueOn) {
  // The 3 from pure flows into the function, whose pure 30 then meets show and gives "30".
  auto c = Mon::bind(App::pure(Int(3)), [](Int x) { return App::pure(x * 10); });
  EXPECT_EQ(runCont(c, show), "30");
  auto both = cont<std::string, Int>([](const std::function<std::string(const Int&)>& k) { return k(1) + "|" + k(2); });
  // bind passes each value of both through the function separately: 1 becomes 2 and 2 becomes 4,
  // around the "|" that both adds itself.
  auto doubled = Mon::bind(both, [](Int x) { return App::pure(x * 2); });
  EXPECT_EQ(runCont(doubled, show), "2|4");
  // then drops both's values but still runs its body, so the continuation of pure 9 fires twice:
  // "9|9".
  EXPECT_EQ(runCont(Mon::then(both, App::pure(Int(9))), show), "9|9");
}

TEST(ContinuationMonad, EscapingSkipsTheRestOfTheComputation) {
  auto c = callCC<std::string, Id, Id>([](const auto& escape) {
    // escape(4) hands 4 straight to the continuation captured by callCC and abandons the bind, so
    // the throwing function is never called; if it were, the logic_error would fail the test.
    return Mon::bind(escape(Int(4)), [](Int) -> Cont<Int> { throw std::logic_error("ran after the escape"); });
  });
  EXPECT_EQ(runCont(c, show), "4");
  // When the body never uses its escape, callCC's result is just the body's own: 8.
  auto through = basis::MonadCont<CTag>::callCC([](const auto&) { return App::pure(Int(8)); });
  EXPECT_EQ(runCont(through, show), "8");
}

TEST(ContinuationMonad, ApRunsTheFunctionFirstThenTheArgument) {
  // Both bodies share one string through the shared_ptr and each appends its mark, so the string
  // records the order in which they run.
  auto log = std::make_shared<std::string>();
  using G = std::function<Int(const Int&)>;
  auto cf = cont<std::string, G>([log](const std::function<std::string(const G&)>& k) {
    *log += "f";
    return k([](const Int& x) { return x + 1; });
  });
  auto cx = cont<std::string, Int>([log](const std::function<std::string(const Int&)>& k) {
    *log += "x";
    return k(41);
  });
  // ap runs cf's body first, appending "f" and yielding x + 1, then cx's body appends "x" and
  // yields 41; 41 + 1 = 42.
  EXPECT_EQ(runCont(App::ap(cf, cx), show), "42");
  EXPECT_EQ(*log, "fx");
  // liftA2 takes 41 from each run of cx: 41 + 41 = 82.
  EXPECT_EQ(runCont(App::liftA2(std::plus<Int>(), cx, cx), show), "82");
  // seqRight keeps the second value, 1, and seqLeft keeps the first, 41; both still run cx's body.
  EXPECT_EQ(runCont(App::seqRight(cx, App::pure(Int(1))), show), "1");
  EXPECT_EQ(runCont(App::seqLeft(cx, App::pure(Int(1))), show), "41");
  EXPECT_EQ(runCont(basis::Semiapplicative<CTag>::apF(cf, cx), show), "42");
}

TEST(ContinuationFunctor, MapsBeforeTheContinuationAndReplaceOverridesTheValue) {
  auto c = cont<std::string, Int>([](const std::function<std::string(const Int&)>& k) { return k(1) + k(2); });
  // fmap applies x * 5 before the continuation sees the value: k(1) shows 5 and k(2) shows 10,
  // giving "510".
  EXPECT_EQ(runCont(basis::Functor<CTag>::fmap([](Int x) { return x * 5; }, c), show), "510");
  // replace hands 0 to both calls in place of 1 and 2: "00".
  EXPECT_EQ(runCont(basis::Functor<CTag>::replace(Int(0), c), show), "00");
}

TEST(ContinuationTransformer, LiftBindsTheInnerActionToTheContinuation) {
  using Writer = basis::PairOf<std::string>;
  using T = ContsT<Int, Id, Writer, Int>;
  // lift turns the pair action ("tell;", 6) into a continuation computation bound to whatever
  // continuation it runs with: k turns 6 into 42 and adds "k;" after "tell;".
  auto lifted = basis::lift<ContsTTrans<Int, Id>>(std::pair<std::string, Int>("tell;", 6));
  T::Continuation k = [](const Int& x) { return std::pair<std::string, Int>("k;", x * 7); };
  EXPECT_EQ(runContsT(lifted, basis::Identity<T::Continuation>{k}), (std::pair<std::string, Int>("tell;k;", 42)));
}

TEST(ContextComonads, PureUsesTheFocusedContinuationOfAnEnvironmentContext) {
  using Env = basis::PairOf<std::string>;
  using T = ContsT<std::string, Env, Id, Int>;
  using ETag = ContsTOf<std::string, Env, Id>;
  T::Continuation k = [](const Int& x) { return basis::Identity<std::string>{show(x)}; };
  // The context is the pair of "env" and the continuation k; pure and bind call the continuation
  // held in the pair, and "env" never shows up in the answer.
  T::Context wk{"env", k};
  EXPECT_EQ(runContsT(basis::Applicative<ETag>::pure(Int(3)), wk).value, "3");
  // 3 goes through the bind to pure 4, and the context's continuation shows it as "4".
  auto bound = basis::Monad<ETag>::bind(basis::Applicative<ETag>::pure(Int(3)),
                                        [](Int x) { return basis::Applicative<ETag>::pure(x + 1); });
  EXPECT_EQ(runContsT(bound, wk).value, "4");
}

TEST(ContextComonads, ContsRunsOverEveryContinuationOfAFunctor) {
  using V = basis::VectorTag;
  // Here the context is a vector, so the body gets every continuation at once: identity gives 10
  // and doubling gives 20, for a total of 30.
  auto c = conts<V, Int, Int>([](const std::vector<std::function<Int(const Int&)>>& ks) {
    Int total = 0;
    for (const auto& k : ks) total += k(10);
    return total;
  });
  std::vector<std::function<Int(const Int&)>> ks{[](const Int& x) { return x; }, [](const Int& x) { return x * 2; }};
  EXPECT_EQ(runConts(c, ks), 30);
  // fmap adds one before each continuation: 11 + 22 = 33.
  auto mapped = basis::Functor<ContsTOf<Int, V, Id>>::fmap([](Int x) { return x + 1; }, c);
  EXPECT_EQ(runConts(mapped, ks), 33);
}

}  // namespace conts_test
}  // namespace
