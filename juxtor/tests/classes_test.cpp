// The defaults of the aligning interfaces and unzipDefault, over a small
// shape of this test that gives only one operation of each pair.

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include <juxtor/internal/classes.hpp>

#include "support.hpp"

namespace {
namespace classes_test {

using namespace juxtor_test;

// A row of values: std::vector underneath, a shape of its own.
template <class A>
struct Row {
  // The positions of the row in order; the defaulted equality compares these vectors, so two rows
  // are equal only with the same length and equal elements at each position.
  std::vector<A> items;
  friend bool operator==(const Row&, const Row&) = default;
};
// Stands for the Row shape in the interface specializations below, with apply turning an element
// type A into Row<A>.
struct RowTag {
  template <class A>
  using apply = Row<A>;
};

// Shared by every test here but reset and read only by the unzipDefault test, which counts fmap
// calls through it.
int mapped = 0;  // how many elements the row's fmap has mapped

}  // namespace classes_test
}  // namespace

// Links each Row<A> to RowTag and its element type, which lets the free functions such as
// juxtor::align pick the RowTag specializations from a Row argument.
template <class A>
struct basis::TagOf<classes_test::Row<A>> {
  using type = classes_test::RowTag;
  using element = A;
};
// fmap builds a new row by applying f to each item in order and adds one to mapped per element, so
// an empty row maps nothing and counts nothing.
template <>
struct basis::Functor<classes_test::RowTag> : basis::FunctorDefaults<classes_test::RowTag> {
  template <class Fn, class A>
  static classes_test::Row<basis::Mapped<Fn, A>> fmap(Fn f, const classes_test::Row<A>& r) {
    classes_test::Row<basis::Mapped<Fn, A>> out;
    for (const A& a : r.items) {
      ++classes_test::mapped;
      out.items.push_back(f(a));
    }
    return out;
  }
};
// imap passes each element with its position as a 64-bit index counting from 0; the indexed
// defaults used in the IndexedFormsMapWithTheIndex test rest on this.
template <>
struct basis::FunctorWithIndex<classes_test::RowTag> {
  using Index = std::int64_t;
  template <class Fn, class A>
  static classes_test::Row<basis::IMapped<Fn, Index, A>> imap(Fn f, const classes_test::Row<A>& r) {
    classes_test::Row<basis::IMapped<Fn, Index, A>> out;
    for (std::size_t i = 0; i < r.items.size(); ++i) out.items.push_back(f(static_cast<Index>(i), r.items[i]));
    return out;
  }
};

// Only align; alignWith comes from the defaults.
template <>
struct juxtor::Juxtor<classes_test::RowTag> : juxtor::JuxtorDefaults<classes_test::RowTag> {
  // Walks to the longer length: positions both rows have become these, the rest this_ or that. For
  // xs {1, 2, 3} and ys {'a'}: these(1, 'a'), this_(2), this_(3).
  template <class A, class B>
  static classes_test::Row<juxtor_test::These<A, B>> align(const classes_test::Row<A>& a, const classes_test::Row<B>& b) {
    classes_test::Row<juxtor_test::These<A, B>> out;
    for (std::size_t i = 0; i < std::max(a.items.size(), b.items.size()); ++i) {
      if (i < a.items.size() && i < b.items.size()) out.items.push_back(juxtor_test::These<A, B>::these(a.items[i], b.items[i]));
      else if (i < a.items.size()) out.items.push_back(juxtor_test::These<A, B>::this_(a.items[i]));
      else out.items.push_back(juxtor_test::These<A, B>::that(b.items[i]));
    }
    return out;
  }
};
// Only unalign.
template <>
struct juxtor::Unalign<classes_test::RowTag> : juxtor::UnalignDefaults<classes_test::RowTag> {
  // Each element is split by its pointers: a non-null herePtr goes to the first row and a non-null
  // therePtr to the second, so a these adds to both rows and the rows may end up of different
  // lengths.
  template <class A, class B>
  static std::pair<classes_test::Row<A>, classes_test::Row<B>> unalign(const classes_test::Row<juxtor_test::These<A, B>>& r) {
    std::pair<classes_test::Row<A>, classes_test::Row<B>> out;
    for (const auto& t : r.items) {
      if (auto a = t.herePtr()) out.first.items.push_back(*a);
      if (auto b = t.therePtr()) out.second.items.push_back(*b);
    }
    return out;
  }
};
// Only zipWith.
template <>
struct juxtor::Zip<classes_test::RowTag> : juxtor::ZipDefaults<classes_test::RowTag> {
  // Stops at the shorter length, dropping the longer row's extra positions: xs against ys gives
  // one element.
  template <class Fn, class A, class B>
  static classes_test::Row<basis::Mapped<Fn, A, B>> zipWith(Fn f, const classes_test::Row<A>& a, const classes_test::Row<B>& b) {
    classes_test::Row<basis::Mapped<Fn, A, B>> out;
    for (std::size_t i = 0; i < std::min(a.items.size(), b.items.size()); ++i)
      out.items.push_back(f(a.items[i], b.items[i]));
    return out;
  }
};
// Only unzipWith.
template <>
struct juxtor::Unzip<classes_test::RowTag> : juxtor::UnzipDefaults<classes_test::RowTag> {
  // Calls f once per element and splits each resulting pair into the two rows; f must return a
  // type with first_type and second_type.
  template <class Fn, class C>
  static auto unzipWith(Fn f, const classes_test::Row<C>& r) {
    using P = basis::Mapped<Fn, C>;
    std::pair<classes_test::Row<typename P::first_type>, classes_test::Row<typename P::second_type>> out;
    for (const C& c : r.items) {
      P p = f(c);
      out.first.items.push_back(p.first);
      out.second.items.push_back(p.second);
    }
    return out;
  }
};
// Has no defaults base: repeat always gives exactly three copies of x, which fixes the length
// irepeat produces in the indexed test.
template <>
struct juxtor::Repeat<classes_test::RowTag> {
  template <class X>
  static auto repeat(X&& x) {  // three positions stand for "every" here
    return classes_test::Row<std::remove_cvref_t<X>>{{x, x, x}};
  }
};
// These three specializations take every operation from their defaults, built on align, zipWith,
// repeat and imap above.
template <>
struct juxtor::JuxtorWithIndex<classes_test::RowTag> : juxtor::JuxtorWithIndexDefaults<classes_test::RowTag> {};
template <>
struct juxtor::ZipWithIndex<classes_test::RowTag> : juxtor::ZipWithIndexDefaults<classes_test::RowTag> {};
template <>
struct juxtor::RepeatWithIndex<classes_test::RowTag> : juxtor::RepeatWithIndexDefaults<classes_test::RowTag> {};

