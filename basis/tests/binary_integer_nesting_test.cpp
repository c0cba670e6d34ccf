// Lists of lists, maps and sets of every integer type: each nesting has a
// binary form, and a value of it built from the type's least, 0, 1 and
// greatest values decodes back to itself. A file of its own, since each type
// instantiates every nesting.

#include "basis/binary.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "binary_nesting.hpp"

namespace {

template <class X>
class BinaryIntegerNesting : public ::testing::Test {};
using IntegerElements = ::testing::Types<std::int8_t, std::uint8_t, std::int16_t, std::uint16_t, std::int32_t,
                                         std::uint32_t, std::int64_t, std::uint64_t>;
TYPED_TEST_SUITE(BinaryIntegerNesting, IntegerElements);
TYPED_TEST(BinaryIntegerNesting, ListsMapsAndSetsOfItRoundTrip) {
  using X = TypeParam;
  binary_nesting::expectNestingsRoundTrip(
      std::vector<X>{std::numeric_limits<X>::min(), X{0}, X{1}, std::numeric_limits<X>::max()});
}

}  // namespace
