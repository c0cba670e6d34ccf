// Which operation an unqualified call names. The value-lazy and value-strict
// modules share one map type, so argument-dependent lookup must find neither:
// a call names its module, qualified or through a using-directive, and never
// gets the other module's semantics silently. The operators, std::hash, swap
// and iteration are still found from any namespace.

#include <gtest/gtest.h>

#include <concepts>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <basis/lazy.hpp>
#include <hashgrove/lazy.hpp>
#include <hashgrove/set.hpp>
#include <hashgrove/strict.hpp>

// Outside every hashgrove namespace: only argument-dependent lookup could
// find a map operation here.
namespace unqualified_calls {

// An unqualified insert(k, v, m) reaches only the overload that stops the
// build with a message naming the modules (its result converts to anything,
// so that the message comes alone): no operation, nothing that gives a map.
template <class M>
concept FindsInsert = requires(const M& m, const typename M::key_type& k, const typename M::mapped_type& v) {
  { insert(k, v, m) } -> std::same_as<M>;
};
template <class M>
concept FindsLookup = requires(const M& m, const typename M::key_type& k) { lookup(k, m); };
template <class M>
concept FindsFoldr = requires(const M& m) { foldr([](int x, int acc) { return x + acc; }, 0, m); };
template <class M>
concept FindsToList = requires(const M& m) { toList(m); };
template <class S>
concept FindsSetInsert = requires(const S& s, const typename S::value_type& x) { insert(x, s); };
template <class S>
concept FindsSetMember = requires(const S& s, const typename S::value_type& x) { member(x, s); };

}  // namespace unqualified_calls

namespace module_names_test {

using IntMap = hashgrove::HashMap<int, int>;
using StringMap = hashgrove::HashMap<std::string, int>;

struct Failure : std::runtime_error {
  Failure() : std::runtime_error("value demanded") {}
};
basis::Lazy<int> failing() {
  return basis::Lazy<int>::defer([]() -> int { throw Failure(); });
}

TEST(ModuleNames, AnUnqualifiedCallFindsNoMapOrSetOperation) {
  static_assert(!unqualified_calls::FindsInsert<IntMap>);
  static_assert(!unqualified_calls::FindsInsert<StringMap>);
  static_assert(!unqualified_calls::FindsLookup<StringMap>);
  static_assert(!unqualified_calls::FindsFoldr<IntMap>);
  static_assert(!unqualified_calls::FindsToList<IntMap>);
  static_assert(!unqualified_calls::FindsSetInsert<hashgrove::HashSet<int>>);
  static_assert(!unqualified_calls::FindsSetMember<hashgrove::HashSet<std::string>>);
  // A map of maps brings no operation in through its arguments either.
  static_assert(!unqualified_calls::FindsInsert<hashgrove::HashMap<IntMap, IntMap>>);
}

TEST(ModuleNames, AUsingDirectiveCallsItsOwnModule) {
  const IntMap m;
  {
    using namespace hashgrove::strict;
    // The strict insert evaluates the value at the call.
    EXPECT_THROW(insert(1, failing(), m), Failure);
    EXPECT_TRUE(lookup(2, insert(2, 7, m))->isEvaluated());
  }
  {
    using namespace hashgrove::lazy;
    // The lazy insert stores it unevaluated.
    const IntMap r = insert(1, failing(), m);
    ASSERT_TRUE(member(1, r));
    EXPECT_FALSE(lookup(1, r)->isEvaluated());
    EXPECT_EQ(size(r), 1);
  }
  {
    using namespace hashgrove::set;
    EXPECT_TRUE(member(3, insert(3, hashgrove::HashSet<int>())));
  }
}

TEST(ModuleNames, OperatorsHashSwapAndIterationAreFoundFromAnyNamespace) {
  const IntMap a = hashgrove::lazy::fromList(std::vector<std::pair<int, int>>{{1, 10}, {2, 20}});
  const IntMap b = hashgrove::lazy::insert(3, 30, a);
  EXPECT_TRUE(a == a);
  EXPECT_TRUE(a != b);
  EXPECT_EQ(a < b, hashgrove::internal::compare(a, b) == basis::LT);
  EXPECT_TRUE((a <=> a) == 0);
  EXPECT_EQ((a <=> b) < 0, a < b);
  EXPECT_EQ(std::hash<IntMap>{}(a), std::hash<IntMap>{}(hashgrove::lazy::insert(1, 10, a)));

  const hashgrove::HashSet<int> s = hashgrove::set::fromList(std::vector<int>{1, 2});
  const hashgrove::HashSet<int> t = hashgrove::set::insert(3, s);
  EXPECT_TRUE(s != t);
  EXPECT_TRUE(s <= s);
  EXPECT_EQ(s < t, !(s >= t));

  IntMap x = a;
  IntMap y = b;
  using std::swap;
  swap(x, y);
  EXPECT_TRUE(x == b && y == a);
  std::ranges::swap(x, y);
  EXPECT_TRUE(x == a && y == b);

  int keys = 0;
  for (const auto& [k, v] : b) keys += k;
  EXPECT_EQ(keys, 6);
  int elements = 0;
  for (int e : t) elements += e;
  EXPECT_EQ(elements, 6);
}

}  // namespace module_names_test
