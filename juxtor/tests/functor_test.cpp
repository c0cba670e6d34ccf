// Aligning products and compositions of shapes.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include <juxtor/internal/functor.hpp>
#include <juxtor/internal/list.hpp>
#include <juxtor/internal/simple.hpp>

#include "support.hpp"

namespace {
namespace functor_test {

using namespace juxtor_test;
using basis::Either;
using basis::Unit;
using O = std::optional<int>;
using T = These<int, int>;
using LTag = basis::ListTag;
using OTag = basis::OptionalTag;
// P pairs an optional part with a list part; the tests read the optional through fst() and the
// list through snd().
template <class A>
using P = basis::functor::Product<OTag, LTag, A>;
// C nests lists inside a list, and its value field holds the outer list whose elements are the
// inner lists.
template <class A>
using C = basis::Compose<LTag, LTag, A>;
using I = std::int64_t;

// These compile-time checks fix which capabilities the product and composition tags must provide.
// For example, only the product of two optionals is required to support unalign here.
static_assert(juxtor::UnalignTag<basis::ProductOf<OTag, OTag>>);
static_assert(juxtor::AlignTag<basis::ProductOf<OTag, LTag>>);
static_assert(juxtor::RepeatTag<basis::ProductOf<OTag, LTag>>);
static_assert(juxtor::UnzipTag<basis::ProductOf<OTag, LTag>>);
static_assert(juxtor::AlignTag<basis::ComposeOf<LTag, OTag>>);
static_assert(juxtor::RepeatTag<basis::ComposeOf<LTag, LTag>>);
static_assert(juxtor::UnzipTag<basis::ComposeOf<LTag, OTag>>);

// Builds a product from an optional and a brace list, so test cases can be written inline.
P<int> product(O a, std::initializer_list<int> b) { return {a, list(b)}; }
// Converts each inner vector to a List and then wraps the outer sequence, keeping both orders.
// This lets nested shapes, including empty inner lists, be written as literals.
C<int> nested(std::vector<std::vector<int>> xss) {
  std::vector<List<int>> ls;
  for (auto& xs : xss) ls.push_back(List<int>::fromRange(xs));
  return {List<List<int>>::fromRange(ls)};
}
// Turns an aligned nested result back into vectors so that EXPECT_EQ can compare whole shapes at
// once.
std::vector<std::vector<T>> flat(const C<T>& c) {
  std::vector<std::vector<T>> out;
  for (const List<T>& xs : c.value) out.push_back(xs.toVector());
  return out;
}

TEST(ProductAlign, AlignsThePartsWithEachOther) {
  // Each part is aligned on its own. The optionals 1 and none give This(1), and the lists {2, 3}
  // and {4} give Both(2, 4) and then This(3).
  auto r = juxtor::align(product(1, {2, 3}), product(O(), {4}));
  EXPECT_EQ(r.fst(), std::optional<T>(This<int, int>(1)));
  EXPECT_EQ(r.snd().toVector(), (std::vector<T>{Both(2, 4), This<int, int>(3)}));
  // zipWith keeps only places present on both sides. The optionals give 1 + 5 = 6, and the lists
  // {2, 3} and {4} stop after one element, 2 + 4 = 6.
  auto z = juxtor::zipWith([](int a, int b) { return a + b; }, product(1, {2, 3}), product(5, {4}));
  EXPECT_EQ(z.fst(), O(6));
  EXPECT_EQ(z.snd().toVector(), (std::vector<int>{6}));
}

TEST(ProductAlign, AFailingPartLeavesTheOtherAvailable) {
  // The optional part throws Boom as soon as it is examined; the list part is an ordinary {1}.
  P<int> bad{failing<O>(), list({1})};
  // The list parts {1} and {3} align to Both, so the function returns true there even though the
  // optional part is broken.
  auto r = juxtor::alignWith([](const T& t) { return t.isThese(); }, bad, product(2, {3}));
  // The failure surfaces only when fst() is read, so snd() stays usable on the next line.
  EXPECT_THROW(r.fst(), Boom);
  EXPECT_EQ(r.snd().toVector(), (std::vector<bool>{true}));
}

TEST(ProductAlign, IndexesByEither) {
  using K = Either<Unit, I>;
  // Either<Unit, I> is the product index: Left(Unit) addresses the optional part and Right carries
  // a list position. The lambda maps Left to -1 and Right(i) to i.
  auto r = juxtor::ialignWith([](const K& k, const T&) { return k.isLeft() ? -1 : k.fromRight(); },
                              product(1, {2, 3}), product(1, {4}));
  EXPECT_EQ(r.fst(), std::optional<I>(-1));
  EXPECT_EQ(r.snd().toVector(), (std::vector<I>{0, 1}));
  // The optional part is indexed by Left, giving 100 + 2 * 3 = 106. The list part gives 0 + 2 * 4
  // = 8 and 1 + 3 * 5 = 16.
  auto z = juxtor::izipWith([](const K& k, int a, int b) { return (k.isLeft() ? 100 : k.fromRight()) + a * b; },
                            product(2, {2, 3}), product(3, {4, 5}));
  EXPECT_EQ(z.fst(), std::optional<I>(106));
  EXPECT_EQ(z.snd().toVector(), (std::vector<I>{8, 16}));
  // irepeat fills the optional part with f(Left) = -1 and builds an endless list of f(Right i), so
  // only a finite prefix is taken.
  auto rep = juxtor::irepeat<basis::ProductOf<OTag, LTag>>([](const K& k) { return k.isLeft() ? I{-1} : k.fromRight(); });
  EXPECT_EQ(rep.fst(), std::optional<I>(-1));
  EXPECT_EQ(take(rep.snd(), 3), (std::vector<I>{0, 1, 2}));
}

TEST(ProductAlign, NilAndRepeatArePairsOfTheParts) {
  // nil is the pair of each part's nil: an empty optional and an empty list.
  auto n = juxtor::nil<basis::ProductOf<OTag, LTag>, int>();
  EXPECT_EQ(n.fst(), O());
  EXPECT_TRUE(n.snd().isNil());
  // repeat puts 4 in the optional part and an endless run of 4s in the list part.
  auto r = juxtor::repeat<basis::ProductOf<OTag, LTag>>(4);
  EXPECT_EQ(r.fst(), O(4));
  EXPECT_EQ(take(r.snd(), 2), (std::vector<int>{4, 4}));
}

TEST(ProductUnzip, RunsEachPartsUnzipOnceForBothResults) {
  int calls = 0;
  // The function is deferred and its results are shared between both halves: there are three
  // elements (one optional, two in the list), so three calls in total.
  auto [l, r] = juxtor::unzipWith(
      [&calls](int x) {
        ++calls;
        return std::pair(x, x * 10);
      },
      product(1, {2, 3}));
  // Nothing has been evaluated yet after the call itself.
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(l.fst(), O(1));
  EXPECT_EQ(l.snd().toVector(), (std::vector<int>{2, 3}));
  // Reading l forces every element once: 1 from the optional part and 2 and 3 from the list part.
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(r.snd().toVector(), (std::vector<int>{20, 30}));
  EXPECT_EQ(r.fst(), O(10));
  // Reading r reuses the pairs already computed, so the count stays at 3.
  EXPECT_EQ(calls, 3);
  using PT = basis::functor::Product<OTag, OTag, T>;
  // Unalign splits each optional on its own. Both(1, 2) gives 1 to a and 2 to b, and That(3) gives
  // none to a and 3 to b.
  auto [a, b] = juxtor::unalign(PT{std::optional<T>(Both(1, 2)), std::optional<T>(That<int, int>(3))});
  EXPECT_EQ(a.fst(), O(1));
  EXPECT_EQ(a.snd(), O());
  EXPECT_EQ(b.snd(), O(3));
}

TEST(ComposeAlign, MapsLoneInnerContainersAndAlignsSharedOnes) {
  // Outer positions present on both sides align their inner lists. The first position aligns {1,
  // 2} with {10} into Both(1, 10), This(2). The lone second inner list {3} is mapped whole to
  // This(3).
  auto r = juxtor::align(nested({{1, 2}, {3}}), nested({{10}}));
  EXPECT_EQ(flat(r), (std::vector<std::vector<T>>{{Both(1, 10), This<int, int>(2)}, {This<int, int>(3)}}));
  // Zip stops at the shorter outer list (2) and then at each shorter inner list. {1, 2} with {10}
  // gives (1, 10), {3} with {20, 30} gives (3, 20), and {40} is dropped.
  auto z = juxtor::zip(nested({{1, 2}, {3}}), nested({{10}, {20, 30}, {40}}));
  std::vector<std::vector<std::pair<int, int>>> zs;
  for (const auto& xs : z.value) zs.push_back(xs.toVector());
  EXPECT_EQ(zs, (std::vector<std::vector<std::pair<int, int>>>{{{1, 10}}, {{3, 20}}}));
}

TEST(ComposeAlign, IndexesByOuterThenInner) {
  using K = std::pair<I, I>;
  // The index is (outer, inner), encoded as outer * 10 + inner. Outer 0: {1, 2} vs {10} gives 0
  // and 1. Outer 1: {3} vs {} gives 10. Outer 2, present only on the right, gives 20 and 21.
  auto r = juxtor::ialignWith([](const K& k, const T&) { return k.first * 10 + k.second; }, nested({{1, 2}, {3}}),
                              nested({{10}, {}, {5, 6}}));
  std::vector<std::vector<I>> got;
  for (const auto& xs : r.value) got.push_back(xs.toVector());
  EXPECT_EQ(got, (std::vector<std::vector<I>>{{0, 1}, {10}, {20, 21}}));
  // The repeat is endless both ways, so both levels are cut with take. Row 2 starts with indices
  // (2, 0) and (2, 1).
  auto rep = juxtor::irepeat<basis::ComposeOf<LTag, LTag>>([](const K& k) { return k.first * 10 + k.second; });
  EXPECT_EQ(take(take(rep.value, 3)[2], 2), (std::vector<I>{20, 21}));
  // The lambda returns its index. The inner zip stops at the shorter list of length 2, giving (0,
  // 0) and (0, 1).
  auto z = juxtor::izipWith([](const K& k, int, int) { return k; }, nested({{1, 2}}), nested({{1, 2, 3}}));
  EXPECT_EQ(z.value.head().toVector(), (std::vector<K>{K(0, 0), K(0, 1)}));
}

TEST(ComposeAlign, NilIsTheOuterNilAndRepeatNests) {
  // nil for a composition is the outer nil; no inner container is made.
  EXPECT_TRUE((juxtor::nil<basis::ComposeOf<LTag, OTag>, int>().value.isNil()));
  // repeat nests: an endless outer list whose every element is the optional 3.
  auto r = juxtor::repeat<basis::ComposeOf<LTag, OTag>>(3);
  EXPECT_EQ(take(r.value, 2), (std::vector<O>{3, 3}));
  using PC = basis::Compose<LTag, OTag, std::pair<int, char>>;
  // Unzipping acts on each inner optional: (1, 'a') splits into 1 and 'a', and nullopt gives
  // nullopt on both sides.
  PC c{list<std::optional<std::pair<int, char>>>({std::pair(1, 'a'), std::nullopt})};
  auto [l, rr] = juxtor::unzip(c);
  EXPECT_EQ(l.value.toVector(), (std::vector<O>{1, O()}));
  EXPECT_EQ(rr.value.toVector(), (std::vector<std::optional<char>>{'a', std::nullopt}));
}

}  // namespace functor_test
}  // namespace
