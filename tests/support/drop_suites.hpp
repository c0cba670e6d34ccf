#pragma once
// The two parameterised suites every library's drop tests share, over the
// kinds of chain it frees.

#include <gtest/gtest.h>

#include <cstddef>
#include <iterator>
#include <string>
#include <tuple>

#include "drop_check.hpp"

// Defines, in the current (anonymous) namespace:
// - `Drop.<test>`: every kind `kindsOf()` returns, freed from every holder in
//   both orders at `depth`;
// - `LongDrop.TenMillionLinksAreFreedOnA64KiBThread`: every kind at
//   `longDepth` on a 64 KiB thread.
// `seconds` is each case's watchdog; the remaining arguments name the kinds,
// in order, for the test names.
#define DROP_CHECK_SUITES(test, kindsOf, depth, longDepth, seconds, ...)                                         \
  const char* const kDropKindIds[] = {__VA_ARGS__};                                                               \
  constexpr std::size_t kDropKinds = std::size(kDropKindIds);                                                     \
                                                                                                                   \
  class Drop : public testing::TestWithParam<std::tuple<std::size_t, drop_check::Holder>> {};                    \
                                                                                                                   \
  TEST_P(Drop, test) {                                                                                            \
    const auto [kind, holder] = GetParam();                                                                       \
    EXPECT_EQ(drop_check::failuresBothOrders({kindsOf()[kind]}, depth, holder, seconds), "");                     \
  }                                                                                                               \
                                                                                                                   \
  class LongDrop : public testing::TestWithParam<std::size_t> {};                                                 \
                                                                                                                   \
  TEST_P(LongDrop, TenMillionLinksAreFreedOnA64KiBThread) {                                                       \
    EXPECT_EQ(drop_check::freed(kindsOf()[GetParam()], longDepth, drop_check::Holder::SmallThread,               \
                                drop_check::Order::HolderFirst, seconds),                                         \
              "");                                                                                                \
  }                                                                                                               \
                                                                                                                   \
  INSTANTIATE_TEST_SUITE_P(EveryKind, LongDrop, testing::Range(std::size_t{0}, kDropKinds));                     \
                                                                                                                   \
  std::string dropCaseName(const testing::TestParamInfo<std::tuple<std::size_t, drop_check::Holder>>& info) {     \
    return std::string(kDropKindIds[std::get<0>(info.param)]) + drop_check::id(std::get<1>(info.param));         \
  }                                                                                                               \
                                                                                                                   \
  INSTANTIATE_TEST_SUITE_P(EveryKindAndHolder, Drop,                                                              \
                           testing::Combine(testing::Range(std::size_t{0}, kDropKinds),                          \
                                            testing::ValuesIn(drop_check::kHolders)),                             \
                           dropCaseName)
