// The boxed Vector, its builder, and pure streams and bundles over it.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <basis/stream.hpp>
#include <basis/vector.hpp>

#include "depth_check.hpp"

namespace {

using basis::Vector;

TEST(Vector, SlicesShareTheArray) {
  Vector<int> v{1, 2, 3, 4};
  // slice(1, 2) takes 2 elements starting at offset 1, and offset() reports that position in the
  // shared array.
  auto s = v.slice(1, 2);
  EXPECT_EQ(s.toVector(), (std::vector<int>{2, 3}));
  EXPECT_EQ(s.offset(), 1u);
  // A length past the end is clamped: from offset 3, only one element remains.
  EXPECT_EQ(v.slice(3, 10).size(), 1u);
  // at() checks against the slice's own length of 2, not the array's 4.
  EXPECT_THROW(s.at(2), std::out_of_range);
  EXPECT_TRUE(s == (Vector<int>{2, 3}));
}

TEST(Vector, MapsLazilyAndFoldsInOrder) {
  auto bad = Vector<int>::fromLazy({basis::Lazy<int>::raise(std::runtime_error("x")), basis::Lazy<int>(2)});
  // fmap does not force the elements, so the raising first element raises only when it is read.
  auto m = basis::fmap([](int x) { return x * 10; }, bad);
  EXPECT_EQ(m.at(1), 20);
  EXPECT_THROW(m.at(0), std::runtime_error);
  Vector<int> v{1, 2, 3};
  EXPECT_EQ(basis::toList(basis::imap([](std::int64_t i, int x) { return i * x; }, v)).toVector(),
            (std::vector<std::int64_t>{0, 2, 6}));
  auto listed = basis::toList(bad);  // its elements as stored, forced when read
  EXPECT_EQ(listed.tail().head(), 2);
  EXPECT_THROW(listed.head(), std::runtime_error);
  // foldr receives the rest of the fold as a Lazy: 1 + 10 * (2 + 10 * (3 + 10 * 0)) = 321.
  EXPECT_EQ(basis::foldr([](const auto& x, const basis::Lazy<int>& r) { return x + 10 * r.force(); }, 0, v), 321);
  auto t = basis::traverse([](int x) { return std::optional<int>(x); }, v);
  EXPECT_TRUE(t && *t == v);
}

TEST(Vector, BuilderFreezesTheWrittenPrefix) {
  basis::MVector<int> m(3);
  m.write(0, 5);
  m.write(1, 6);
  // Freezing with 2 keeps only the first two written slots and leaves index 2 out.
  auto v = std::move(m).freeze(2);
  EXPECT_EQ(v.toVector(), (std::vector<int>{5, 6}));
}

// A vector moved from, by construction, assignment or onto itself, is a
// vector whose length is its count of elements. In a child: a length kept
// without the array sent reads through a null array.
TEST(Vector, AMovedFromVectorIsAValidVector) {
  const std::string report = depth_check::isolated(depth_check::Stack::Default, []() -> std::string {
    std::string failures;
    // Compares a vector's own answers with those of a plain copy of its elements, appending a note
    // for each disagreement.
    const auto check = [&](const char* how, const Vector<int>& v) {
      const std::vector<int> items = v.toVector();
      if (v.empty() != items.empty()) failures += std::string(how) + ": empty; ";
      if (!(v == Vector<int>::fromList(items))) failures += std::string(how) + ": not equal to its elements; ";
      if ((v == Vector<int>{7, 8, 9}) != (items == std::vector<int>{7, 8, 9})) failures += std::string(how) + ": ==; ";
      if (v.slice(0, 2).toVector().size() != std::min<std::size_t>(items.size(), 2)) failures += std::string(how) + ": slice; ";
      if (basis::length(v) != static_cast<std::int64_t>(items.size())) failures += std::string(how) + ": length; ";
      try {
        // at(0) must throw on an empty vector; returning from the catch ends the check there.
        if (items.empty()) (void)v.at(0);
      } catch (const std::out_of_range&) {
        return;
      }
      // Reached on an empty vector only when at(0) returned instead of throwing.
      if (items.empty()) failures += std::string(how) + ": at(0) did not throw; ";
    };
    Vector<int> a{1, 2, 3};
    Vector<int> b = std::move(a);
    check("moved into a new vector", a);
    Vector<int> c = Vector<int>{4, 5, 6, 7}.slice(1, 2);
    b = std::move(c);
    check("moved into an assignment", c);
    Vector<int>& same = b;
    // Self-move through a reference, after which b must still hold a valid vector.
    b = std::move(same);
    check("moved onto itself", b);
    return failures;
  });
  EXPECT_EQ(report, "");
}

TEST(Stream, FromAVectorAndBackThroughABundle) {
  Vector<int> v{7, 8, 9};
  auto s = basis::streamFromVector<basis::IdentityTag>(v);
  std::vector<int> got;
  // Each streamed element is a lazy value, forced here.
  for (const auto& x : basis::runPure(s)) got.push_back(x.force());
  EXPECT_EQ(got, (std::vector<int>{7, 8, 9}));
  auto b = basis::fmap([](int x) { return x + 1; }, basis::bundleFromVector<basis::IdentityTag>(v));
  // The bundle is mapped before it is turned back into a vector, so every element is one higher.
  EXPECT_EQ(basis::vectorFromBundle(b).toVector(), (std::vector<int>{8, 9, 10}));
}

}  // namespace
