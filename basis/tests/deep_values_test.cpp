// Types that nest basis's containers (list, vector, sequence, ordered map)
// in themselves a million levels deep compare, order, hash, print, encode,
// decode and evaluate deeply on the default stack and on a 256 KiB thread.

#include <gtest/gtest.h>

#include <compare>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "basis/binary.hpp"
#include "basis/hashable.hpp"
#include "basis/lazy.hpp"
#include "basis/lifted.hpp"
#include "basis/list.hpp"
#include "basis/map.hpp"
#include "basis/nfdata.hpp"
#include "basis/seq.hpp"
#include "basis/show.hpp"
#include "basis/vector.hpp"
#include "deep_values.hpp"
#include "depth_check.hpp"

namespace deep_values_test {

// Each type's comparisons go through its container's; they are declared
// before the container is, as the container's own comparisons ask for them.
struct ListTree;
struct VectorTree;
struct SeqTree;
struct MapTree;
bool operator==(const ListTree& a, const ListTree& b);
std::weak_ordering operator<=>(const ListTree& a, const ListTree& b);
bool operator==(const VectorTree& a, const VectorTree& b);
bool operator==(const SeqTree& a, const SeqTree& b);
std::strong_ordering operator<=>(const SeqTree& a, const SeqTree& b);
bool operator==(const MapTree& a, const MapTree& b);

// A tree carries nothing but its children, so a leaf is an empty list and a tree's depth is how
// many single-child lists are nested in it.
struct ListTree {
  basis::List<ListTree> kids;
};
struct VectorTree {
  basis::Vector<VectorTree> kids;
};
struct SeqTree {
  basis::Seq<SeqTree> kids;
};
// The children are keyed by integer; MapTrees::wrap files its one child under key 0.
struct MapTree {
  basis::Map<std::int64_t, MapTree> kids;
};

bool operator==(const ListTree& a, const ListTree& b) { return a.kids == b.kids; }
// The lambda compares one pair of elements with basis::compare, liftCompare combines those results
// over the two lists, and toStdOrdering turns the combined result into a std::weak_ordering.
std::weak_ordering operator<=>(const ListTree& a, const ListTree& b) {
  return basis::toStdOrdering(basis::Ord1<basis::ListTag>::liftCompare(
      [](const ListTree& x, const ListTree& y) { return basis::compare(x, y); }, a.kids, b.kids));
}
bool operator==(const VectorTree& a, const VectorTree& b) { return a.kids == b.kids; }
bool operator==(const SeqTree& a, const SeqTree& b) { return a.kids == b.kids; }
// Ordering goes straight to the Seq's own <=>, which gives a std::strong_ordering rather than the
// weak one ListTree's lifted compare produces.
std::strong_ordering operator<=>(const SeqTree& a, const SeqTree& b) { return a.kids <=> b.kids; }
bool operator==(const MapTree& a, const MapTree& b) { return a.kids == b.kids; }

}  // namespace deep_values_test

template <>
struct basis::Hashable<deep_values_test::ListTree> {
  // Both hashes go to the children's list, so a tree hashes as its list of children does.
  static std::int64_t hashWithSalt(std::int64_t s, const deep_values_test::ListTree& t) {
    return basis::hashWithSalt(s, t.kids);
  }
  static std::int64_t hash(const deep_values_test::ListTree& t) { return basis::hash(t.kids); }
};
template <>
struct basis::Show<deep_values_test::ListTree> : basis::ShowDefaults<deep_values_test::ListTree> {
  // The tree shows as the constructor name "Tree" applied to its children's list, at precedence d.
  static void showsPrec(int d, const deep_values_test::ListTree& t, std::string& out) {
    basis::showConstructor(d, out, "Tree", t.kids);
  }
};
template <>
struct basis::NFData<deep_values_test::ListTree> {
  static void rnf(const deep_values_test::ListTree& t) { basis::rnf(t.kids); }
};
template <>
struct basis::Binary<deep_values_test::ListTree> : basis::BinaryDefaults<deep_values_test::ListTree> {
  // A tree is written as a list of trees: putList writes the count and then each child in turn.
  static void put(const deep_values_test::ListTree& t, basis::binary::Put& p) {
    basis::binary::putList<deep_values_test::ListTree>(t.kids, p);
  }
  static std::optional<deep_values_test::ListTree> get(basis::binary::Get& g) {
    // If the list can't be read, nullopt is returned and the failure stays recorded in g.
    auto xs = basis::binary::getList<deep_values_test::ListTree>(g);
    if (!xs) return std::nullopt;
    return deep_values_test::ListTree{basis::List<deep_values_test::ListTree>::fromRange(*xs)};
  }
};
template <>
struct basis::Binary<deep_values_test::VectorTree> : basis::BinaryDefaults<deep_values_test::VectorTree> {
  static void put(const deep_values_test::VectorTree& t, basis::binary::Put& p) {
    // The children are copied into a std::vector for putList, and fromList rebuilds the Vector
    // when reading.
    basis::binary::putList<deep_values_test::VectorTree>(t.kids.toVector(), p);
  }
  static std::optional<deep_values_test::VectorTree> get(basis::binary::Get& g) {
    auto xs = basis::binary::getList<deep_values_test::VectorTree>(g);
    if (!xs) return std::nullopt;
    return deep_values_test::VectorTree{basis::Vector<deep_values_test::VectorTree>::fromList(*xs)};
  }
};

