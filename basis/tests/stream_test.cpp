// `os << x` for the layer's types with a text form: show(x), written as one
// field, as `os << std::string` writes a string (width, fill and adjustment
// apply to the whole text once; the width is then reset).

#include <gtest/gtest.h>

#include <iomanip>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <basis/basis.hpp>

namespace basis {
namespace {

// What `os << x` writes under the width (padding with '*', left or right
// adjusted), followed by '|' and x again, which must not be padded.
template <class T>
std::string streamed(const T& x, int width, bool left) {
  std::ostringstream os;
  os << std::setw(width) << std::setfill('*') << (left ? std::left : std::right) << x << '|' << x;
  return os.str();
}

struct Case {
  const char* name;
  std::string shown;
  std::string plain, left, right;
};
template <class T>
Case caseOf(const char* name, const T& x) {
  std::ostringstream plain;
  plain << x;
  return Case{name, show(x), plain.str(), streamed(x, 30, true), streamed(x, 30, false)};
}

TEST(StreamOutput, EveryTypeWithATextFormWritesItAsOneField) {
  const Case cases[] = {
      caseOf("unit", Unit{}),
      caseOf("ordering", GT),
      caseOf("left", Either<int, std::string>(Left{-3})),
      caseOf("right", Either<int, std::string>(Right{std::string("r")})),
      caseOf("these", These<int, bool>::these(1, true)),
      caseOf("that", These<int, bool>::that(false)),
      caseOf("identity", Identity<int>{-5}),
      caseOf("evaluated", Lazy<int>(-7)),
      caseOf("deferred", Lazy<std::string>::defer([] { return std::string("d"); })),
      caseOf("list", List<int>::fromRange(std::vector<int>{1, 2})),
      caseOf("text", Text::pack(U"t\u00e9")),
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.plain, c.shown);
    std::ostringstream left;
    left << std::setw(30) << std::setfill('*') << std::left << c.shown << '|' << c.shown;
    EXPECT_EQ(c.left, left.str());
    std::ostringstream right;
    right << std::setw(30) << std::setfill('*') << std::right << c.shown << '|' << c.shown;
    EXPECT_EQ(c.right, right.str());
  }
  EXPECT_EQ(cases[2].left, "Left (-3)" + std::string(21, '*') + "|Left (-3)");
  EXPECT_EQ(cases[7].right, std::string(28, '*') + "-7|-7");
}

TEST(StreamOutput, ADeferredValueIsForcedAndAFailureWritesNothing) {
  int runs = 0;
  const Lazy<int> once = Lazy<int>::defer([&runs] { return ++runs; });
  std::ostringstream os;
  os << once << ' ' << once;
  EXPECT_EQ(os.str(), "1 1");
  EXPECT_EQ(runs, 1);

  const Lazy<int> failing = Lazy<int>::defer([]() -> int { throw std::runtime_error("no value"); });
  std::ostringstream failed;
  failed << std::setw(8);
  EXPECT_THROW(failed << failing, std::runtime_error);
  EXPECT_EQ(failed.str(), "");
  EXPECT_EQ(failed.width(), 8);
}

struct Opaque {};
template <class T>
concept Streamable = requires(std::ostream& os, const T& x) { os << x; };
TEST(StreamOutput, ATypeWithoutATextFormDoesNotStream) {
  static_assert(Streamable<Lazy<int>>);
  static_assert(Streamable<These<int, std::string>>);
  static_assert(!Streamable<Lazy<Opaque>>);
  static_assert(!Streamable<Either<int, Opaque>>);
  static_assert(!Streamable<List<Opaque>>);
}

}  // namespace
}  // namespace basis
