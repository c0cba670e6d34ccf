// Lookup: every lookup, bucket positions, laziness and the `at` error.

#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <hashgrove/internal.hpp>
#include <hashgrove/internal/debug.hpp>
#include <hashgrove/lazy.hpp>

#include "depth_check.hpp"
#include "test_key.hpp"

namespace hashgrove::internal {
namespace {

using testing::Key;
using testing::key;
using Map = HashMap<Key, int>;

basis::Lazy<int> failingValue() {
  return basis::Lazy<int>::defer([]() -> int { throw std::runtime_error("value forced"); });
}

Map threeColliding() {
  Map m;
  for (int i = 1; i <= 3; ++i) m = insert(key(i, 99), i * 10, m);
  return m;
}

TEST(Lookup, EmptyMapHashesTheKeyAndFindsNothing) {
  Key::resetCounts();
  EXPECT_FALSE(lookup(key(1), Map()).has_value());
  EXPECT_EQ(Key::hashCalls, 1);
  EXPECT_EQ(Key::equalityCalls, 0);
  // A hash of 0 equals the empty node's unused word: still nothing found.
  EXPECT_FALSE(member(key(0), Map()));
  EXPECT_FALSE(lookupRecordCollision_raw(0, key(0), Map()));
  EXPECT_EQ(Key::equalityCalls, 0);
}

TEST(Lookup, ReportsLeafPositionMinusOneAndBucketSlot) {
  Map leaf = insert(key(4), 40, Map());
  auto r = lookupRecordCollision(4, key(4), leaf);
  ASSERT_TRUE(r.isPresent());
  EXPECT_EQ(r.position(), -1);
  EXPECT_EQ(r.value().force(), 40);

  Map bucket = threeColliding();
  ASSERT_EQ(bucket.kind(), Kind::Collision);
  auto hit = lookupRecordCollision_raw(99, key(3, 99), bucket);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit.position, 2);
  EXPECT_EQ(hit.value->force(), 30);
  EXPECT_FALSE(lookupRecordCollision(99, key(4, 99), bucket).isPresent());
}

TEST(Lookup, EqualHashDifferentKeyComparesOnce) {
  Map m = insert(key(1, 5), 1, Map());
  Key::resetCounts();
  EXPECT_FALSE(member(key(2, 5), m));
  EXPECT_EQ(Key::equalityCalls, 1);
}

TEST(Lookup, BucketSlotsAfterTheMatchAreNotCompared) {
  Map m = threeColliding();
  Key::resetCounts();
  EXPECT_TRUE(member(key(1, 99), m));
  EXPECT_EQ(Key::equalityCalls, 1);
}

TEST(Lookup, NeverForcesTheStoredValue) {
  Map m = insert(key(1), failingValue(), Map());
  EXPECT_TRUE(member(key(1), m));
  auto v = lookup(key(1), m);
  ASSERT_TRUE(v.has_value());
  EXPECT_FALSE(v->isEvaluated());
  EXPECT_THROW(v->force(), std::runtime_error);
  EXPECT_TRUE(atMaybe(m, key(1)).has_value());
}

TEST(Lookup, FindWithDefaultForcesOnlyWhatItReturns) {
  Map m = insert(key(1), 7, Map());
  EXPECT_EQ(findWithDefault(failingValue(), key(1), m), 7);
  EXPECT_EQ(lookupDefault(failingValue(), key(1), m), 7);
  EXPECT_EQ(findWithDefault(9, key(2), m), 9);
  EXPECT_EQ(lookupDefault(9, key(2), m), 9);
}

// Hashes built fragment by fragment: the first of the 13 any of 0..31 (so that
// a root of many keys is Full), every other one 0, 1, 30 or 31, so that paths
// share long prefixes, sparse nodes use their lowest and highest bitmap bits,
// and keys part as late as the last, four-bit fragment.
rc::Gen<std::uint64_t> pathHash() {
  return rc::gen::apply(
      [](std::uint64_t first, const std::vector<std::uint64_t>& rest) {
        std::uint64_t h = first;
        for (std::size_t i = 0; i < rest.size(); ++i) h |= rest[i] << (5 * (i + 1));
        return h;
      },
      rc::gen::inRange<std::uint64_t>(0, 32),
      rc::gen::container<std::vector<std::uint64_t>>(12, rc::gen::elementOf(std::vector<std::uint64_t>{0, 1, 30, 31})));
}

// Every lookup against the pairs the map was built from: key i has value i
// and the hash hashes[i % hashes.size()], so later keys collide with earlier
// ones; the first `present` keys are in the map (in input order, which is the
// order of a bucket), the others are probed as absent keys.
RC_GTEST_PROP(LookupModel, FindsExactlyThePresentKeysOnEveryShapeOfPath, ()) {
  const auto hashes = *rc::gen::nonEmpty(rc::gen::container<std::vector<std::uint64_t>>(pathHash()));
  const auto n = *rc::gen::inRange<std::size_t>(1, 3 * hashes.size() + 1);
  const auto present = *rc::gen::inRange<std::size_t>(0, n + 1);
  std::vector<Key> keys;
  std::vector<std::pair<Key, int>> pairs;
  for (std::size_t i = 0; i < n; ++i) {
    keys.push_back(key(static_cast<std::int64_t>(i), hashes[i % hashes.size()]));
    if (i < present) pairs.emplace_back(keys.back(), static_cast<int>(i));
  }
  const Map m = fromList(pairs);
  for (std::size_t i = 0; i < n; ++i) {
    const Key& k = keys[i];
    const auto found = lookup(k, m);
    const LookupHit<int> hit = lookupRecordCollision_raw(k.hash, k, m);
    RC_ASSERT(member(k, m) == (i < present));
    RC_ASSERT(found.has_value() == (i < present));
    RC_ASSERT(static_cast<bool>(hit) == (i < present));
    if (i >= present) continue;
    RC_ASSERT(found->force() == static_cast<int>(i));
    RC_ASSERT(hit.value->force() == static_cast<int>(i));
    // The position: -1 alone in a Leaf, else the rank among the present keys
    // of the same hash.
    const auto same = std::count_if(pairs.begin(), pairs.end(), [&](const auto& p) { return p.first.hash == k.hash; });
    const auto before = std::count_if(pairs.begin(), pairs.begin() + static_cast<std::ptrdiff_t>(i),
                                      [&](const auto& p) { return p.first.hash == k.hash; });
    RC_ASSERT(hit.position == (same == 1 ? -1 : before));
  }
}

// A chain of one-child branches down to one pair, each branch's bit the
// fragment of the hash at its level, as deep as the case says: a damaged trie
// past 13 levels. A lookup follows the fragments the updates use: the last,
// four-bit one (also with the hash's top bit set) and, past the hash's end,
// fragment 0.
TEST(Lookup, FollowsEveryFragmentOfTheHashAndZeroPastItsEnd) {
  struct Case {
    Hash hash;
    int depth;
  };
  const Case cases[] = {{0, 13},      {0, 15},      {~Hash{0}, 13}, {~Hash{0}, 16}, {Hash{1} << 63, 14},
                        {~Hash{0} >> 1, 15}, {0xf0f0f0f0f0f0f0f0, 13}, {0x0123456789abcdef, 17}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "hash " << c.hash << ", depth " << c.depth);
    Map t = Leaf<Key, int>(c.hash, L<Key, int>{key(1, c.hash), 10});
    for (int level = c.depth - 1; level >= 0; --level) {
      t = BitmapIndexed<Key, int>(mask(c.hash, bitsPerSubkey * level), array::singleton(t));
    }
    const auto found = lookup(key(1, c.hash), t);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->force(), 10);
    EXPECT_TRUE(member(key(1, c.hash), t));
    const LookupHit<int> hit = lookupRecordCollision_raw(c.hash, key(1, c.hash), t);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit.position, -1);
    EXPECT_FALSE(member(key(2, c.hash), t));
    // Another last fragment, or another fragment at the top of the chain.
    EXPECT_FALSE(member(key(3, c.hash ^ (Hash{1} << 61)), t));
    EXPECT_FALSE(member(key(4, c.hash ^ 1), t));
  }
}

