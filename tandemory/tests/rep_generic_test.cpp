// The generic defaults: tabulate and index over a functor's generic form.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>

#include "tandemory/functor/rep.hpp"

namespace {
namespace rep_generic_test {

using Int = std::int64_t;
using basis::Par1Tag;

// A functor of two values whose generic form is Par1 :*: M1 (Rec1 Complex).
template <class A>
struct Trio {
  // first is addressed by the Left (Unit) position and the two parts of rest by Right false and
  // Right true, as the lookups below show.
  A first;
  basis::Complex<A> rest;
};
// TrioTag maps any element type A to Trio<A>, the tag form the library's class templates take.
struct TrioTag {
  template <class A>
  using apply = Trio<A>;
};
using TrioForm = basis::GProductOf<Par1Tag, basis::M1Of<basis::Rec1Of<basis::ComplexTag>>>;

}  // namespace rep_generic_test
}  // namespace

// Links Trio<A> back to TrioTag and its element A, so functions given a Trio value can find its
// tag.
template <class A>
struct basis::TagOf<rep_generic_test::Trio<A>> {
  using type = rep_generic_test::TrioTag;
  using element = A;
};
template <>
struct basis::Functor<rep_generic_test::TrioTag> : basis::FunctorDefaults<rep_generic_test::TrioTag> {
  // Maps first directly and delegates rest to Complex's own fmap.
  template <class Fn, class A>
  static rep_generic_test::Trio<basis::Mapped<Fn, A>> fmap(Fn f, const rep_generic_test::Trio<A>& t) {
    return {f(t.first), basis::Functor<basis::ComplexTag>::fmap(f, t.rest)};
  }
};
template <>
struct basis::Generic1<rep_generic_test::TrioTag> {
  using Rep1 = rep_generic_test::TrioForm;
  template <class A>
  static basis::Apply<Rep1, A> from1(const rep_generic_test::Trio<A>& t) {
    using Inner = basis::M1<basis::Rec1Of<basis::ComplexTag>, A>;
    return {basis::Par1<A>{t.first}, Inner{basis::Rec1<basis::ComplexTag, A>{t.rest}}};
  }
  template <class A>
  static rep_generic_test::Trio<A> to1(const basis::Apply<Rep1, A>& g) {
    return {g.fst().unPar1, g.snd().unM1.unRec1};
  }
};
// Representable for Trio is taken entirely from GenericRepresentable, which derives tabulate and
// index through Generic1.
template <>
struct tandemory::Representable<rep_generic_test::TrioTag> : tandemory::GenericRepresentable<rep_generic_test::TrioTag> {};

namespace {
namespace rep_generic_test {

using namespace tandemory;
using K = Rep<TrioTag>;  // Either<Unit, bool>

// Builds the Left position, which addresses first.
K left() { return K(basis::Left<basis::Unit>{basis::Unit{}}); }
// Builds a Right position, which addresses a part of rest.
K right(bool b) { return K(basis::Right<bool>{b}); }

TEST(GenericDefaults, TabulateAndIndexThroughTheGenericForm) {
  static_assert(RepresentableTag<TrioTag>);
  // h names each position: Left gives "first", Right false gives "real", Right true gives "imag".
  // index and gindex must both reproduce h at all three positions.
  auto h = [](const K& k) { return k.isLeft() ? std::string("first") : (k.fromRight() ? "imag" : "real"); };
  Trio<std::string> t = tabulate<TrioTag>(h);
  EXPECT_EQ(t.first, "first");
  EXPECT_EQ(t.rest, (basis::Complex<std::string>{"real", "imag"}));
  for (const K& k : {left(), right(false), right(true)}) {
    EXPECT_EQ(index(t, k), h(k));
    EXPECT_EQ(gindex(t)(k), h(k));
  }
}

TEST(GenericBlocks, ProductHalvesAreBuiltOnlyWhenRead) {
  using P = basis::GProductOf<Par1Tag, basis::Rec1Of<basis::ComplexTag>>;
  int calls = 0;
  // gtabulate_ of a product holds each half as an unevaluated Lazy. Building calls h zero times,
  // and h throws if the Right half is ever built.
  auto block = GTabulate<P>::gtabulate_([&calls](const GRep<P>& k) -> Int {
    ++calls;
    if (k.isRight()) throw std::runtime_error("second half");
    return 10;
  });
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(block.first.isEvaluated());
  EXPECT_FALSE(block.second.isEvaluated());
  // Reading Left builds only the first half and returns 10, so the second half stays unevaluated.
  EXPECT_EQ(GIndex<P>::gindex_(block, GRep<P>(basis::Left<basis::Unit>{basis::Unit{}})), 10);
  EXPECT_FALSE(block.second.isEvaluated());
  // Reading Right builds the second half, which calls h at a Right position and so throws.
  EXPECT_THROW(GIndex<P>::gindex_(block, GRep<P>(basis::Right<bool>{true})), std::runtime_error);
}

TEST(GenericBlocks, IndexOfAProductReadsOnlyTheAddressedHalf) {
  using P = basis::GProductOf<Par1Tag, Par1Tag>;
  // The second half is a Lazy that throws if forced. Reading Left returns 5 without forcing it.
  basis::GProduct<Par1Tag, Par1Tag, Int> block{basis::Par1<Int>{5},
                                               basis::Lazy<basis::Par1<Int>>::raise(std::runtime_error("unread"))};
  EXPECT_EQ(GIndex<P>::gindex_(block, GRep<P>(basis::Left<basis::Unit>{basis::Unit{}})), 5);
}

TEST(GenericBlocks, CompositionAddressesOuterThenInner) {
  using C = basis::GComposeOf<basis::FunctionFrom<Int>, basis::M1Of<Par1Tag>>;
  // A position of the composition is (outer Int, inner Unit), and h reads only the outer part
  // times 3.
  auto h = [](const std::pair<Int, basis::Unit>& k) { return k.first * 3; };
  auto block = GTabulate<C>::gtabulate_(h);
  for (Int i : {0, 2, -5}) {
    std::pair<Int, basis::Unit> k(i, basis::Unit{});
    EXPECT_EQ(GIndex<C>::gindex_(block, k), h(k));
    // Indexing the composition equals reading the outer function at i and then the inner M1 Par1
    // block at Unit.
    EXPECT_EQ(GIndex<C>::gindex_(block, k), GIndex<basis::M1Of<Par1Tag>>::gindex_(block.unComp1(i), basis::Unit{}));
  }
}

}  // namespace rep_generic_test
}  // namespace
