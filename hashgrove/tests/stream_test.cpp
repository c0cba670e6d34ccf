// `os << x` for maps, sets and the reports of the validator: the text form,
// written as one field, as `os << std::string` writes a string.

#include <gtest/gtest.h>

#include <iomanip>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <basis/lazy.hpp>
#include <basis/show.hpp>
#include <hashgrove/internal/debug.hpp>
#include <hashgrove/lazy.hpp>
#include <hashgrove/set.hpp>

namespace hashgrove {
namespace {

// What `os << x` writes: alone, then under a width with fill and adjustment,
// followed by x again (the width applies once and is then reset).
template <class T>
std::pair<std::string, std::string> streamed(const T& x, int width, bool left) {
  std::ostringstream plain;
  plain << x;
  std::ostringstream padded;
  padded << std::setw(width) << std::setfill('*') << (left ? std::left : std::right) << x << '|' << x;
  return {plain.str(), padded.str()};
}

// The same as a std::string of the text gets.
std::string asString(const std::string& text, int width, bool left) {
  std::ostringstream os;
  os << std::setw(width) << std::setfill('*') << (left ? std::left : std::right) << text << '|' << text;
  return os.str();
}

TEST(StreamOutput, MapsSetsAndReportsWriteTheirTextFormAsOneField) {
  using IntMap = HashMap<int, int>;
  const IntMap m = lazy::fromList(std::vector<std::pair<int, int>>{{1, -2}});
  const HashSet<std::string> s = set::fromList(std::vector<std::string>{"a\"b"});
  struct Case {
    std::string shown;
    std::pair<std::string, std::string> left, right, narrow;
  };
  auto caseOf = [](const auto& x) {
    return Case{basis::show(x), streamed(x, 40, true), streamed(x, 40, false), streamed(x, 3, true)};
  };
  const Case cases[] = {
      caseOf(m),
      caseOf(IntMap()),
      caseOf(s),
      caseOf(HashMap<std::string, HashSet<int>>()),
      caseOf(internal::debug::valid(m)),
  };
  EXPECT_EQ(cases[0].shown, "fromList [(1,-2)]");
  EXPECT_EQ(cases[2].shown, "fromList [\"a\\\"b\"]");
  for (const Case& c : cases) {
    EXPECT_EQ(c.left.first, c.shown);
    EXPECT_EQ(c.left.second, asString(c.shown, 40, true));
    EXPECT_EQ(c.right.second, asString(c.shown, 40, false));
    EXPECT_EQ(c.narrow.second, c.shown + "|" + c.shown);
  }
  EXPECT_EQ(cases[0].left.second, "fromList [(1,-2)]***********************|fromList [(1,-2)]");
}

TEST(StreamOutput, AMapForcesItsValuesAndWritesNothingWhenOneFails) {
  int runs = 0;
  const HashMap<int, int> m = lazy::insert(1, basis::Lazy<int>::defer([&runs] { return ++runs; }), HashMap<int, int>());
  std::ostringstream os;
  os << m;
  EXPECT_EQ(os.str(), "fromList [(1,1)]");
  EXPECT_EQ(runs, 1);

  const HashMap<int, int> bad =
      lazy::insert(2, basis::Lazy<int>::defer([]() -> int { throw std::runtime_error("no value"); }), m);
  std::ostringstream failed;
  failed << "before ";
  EXPECT_THROW(failed << bad, std::runtime_error);
  EXPECT_EQ(failed.str(), "before ");
}

// A value without a text form leaves `<<` undeclared for its map, rather than
// declared and failing to compile when used.
struct Opaque {};
template <class T>
concept Streamable = requires(std::ostream& os, const T& x) { os << x; };
TEST(StreamOutput, OnlyMapsAndSetsWithATextFormStream) {
  static_assert(Streamable<HashMap<int, std::string>>);
  static_assert(Streamable<HashSet<double>>);
  static_assert(!Streamable<HashMap<int, Opaque>>);
  static_assert(!Streamable<HashMap<Opaque, int>>);
}

}  // namespace
}  // namespace hashgrove
