// Maps and sets whose keys and values are themselves maps and sets: every
// operation compiles for them (the library's own names, called inside it,
// must not pick up the operation of the same name for sets or maps through
// the argument types) and behaves as it does over plain keys.

#include "nested_support.hpp"

namespace {

using namespace nested_support;

TEST(NestedContainers, MapsOfSetsAndMaps) {
  exerciseMap<std::int64_t, Ints>();
  exerciseMap<Ints, std::int64_t>();
  exerciseMap<IntMap, Ints>();
}

TEST(NestedContainers, TheTextsOfMapsOfSetsReadBack) {
  using M = HashMap<std::int64_t, Ints>;
  const auto m = basis::read<M>("fromList [(1,fromList [2])]");
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ(*m, lazy::singleton(std::int64_t{1}, set::singleton(std::int64_t{2})));
  EXPECT_EQ(lazy::mapKeys([](std::int64_t x) { return x + 1; }, *m),
            lazy::singleton(std::int64_t{2}, set::singleton(std::int64_t{2})));
  const auto ss = basis::read<HashSet<Ints>>("fromList [fromList [1,2],fromList []]");
  ASSERT_TRUE(ss.has_value());
  EXPECT_EQ(set::size(*ss), 2);
  using Nested = HashMap<IntMap, Ints>;
  const Nested one = lazy::singleton(lazy::singleton(std::int64_t{1}, std::int64_t{2}), set::singleton(std::int64_t{3}));
  EXPECT_EQ(basis::read<Nested>("fromList [(fromList [(1,2)],fromList [3])]"), std::optional<Nested>(one));
}

}  // namespace
