// Maps and sets nested two and three levels deep: every operation compiles
// for them and behaves as it does over plain keys (nested_test.cpp has the
// shallower ones).

#include "nested_support.hpp"

namespace {

using namespace nested_support;

TEST(NestedContainers, MapsOfSetsOfSetsAndMapsOfMaps) {
  exerciseMap<HashSet<Ints>, HashMap<Ints, IntMap>>();
}

TEST(NestedContainers, SetsOfSetsAndMaps) {
  exerciseSet<Ints>();
  exerciseSet<IntMap>();
  exerciseSet<HashMap<Ints, HashSet<Ints>>>();
}

}  // namespace
