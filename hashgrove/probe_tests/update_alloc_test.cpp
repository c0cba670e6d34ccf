// Single-key updates of a key whose pair a branch holds allocate exactly the
// new branches of the key's path: the pair is read and rewritten where the
// branch holds it, with no Leaf made for it on the way. A program of its
// own, since it replaces malloc for the whole process to count allocations
// (under the sanitizers, which keep their own allocator, it is skipped).

#include <gtest/gtest.h>

#include "failing_malloc.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <hashgrove/internal/debug.hpp>
#include <hashgrove/lazy.hpp>
#include <hashgrove/strict.hpp>

#include "test_key.hpp"

namespace {

using hashgrove::testing::Key;
using hashgrove::testing::key;
using Map = hashgrove::HashMap<Key, int>;
using LazyInt = basis::Lazy<int>;
namespace lazy = hashgrove::lazy;
namespace strict = hashgrove::strict;

// The allocations f makes.
template <class F>
long allocationsOf(F&& f) {
#ifdef FAILING_MALLOC
  constexpr long kMany = 1L << 40;
  failedOne = false;
  allocationsLeft = kMany;
  f();
  const long used = kMany - allocationsLeft;
  allocationsLeft = -1;
  return used;
#else
  f();
  return 0;
#endif
}

// Hashes of fragments (low five bits first).
constexpr std::uint64_t hashOf(std::uint64_t f0, std::uint64_t f1, std::uint64_t f2 = 0) {
  return f0 | f1 << 5 | f2 << 10;
}

// A map of keys held as pairs at several depths, and the key to update.
struct Case {
  std::string name;
  std::function<Map()> build;  // a new map, held once
  Key k;
  long branches;  // the branches on k's path, which an update copies
};

// A map held once of keys 1, 2, ... with the hashes given, in turn; key i
// is bound to i.
Map keysWithHashes(const std::vector<std::uint64_t>& hashes) {
  Map m;
  for (std::size_t i = 0; i < hashes.size(); ++i) {
    const auto id = static_cast<int>(i) + 1;
    m = lazy::insert(key(id, hashes[i]), id, std::move(m));
  }
  return m;
}

// Keys 1 to 3 under fragment 1 of the root (a branch of three pairs at
// shift 5), key 4 a pair of the root.
Map twoLevels() { return keysWithHashes({hashOf(1, 2), hashOf(1, 3), hashOf(1, 5), hashOf(4, 0)}); }
// A Full root of 32 pairs: key f + 1 at fragment f.
Map fullOfPairs() {
  std::vector<std::uint64_t> hashes;
  for (std::uint64_t f = 0; f < 32; ++f) hashes.push_back(f);
  return keysWithHashes(hashes);
}

const Case cases[] = {
    {"pair two branches down", twoLevels, key(2, hashOf(1, 3)), 2},
    {"pair of the root", twoLevels, key(4, hashOf(4, 0)), 1},
    {"pair of a full root", fullOfPairs, key(8, 7), 1},
};

// An update of k in m that adds one to its value, in the form for a map
// the caller keeps (`kept`) and for a map handed over (`moved`), and the
// allocations it makes beyond the path's branches: a lazy combination
// allocates the cell of its deferred value.
struct Update {
  std::string name;
  std::function<Map(const Key&, const Map&)> kept;
  std::function<Map(const Key&, Map&&)> moved;
  long cells;
};

// Both forms of the update f(k, m), which takes m as it is given.
template <class F>
Update bothForms(std::string name, F f, long cells) {
  return {std::move(name), [f](const Key& k, const Map& m) { return f(k, m); },
          [f](const Key& k, Map&& m) { return f(k, std::move(m)); }, cells};
}

int plusOne(int v) { return v + 1; }
int sum(int a, int b) { return a + b; }

#define GIVEN(m) std::forward<decltype(m)>(m)
const Update updates[] = {
    bothForms("lazy adjust", [](const Key& k, auto&& m) { return lazy::adjust(plusOne, k, GIVEN(m)); }, 1),
    bothForms("strict adjust", [](const Key& k, auto&& m) { return strict::adjust(plusOne, k, GIVEN(m)); }, 0),
    bothForms("lazy insertWith", [](const Key& k, auto&& m) { return lazy::insertWith(sum, k, 1, GIVEN(m)); }, 1),
    bothForms("strict insertWith", [](const Key& k, auto&& m) { return strict::insertWith(sum, k, 1, GIVEN(m)); }, 0),
    bothForms("lazy alter to a value",
              [](const Key& k, auto&& m) {
                return lazy::alter([](std::optional<LazyInt> v) { return std::optional(v->force() + 1); }, k,
                                   GIVEN(m));
              },
              0),
    bothForms("strict alter to a value",
              [](const Key& k, auto&& m) {
                return strict::alter([](std::optional<LazyInt> v) { return std::optional(v->force() + 1); }, k,
                                     GIVEN(m));
              },
              0),
    bothForms("lazy update to a value",
              [](const Key& k, auto&& m) {
                return lazy::update([](const LazyInt& v) { return std::optional(v.force() + 1); }, k, GIVEN(m));
              },
              0),
    bothForms("strict update to a value",
              [](const Key& k, auto&& m) {
                return strict::update([](const LazyInt& v) { return std::optional(v.force() + 1); }, k, GIVEN(m));
              },
              0),
    bothForms("insertWithKey",
              [](const Key& k, auto&& m) {
                return hashgrove::internal::unsafeInsertWithKey<Key, int>(
                    [](const Key&, const LazyInt& a, const LazyInt& b) { return a.force() + b.force(); }, k, 1,
                    GIVEN(m));
              },
              0),
    bothForms("insert", [](const Key& k, auto&& m) { return lazy::insert(k, *m.find(k) + 1, GIVEN(m)); }, 0),
};
#undef GIVEN

// The moved form copies none of the branches: the pair is rewritten where
// its branch holds it, and nothing is allocated but a lazy combination's
// deferred value.
TEST(UpdateAllocation, AnUpdateOfAPairHeldInABranchCopiesOnlyThePathsBranches) {
#ifndef FAILING_MALLOC
  GTEST_SKIP() << "allocations are not counted under the sanitizers";
#endif
  for (const Case& c : cases) {
    for (const Update& u : updates) {
      const Map m = c.build();
      Map r;
      const long made = allocationsOf([&] { r = u.kept(c.k, m); });
      EXPECT_EQ(made, c.branches + u.cells) << u.name << ", " << c.name;
      EXPECT_TRUE(hashgrove::internal::debug::valid(r).isValid()) << u.name << ", " << c.name;
      EXPECT_EQ(lazy::size(r), lazy::size(m)) << u.name << ", " << c.name;
      EXPECT_EQ(*r.find(c.k), *m.find(c.k) + 1) << u.name << ", " << c.name;

      Map once = c.build();
      const long madeInPlace = allocationsOf([&] { once = u.moved(c.k, std::move(once)); });
      EXPECT_EQ(madeInPlace, u.cells) << "moved " << u.name << ", " << c.name;
      EXPECT_TRUE(hashgrove::internal::debug::valid(once).isValid()) << "moved " << u.name << ", " << c.name;
      EXPECT_EQ(once, r) << "moved " << u.name << ", " << c.name;
    }
  }
}

// A root of two children (key 3 a pair, fragment 1 a branch of two pairs).
Map twoPairsUnderTheRoot() { return keysWithHashes({hashOf(1, 2), hashOf(1, 3), hashOf(4, 0)}); }

// A root of two children (key 3 a pair, fragment 1 a branch of one child)
// over a branch of two pairs: keys 1 and 2 part at shift 10.
Map pairsUnderAChain() { return keysWithHashes({hashOf(1, 2, 3), hashOf(1, 2, 4), hashOf(4, 0)}); }

// Removals of such a pair copy the path's branches, collapsed as deletion
// collapses them, and nothing more: where a branch keeps only the other
// pair, that pair is copied straight into the nearest branch above that
// keeps two children, with no Leaf made for it on the way.
TEST(UpdateAllocation, ARemovalOfAPairHeldInABranchCopiesOnlyThePathsBranches) {
#ifndef FAILING_MALLOC
  GTEST_SKIP() << "allocations are not counted under the sanitizers";
#endif
  struct Removal {
    const char* name;
    std::function<Map(const Key&, const Map&)> run;
  };
  const Removal removals[] = {
      {"delete", [](const Key& k, const Map& m) { return lazy::delete_(k, m); }},
      {"alter to nothing",
       [](const Key& k, const Map& m) {
         return lazy::alter([](std::optional<LazyInt>) { return std::optional<int>(); }, k, m);
       }},
      {"update to nothing",
       [](const Key& k, const Map& m) {
         return lazy::update([](const LazyInt&) { return std::optional<int>(); }, k, m);
       }},
  };
  std::vector<Case> wheres(std::begin(cases), std::end(cases));
  wheres.push_back({"pair beside one other in its branch", twoPairsUnderTheRoot, key(2, hashOf(1, 3)), 1});
  wheres.push_back({"pair beside one other under a one-child branch", pairsUnderAChain, key(1, hashOf(1, 2, 3)), 1});
  for (const Case& c : wheres) {
    for (const Removal& r : removals) {
      const Map m = c.build();
      Map out;
      const long made = allocationsOf([&] { out = r.run(c.k, m); });
      EXPECT_EQ(made, c.branches) << r.name << ", " << c.name;
      EXPECT_TRUE(hashgrove::internal::debug::valid(out).isValid()) << r.name << ", " << c.name;
      EXPECT_FALSE(lazy::member(c.k, out)) << r.name << ", " << c.name;
      EXPECT_EQ(lazy::size(out) + 1, lazy::size(m)) << r.name << ", " << c.name;
      for (const auto& [k, v] : m) {
        if (!(k == c.k)) {
          EXPECT_EQ(*out.find(k), v.force()) << r.name << ", " << c.name;
        }
      }
    }
  }
}

// A map held once is written in place down to the branch holding the pair,
// which rewrites the pair where it holds it.
TEST(UpdateAllocation, AnInsertIntoAMovedMapRewritesThePairWhereItIsHeld) {
#ifndef FAILING_MALLOC
  GTEST_SKIP() << "allocations are not counted under the sanitizers";
#endif
  for (const Case& c : cases) {
    Map m = c.build();
    const long made = allocationsOf([&] { m = lazy::insert(c.k, 7, std::move(m)); });
    EXPECT_EQ(made, 0) << c.name;
    EXPECT_TRUE(hashgrove::internal::debug::valid(m).isValid()) << c.name;
    EXPECT_EQ(*m.find(c.k), 7) << c.name;
  }
}

// The nodes of t: kinds, bitmaps, and which children are pairs.
std::string shape(const Map& t) {
  using hashgrove::internal::Kind;
  switch (t.kind()) {
    case Kind::Empty:
      return "E";
    case Kind::Leaf:
      return "L";
    case Kind::Collision:
      return "C" + std::to_string(t.bucketSize());
    case Kind::BitmapIndexed:
    case Kind::Full: {
      std::string out = (t.kind() == Kind::Full ? "F" : "B") + std::to_string(t.bitmap()) + "(";
      for (std::int64_t i = 0; i < t.childCount(); ++i) out += t.childIsPair(i) ? "p " : shape(t.subChild(i)) + " ";
      return out + ")";
    }
  }
  return "?";
}

// A removal from a map held once reads the pair where it is held and
// collapses in place: nothing is allocated where the branch keeps two
// children or more; where the branch keeps only the other pair, that pair
// moves up into the nearest branch that keeps two children, whose block
// alone is laid out anew, as the persistent removal collapses the trie.
TEST(UpdateAllocation, ARemovalOfAPairHeldInABranchOfAMovedMapMakesNoLeaf) {
#ifndef FAILING_MALLOC
  GTEST_SKIP() << "allocations are not counted under the sanitizers";
#endif
  struct Removal {
    const char* name;
    std::function<Map(const Key&, Map)> run;
  };
  const Removal removals[] = {
      {"delete", [](const Key& k, Map m) { return lazy::delete_(k, std::move(m)); }},
      {"lazy alter to nothing",
       [](const Key& k, Map m) {
         return lazy::alter([](std::optional<LazyInt>) { return std::optional<int>(); }, k, std::move(m));
       }},
      {"strict alter to nothing",
       [](const Key& k, Map m) {
         return strict::alter([](std::optional<LazyInt>) { return std::optional<int>(); }, k, std::move(m));
       }},
      {"lazy update to nothing",
       [](const Key& k, Map m) {
         return lazy::update([](const LazyInt&) { return std::optional<int>(); }, k, std::move(m));
       }},
      {"strict update to nothing",
       [](const Key& k, Map m) {
         return strict::update([](const LazyInt&) { return std::optional<int>(); }, k, std::move(m));
       }},
  };
  struct Where {
    std::string name;
    std::function<Map()> build;
    Key k;
    long blocks;
  };
  std::vector<Where> wheres;
  for (const Case& c : cases) wheres.push_back({c.name, c.build, c.k, 0});
  wheres.push_back({"pair beside another under a one-child branch", pairsUnderAChain, key(1, hashOf(1, 2, 3)), 1});
  for (const Where& w : wheres) {
    for (const Removal& r : removals) {
      Map m = w.build();
      const Map expected = lazy::delete_(w.k, w.build());
      const long made = allocationsOf([&] { m = r.run(w.k, std::move(m)); });
      EXPECT_EQ(made, w.blocks) << r.name << ", " << w.name;
      EXPECT_TRUE(hashgrove::internal::debug::valid(m).isValid()) << r.name << ", " << w.name;
      EXPECT_EQ(shape(m), shape(expected)) << r.name << ", " << w.name;
      EXPECT_EQ(m, expected) << r.name << ", " << w.name;
    }
  }
}


// A removal from a two-key bucket of a moved map, the bucket a child of the
// root or of a branch below it, with the n-th allocation failing for every
// n until the removal completes: std::bad_alloc leaves the map with all its
// pairs and a valid trie (the lone pair is copied into the new branch before
// anything of the map is written).
TEST(UpdateAllocation, AFailedAllocationInARemovalFromABucketOfAMovedMapLeavesItWhole) {
#ifndef FAILING_MALLOC
  GTEST_SKIP() << "allocations cannot be failed under the sanitizers";
#else
  struct Removal {
    const char* name;
    std::function<Map(const Key&, Map&&)> run;
  };
  const Removal removals[] = {
      {"lazy delete", [](const Key& k, Map&& m) { return lazy::delete_(k, std::move(m)); }},
      {"lazy update to nothing",
       [](const Key& k, Map&& m) {
         return lazy::update([](const LazyInt&) { return std::optional<int>(); }, k, std::move(m));
       }},
      {"lazy alter to nothing",
       [](const Key& k, Map&& m) {
         return lazy::alter([](std::optional<LazyInt>) { return std::optional<int>(); }, k, std::move(m));
       }},
      {"strict update to nothing",
       [](const Key& k, Map&& m) {
         return strict::update([](const LazyInt&) { return std::optional<int>(); }, k, std::move(m));
       }},
      {"strict alter to nothing",
       [](const Key& k, Map&& m) {
         return strict::alter([](std::optional<LazyInt>) { return std::optional<int>(); }, k, std::move(m));
       }},
  };
  struct Where {
    const char* name;
    std::vector<std::uint64_t> hashes;  // keys 1, 2, ...: keys 1 and 2 share a hash
  };
  const Where wheres[] = {
      {"a bucket of the root beside a pair", {hashOf(1, 2), hashOf(1, 2), hashOf(4, 0)}},
      {"a bucket beside pairs of the root", {hashOf(1, 2), hashOf(1, 2), hashOf(4, 0), hashOf(5, 0), hashOf(6, 1)}},
      {"a bucket in a branch beside a pair", {hashOf(1, 2), hashOf(1, 2), hashOf(1, 3), hashOf(4, 0)}},
  };
  for (const Where& w : wheres) {
    for (const Removal& r : removals) {
      bool completed = false;
      for (long n = 0; n < 100 && !completed; ++n) {
        Map m = keysWithHashes(w.hashes);
        const Map expected = keysWithHashes(w.hashes);
        failedOne = false;
        failing = Failing::Once;
        allocationsLeft = n;
        try {
          m = r.run(key(1, w.hashes[0]), std::move(m));
          completed = !failedOne;
        } catch (const std::bad_alloc&) {
        }
        allocationsLeft = -1;
        if (!completed) {
          ASSERT_TRUE(hashgrove::internal::debug::valid(m).isValid()) << r.name << ", " << w.name << ", " << n;
          ASSERT_EQ(m, expected) << r.name << ", " << w.name << ": allocation " << n << " failed";
        } else {
          EXPECT_FALSE(lazy::member(key(1, w.hashes[0]), m)) << r.name << ", " << w.name;
          EXPECT_EQ(lazy::size(m) + 1, lazy::size(expected)) << r.name << ", " << w.name;
        }
      }
      EXPECT_TRUE(completed) << r.name << ", " << w.name;
    }
  }
#endif
}

}  // namespace
