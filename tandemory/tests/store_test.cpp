// The representable store: building, reading, the comonad and the store
// interface.
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "basis/cofree.hpp"
#include "tandemory/comonad/representable/store.hpp"
#include "probes.hpp"

namespace {
namespace store_test {

using namespace tandemory;
using Int = std::int64_t;
using S = std::string;
using G = basis::FunctionFrom<S>;  // positions are strings under concatenation
using Id = basis::IdentityTag;
// Plain<A> is a store transformer over the identity comonad, so its tables are a single function
// from string positions to A. PTag is its tag, and Store is the store interface on that tag.
template <class A>
using Plain = StoreT<G, Id, A>;
using PTag = StoreTOf<G, Id>;
using Store = basis::ComonadStore<PTag>;

// Builds a store whose table wraps any position in brackets, focused at `focus`. For example,
// brackets("ab") extracts "[ab]" and peek("x", ...) gives "[x]"; most tests below are checked
// against these strings.
Plain<S> brackets(const S& focus) {
  return store<G>([](const S& k) { return "[" + k + "]"; }, focus);
}

// These are compile-time checks only: a tag missing any of the four instances fails the build, not
// a run.
TEST(StoreInterfaces, AreComplete) {
  static_assert(basis::ComonadTag<PTag>);
  static_assert(basis::ExtendTag<PTag>);
  static_assert(basis::ApplicativeTag<PTag>);
  static_assert(basis::SemiapplicativeTag<PTag>);
}

// runStore splits a store into its table and its deferred focus. runStoreT does the same for a
// transformer over another comonad.
TEST(StoreBuilding, ExtractAndRunStoreReadTheTable) {
  auto st = brackets("ab");
  EXPECT_EQ(basis::Comonad<PTag>::extract(st), "[ab]");
  auto [read, focus] = runStore(st);
  EXPECT_EQ(read("x"), "[x]");
  EXPECT_EQ(focus.force(), "ab");
  // Given only a table, store<G> returns a function from a focus to a store; every store it makes
  // shares one table cell.
  auto at = store<G>([](const S& k) { return k.size(); });
  EXPECT_EQ(basis::Comonad<PTag>::extract(at("four")), 4u);
  EXPECT_EQ(at("a").tables.cellAddress(), at("b").tables.cellAddress());  // one shared table
  // With a vector as the inner comonad the tables are a vector of functions, and
  // readers.force()[0] is the one table given.
  auto tracked = storeT<G>(std::vector<std::function<S(const S&)>>{[](const S& k) { return k + "!"; }}, S("z"));
  auto [readers, f2] = runStoreT(tracked);
  EXPECT_EQ(readers.force()[0]("q"), "q!");
  EXPECT_EQ(f2.force(), "z");
}

// The focus raises when forced, so extract throws, yet peek at an explicit position still succeeds
// because it never needs the focus.
TEST(StoreBuilding, NothingIsEvaluatedUntilRead) {
  int calls = 0;
  auto st = store<G>([&calls](const S& k) { return ++calls, k; }, basis::Lazy<S>::raise(std::runtime_error("focus")));
  // Mapping does not run the table: calls stays 0 and the tables cell stays unevaluated until a
  // read.
  auto mapped = basis::Functor<PTag>::fmap([](const S& v) { return v + "?"; }, st);
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(mapped.tables.isEvaluated());
  EXPECT_THROW(basis::Comonad<PTag>::extract(mapped), std::runtime_error);
  EXPECT_EQ(Store::peek("k", mapped), "k?");
}

// Zipping combines the two positions with string concatenation, left then right. So "ab" and "cd"
// give "abcd" under every combinator below.
TEST(StoreZipping, CombinesTheFocusesLeftFirst) {
  using App = basis::Semiapplicative<PTag>;
  auto left = brackets("ab");
  auto right = brackets("cd");
  EXPECT_EQ(Store::pos(App::liftF2([](const S& a, const S& b) { return a + b; }, left, right)), "abcd");
  EXPECT_EQ(Store::pos(App::seqRightF(left, right)), "abcd");
  EXPECT_EQ(Store::pos(App::seqLeftF(left, right)), "abcd");
  // The zipped table reads both tables at the same position: peek "x" gives "[x]+[x]".
  auto zipped = App::liftF2([](const S& a, const S& b) { return a + "+" + b; }, left, right);
  EXPECT_EQ(Store::peek("x", zipped), "[x]+[x]");
  // seqLeft keeps the left table but moves to the combined focus, so extract reads the table at
  // "abcd".
  EXPECT_EQ(basis::Comonad<PTag>::extract(basis::Applicative<PTag>::seqLeft(left, right)), "[abcd]");
  using CA = basis::ComonadApply<PTag>;
  // seqLeftW and seqRightW also move to "abcd", and each keeps the table of the side it names.
  auto kept = CA::seqLeftW(left, right);
  EXPECT_EQ(Store::pos(kept), "abcd");
  EXPECT_EQ(Store::peek("x", kept), "[x]");
  auto taken = CA::seqRightW(left, basis::Functor<PTag>::fmap([](const S& v) { return v + "!"; }, right));
  EXPECT_EQ(Store::pos(taken), "abcd");
  EXPECT_EQ(basis::Comonad<PTag>::extract(taken), "[abcd]!");
}

using probes::firstFailure;

// Two operands that both fail: the one on the left (the functions) is
// demanded first, whatever order the compiler gives an argument list.
TEST(Zipping, DemandsTheLeftOperandFirst) {
  using Fn = std::function<S(const S&)>;
  // Each helper builds an operand that throws `what` when forced. They cover a whole store, an
  // argument store, a store with a working table but a failing focus, and the same over Co<G,
  // ...>.
  auto storeOf = [](const char* what) { return basis::Lazy<Plain<Fn>>::raise(std::runtime_error(what)); };
  auto argOf = [](const char* what) { return basis::Lazy<Plain<S>>::raise(std::runtime_error(what)); };
  auto focusOf = [](const char* what) {
    return Plain<S>{basis::Identity<Fn>{[](const S& k) { return k; }}, basis::Lazy<S>::raise(std::runtime_error(what))};
  };
  using CoTag = CoOf<G>;
  auto coOf = [](const char* what) { return basis::Lazy<Co<G, Fn>>::raise(std::runtime_error(what)); };
  auto coArgOf = [](const char* what) { return basis::Lazy<Co<G, S>>::raise(std::runtime_error(what)); };
  // fs and xs are built once, so some cases pass lvalues and others pass thunks that force them,
  // reaching each overload.
  const auto fs = storeOf("left");
  const auto xs = argOf("right");
  const std::function<void()> cases[] = {
      [&] { basis::Applicative<PTag>::ap(storeOf("left"), argOf("right")); },
      [&] { basis::Applicative<PTag>::ap(fs, xs); },
      [&] { basis::Semiapplicative<PTag>::apF(storeOf("left"), argOf("right")); },
      [&] { basis::Semiapplicative<PTag>::apF(fs, xs); },
      [&] { basis::Applicative<PTag>::ap([&] { return fs.force(); }, [&] { return xs.force(); }); },
      [&] { basis::Semiapplicative<PTag>::apF([&] { return fs.force(); }, [&] { return xs.force(); }); },
      [&] { Store::pos(basis::Semiapplicative<PTag>::liftF2(std::plus<S>(), focusOf("left"), focusOf("right"))); },
      [&] { Store::pos(basis::Applicative<PTag>::liftA2(std::plus<S>(), focusOf("left"), focusOf("right"))); },
      [&] { basis::Comonad<PTag>::extract(basis::ComonadApply<PTag>::apW(
                Plain<Fn>{basis::Lazy<basis::Identity<std::function<Fn(const S&)>>>::raise(std::runtime_error("left")),
                          S("f")},
                focusOf("right"))); },
      [&] { basis::Applicative<CoTag>::ap(coOf("left"), coArgOf("right")); },
      [&] { basis::Semiapplicative<CoTag>::liftF2(std::plus<S>(), coArgOf("left"), coArgOf("right")); },
  };
  // firstFailure gives the message of the first exception the case hits, so "left" means the left
  // operand was demanded before the right. The streamed index names the case that failed.
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(firstFailure(cases[i]), "left") << "case " << i;
}

// pure focuses at the empty string, the identity of concatenation. So zipping two pure stores
// keeps that focus while the values combine: 7 plus 1 gives 8.
TEST(StoreApplicative, PureFocusesAtMempty) {
  auto p = basis::Applicative<PTag>::pure(Int(7));
  EXPECT_EQ(Store::pos(p), "");
  EXPECT_EQ(basis::Comonad<PTag>::extract(p), 7);
  auto sum = basis::Applicative<PTag>::liftA2(std::plus<Int>(), p, basis::Applicative<PTag>::pure(Int(1)));
  EXPECT_EQ(basis::Comonad<PTag>::extract(sum), 8);
}

// duplicate gives a store of stores: at each position p it holds the original table refocused at
// p. Extracting it gives back the store at the original focus "f".
TEST(StoreComonad, DuplicateHoldsTheStoreRefocusedEverywhere) {
  using W = basis::Comonad<PTag>;
  auto st = brackets("f");
  auto d = W::duplicate(st);
  auto back = W::extract(d);
  EXPECT_EQ(Store::pos(back), "f");
  // Peeks at two positions share one table cell, so the duplicate does not copy the table per
  // position.
  EXPECT_EQ(Store::peek("a", d).tables.cellAddress(), Store::peek("b", d).tables.cellAddress());  // one shared context
  auto moved = Store::peek("s1", d);
  EXPECT_EQ(Store::pos(moved), "s1");
  EXPECT_EQ(W::extract(moved), "[s1]");
  // extend runs the function on the store refocused at each position: at "abc" the focus has size
  // 3.
  auto ext = W::extend([](const Plain<S>& x) { return Store::pos(x).size(); }, st);
  EXPECT_EQ(Store::peek("abc", ext), 3u);
  auto extd = basis::Extend<PTag>::extended([](const Plain<S>& x) { return W::extract(x) + "."; }, st);
  EXPECT_EQ(W::extract(extd), "[f].");
}

// The comonad laws for the table k -> 7*|k| + shift, over random focuses and positions. Extract
// after duplicate, and fmap extract after duplicate, both give back the store, and fmap commutes
// with extract. For example, focus "ab" with shift 1 reads 15, and 30 doubled.
RC_GTEST_PROP(StoreComonadLaws, HoldForFunctionTables, (std::string focus, std::string other, int shift)) {
  using W = basis::Comonad<PTag>;
  auto st = store<G>([shift](const S& k) { return Int(k.size()) * 7 + shift; }, focus);
  auto viaDup = W::extract(W::duplicate(st));
  auto mappedBack = basis::Functor<PTag>::fmap([](const Plain<Int>& x) { return W::extract(x); }, W::duplicate(st));
  RC_ASSERT(W::extract(viaDup) == W::extract(st));
  RC_ASSERT(Store::peek(other, viaDup) == Store::peek(other, st));
  RC_ASSERT(Store::peek(other, mappedBack) == Store::peek(other, st));
  RC_ASSERT(W::extract(basis::Functor<PTag>::fmap([](Int v) { return v * 2; }, st)) == W::extract(st) * 2);
}

// seek sets the focus and seeks maps it. peek reads a given position, peeks reads at a mapped
// focus, and experiment reads at each position a function of the focus returns.
TEST(StoreInterface, MovesTheFocusAndReadsAnyPosition) {
  auto st = brackets("here");
  EXPECT_EQ(Store::pos(Store::seek(S("there"), st)), "there");
  EXPECT_EQ(Store::peek("p", st), "[p]");
  EXPECT_EQ(Store::peeks([](const S& s) { return s + "s"; }, st), "[heres]");
  EXPECT_EQ(Store::pos(Store::seeks([](const S& s) { return s + "!"; }, st)), "here!");
  // seeks defers its function: building `failing` does not throw, reading its position does.
  auto failing = Store::seeks([](const S&) -> S { throw std::runtime_error("seeks"); }, st);
  EXPECT_THROW(Store::pos(failing), std::runtime_error);
  auto both = Store::experiment([](const S& s) { return std::vector<S>{s + "1", s + "2"}; }, st);
  EXPECT_EQ(both, (std::vector<S>{"[here1]", "[here2]"}));
  // A k that takes the focus deferred reads it only when it needs it.
  auto unfocused = store<G>([](const S& k) { return "<" + k + ">"; }, basis::Lazy<S>::raise(std::runtime_error("focus")));
  // experiment passes the focus as a Lazy, so a function that ignores it succeeds even though
  // forcing the focus throws.
  auto fixed = Store::experiment([](const basis::Lazy<S>&) { return std::vector<S>{"p", "q"}; }, unfocused);
  EXPECT_EQ(fixed, (std::vector<S>{"<p>", "<q>"}));
  auto used = [&] { Store::experiment([](const basis::Lazy<S>& s) { return std::vector<S>{s.force()}; }, unfocused); };
  EXPECT_THROW(used(), std::runtime_error);
}

// lower drops the focus and leaves the inner comonad's value at it. cohoist swaps the inner
// comonad, here identity for vector, and keeps the focus and the table.
TEST(StoreTransformer, LowerAndCohoist) {
  auto st = brackets("x");
  EXPECT_EQ(lower(st), basis::Identity<S>{"[x]"});
  // The lambda turns an Identity holding the table into a one-element vector of it, naming the
  // held type through element_of.
  auto moved = cohoist([](const auto& w) { return std::vector<basis::element_of<std::decay_t<decltype(w)>>>{w.value}; }, st);
  EXPECT_EQ(Store::pos(st), moved.focus.force());
  EXPECT_EQ(moved.tables.force().size(), 1u);
  EXPECT_EQ(moved.tables.force()[0]("y"), "[y]");
}

// ask must read only the environment in the pair. Each case below fails on the focus, on the value
// at the focus, on a sought position or on a mapped value, and ask still returns 5.
TEST(StoreClasses, AskReadsTheEnvironmentWithoutTheFocusOrTheValues) {
  using E = basis::PairOf<Int>;
  using ETag = StoreTOf<G, E>;
  using Table = std::function<S(const S&)>;
  using Env = basis::ComonadEnv<ETag>;
  // failing(what) makes a table that throws `what` at any position.
  auto failing = [](const char* what) { return [what](const S&) -> S { throw std::runtime_error(what); }; };
  const StoreT<G, E, S> fine{std::pair<Int, Table>(5, [](const S& k) { return k; }), S("f")};
  const StoreT<G, E, S> cases[] = {
      // the focus fails
      {std::pair<Int, Table>(5, [](const S& k) { return k; }), basis::Lazy<S>::raise(std::runtime_error("focus"))},
      // the value at the focus fails
      {std::pair<Int, Table>(5, failing("value at the focus")), S("f")},
      // a sought position fails
      basis::ComonadStore<ETag>::seek(basis::Lazy<S>::raise(std::runtime_error("sought")), fine),
      basis::ComonadStore<ETag>::seeks(failing("seeks"), fine),
      // a mapped value fails
      basis::Functor<ETag>::fmap(failing("mapped"), fine),
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    // Wrapping EXPECT_EQ in EXPECT_NO_THROW makes a throw inside ask a reported failure for that
    // case, traced by its index.
    EXPECT_NO_THROW(EXPECT_EQ(Env::ask(cases[i]), 5));
  }
  // A store inside a store: the inner store's focus is not read either.
  using Inner = StoreTOf<G, E>;
  using Outer = StoreTOf<G, Inner>;
  // An outer store over an inner store over an environment pair. Both foci and the inner table
  // throw, so ask yields 7 only by reaching the environment without forcing any of them.
  StoreT<G, Inner, S> nested{StoreT<G, E, Table>{std::pair<Int, std::function<Table(const S&)>>(
                                                     7, [](const S&) -> Table { throw std::runtime_error("inner table"); }),
                                                 basis::Lazy<S>::raise(std::runtime_error("inner focus"))},
                             basis::Lazy<S>::raise(std::runtime_error("outer focus"))};
  EXPECT_EQ(basis::ComonadEnv<Outer>::ask(nested), 7);
}

TEST(StoreInterface, PosOfATemporaryIsAValue) {
  const S s(40, 'p');  // longer than a string's inline buffer
  static_assert(!std::is_reference_v<decltype(Store::pos(brackets(s)))>);
  // The static_assert proves pos returns a value, not a reference. Binding that value to a const
  // reference keeps the returned string alive after the temporary store is gone.
  const auto& p = Store::pos(brackets(s));
  EXPECT_EQ(p, s);
}

TEST(StoreClasses, PassTheInnerComonadsCapabilities) {
  // Traced: the tables under functions from a string trace.
  using T = basis::FunctionFrom<S>;
  // The inner comonad is a function from a trace to a table. trace "tr" picks the table built for
  // "tr" and reads it at the focus "f", giving "tr:f".
  StoreT<G, T, S> traced{std::function<std::function<S(const S&)>(const S&)>([](const S& t) {
                           return std::function<S(const S&)>([t](const S& k) { return t + ":" + k; });
                         }),
                         S("f")};
  using Traced = basis::ComonadTraced<StoreTOf<G, T>>;
  EXPECT_EQ(Traced::trace("tr", traced), "tr:f");
  // Env: an environment beside the tables.
  using E = basis::PairOf<Int>;
  // In the Env case the pair's first element is the environment and the second is the table.
  StoreT<G, E, S> env{std::pair<Int, std::function<S(const S&)>>(5, [](const S& k) { return k; }), S("f")};
  using Env = basis::ComonadEnv<StoreTOf<G, E>>;
  EXPECT_EQ(Env::ask(env), 5);
  // Cofree: each child context carries the same focus.
  using C = basis::CofreeOf<basis::VectorTag>;
  using Node = basis::Cofree<basis::VectorTag, std::function<S(const S&)>>;
  // Over Cofree of vectors, the root holds the table and two leaf children. unwrap returns one
  // store per child, each at the outer focus "f".
  std::function<S(const S&)> table = [](const S& k) { return k; };
  Node leaf(table, std::vector<Node>{});
  Node root(table, std::vector<Node>{leaf, leaf});
  StoreT<G, C, S> tree{root, S("f")};
  auto children = basis::ComonadCofree<StoreTOf<G, C>>::unwrap(tree);
  ASSERT_EQ(children.size(), 2u);
  EXPECT_EQ(children[0].focus.force(), "f");
  EXPECT_EQ(children[1].focus.force(), "f");
}

}  // namespace store_test
}  // namespace
