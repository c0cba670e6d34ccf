// Aligning, zipping, unaligning and unzipping hash maps key by key.

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <hashgrove/internal/debug.hpp>
#include <hashgrove/lazy.hpp>
#include <juxtor/internal/hash_map.hpp>

#include "support.hpp"
#include "union_errors.hpp"

namespace {
namespace hash_map_test {

using namespace juxtor_test;

// A key whose full hash the test chooses, so that keys can collide.
struct Key {
  // Only id decides equality and order. hash is set separately so that tests can force distinct
  // keys into one bucket.
  std::int64_t id = 0;
  std::uint64_t hash = 0;
  // Two Keys with the same id are equal even if their hash fields differ; hash is read only by the
  // Hashable specialization.
  friend bool operator==(const Key& a, const Key& b) { return a.id == b.id; }
  [[maybe_unused]] friend auto operator<=>(const Key& a, const Key& b) { return a.id <=> b.id; }
};
// Multiplying by an odd constant is a bijection on 64-bit unsigned values, so distinct ids always
// get distinct hashes here.
Key key(std::int64_t id) { return Key{id, static_cast<std::uint64_t>(id) * 0x9e3779b97f4a7c15ull}; }
// Every colliding key has the same hash 42, so all such keys share one collision bucket.
Key colliding(std::int64_t id) { return Key{id, 42}; }

}  // namespace hash_map_test
}  // namespace

template <>
struct basis::Hashable<hash_map_test::Key> {
  // hash returns the chosen value as a signed integer, and hashWithSalt mixes the salt with that
  // same value, so hashing depends only on k.hash.
  static std::int64_t hash(const hash_map_test::Key& k) { return static_cast<std::int64_t>(k.hash); }
  static std::int64_t hashWithSalt(std::int64_t s, const hash_map_test::Key& k) { return basis::hashWithSalt(s, static_cast<std::int64_t>(k.hash)); }
};