namespace deep_values_test {
namespace {

// Tree builders for deep_values::rows: leaf gives the empty tree, and wrap makes its argument the
// only child of a new tree, already evaluated.
struct ListTrees {
  using T = ListTree;
  static T leaf() { return T{}; }
  static T wrap(T inner) { return T{basis::List<T>::cons(basis::Lazy<T>(std::move(inner)), basis::List<T>())}; }
  // The child sits behind a deferred cell whose body increments deep_values::computed each time it
  // runs, so a test can count how many levels were forced.
  static T wrapDeferred(T inner) {
    return T{basis::List<T>::cons(basis::Lazy<T>::defer([x = std::move(inner)] {
                                    ++deep_values::computed;
                                    return x;
                                  }),
                                  basis::List<T>())};
  }
  // Text pieces for checking a deep tree's printed form: open and close for a wrapping level,
  // bottom for the leaf.
  static constexpr std::string_view open = "Tree [";
  static constexpr std::string_view bottom = "Tree []";
  static constexpr std::string_view close = "]";
};

struct VectorTrees {
  using T = VectorTree;
  static T leaf() { return T{}; }
  // A one-element vector of evaluated Lazy cells is handed over whole to fromLazy.
  static T wrap(T inner) {
    std::vector<basis::Lazy<T>> one;
    one.emplace_back(std::move(inner));
    return T{basis::Vector<T>::fromLazy(std::move(one))};
  }
};

struct SeqTrees {
  using T = SeqTree;
  static T leaf() { return T{}; }
  static T wrap(T inner) { return T{basis::Seq<T>::cons(std::move(inner), basis::Seq<T>())}; }
};

struct MapTrees {
  using T = MapTree;
  static T leaf() { return T{}; }
  static T wrap(T inner) {
    // The Store is filled directly and turned into the map with fromStore.
    basis::Map<std::int64_t, T>::Store s;
    s.emplace(0, basis::Lazy<T>(std::move(inner)));
    return T{basis::Map<std::int64_t, T>::fromStore(std::move(s))};
  }
};

// A test per operation of each type, so that the operations run side by side.
class DeepValues : public testing::TestWithParam<depth_check::Row> {};

// failuresOnEveryStack runs the row on each stack and returns the failures it saw as text, so an
// empty string means the row passed.
TEST_P(DeepValues, WalksAtAnyDepth) { EXPECT_EQ(depth_check::failuresOnEveryStack(GetParam()), ""); }

// Each instantiation takes its rows from one builder; CaseName gives every generated test its
// name.
INSTANTIATE_TEST_SUITE_P(ListNestedInItsElements, DeepValues, testing::ValuesIn(deep_values::rows<ListTrees>()),
                         depth_check::CaseName());
INSTANTIATE_TEST_SUITE_P(VectorNestedInItsElements, DeepValues, testing::ValuesIn(deep_values::rows<VectorTrees>()),
                         depth_check::CaseName());
INSTANTIATE_TEST_SUITE_P(SequenceNestedInItsElements, DeepValues, testing::ValuesIn(deep_values::rows<SeqTrees>()),
                         depth_check::CaseName());
INSTANTIATE_TEST_SUITE_P(OrderedMapNestedInItsValues, DeepValues, testing::ValuesIn(deep_values::rows<MapTrees>()),
                         depth_check::CaseName());

}  // namespace
}  // namespace deep_values_test