// Keys that are their own hashes and part only late: any low six bits (the
// first fragment and one bit of the second), bits 6..59 all clear, one set
// or all set, and any top four bits (the last fragment, the sign bit among
// them). Paths run twelve levels deep to a branch of the four-bit fragment,
// and a key of all 64 bits set occurs.
rc::Gen<std::int64_t> deepKey() {
  return rc::gen::apply(
      [](std::uint64_t low, std::uint64_t middle, std::uint64_t top) {
        return static_cast<std::int64_t>(low | middle | (top << 60));
      },
      rc::gen::inRange<std::uint64_t>(0, 64),
      rc::gen::elementOf(std::vector<std::uint64_t>{0, std::uint64_t{1} << 6, std::uint64_t{1} << 55,
                                                    (~std::uint64_t{0} >> 4) & ~std::uint64_t{63}}),
      rc::gen::inRange<std::uint64_t>(0, 16));
}

// Removals and insertions of deep keys, persistent or on a moved map, under
// a root that is an ordinary branch, a Full branch of nodes, or two levels of
// Full branches of nodes (keys f and f with the sign bit set, for every f
// below 32 or 1024: each child of those branches is a chain of one-child
// branches down to the last fragment). After every step the map's size and
// each lookup agree with a model on the step's key, on every key the steps
// named, and on a rotating 32nd of the base keys (each of them in any 32
// steps); on every base key too after every 32nd step and the last. The map
// passes the validator after every 8th step and the last.
RC_GTEST_PROP(LookupModel, DeepPathsWithTheTopBitsSetUnderEveryKindOfRoot, ()) {
  using IntMap = HashMap<std::int64_t, int>;
  using Model = std::map<std::int64_t, int>;
  enum class Op { Insert, Delete, AlterToNothing, UpdateToNothing, DeleteKeyExists };
  struct Step {
    Op op;
    bool moved;
    std::int64_t k;
  };
  const int fullLevels = *rc::gen::inRange(0, 3);
  const std::int64_t sign = std::numeric_limits<std::int64_t>::min();
  IntMap m;
  Model model;
  std::vector<std::int64_t> probes;
  const std::int64_t base = fullLevels == 0 ? 0 : fullLevels == 1 ? 32 : 1024;
  for (std::int64_t f = 0; f < base; ++f) {
    for (const std::int64_t k : {f, f | sign}) {
      m = insert(k, static_cast<int>(k & 0xffff), std::move(m));
      model[k] = static_cast<int>(k & 0xffff);
      probes.push_back(k);
    }
  }
  if (fullLevels > 0) RC_ASSERT(m.node()->tag() == detail::kFullOfNodesTag);
  if (fullLevels > 1) RC_ASSERT(m.subChild(5).node()->tag() == detail::kFullOfNodesTag);
  const auto steps = *rc::gen::container<std::vector<Step>>(rc::gen::apply(
      [](int op, bool moved, std::int64_t k) { return Step{static_cast<Op>(op), moved, k}; },
      rc::gen::weightedElement<int>({{4, 0}, {3, 1}, {1, 2}, {1, 3}, {1, 4}}), rc::gen::arbitrary<bool>(),
      rc::gen::oneOf(deepKey(), rc::gen::elementOf(probes.empty() ? std::vector<std::int64_t>{-1} : probes))));
  // The base keys come first among the probes; the steps' keys follow. The
  // validator walks the whole map: every 8th step and the last.
  constexpr std::size_t kShare = 32;
  constexpr std::size_t kValidEvery = 8;
  const std::size_t baseProbes = probes.size();
  auto agrees = [&](std::int64_t k) {
    const auto it = model.find(k);
    const bool present = it != model.end();
    RC_ASSERT(member(k, m) == present);
    const auto found = lookup(k, m);
    RC_ASSERT(found.has_value() == present);
    const LookupHit<int> hit = lookupRecordCollision_raw(static_cast<Hash>(k), k, m);
    RC_ASSERT(static_cast<bool>(hit) == present);
    RC_ASSERT(findWithDefault(-1, k, m) == (present ? it->second : -1));
    if (!present) return;
    RC_ASSERT(found->force() == it->second);
    RC_ASSERT(hit.position == -1);
    RC_ASSERT(at(m, k) == it->second);
  };
  int value = 0;
  std::size_t step = 0;
  for (const Step& s : steps) {
    probes.push_back(s.k);
    const int v = ++value;
    auto nothing = [](const auto&...) { return std::optional<int>(); };
    switch (s.op) {
      case Op::Insert:
        m = s.moved ? insert(s.k, v, std::move(m)) : insert(s.k, v, m);
        model[s.k] = v;
        break;
      case Op::Delete:
        m = s.moved ? delete_(s.k, std::move(m)) : delete_(s.k, m);
        model.erase(s.k);
        break;
      case Op::AlterToNothing:
        m = s.moved ? alter(nothing, s.k, std::move(m)) : alter(nothing, s.k, m);
        model.erase(s.k);
        break;
      case Op::UpdateToNothing:
        m = s.moved ? update(nothing, s.k, std::move(m)) : update(nothing, s.k, m);
        model.erase(s.k);
        break;
      case Op::DeleteKeyExists: {
        const LookupHit<int> hit = lookupRecordCollision_raw(static_cast<Hash>(s.k), s.k, m);
        if (!hit) break;
        m = deleteKeyExists<std::int64_t, int>(hit.position, static_cast<Hash>(s.k), s.k, m);
        model.erase(s.k);
        break;
      }
    }
    ++step;
    const bool everyBaseKey = step % kShare == 0 || step == steps.size();
    if (everyBaseKey || step % kValidEvery == 0) RC_ASSERT(debug::valid(m).isValid());
    RC_ASSERT(size(m) == static_cast<std::int64_t>(model.size()));
    for (std::size_t i = 0; i < probes.size(); ++i) {
      if (everyBaseKey || i >= baseProbes || i % kShare == step % kShare) agrees(probes[i]);
    }
  }
}

