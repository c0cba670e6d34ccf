// Zippy: position-wise combination of zipping shapes.

#include <gtest/gtest.h>

#include <functional>
#include <iomanip>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <juxtor/internal/list.hpp>
#include <juxtor/internal/simple.hpp>
#include <juxtor/internal/zippy.hpp>

#include "support.hpp"

namespace {
namespace zippy_test {

using namespace juxtor_test;
using juxtor::Zippy;
using ZL = Zippy<basis::ListTag, std::string>;
using ZO = Zippy<basis::OptionalTag, int>;

TEST(Zippy, CombinesPositionWiseUpToTheShorter) {
  ZL a{list<std::string>({"a", "b"})};
  ZL b{list<std::string>({"c", "d", "e"})};
  // Strings combine position-wise: "a"+"c" and "b"+"d"; the extra "e" is dropped.
  EXPECT_EQ(basis::combine(a, b).getZippy.toVector(), (std::vector<std::string>{"ac", "bd"}));
  EXPECT_EQ(basis::Monoid<ZL>::mappend(a, b).getZippy.toVector(), (std::vector<std::string>{"ac", "bd"}));
  std::vector<ZL> three{a, b, ZL{list<std::string>({"x", "y"})}};
  EXPECT_EQ(basis::sconcat<ZL>(three).getZippy.toVector(), (std::vector<std::string>{"acx", "bdy"}));
  // A single element folds to itself.
  EXPECT_TRUE(basis::sconcat<ZL>(std::vector<ZL>{a}) == a);
  // Each position combined with itself three times; the test expects a count of 0 to throw
  // ErrorCall.
  EXPECT_EQ(basis::stimes(3, a).getZippy.toVector(), (std::vector<std::string>{"aaa", "bbb"}));
  EXPECT_THROW(basis::stimes(0, a), basis::ErrorCall);
}

TEST(Zippy, NeutralAndPureAreEndless) {
  // The neutral element is an endless list of empty strings, so it is read through take.
  auto e = basis::mempty<ZL>();
  EXPECT_EQ(take(e.getZippy, 3), (std::vector<std::string>{"", "", ""}));
  EXPECT_EQ(take(basis::mconcat<ZL>(std::vector<ZL>{}).getZippy, 2), take(e.getZippy, 2));
  auto p = basis::pure<juxtor::ZippyOf<basis::ListTag>>(7);
  EXPECT_EQ(take(p.getZippy, 4), (std::vector<int>{7, 7, 7, 7}));
  ZL a{list<std::string>({"a", "b"})};
  // Combining with the endless neutral trims to a's length, so the result is finite.
  EXPECT_EQ(basis::mconcat<ZL>(std::vector<ZL>{a, a}).getZippy.toVector(), (std::vector<std::string>{"aa", "bb"}));
}

TEST(Zippy, AppliesPositionWise) {
  using Fn = std::function<int(int)>;
  using ZF = Zippy<basis::OptionalTag, Fn>;
  auto f = basis::pure<juxtor::ZippyOf<basis::OptionalTag>>(Fn([](int x) { return x + 1; }));
  EXPECT_EQ(basis::ap(f, ZO{3}).getZippy, std::optional<int>(4));
  EXPECT_EQ(basis::ap(f, ZO{}).getZippy, std::nullopt);
  // An empty function side gives an empty result, just as an empty argument does at 348.
  EXPECT_EQ(basis::ap(ZF{}, ZO{3}).getZippy, std::nullopt);
  EXPECT_EQ(basis::liftA2([](int a, int b) { return a * b; }, ZO{3}, ZO{4}).getZippy, std::optional<int>(12));
  EXPECT_EQ(basis::seqRight(ZO{3}, ZO{4}).getZippy, std::optional<int>(4));
  EXPECT_EQ(basis::seqLeft(ZO{3}, ZO{4}).getZippy, std::optional<int>(3));
  // seqLeft keeps the left value, but an empty right side still empties the result.
  EXPECT_EQ(basis::seqLeft(ZO{3}, ZO{}).getZippy, std::nullopt);
  using S = basis::Semiapplicative<juxtor::ZippyOf<basis::ListTag>>;
  auto xs = Zippy<basis::ListTag, int>{list({1, 2, 3})};
  auto ys = Zippy<basis::ListTag, int>{list({10, 20})};
  // Lengths 3 and 2 give 2: 1+10 and 2+20; the F-suffixed forms also stop at the shorter list.
  EXPECT_EQ(S::liftF2([](int a, int b) { return a + b; }, xs, ys).getZippy.toVector(), (std::vector<int>{11, 22}));
  EXPECT_EQ(S::seqRightF(xs, ys).getZippy.toVector(), (std::vector<int>{10, 20}));
  EXPECT_EQ(S::seqLeftF(xs, ys).getZippy.toVector(), (std::vector<int>{1, 2}));
  EXPECT_EQ(basis::fmap([](int x) { return -x; }, xs).getZippy.toVector(), (std::vector<int>{-1, -2, -3}));
}

TEST(Zippy, PrintsAsARecord) {
  EXPECT_EQ(basis::show(ZO{1}), "Zippy {getZippy = Just 1}");
  // At precedence 11 the whole record is wrapped in parentheses; at 10 it is not, though a
  // negative inner value still gets its own.
  EXPECT_EQ(basis::showsPrec(11, ZO{1}), "(Zippy {getZippy = Just 1})");
  EXPECT_EQ(basis::showsPrec(10, ZO{-1}), "Zippy {getZippy = Just (-1)}");
}

TEST(Zippy, StreamsTheRecordFormAsOneField) {
  std::ostringstream os;
  // The width pads the whole record as one field: the 25-character text gets 5 dashes. The width
  // resets after that insertion, so the second value is unpadded.
  os << std::setw(30) << std::setfill('-') << std::right << ZO{1} << '|' << ZO{};
  EXPECT_EQ(os.str(), "-----Zippy {getZippy = Just 1}|Zippy {getZippy = Nothing}");
}

TEST(Zippy, ParsesTheRecordForm) {
  struct Case {
    std::string text;
    int prec;
    bool parses;
  };
  // Each case: the text, the precedence to read at, and whether a complete parse must exist. The
  // record form reads at precedence 11 without parentheses. Extra spaces and redundant parentheses
  // are accepted; a missing brace, a misspelt field name and the positional form are not.
  const Case cases[] = {
      {"Zippy {getZippy = Just 1}", 0, true},
      {"Zippy {getZippy = Just 1}", 11, true},
      {"  ( ( Zippy  { getZippy =  Just  1 } ) ) ", 0, true},
      {"(Zippy {getZippy = Just 1})", 11, true},
      {"Zippy {getZippy = Just 1", 0, false},
      {"Zippy {getZipy = Just 1}", 0, false},
      {"Zippy (Just 1)", 0, false},
  };
  for (const Case& c : cases) {
    auto parses = basis::readsPrec<ZO>(c.prec, c.text);
    bool complete = false;
    for (const auto& [z, rest] : parses) {
      // Only a parse that leaves nothing but spaces counts as complete.
      if (basis::skipSpaces(rest).empty()) {
        complete = true;
        EXPECT_EQ(z.getZippy, std::optional<int>(1)) << c.text;
      }
    }
    EXPECT_EQ(complete, c.parses) << c.text;
  }
  // Round trip through the parenthesised form that showsPrec 11 prints.
  EXPECT_EQ(basis::read<ZO>(basis::showsPrec(11, ZO{5}))->getZippy, std::optional<int>(5));
}

TEST(Zippy, ComparesAsTheWrappedContainer) {
  EXPECT_TRUE(ZO{1} == ZO{1});
  EXPECT_TRUE(ZO{1} != ZO{});
  EXPECT_EQ(ZO{1} <=> ZO{2}, std::optional<int>(1) <=> std::optional<int>(2));
  // Ordering follows std::optional's: an empty value sorts before any present one.
  EXPECT_EQ(ZO{} <=> ZO{2}, std::optional<int>() <=> std::optional<int>(2));
}

}  // namespace zippy_test
}  // namespace
