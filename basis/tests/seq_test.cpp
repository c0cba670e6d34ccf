/*
 * Tests basis::Seq: cons and viewl at the front, elementwise equality and ordering, concatenation
 * through combine and mempty, destruction of a million-element sequence, and the state a move
 * leaves behind. The move test runs inside depth_check::isolated and collects failures into a
 * string, so an empty report means every check passed.
 */
#include <gtest/gtest.h>

#include <compare>
#include <string>
#include <utility>
#include <vector>

#include "basis/seq.hpp"
#include "depth_check.hpp"

namespace {

using basis::Seq;

TEST(Seq, ConsAndViewlWorkAtTheFrontAndShareTheTail) {
  Seq<int> tail{2, 3};
  auto s = Seq<int>::cons(1, tail);
  EXPECT_EQ(s.size(), 3u);
  auto v = s.viewl();
  ASSERT_TRUE(v.has_value());
  EXPECT_EQ(v->first, 1);
  // The rest returned by viewl compares equal to the tail that cons was given.
  EXPECT_EQ(v->second, tail);
  EXPECT_FALSE(Seq<int>().viewl().has_value());
  EXPECT_EQ(s.toVector(), (std::vector<int>{1, 2, 3}));
}

TEST(Seq, ComparesElementwiseAndConcatenatesAsItsSemigroup) {
  EXPECT_EQ((Seq<int>{1, 2}), Seq<int>::fromRange(std::vector<int>{1, 2}));
  EXPECT_NE((Seq<int>{1, 2}), (Seq<int>{1}));
  // The ordering is lexicographic: {1} is less than {1, 0} because it is a proper prefix, and {1,
  // 2} is less than {2} because 1 is less than 2.
  EXPECT_LT((Seq<int>{1}), (Seq<int>{1, 0}));
  EXPECT_LT((Seq<int>{1, 2}), (Seq<int>{2}));
  EXPECT_EQ(basis::combine(Seq<std::string>{"a"}, Seq<std::string>{"b", "c"}), (Seq<std::string>{"a", "b", "c"}));
  EXPECT_TRUE(basis::mempty<Seq<int>>().empty());
}

TEST(Seq, DestroysALongSequenceWithoutRecursion) {
  Seq<int> s;
  // Each cons builds on the previous sequence, so dropping s at the end of the test releases a
  // million linked cells.
  for (int i = 0; i < 1000000; ++i) s = Seq<int>::cons(i, s);
  EXPECT_EQ(s.size(), 1000000u);
}

// A sequence moved from, by construction, assignment or onto itself, is a
// sequence whose length is its count of elements. In a child: a length kept
// without the elements sent == down a null cell.
TEST(Seq, AMovedFromSequenceIsAValidSequence) {
  const std::string report = depth_check::isolated(depth_check::Stack::Default, []() -> std::string {
    std::string failures;
    // Each check is judged against the element count from toVector, so a moved-from sequence
    // passes whether it ends up empty or not.
    const auto check = [&](const char* how, const Seq<int>& s) {
      const std::size_t count = s.toVector().size();
      if (s.size() != count || s.empty() != (count == 0)) failures += std::string(how) + ": size is not the count; ";
      if ((s == Seq<int>::fromRange(s.toVector())) != true) failures += std::string(how) + ": not equal to its elements; ";
      if ((s == Seq<int>{7, 8, 9}) != (s.toVector() == std::vector<int>{7, 8, 9})) failures += std::string(how) + ": ==; ";
      if ((s <=> Seq<int>::fromRange(s.toVector())) != 0) failures += std::string(how) + ": <=>; ";
      if (Seq<int>::cons(0, s).size() != count + 1) failures += std::string(how) + ": cons; ";
    };
    Seq<int> a{1, 2, 3};
    Seq<int> b = std::move(a);
    check("moved into a new sequence", a);
    Seq<int> c{4, 5, 6};
    b = std::move(c);
    check("moved into an assignment", c);
    Seq<int>& same = b;
    // The reference makes this a self-move without naming b twice.
    b = std::move(same);
    check("moved onto itself", b);
    return failures;
  });
  EXPECT_EQ(report, "");
}

}  // namespace
