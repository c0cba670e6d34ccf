// Types that nest maps and sets of themselves a million levels deep compare,
// order, hash, print, encode, decode and evaluate deeply on the default stack
// and on a 256 KiB thread: each map and set walk that calls into its keys
// and values continues on a stack segment where the stack runs low.

#include <gtest/gtest.h>

#include <compare>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include <basis/binary.hpp>
#include <basis/hashable.hpp>
#include <basis/lazy.hpp>
#include <basis/nfdata.hpp>
#include <basis/show.hpp>
#include <hashgrove/lazy.hpp>
#include <hashgrove/set.hpp>
#include <hashgrove/strict.hpp>

#include "deep_values.hpp"
#include "depth_check.hpp"

namespace deep_values_test {

// Each type's comparisons go through its container's; they are declared
// before the container is, as the container's own comparisons ask for them.
struct MapTree;
struct SetNode;
bool operator==(const MapTree& a, const MapTree& b);
std::weak_ordering operator<=>(const MapTree& a, const MapTree& b);
bool operator==(const SetNode& a, const SetNode& b);
std::weak_ordering operator<=>(const SetNode& a, const SetNode& b);

// A trie node: its children by key.
struct MapTree {
  hashgrove::HashMap<std::int64_t, MapTree> kids;
};

// A node whose children are a set of nodes.
struct SetNode {
  hashgrove::HashSet<SetNode> kids;
};

bool operator==(const MapTree& a, const MapTree& b) { return a.kids == b.kids; }
std::weak_ordering operator<=>(const MapTree& a, const MapTree& b) { return a.kids <=> b.kids; }
bool operator==(const SetNode& a, const SetNode& b) { return a.kids == b.kids; }
std::weak_ordering operator<=>(const SetNode& a, const SetNode& b) { return a.kids <=> b.kids; }

}  // namespace deep_values_test

template <>
struct basis::Hashable<deep_values_test::MapTree> {
  static std::int64_t hashWithSalt(std::int64_t s, const deep_values_test::MapTree& t) {
    return basis::hashWithSalt(s, t.kids);
  }
  static std::int64_t hash(const deep_values_test::MapTree& t) { return basis::hash(t.kids); }
};
template <>
struct basis::Show<deep_values_test::MapTree> : basis::ShowDefaults<deep_values_test::MapTree> {
  static void showsPrec(int d, const deep_values_test::MapTree& t, std::string& out) {
    basis::showConstructor(d, out, "Tree", t.kids);
  }
};
template <>
struct basis::NFData<deep_values_test::MapTree> {
  static void rnf(const deep_values_test::MapTree& t) { basis::rnf(t.kids); }
};
// The pairs as a list, each value forced.
template <>
struct basis::Binary<deep_values_test::MapTree> : basis::BinaryDefaults<deep_values_test::MapTree> {
  using Pair = std::pair<std::int64_t, deep_values_test::MapTree>;
  static void put(const deep_values_test::MapTree& t, basis::binary::Put& p) {
    basis::binary::putListWith(
        [](const auto& kv, basis::binary::Put& q) { basis::Binary<Pair>::put(Pair(kv.first, kv.second.force()), q); },
        hashgrove::lazy::toList(t.kids), p);
  }
  static std::optional<deep_values_test::MapTree> get(basis::binary::Get& g) {
    auto pairs = basis::binary::getList<Pair>(g);
    if (!pairs) return std::nullopt;
    return deep_values_test::MapTree{hashgrove::strict::fromList(*pairs)};
  }
};

template <>
struct basis::Hashable<deep_values_test::SetNode> {
  static std::int64_t hashWithSalt(std::int64_t s, const deep_values_test::SetNode& n) {
    return basis::hashWithSalt(s, n.kids);
  }
  static std::int64_t hash(const deep_values_test::SetNode& n) { return basis::hash(n.kids); }
};
template <>
struct basis::Show<deep_values_test::SetNode> : basis::ShowDefaults<deep_values_test::SetNode> {
  static void showsPrec(int d, const deep_values_test::SetNode& n, std::string& out) {
    basis::showConstructor(d, out, "Node", n.kids);
  }
};
template <>
struct basis::NFData<deep_values_test::SetNode> {
  static void rnf(const deep_values_test::SetNode& n) { basis::rnf(n.kids); }
};
template <>
struct basis::Binary<deep_values_test::SetNode> : basis::BinaryDefaults<deep_values_test::SetNode> {
  static void put(const deep_values_test::SetNode& n, basis::binary::Put& p) {
    basis::binary::putList<deep_values_test::SetNode>(hashgrove::set::toList(n.kids), p);
  }
  static std::optional<deep_values_test::SetNode> get(basis::binary::Get& g) {
    auto xs = basis::binary::getList<deep_values_test::SetNode>(g);
    if (!xs) return std::nullopt;
    return deep_values_test::SetNode{hashgrove::set::fromList(*xs)};
  }
};

namespace deep_values_test {
namespace {

struct MapTrees {
  using T = MapTree;
  static T leaf() { return T{}; }
  static T wrap(T inner) { return T{hashgrove::strict::insert(0, std::move(inner), hashgrove::HashMap<std::int64_t, T>())}; }
  static T wrapDeferred(T inner) {
    return T{hashgrove::lazy::insert(0, basis::Lazy<T>::defer([x = std::move(inner)] {
                                       ++deep_values::computed;
                                       return x;
                                     }),
                                     hashgrove::HashMap<std::int64_t, T>())};
  }
  static constexpr std::string_view open = "Tree (fromList [(0,";
  static constexpr std::string_view bottom = "Tree (fromList [])";
  static constexpr std::string_view close = ")])";
};

struct SetNodes {
  using T = SetNode;
  static T leaf() { return T{}; }
  static T wrap(T inner) { return T{hashgrove::set::singleton(inner)}; }
  static constexpr std::string_view open = "Node (fromList [";
  static constexpr std::string_view bottom = "Node (fromList [])";
  static constexpr std::string_view close = "])";
};

// A test per operation of each type, so that the operations run side by side.
class DeepValues : public testing::TestWithParam<depth_check::Row> {};

TEST_P(DeepValues, WalksAtAnyDepth) { EXPECT_EQ(depth_check::failuresOnEveryStack(GetParam()), ""); }

INSTANTIATE_TEST_SUITE_P(MapNestedInItsValues, DeepValues, testing::ValuesIn(deep_values::rows<MapTrees>()),
                         depth_check::CaseName());
INSTANTIATE_TEST_SUITE_P(SetNestedInItsElements, DeepValues, testing::ValuesIn(deep_values::rows<SetNodes>()),
                         depth_check::CaseName());

}  // namespace
}  // namespace deep_values_test
