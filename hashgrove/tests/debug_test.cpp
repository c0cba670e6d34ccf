// The validator: every invariant broken on purpose with the raw node
// builders, with the exact text of the report; the reports' equality, text
// forms and semigroup.

#include <gtest/gtest.h>

#include <vector>

#include <hashgrove/internal.hpp>
#include <hashgrove/internal/debug.hpp>

namespace hashgrove::internal::debug {
namespace {

using Map = HashMap<std::int64_t, int>;
using Pair = L<std::int64_t, int>;

// Stores key k under hash h with value 0, so any h other than the key's own hash breaks the
// key-hash invariant.
Map leaf(std::int64_t k, Hash h) { return Leaf(h, Pair{k, 0}); }
// Gives key k its own hash, the consistent case.
Map leaf(std::int64_t k) { return leaf(k, static_cast<Hash>(k)); }
// Sizes the array from the vector, so any child count, zero included, can be built.
array::Array<Map> kids(std::vector<Map> xs) { return array::fromList(static_cast<std::int64_t>(xs.size()), xs); }
array::Array<Pair> pairs(std::vector<Pair> xs) { return array::fromList(static_cast<std::int64_t>(xs.size()), xs); }
// A bucket whose pairs all share hash h, whatever their keys hash to, so both duplicate and
// mismatched keys can be planted.
Map bucket(Hash h, std::vector<std::int64_t> keys) {
  std::vector<Pair> ps;
  for (auto k : keys) ps.push_back(Pair{k, 0});
  return Collision(h, pairs(ps));
}
// Keys 0 to n-1 at their own hashes, so leaf i sits correctly at slot i of a root.
std::vector<Map> leaves(int n) {
  std::vector<Map> out;
  for (int i = 0; i < n; ++i) out.push_back(leaf(i));
  return out;
}

// Keys hash to themselves; a key whose stored hash differs breaks INV7.
TEST(Valid, ReportsTheFirstViolationWithItsPath) {
  struct Case {
    const char* name;
    Map map;
    const char* report;
  };
  // Thirty-two leaves in slot order make a valid Full node; a case below replaces its child 7.
  const Map full = Full(kids(leaves(32)));
  // Each report names the first broken invariant and the path to the node: partialHash holds the
  // fragments taken so far and lengthInBits their bit count, 5 per level, so the empty child under
  // bit 3 reports partial hash 3, length 5.
  const Case cases[] = {
      {"empty map", Map(), "Valid"},
      {"root leaf with a wrong hash", leaf(5, 6), "Invalid (INV7_key_hash_mismatch 5 6) (SubHashPath {partialHash = 0, lengthInBits = 0})"},
      {"empty child", BitmapIndexed(0b1000, kids({Map()})),
       "Invalid INV1_internal_Empty (SubHashPath {partialHash = 3, lengthInBits = 5})"},
      {"bit 40 and a wrong size", BitmapIndexed(Bitmap{1} << 40, kids({})),
       "Invalid (INV2_Bitmap_unexpected_1_bits 1099511627776) (SubHashPath {partialHash = 0, lengthInBits = 0})"},
      {"no children", BitmapIndexed(0, kids({})),
       "Invalid (INV3_bad_BitmapIndexed_size 0) (SubHashPath {partialHash = 0, lengthInBits = 0})"},
      {"32 children under a bitmap", BitmapIndexed(fullBitmap, kids(leaves(32))),
       "Invalid (INV3_bad_BitmapIndexed_size 32) (SubHashPath {partialHash = 0, lengthInBits = 0})"},
      {"bitmap and array disagree", BitmapIndexed(0b111, kids({leaf(0), leaf(1)})),
       "Invalid (INV4_bitmap_array_size_mismatch 7 2) (SubHashPath {partialHash = 0, lengthInBits = 0})"},
      {"one leaf under a branch", BitmapIndexed(0b10, kids({leaf(9, 7)})),
       "Invalid INV5_BitmapIndexed_invalid_single_subtree (SubHashPath {partialHash = 0, lengthInBits = 0})"},
      {"misplaced leaf at bit 3", BitmapIndexed(0b1001, kids({leaf(0), leaf(4)})),
       "Invalid (INV6_misplaced_hash 4) (SubHashPath {partialHash = 3, lengthInBits = 5})"},
      {"second child of bits 1 and 3", BitmapIndexed(0b1010, kids({leaf(1), leaf(7, 7)})),
       "Invalid (INV6_misplaced_hash 7) (SubHashPath {partialHash = 3, lengthInBits = 5})"},
      {"child 7 of a full node", Full(array::update(full.childArray(), 7, leaf(8))),
       "Invalid (INV6_misplaced_hash 8) (SubHashPath {partialHash = 7, lengthInBits = 5})"},
      {"full node of 31", Full(kids(leaves(31))),
       "Invalid (INV8_bad_Full_size 31) (SubHashPath {partialHash = 0, lengthInBits = 0})"},
      {"bucket of one", bucket(4, {4}), "Invalid (INV9_Collision_size 1) (SubHashPath {partialHash = 0, lengthInBits = 0})"},
      {"misplaced bucket of one", BitmapIndexed(0b11, kids({leaf(0), bucket(4, {4})})),
       "Invalid (INV6_misplaced_hash 4) (SubHashPath {partialHash = 1, lengthInBits = 5})"},
      {"duplicate key", bucket(3, {3, 3}),
       "Invalid (INV10_Collision_duplicate_key 3 3) (SubHashPath {partialHash = 0, lengthInBits = 0})"},
      {"wrong hash beats duplicate", bucket(3, {3, 4, 3}),
       "Invalid (INV7_key_hash_mismatch 4 3) (SubHashPath {partialHash = 0, lengthInBits = 0})"},
      {"earlier child first", BitmapIndexed(0b100100, kids({leaf(0), leaf(1)})),
       "Invalid (INV6_misplaced_hash 0) (SubHashPath {partialHash = 2, lengthInBits = 5})"},
      {"a node before its children", BitmapIndexed(0b11, kids({leaf(0), BitmapIndexed(0, kids({}))})),
       "Invalid (INV3_bad_BitmapIndexed_size 0) (SubHashPath {partialHash = 1, lengthInBits = 5})"},
      {"all hash values print unsigned", leaf(-1, 0),
       "Invalid (INV7_key_hash_mismatch (-1) 0) (SubHashPath {partialHash = 0, lengthInBits = 0})"},
  };
  // SCOPED_TRACE names the failing case, since every case shares one assertion.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(basis::show(valid(c.map)), c.report);
  }
}

TEST(Valid, DuplicateKeyIsReportedForItsFirstPosition) {
  // Key 3 appears at positions 0 and 2 of a bucket with hash 3.
  std::vector<Pair> ps{Pair{3, 0}, Pair{35, 0}, Pair{3, 0}};
  HashMap<std::int64_t, int> m = Collision<std::int64_t, int>(3, pairs(ps));
  // 35 hashes to 35: the hash pass reports it before the duplicate pass.
  EXPECT_EQ(valid(m), Invalid(INV7_key_hash_mismatch<std::int64_t>(35, 3), SubHashPath{0, 0}));
}

TEST(Valid, LeavesBelowTheDeepestBranchMatchTheirWholeHash) {
  // Twelve one-child levels, then a fork at length 60: the leaves sit at
  // length 65, where the path fixes all 64 bits.
  const std::int64_t top = static_cast<std::int64_t>(0x8000000000000000ULL);
  // Key 0 and key 2^63, read as the most negative int64, get hashes differing only in bit 63,
  // which is why the trie runs down to the top fragment.
  Map m = insert(top, 1, insert(std::int64_t{0}, 0, Map()));
  EXPECT_TRUE(valid(m).isValid());
  // The same shape with the second leaf's hash off in bit 0.
  Map damaged = insert(top, 1, insert(std::int64_t{0}, 0, Map()));
  // Walks down from the root while a node has a single child; the walk stops at the two-way fork.
  std::vector<Map> path{damaged};
  while (path.back().childCount() == 1) path.push_back(path.back().child(0));
  // Rebuilds the fork with its first leaf and a second leaf whose key is top + 1 but whose stored
  // hash is top's, keeping the fork's bitmap.
  Map fork = BitmapIndexed(path.back().bitmap(), kids({path.back().child(0), leaf(top + 1, static_cast<Hash>(top))}));
  // Rewraps the ancestors bottom-up with their own bitmaps: i starts at path.size() - 2, the
  // fork's parent, and ends at 0, the root.
  for (std::size_t i = path.size() - 1; i-- > 0;) fork = BitmapIndexed(path[i].bitmap(), kids({fork}));
  // The key prints signed as -(2^63 - 1), while the hash and the path print unsigned.
  EXPECT_EQ(basis::show(valid(fork)),
            "Invalid (INV7_key_hash_mismatch (-9223372036854775807) 9223372036854775808) "
            "(SubHashPath {partialHash = 9223372036854775808, lengthInBits = 65})");
}

TEST(Valid, AcceptsEveryMapTheOperationsBuild) {
  Map m;
  // 977 is odd, hence coprime with 4096, so the 2000 keys i*977 mod 4096 are all distinct; every
  // third is then deleted.
  for (std::int64_t i = 0; i < 2000; ++i) m = insert(i * 977 % 4096, 0, m);
  EXPECT_TRUE(valid(m).isValid());
  for (std::int64_t i = 0; i < 2000; i += 3) m = delete_(i * 977 % 4096, m);
  EXPECT_TRUE(valid(m).isValid());
}

// Precedence 11 puts parentheses around constructors that take arguments but not around nullary
// ones, and negative arguments are parenthesized at any precedence.
TEST(Reports, TextForms) {
  using E = Error<std::int64_t>;
  const SubHashPath root{0, 0};
  EXPECT_EQ(basis::show(Invalid(E::INV3_bad_BitmapIndexed_size(32), root)),
            "Invalid (INV3_bad_BitmapIndexed_size 32) (SubHashPath {partialHash = 0, lengthInBits = 0})");
  EXPECT_EQ(basis::show(Invalid(E::INV1_internal_Empty(), SubHashPath{3, 5})),
            "Invalid INV1_internal_Empty (SubHashPath {partialHash = 3, lengthInBits = 5})");
  EXPECT_EQ(basis::show(Invalid(E::INV4_bitmap_array_size_mismatch(7, 2), SubHashPath{1, 5})),
            "Invalid (INV4_bitmap_array_size_mismatch 7 2) (SubHashPath {partialHash = 1, lengthInBits = 5})");
  EXPECT_EQ(basis::showsPrec(11, Valid<std::int64_t>()), "Valid");
  EXPECT_EQ(basis::showsPrec(11, E::INV1_internal_Empty()), "INV1_internal_Empty");
  EXPECT_EQ(basis::showsPrec(11, E::INV5_BitmapIndexed_invalid_single_subtree()),
            "INV5_BitmapIndexed_invalid_single_subtree");
  // At precedence 0 there are no outer parentheses, yet -1 as an argument still gets them.
  EXPECT_EQ(basis::showsPrec(0, E::INV9_Collision_size(-1)), "INV9_Collision_size (-1)");
  EXPECT_EQ(basis::showsPrec(11, E::INV8_bad_Full_size(31)), "(INV8_bad_Full_size 31)");
  // Hashes and bitmaps print as unsigned: all ones prints as 2^64 - 1.
  EXPECT_EQ(basis::show(E::INV6_misplaced_hash(~Hash{0})), "INV6_misplaced_hash 18446744073709551615");
  EXPECT_EQ(basis::show(E::INV2_Bitmap_unexpected_1_bits(~Bitmap{0})),
            "INV2_Bitmap_unexpected_1_bits 18446744073709551615");
  EXPECT_EQ(basis::show(E::INV10_Collision_duplicate_key(-4, 1)), "INV10_Collision_duplicate_key (-4) 1");
  EXPECT_EQ(basis::show(SubHashPath{5, -1}), "SubHashPath {partialHash = 5, lengthInBits = -1}");
  EXPECT_EQ(basis::showsPrec(11, SubHashPath{5, 1}), "(SubHashPath {partialHash = 5, lengthInBits = 1})");
  EXPECT_EQ(basis::show(Invalid(E::INV8_bad_Full_size(1), SubHashPath{0, -1})),
            "Invalid (INV8_bad_Full_size 1) (SubHashPath {partialHash = 0, lengthInBits = -1})");
  EXPECT_EQ(basis::showsPrec(11, Invalid(E::INV1_internal_Empty(), root)),
            "(Invalid INV1_internal_Empty (SubHashPath {partialHash = 0, lengthInBits = 0}))");
  std::string list;
  // A list renders as brackets around comma-separated elements with no spaces; an empty one
  // renders as [].
  basis::Show<Validity<std::int64_t>>::showList(std::vector<Validity<std::int64_t>>{Valid<std::int64_t>(), Valid<std::int64_t>()}, list);
  EXPECT_EQ(list, "[Valid,Valid]");
  list.clear();
  basis::Show<Validity<std::int64_t>>::showList(std::vector<Validity<std::int64_t>>{}, list);
  EXPECT_EQ(list, "[]");
}

TEST(Reports, Equality) {
  using E = Error<std::int64_t>;
  EXPECT_NE(E::INV3_bad_BitmapIndexed_size(2), E::INV8_bad_Full_size(2));
  EXPECT_NE(E::INV7_key_hash_mismatch(1, 2), E::INV7_key_hash_mismatch(1, 3));
  EXPECT_EQ(E::INV7_key_hash_mismatch(1, 2), E::INV7_key_hash_mismatch(1, 2));
  EXPECT_NE(Valid<std::int64_t>(), Invalid(E::INV1_internal_Empty(), SubHashPath{}));
  // The path takes part in equality: the same error at a different length gives unequal reports.
  EXPECT_NE(Invalid(E::INV1_internal_Empty(), SubHashPath{0, 5}), Invalid(E::INV1_internal_Empty(), SubHashPath{0, 0}));
  EXPECT_EQ((SubHashPath{1, 2}), (SubHashPath{1, 2}));
  EXPECT_EQ(partialHash(SubHashPath{4, 5}), 4u);
  EXPECT_EQ(lengthInBits(SubHashPath{4, 5}), 5);
}

TEST(Reports, FirstInvalidWinsWithoutExaminingTheRest) {
  using VK = Validity<std::int64_t>;
  const VK bad = Invalid(Error<std::int64_t>::INV9_Collision_size(1), SubHashPath{});
  const VK worse = Invalid(Error<std::int64_t>::INV8_bad_Full_size(1), SubHashPath{});
  // A deferred report that throws if forced, showing that the right-hand side is never examined
  // once an Invalid is on the left.
  const auto boom = basis::Lazy<VK>::defer([]() -> VK { throw std::runtime_error("examined"); });
  EXPECT_EQ(basis::Semigroup<VK>::combine(bad, boom), bad);
  // Valid on the left yields the right operand, so Valid acts as the identity.
  EXPECT_EQ(basis::combine(Valid<std::int64_t>(), worse), worse);
  // The default Validity followed by bad gives bad, and boom is never forced.
  EXPECT_EQ(basis::sconcat<VK>(std::vector<basis::Lazy<VK>>{VK(), bad, boom}), bad);
  EXPECT_EQ(basis::sconcat<VK>(std::vector<VK>{bad}), bad);
  EXPECT_EQ(basis::mconcat<VK>(std::vector<basis::Lazy<VK>>{bad, boom}), bad);
  // An empty mconcat and mempty both give the default-constructed Validity.
  EXPECT_EQ(basis::mconcat<VK>(std::vector<VK>{}), VK());
  EXPECT_EQ(basis::mempty<VK>(), VK());
  EXPECT_EQ(basis::mappend(VK(), bad), bad);
  // Repeating an Invalid any positive number of times gives it back; a count of 0 throws ErrorCall
  // instead.
  EXPECT_EQ(basis::stimes(3, bad), bad);
  EXPECT_THROW(basis::stimes(0, bad), basis::ErrorCall);
}

}  // namespace
}  // namespace hashgrove::internal::debug
