// The two laws that tie tabulate and index, as properties over several
// representable functors: index(tabulate(h), k) == h(k), and tabulate(index(w))
// holds the same value as w at every position.
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tandemory/functor/rep.hpp"

namespace {
namespace rep_laws_test {

using namespace tandemory;
using basis::FunctionFrom;
using basis::IdentityTag;

// A position-dependent table: mixes every position into an int.
struct Mix {
  // Two coefficients that parameterise every positional mix below.
  std::int64_t a, b;
  // An Int position maps linearly: a * k + b.
  std::int64_t operator()(std::int64_t k) const { return a * k + b; }
  // A bool position picks a for true and b for false.
  std::int64_t operator()(bool k) const { return k ? a : b; }
  // The single Unit position yields a - b.
  std::int64_t operator()(basis::Unit) const { return a - b; }
  template <class X, class Y>
  std::int64_t operator()(const std::pair<X, Y>& k) const {
    // Pair positions mix both parts, weighting the first by 31.
    return (*this)(k.first) * 31 + (*this)(k.second);
  }
  template <class X, class Y>
  std::int64_t operator()(const basis::Either<X, Y>& k) const {
    // Right positions are negated and shifted by 7, so a Left and a Right with equal contents
    // usually give different results.
    return k.isLeft() ? (*this)(k.fromLeft()) : -(*this)(k.fromRight()) - 7;
  }
  template <class X>
  std::int64_t operator()(const basis::Seq<X>& k) const {
    // A path folds from b, multiplying by 3 and adding each step's mix, kept below 1000003 at
    // every step.
    std::int64_t r = b;
    for (const X& x : k) r = (r * 3 + (*this)(x)) % 1000003;  // bounded: paths may be long
    return r;
  }
};

using Int = std::int64_t;
using Complex = basis::ComplexTag;
using Fn = FunctionFrom<Int>;

// Every position of a finite representing type, or a sample of an infinite one.
std::vector<Int> ints(Int k) { return {k, 0, -k, k + 1}; }
// Both bool positions.
std::vector<bool> bools() { return {false, true}; }
// The one Unit position.
std::vector<basis::Unit> units() { return {basis::Unit{}}; }
template <class X, class Y>
std::vector<std::pair<X, Y>> pairs(const std::vector<X>& xs, const std::vector<Y>& ys) {
  // Every (x, y) pair, with xs in the outer loop.
  std::vector<std::pair<X, Y>> out;
  for (const X& x : xs)
    for (const Y& y : ys) out.emplace_back(x, y);
  return out;
}
template <class X, class Y>
std::vector<basis::Either<X, Y>> eithers(const std::vector<X>& xs, const std::vector<Y>& ys) {
  // Every Left built from xs, then every Right built from ys.
  std::vector<basis::Either<X, Y>> out;
  for (const X& x : xs) out.push_back(basis::Left<X>{x});
  for (const Y& y : ys) out.push_back(basis::Right<Y>{y});
  return out;
}

// Law 1 over the positions ks, and law 2 over a table built from another mix.
template <class F, class K>
void checkLaws(const Mix& h, const Mix& other, const std::vector<K>& ks) {
  // w checks index(tabulate(h), k) == h(k). w2 rebuilds a table from index of another one,
  // checking the round trip keeps other's value at every k.
  auto w = tabulate<F>(h);
  auto w2 = tabulate<F>(index(tabulate<F>(other)));
  for (const K& k : ks) {
    RC_ASSERT(index(w, k) == h(k));
    RC_ASSERT(index(w2, k) == other(k));
  }
}

// Draws both coefficients from [-50, 50] with rapidcheck generators.
Mix genMix() { return Mix{*rc::gen::inRange<Int>(-50, 50), *rc::gen::inRange<Int>(-50, 50)}; }

RC_GTEST_PROP(RepresentableLaws, HoldForFunctionsIdentityAndComplex, ()) {
  // Each run draws two fresh mixes and a sample k, so function positions are checked at k, 0, -k
  // and k + 1, with every Unit and bool position covered.
  Mix h = genMix(), o = genMix();
  Int k = *rc::gen::inRange<Int>(-1000, 1000);
  checkLaws<Fn>(h, o, ints(k));
  checkLaws<IdentityTag>(h, o, units());
  checkLaws<basis::TaggedOf<int>>(h, o, units());
  checkLaws<basis::Par1Tag>(h, o, units());
  checkLaws<basis::DualTag>(h, o, units());
  checkLaws<basis::SumTag>(h, o, units());
  checkLaws<basis::ProductTag>(h, o, units());
  checkLaws<Complex>(h, o, bools());
}

RC_GTEST_PROP(RepresentableLaws, HoldForComposedAndSideBySideFunctors, ()) {
  Mix h = genMix(), o = genMix();
  Int k = *rc::gen::inRange<Int>(-1000, 1000);
  // Composed and reader-like functors are checked over every (Int sample, bool) pair, and products
  // over every Left and Right in order.
  checkLaws<basis::ComposeOf<Fn, Complex>>(h, o, pairs(ints(k), bools()));
  checkLaws<basis::GComposeOf<Complex, basis::Par1Tag>>(h, o, pairs(bools(), units()));
  checkLaws<basis::ProductOf<Complex, Fn>>(h, o, eithers(bools(), ints(k)));
  checkLaws<basis::GProductOf<IdentityTag, Complex>>(h, o, eithers(units(), bools()));
  checkLaws<basis::ReaderTOf<Int, Complex>>(h, o, pairs(ints(k), bools()));
  checkLaws<basis::TracedTOf<Int, Complex>>(h, o, pairs(ints(k), bools()));
}

RC_GTEST_PROP(RepresentableLaws, HoldForWrappersAndCo, ()) {
  Mix h = genMix(), o = genMix();
  Int k = *rc::gen::inRange<Int>(-1000, 1000);
  // Wrappers take the positions of their inner functor: bool for Complex and the Int sample for
  // Fn.
  checkLaws<basis::IdentityTOf<Complex>>(h, o, bools());
  checkLaws<basis::BackwardsOf<Fn>>(h, o, ints(k));
  checkLaws<basis::ReverseOf<Complex>>(h, o, bools());
  checkLaws<basis::Rec1Of<Fn>>(h, o, ints(k));
  checkLaws<basis::M1Of<Complex>>(h, o, bools());
  checkLaws<CoOf<Complex>>(h, o, bools());
}

RC_GTEST_PROP(RepresentableLaws, HoldForCofreeAlongEveryPath, ()) {
  Mix h = genMix(), o = genMix();
  // The random bits form one path. It is checked together with the root, covering the empty path
  // and an arbitrary-depth one.
  auto bits = *rc::gen::container<std::vector<bool>>(rc::gen::arbitrary<bool>());
  std::vector<basis::Seq<bool>> paths{basis::Seq<bool>(), basis::Seq<bool>::fromRange(bits)};
  checkLaws<basis::CofreeOf<Complex>>(h, o, paths);
}

}  // namespace rep_laws_test
}  // namespace