// A lookup stops where its path leaves the branches: at a Leaf, a bucket, an
// Empty child or a loose branch (a damaged trie's), at the root or below a
// branch, and finds there what it found before the walk read no kind. The
// keys' ids have their high bits set, so that a key's bytes read as a
// branch's masks would send the walk on. In a forked child: such a walk
// crashes.
TEST(Lookup, StopsAtEveryNodeThatIsNotABranch) {
  const std::string report = depth_check::isolated(depth_check::Stack::Default, []() -> std::string {
    constexpr std::int64_t a = -1;                 // every bit set
    constexpr std::int64_t b = -0x100000000 + 7;  // the high half set
    const Hash h = 0x21;                           // fragments 1, 1, 0, ...
    auto kids = [](std::vector<Map> xs) { return array::fromList(static_cast<std::int64_t>(xs.size()), xs); };
    const Map leaf = singleton(key(a, h), 1);
    const Map bucket = insert(key(b, h), 2, leaf);
    if (bucket.kind() != Kind::Collision) return "no bucket";
    // Three children under a one-bit bitmap: a loose branch whose children
    // a lookup does not enter.
    const Map loose = BitmapIndexed<Key, int>(0b10, kids({leaf, leaf, leaf}));
    if (!isLooseBranch(loose)) return "not a loose branch";
    // A branch with its one child at fragment 1, and one pair beside it.
    auto over = [](const Map& child) {
      return insert(key(5, 0x5), 5, BitmapIndexed<Key, int>(0b10, array::singleton(child)));
    };
    struct Case {
      const char* name;
      Map trie;
      std::optional<int> atA, atB;
    };
    const Case cases[] = {
        {"a Leaf", leaf, 1, std::nullopt},
        {"a bucket", bucket, 1, 2},
        {"the empty map", Map(), std::nullopt, std::nullopt},
        {"a loose branch", loose, std::nullopt, std::nullopt},
        {"a bucket below a branch", over(bucket), 1, 2},
        {"an Empty child", over(Map()), std::nullopt, std::nullopt},
        {"a loose branch below a branch", over(loose), std::nullopt, std::nullopt},
    };
    std::string out;
    for (const Case& c : cases) {
      auto valueOf = [&](std::int64_t id) -> std::optional<int> {
        if (const basis::Lazy<int>* v = lookup_raw(key(id, h), c.trie)) return v->force();
        return std::nullopt;
      };
      // A hash whose every fragment is 31 reads the highest bit of every mask.
      if (valueOf(a) != c.atA || valueOf(b) != c.atB || member(key(9, h), c.trie) ||
          member(key(a, ~Hash{0}), c.trie)) {
        out += std::string(c.name) + ": wrong answer; ";
      }
    }
    return out;
  });
  EXPECT_EQ(report, "");
}