namespace {
namespace hash_map_test {

using Map = hashgrove::HashMap<Key, int>;
using CMap = hashgrove::HashMap<Key, char>;
using T = These<int, char>;
using Tag = hashgrove::HashMapOf<Key>;

// HashMapOf<Key> must support align, unalign and unzip; these tests never call repeat for it.
static_assert(juxtor::AlignTag<Tag> && juxtor::UnalignTag<Tag> && juxtor::UnzipTag<Tag>);

template <class V>
hashgrove::HashMap<Key, V> mapOf(std::vector<std::pair<Key, V>> kvs) {
  // Builds the map through the lazy interface from the given pairs.
  return hashgrove::lazy::fromList(kvs);
}

// The map's pairs in key order, values forced.
template <class V>
std::map<std::int64_t, V> contents(const hashgrove::HashMap<Key, V>& m) {
  // A std::map keyed by id makes comparisons independent of the hash map's internal order. Forcing
  // each value means a failing value throws here.
  std::map<std::int64_t, V> out;
  for (const auto& [k, v] : hashgrove::lazy::toList(m)) out.emplace(k.id, basis::forced(v));
  return out;
}

template <class V>
void expectValid(const hashgrove::HashMap<Key, V>& m) {
  // Checks the map's structural invariants through the hashgrove debug validator, not just its
  // contents.
  EXPECT_TRUE(hashgrove::internal::debug::valid(m).isValid());
}

TEST(HashMapAlign, TagsEachKeyWithItsSides) {
  Map a = mapOf<int>({{key(1), 10}, {key(2), 20}});
  CMap b = mapOf<char>({{key(2), 'b'}, {key(3), 'c'}});
  // A key only in a becomes this_, one in both becomes these, and one only in b becomes that.
  auto r = juxtor::align(a, b);
  expectValid(r);
  EXPECT_EQ(contents(r), (std::map<std::int64_t, T>{{1, T::this_(10)}, {2, T::these(20, 'b')}, {3, T::that('c')}}));
}

TEST(HashMapAlign, AgainstTheEmptyMap) {
  Map a = mapOf<int>({{key(1), 10}, {key(2), 20}});
  using TI = These<int, int>;
  // Against the empty map every key is this_, and every key is that when the sides are swapped.
  // Two empty maps give an empty map, and aligning a with itself pairs every value with itself.
  EXPECT_EQ(contents(juxtor::align(a, Map())), (std::map<std::int64_t, TI>{{1, TI::this_(10)}, {2, TI::this_(20)}}));
  EXPECT_EQ(contents(juxtor::align(Map(), a)), (std::map<std::int64_t, TI>{{1, TI::that(10)}, {2, TI::that(20)}}));
  EXPECT_TRUE(hashgrove::lazy::null(juxtor::align(Map(), Map())));
  EXPECT_EQ(contents(juxtor::align(a, a)), (std::map<std::int64_t, TI>{{1, TI::these(10, 10)}, {2, TI::these(20, 20)}}));
  EXPECT_TRUE(hashgrove::lazy::null(juxtor::nil<Tag, int>()));
  // The empty results are the shared empty node itself.
  const auto* empty = Map().node();
  // Comparing node pointers checks identity, not just emptiness: empty results reuse the node of a
  // default-built map.
  EXPECT_EQ((juxtor::nil<Tag, int>()).node(), empty);
  EXPECT_EQ(juxtor::align(Map(), CMap()).node(), empty);
  // zip of the disjoint key sets {1, 2} and {3} is empty and reuses that same node.
  EXPECT_EQ(juxtor::zip(a, mapOf<char>({{key(3), 'c'}})).node(), empty);
}

TEST(HashMapAlign, CollidingKeysShareOneBucketLeftFirst) {
  // Two lone keys with equal hashes on opposite sides must merge into one bucket, with the left
  // key listed first.
  Map a = mapOf<int>({{colliding(1), 10}});
  CMap b = mapOf<char>({{colliding(2), 'x'}});
  auto r = juxtor::align(a, b);
  expectValid(r);
  auto pairs = hashgrove::lazy::toList(r);
  std::vector<std::pair<std::int64_t, T>> got;
  for (const auto& [k, v] : pairs) got.emplace_back(k.id, v.force());
  EXPECT_EQ(got, (std::vector<std::pair<std::int64_t, T>>{{1, T::this_(10)}, {2, T::that('x')}}));
  // Buckets on both sides with one key in common.
  Map c = mapOf<int>({{colliding(1), 1}, {colliding(3), 3}});
  // Key 3 is in both buckets, so it must come out as these while 1 and 4 keep their single sides.
  CMap d = mapOf<char>({{colliding(3), 'c'}, {colliding(4), 'd'}});
  auto both = juxtor::align(c, d);
  expectValid(both);
  EXPECT_EQ(contents(both), (std::map<std::int64_t, T>{{1, T::this_(1)}, {3, T::these(3, 'c')}, {4, T::that('d')}}));
  // The bucket keeps the union's order: a bucket's own order first, a lone
  // leaf's key updated in place or put at the end.
  struct Case {
    // left and right list the ids on each side. bucket is the expected iteration order of the
    // merged bucket with each key's side.
    std::vector<std::int64_t> left, right;
    std::vector<std::pair<std::int64_t, char>> bucket;  // key, side: L, R or B
  };
  // Traces: a lone left 1 against the bucket {2, 3} goes at the end, giving 2R, 3R, 1L. A lone 3
  // against {2, 3} updates 3 in place to B. Two buckets {1, 3} and {3, 4} give 1L, 3B, 4R.
  const Case cases[] = {
      {{1}, {2, 3}, {{2, 'R'}, {3, 'R'}, {1, 'L'}}},
      {{3}, {2, 3}, {{2, 'R'}, {3, 'B'}}},
      {{1, 2}, {3}, {{1, 'L'}, {2, 'L'}, {3, 'R'}}},
      {{1, 2}, {1}, {{1, 'B'}, {2, 'L'}}},
      {{1, 3}, {3, 4}, {{1, 'L'}, {3, 'B'}, {4, 'R'}}},
  };
  for (const Case& c : cases) {
    std::vector<std::pair<Key, int>> l;
    std::vector<std::pair<Key, char>> r;
    // The values do not matter here; only which side each key came from is checked.
    for (std::int64_t id : c.left) l.emplace_back(colliding(id), static_cast<int>(id));
    for (std::int64_t id : c.right) r.emplace_back(colliding(id), 'r');
    auto aligned = juxtor::align(mapOf<int>(l), mapOf<char>(r));
    expectValid(aligned);
    std::vector<std::pair<std::int64_t, char>> order;
    // Iterating the map directly yields the bucket's own order, which contents() would hide by
    // sorting on id.
    for (const auto& [k, v] : aligned) {
      const T& t = v.force();
      // This maps to L, That to R and These to B.
      order.emplace_back(k.id, t.isThis() ? 'L' : t.isThat() ? 'R' : 'B');
    }
    EXPECT_EQ(order, c.bucket);
  }
}

TEST(HashMapAlign, EvaluatesNoValue) {
  // Key 1 on the left holds a value that throws Boom only when forced; key 2 holds an ordinary 2.
  Map a = hashgrove::lazy::insert(key(1), failing<int>(), mapOf<int>({{key(2), 2}}));
  CMap b = mapOf<char>({{key(1), 'a'}, {key(3), 'c'}});
  // Aligning does not force the values. Only forcing key 1's result throws, and key 3, present
  // only in b, is unaffected.
  auto r = juxtor::align(a, b);
  EXPECT_THROW(hashgrove::lazy::lookup(key(1), r)->force(), Boom);
  EXPECT_EQ(hashgrove::lazy::lookup(key(3), r)->force(), T::that('c'));
  int calls = 0;
  // The comma expression counts the call and then returns isThese. The function runs only when a
  // key's value is forced.
  auto w = juxtor::alignWith([&calls](const T& t) { return ++calls, t.isThese(); }, a, b);
  EXPECT_EQ(calls, 0);
  // Key 2 is only in a, so its tag is This and the result is false after exactly one call.
  EXPECT_FALSE(hashgrove::lazy::lookup(key(2), w)->force());
  EXPECT_EQ(calls, 1);
}

TEST(HashMapAlign, IndexedFormPassesTheKey) {
  Map a = mapOf<int>({{key(1), 10}});
  CMap b = mapOf<char>({{key(2), 'b'}});
  // Key 1 is only on the left: 1 * 100 + 1 = 101. Key 2 is only on the right: 2 * 100 + 2 = 202.
  auto r = juxtor::ialignWith([](const Key& k, const T& t) { return k.id * 100 + (t.isThis() ? 1 : 2); }, a, b);
  EXPECT_EQ(contents(r), (std::map<std::int64_t, std::int64_t>{{1, 101}, {2, 202}}));
}

TEST(HashMapZip, KeepsTheKeysOfBothMaps) {
  // Spread and colliding keys are mixed so the intersection is exercised both across branches and
  // inside a bucket.
  Map a = mapOf<int>({{key(1), 10}, {key(2), 20}, {colliding(5), 5}});
  CMap b = mapOf<char>({{key(2), 'b'}, {key(3), 'c'}, {colliding(5), 'e'}, {colliding(6), 'f'}});
  auto z = juxtor::zip(a, b);
  expectValid(z);
  // Only keys in both maps survive: 2 and colliding 5. Colliding 6 is only in b and is dropped
  // with its bucket partner.
  EXPECT_EQ(contents(z), (std::map<std::int64_t, std::pair<int, char>>{{2, {20, 'b'}}, {5, {5, 'e'}}}));
  EXPECT_TRUE(hashgrove::lazy::null(juxtor::zip(mapOf<int>({{key(1), 1}}), mapOf<int>({{key(2), 2}}))));
  // The indexed form receives each shared key. For key 2 the result is 2 + 20 + 'b', and for key 5
  // it is 5 + 5 + 'e'.
  auto zi = juxtor::izipWith([](const Key& k, int x, char c) { return k.id + x + c; }, a, b);
  EXPECT_EQ(contents(zi), (std::map<std::int64_t, std::int64_t>{{2, 2 + 20 + 'b'}, {5, 5 + 5 + 'e'}}));
  // zipWith applies f during the call.
  EXPECT_THROW(juxtor::zipWith([](int, char) -> int { throw Boom(); }, a, b), Boom);
}

TEST(HashMapUnalign, SplitsTheSides) {
  using TI = These<int, int>;
  // Every value is this_, so everything goes to the left map and the right map is empty.
  auto m = mapOf<TI>({{key(1), TI::this_(1)}, {key(2), TI::this_(2)}});
  auto [l, r] = juxtor::unalign(m);
  EXPECT_EQ(contents(l), (std::map<std::int64_t, int>{{1, 1}, {2, 2}}));
  EXPECT_TRUE(hashgrove::lazy::null(r));
  // this_ goes left, that goes right and these goes to both. The colliding keys 3 and 4 split one
  // bucket between the two results.
  auto mixed = mapOf<TI>({{key(1), TI::this_(1)}, {key(2), TI::that(2)}, {colliding(3), TI::these(3, 4)},
                          {colliding(4), TI::that(5)}});
  auto [l2, r2] = juxtor::unalign(mixed);
  expectValid(l2);
  expectValid(r2);
  EXPECT_EQ(contents(l2), (std::map<std::int64_t, int>{{1, 1}, {3, 3}}));
  EXPECT_EQ(contents(r2), (std::map<std::int64_t, int>{{2, 2}, {3, 4}, {4, 5}}));
  // Unlike align, unalignWith applies the function during the call, so x == 2 makes the call
  // itself throw.
  EXPECT_THROW(juxtor::unalignWith([](int x) -> TI { if (x == 2) throw Boom(); return TI::this_(x); },
                                   mapOf<int>({{key(1), 1}, {key(2), 2}})),
               Boom);
}

TEST(HashMapUnzip, SplitsThePairsWithoutEvaluating) {
  // Unzipping the empty map gives two empty maps.
  auto [l, r] = juxtor::unzip(hashgrove::HashMap<Key, std::pair<int, char>>());
  EXPECT_TRUE(hashgrove::lazy::null(l) && hashgrove::lazy::null(r));
  int calls = 0;
  // The function is deferred and shared: no calls until contents() forces values. Two keys give
  // two calls, although four values are read.
  auto [a, b] = juxtor::unzipWith([&calls](int x) { return ++calls, std::pair(x, -x); },
                                  mapOf<int>({{key(1), 1}, {key(2), 2}}));
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(contents(a), (std::map<std::int64_t, int>{{1, 1}, {2, 2}}));
  EXPECT_EQ(contents(b), (std::map<std::int64_t, int>{{1, -1}, {2, -2}}));
  EXPECT_EQ(calls, 2);
}

TEST(HashMapAlign, MergeOfAnythingButThisAndThatIsAnInternalError) {
  using TI = These<int, int>;
  // mergeThisThat accepts only one This and one That. Two That values must raise ErrorCall with a
  // fixed message and exactly one call-site entry.
  try {
    (void)juxtor::detail::mergeThisThat(TI::that(1), TI::that(2));
    // Reached only if the call returns instead of throwing.
    FAIL();
  } catch (const basis::ErrorCall& e) {
    EXPECT_STREQ(e.what(), "Data.Align: internal error: Align HashMap: merge");
    ASSERT_EQ(e.callStack().entries.size(), 1u);
    EXPECT_EQ(e.callStack().entries[0], (basis::CallSite{"error", "juxtor", "Data.Juxtor.Internal",
                                                         "src/Data/Juxtor/Internal", 67, 8, 67, 13}));
  }
  // oops always throws ErrorCall, putting its text after the same internal-error prefix and
  // reporting the same single call site.
  EXPECT_THROW(juxtor::oops("x"), basis::ErrorCall);
  try {
    juxtor::oops("what");
  } catch (const basis::ErrorCall& e) {
    EXPECT_STREQ(e.what(), "Data.Align: internal error: what");
    ASSERT_EQ(e.callStack().entries.size(), 1u);
    EXPECT_EQ(e.callStack().entries[0], (basis::CallSite{"error", "juxtor", "Data.Juxtor.Internal",
                                                         "src/Data/Juxtor/Internal", 67, 8, 67, 13}));
  }
}

TEST(HashMapAlign, TheUnionWalksUnreachableErrorsAreThoseOfTheValueStrictUnion) {
  // A default-built union step must raise, from both hooks for unreachable paths, the errors
  // expected of the value-strict union (kStrict).
  const juxtor::detail::AlignUnionStep<Key, int, char> step{};
  union_errors::expectRaised([&] { step.leafHashCodeError(); }, [&] { step.patternFailure(); },
                             union_errors::kStrict);
}

// ---------------------------------------------------------------------------
// Against a model: keys drawn from a small range, hashes from a smaller one so
// that buckets, shared prefixes and full branches all occur.

Key modelKey(std::int64_t id, int hashBits) {
  // Below 64 bits only the top hashBits bits of the mixed hash are kept. With 3 bits, h >> 61
  // leaves just 8 hash values, so int16 keys collide heavily; at 64 bits the full hash is used
  // unshifted.
  const std::uint64_t h = static_cast<std::uint64_t>(id) * 0x9e3779b97f4a7c15ull;
  return Key{id, hashBits >= 64 ? h : (h >> (64 - hashBits))};
}

RC_GTEST_PROP(HashMapLaws, AlignAndUnalignRoundTrip, (std::map<std::int16_t, int> xs, std::map<std::int16_t, int> ys)) {
  // Each run picks 3, 8 or 64 hash bits to cover buckets, shared prefixes and fully spread keys.
  const int bits = *rc::gen::element(3, 8, 64);
  std::vector<std::pair<Key, int>> a, b;
  for (auto [k, v] : xs) a.emplace_back(modelKey(k, bits), v);
  for (auto [k, v] : ys) b.emplace_back(modelKey(k, bits), v);
  auto m1 = hashgrove::lazy::fromList(a);
  auto m2 = hashgrove::lazy::fromList(b);
  auto r = juxtor::align(m1, m2);
  RC_ASSERT(hashgrove::internal::debug::valid(r).isValid());
  using TI = These<int, int>;
  std::map<std::int64_t, TI> expected;
  // Model: a key in both maps gives these, a key only in xs gives this_ and a key only in ys gives
  // that.
  for (auto [k, v] : xs) expected.emplace(k, ys.count(k) ? TI::these(v, ys.at(k)) : TI::this_(v));
  for (auto [k, v] : ys) if (!xs.count(k)) expected.emplace(k, TI::that(v));
  RC_ASSERT(contents(r) == expected);
  // Unaligning the aligned map must give back exactly the two input maps, and both results must
  // also be structurally valid.
  auto [l, rr] = juxtor::unalign(r);
  RC_ASSERT(hashgrove::internal::debug::valid(l).isValid());
  RC_ASSERT(hashgrove::internal::debug::valid(rr).isValid());
  RC_ASSERT(contents(l) == contents(m1));
  RC_ASSERT(contents(rr) == contents(m2));
  auto z = juxtor::zip(m1, m2);
  RC_ASSERT(hashgrove::internal::debug::valid(z).isValid());
  auto [zl, zr] = juxtor::unzip(z);
  // Every key kept by zip must be in both inputs and carry xs's value; both unzipped halves must
  // have the same size.
  for (const auto& [k, v] : contents(zl)) RC_ASSERT(xs.count(static_cast<std::int16_t>(k)) && ys.count(static_cast<std::int16_t>(k)) && xs.at(static_cast<std::int16_t>(k)) == v);
  RC_ASSERT(contents(zl).size() == contents(zr).size());
}

}  // namespace hash_map_test
}  // namespace
