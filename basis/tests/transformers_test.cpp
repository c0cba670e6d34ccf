/*
 * Checks that fmap applies a function inside each transformer wrapper while leaving its
 * environment, log or other context alone. It also checks that distribute turns a vector of
 * readers or traced values into one wrapper that yields a vector of results.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "basis/transformers.hpp"

namespace {

using Id = basis::IdentityTag;
using IntReader = basis::FunctionFrom<int>;

TEST(Transformers, MapThroughTheirInnerStructure) {
  auto inc = [](int x) { return x + 1; };
  // The wrapped Identity holds 1, and inc makes it 2.
  EXPECT_EQ(basis::fmap(inc, basis::IdentityT<Id, int>{{1}}).runIdentityT.value, 2);
  basis::ReaderT<int, Id, int> r{[](const int& e) { return basis::Identity<int>{e * 2}; }};
  // The reader doubles the environment, and then inc runs: 5 * 2 + 1 = 11.
  EXPECT_EQ(basis::fmap(inc, r).runReaderT(5).value, 11);
  basis::WriterT<std::string, Id, int> w{{{3, "log"}}};
  // Only the value changes: 3 becomes 4 while the log stays "log".
  EXPECT_EQ(basis::fmap(inc, w).runWriterT.value, (std::pair<int, std::string>(4, "log")));
  basis::EnvT<std::string, Id, int> env{"e", {7}};
  EXPECT_EQ(basis::fmap(inc, env), (basis::EnvT<std::string, Id, int>{"e", {8}}));
  basis::TracedT<int, Id, int> t{{[](const int& s) { return s * 3; }}};
  // The traced function runs first, and then inc: 2 * 3 + 1 = 7.
  EXPECT_EQ(basis::fmap(inc, t).runTracedT.value(2), 7);
  EXPECT_EQ(basis::fmap(inc, basis::Backwards<Id, int>{{1}}).forwards.value, 2);
  EXPECT_EQ(basis::fmap(inc, basis::Reverse<Id, int>{{1}}).getReverse.value, 2);
}

TEST(Transformers, DistributeThroughTheirInnerStructure) {
  using RT = basis::ReaderT<int, IntReader, int>;
  std::vector<RT> readers{RT{[](const int& e) { return std::function<int(const int&)>([e](const int& k) { return e + k; }); }},
                          RT{[](const int& e) { return std::function<int(const int&)>([e](const int& k) { return e * k; }); }}};
  auto d = basis::distribute<basis::ReaderTOf<int, IntReader>>(readers);
  // Both readers get outer environment 2 and inner argument 5, giving 2 + 5 = 7 and 2 * 5 = 10 in
  // vector order.
  EXPECT_EQ(d.runReaderT(2)(5), (std::vector<int>{7, 10}));
  using TT = basis::TracedT<int, Id, int>;
  std::vector<TT> traced{TT{{[](const int& s) { return s; }}}, TT{{[](const int& s) { return -s; }}}};
  auto dt = basis::distribute<basis::TracedTOf<int, Id>>(traced);
  // The traced functions both receive 4, giving the identity and then the negation, in vector
  // order.
  EXPECT_EQ(dt.runTracedT.value(4), (std::vector<int>{4, -4}));
  auto di = basis::distribute<basis::IdentityTOf<Id>>(std::vector<basis::IdentityT<Id, int>>{{{1}}, {{2}}});
  EXPECT_EQ(di.runIdentityT.value, (std::vector<int>{1, 2}));
}

}  // namespace