TEST(Lookup, AtRaisesKeyNotFoundWithItsCallSiteOnTop) {
  Map m = insert(key(1), 7, Map());
  EXPECT_EQ(at(m, key(1)), 7);
  const basis::CallSite callerSite{"lookupThing", "app", "Main", "Main.hs", 3, 1, 3, 9};
  try {
    (void)at(m, key(2), basis::CallStack{{callerSite}, false});
    FAIL() << "no exception";
  } catch (const basis::ErrorCall& e) {
    EXPECT_STREQ(e.what(), "Data.HashMap.Internal.(!): key not found");
    ASSERT_EQ(e.callStack().entries.size(), 2u);
    EXPECT_EQ(e.callStack().entries[0],
              (basis::CallSite{"error", "hashgrove", "Data.HashMap.Internal", "./Data/HashMap/Internal", 774, 16,
                               774, 21}));
    EXPECT_EQ(e.callStack().entries[1], callerSite);
  }
}

TEST(Lookup, AtLeavesAFrozenCallerChainUnchanged) {
  const basis::CallStack frozen{{basis::CallSite{"f", "app", "Main", "Main.hs", 1, 1, 1, 2}}, true};
  try {
    (void)at(Map(), key(2), frozen);
    FAIL() << "no exception";
  } catch (const basis::ErrorCall& e) {
    EXPECT_EQ(e.callStack(), frozen);
  }
}