namespace {
namespace classes_test {

using T = These<int, char>;
// Three elements against ys's one, so aligning reaches all three kinds of These and zipping
// truncates.
const Row<int> xs{{1, 2, 3}};
const Row<char> ys{{'a'}};

// These hold although the Unalign and Unzip specializations each give only one operation of their
// pair.
static_assert(juxtor::UnalignTag<RowTag>);
static_assert(juxtor::UnzipTag<RowTag>);

// alignWith with the identity must give align itself, and mapping isThese over the same alignment
// gives true only at the first position.
TEST(Defaults, AlignWithIsFmapOverAlign) {
  auto aligned = juxtor::align(xs, ys);
  EXPECT_EQ(aligned, (Row<T>{{T::these(1, 'a'), T::this_(2), T::this_(3)}}));
  EXPECT_EQ(juxtor::alignWith(juxtor::detail::Id{}, xs, ys), aligned);
  auto kinds = juxtor::alignWith([](const T& t) { return t.isThese(); }, xs, ys);
  EXPECT_EQ(kinds, (Row<bool>{{true, false, false}}));
}

// The function sends 1 to these(1, -1), 2 to that(2) and 3 to these(3, -3), so the left row gets
// 1, 3 and the right -1, 2, -3. Aligning then unaligning gives both rows back since every position
// holds at least one side.
TEST(Defaults, UnalignWithIsUnalignOverFmap) {
  auto [l, r] = juxtor::unalignWith(
      [](int x) { return x % 2 == 0 ? These<int, int>::that(x) : These<int, int>::these(x, -x); }, xs);
  EXPECT_EQ(l, (Row<int>{{1, 3}}));
  EXPECT_EQ(r, (Row<int>{{-1, 2, -3}}));
  EXPECT_EQ(juxtor::unalign(juxtor::align(xs, ys)), std::pair(xs, ys));
}

// zip over lengths 3 and 1 keeps one pair; zipping xs with itself and unzipping returns xs on both
// sides.
TEST(Defaults, ZipIsZipWithThePairConstructor) {
  EXPECT_EQ(juxtor::zip(xs, ys), (Row<std::pair<int, char>>{{{1, 'a'}}}));
  auto [a, b] = juxtor::unzip(juxtor::zip(xs, xs));
  EXPECT_EQ(a, xs);
  EXPECT_EQ(b, xs);
}

TEST(Defaults, IndexedFormsMapWithTheIndex) {
  using P = std::pair<std::int64_t, T>;
  EXPECT_EQ(juxtor::ialignWith([](std::int64_t i, const T& t) { return P(i, t); }, xs, ys),
            (Row<P>{{P(0, T::these(1, 'a')), P(1, T::this_(2)), P(2, T::this_(3))}}));
  // With i * 100 + x * y over xs with itself: 0 + 1 = 1, 100 + 4 = 104, 200 + 9 = 209.
  EXPECT_EQ(juxtor::izipWith([](std::int64_t i, int x, int y) { return i * 100 + x * y; }, xs, xs),
            (Row<std::int64_t>{{1, 104, 209}}));
  EXPECT_EQ(juxtor::irepeat<RowTag>([](std::int64_t i) { return i * i; }), (Row<std::int64_t>{{0, 1, 4}}));
}

// Two pairs, each mapped once for the first side and once for the second, give four fmap steps;
// the counter is global, hence the reset.
TEST(Defaults, UnzipDefaultNeedsOnlyTheFunctorAndMapsOncePerSide) {
  const Row<std::pair<int, char>> pairs{{{1, 'a'}, {2, 'b'}}};
  mapped = 0;
  auto [l, r] = juxtor::unzipDefault(pairs);
  EXPECT_EQ(l, (Row<int>{{1, 2}}));
  EXPECT_EQ(r, (Row<char>{{'a', 'b'}}));
  EXPECT_EQ(mapped, 4);
}

// failingList fails when examined: unzipDefault must return both sides without touching it, so
// each Boom surfaces only at that side's isNil.
TEST(Defaults, UnzipDefaultOnALazyListExaminesNothing) {
  using P = std::pair<int, int>;
  auto [l, r] = juxtor::unzipDefault(failingList<P>());
  EXPECT_THROW(l.isNil(), Boom);
  EXPECT_THROW(r.isNil(), Boom);
  auto [a, b] = juxtor::unzipDefault(list({P(1, 2), P(3, 4)}));
  EXPECT_EQ(a.toVector(), (std::vector<int>{1, 3}));
  EXPECT_EQ(b.toVector(), (std::vector<int>{2, 4}));
}

}  // namespace classes_test
}  // namespace
