// The levels of a lazy unzip, kept alive by the side not read, freed from
// every kind of holder, at exit and at thread end, in both orders of
// construction, and on a 64 KiB thread: each child ends normally and frees
// the unzipped list to its bottom.

#include <gtest/gtest.h>

#include <any>
#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <basis/lazy_list.hpp>
#include <juxtor/juxtor.hpp>

#include "depth_check.hpp"
#include "drop_check.hpp"
#include "drop_juxtor.hpp"

namespace {

using basis::List;
using drop_check::Holder;
using drop_check::Kind;
using drop_check::MarkerRef;
using Int = std::int64_t;
using Pair = std::pair<Int, Int>;

// Each level of an unzip costs several cells and deferred values (building
// and reading a million takes about 8 s): 200,000 levels (a tenth under the
// sanitizers) keep a case to about two seconds. A short list too: a free
// that writes into memory already given back corrupts the heap's own lists
// first when few blocks follow.
constexpr Int kDepth = depth_check::kSanitized ? 20'000 : 200'000;
constexpr Int kShort = 10;
constexpr unsigned kSeconds = 60;


const std::vector<Kind>& kinds() {
  static const std::vector<Kind> all = {{"unzip levels", &drop_check::unzipped}};
  return all;
}

class Drop : public testing::TestWithParam<Holder> {};

TEST_P(Drop, UnzipLevelsAreFreedToTheBottom) {
  EXPECT_EQ(drop_check::failuresBothOrders(kinds(), kDepth, GetParam(), kSeconds), "");
}

TEST_P(Drop, UnzipLevelsOfAShortListAreFreedToTheBottom) {
  EXPECT_EQ(drop_check::failuresBothOrders(kinds(), kShort, GetParam(), kSeconds), "");
}

std::string caseName(const testing::TestParamInfo<Holder>& info) { return drop_check::id(info.param); }

INSTANTIATE_TEST_SUITE_P(EveryHolder, Drop, testing::ValuesIn(drop_check::kHolders), caseName);

}  // namespace