// String keys compare their bytes inline: every length up to past the
// inline path's 16, a difference at every position, views against strings.
TEST(Lookup, StringKeysAreEqualExactlyWhenTheirBytesAre) {
  for (std::size_t n = 0; n <= 40; ++n) {
    std::string a;
    for (std::size_t i = 0; i < n; ++i) a.push_back(static_cast<char>('a' + i % 26));
    const std::string same = a;
    EXPECT_TRUE(sameKey(a, same)) << n;
    EXPECT_TRUE(sameKey(std::string_view(a), same)) << n;
    EXPECT_FALSE(sameKey(a, a + "x")) << n;
    EXPECT_FALSE(sameKey(std::string_view(a + "x"), a)) << n;
    for (std::size_t i = 0; i < n; ++i) {
      std::string b = a;
      b[i] = static_cast<char>(b[i] ^ 0x80);
      EXPECT_FALSE(sameKey(a, b)) << n << " " << i;
      EXPECT_FALSE(sameKey(std::string_view(b), a)) << n << " " << i;
    }
  }
}

TEST(Lookup, PublicModuleReexportsTheLookups) {
  auto m = lazy::insert(std::string("a"), 1, lazy::empty<std::string, int>());
  EXPECT_EQ(lazy::lookup("a", m)->force(), 1);
  EXPECT_TRUE(lazy::member("a", m));
  EXPECT_EQ(lazy::size(m), 1);
}

}  // namespace
}  // namespace hashgrove::internal
