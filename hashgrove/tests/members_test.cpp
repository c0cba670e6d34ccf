// The members a C++ user reaches for: find, contains and at (also by a
// borrowed probe such as a string view), and construction from a braced
// list or an iterator pair with fromList's meaning.

#include <gtest/gtest.h>

#include <cstdint>
#include <list>
#include <map>
#include <ranges>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <basis/error.hpp>
#include <basis/hashable.hpp>
#include <basis/lazy.hpp>
#include <hashgrove/internal/debug.hpp>
#include <hashgrove/lazy.hpp>
#include <hashgrove/set.hpp>

// A key whose hash the test chooses, with a borrowed probe form: the probe
// walks a collision bucket as the key does, and counts its comparisons.
namespace members_test {
// A key whose equality looks only at the text, while the hash is whatever the test sets. Giving
// several Words one hash puts them in one collision bucket.
struct Word {
  std::string text;
  std::uint64_t hash = 0;
  friend bool operator==(const Word& a, const Word& b) { return a.text == b.text; }
};
// The probe form of Word. Its operator== takes a probe on the left and a stored Word on the right,
// and counts every call in the shared counter.
struct WordView {
  std::string_view text;
  std::uint64_t hash = 0;
  // Shared by every WordView and never reset on its own, so a test must zero it before it counts.
  static inline int comparisons = 0;
  friend bool operator==(const WordView& a, const Word& b) {
    ++comparisons;
    return a.text == b.text;
  }
};
}  // namespace members_test

// Hashes a Word as its chosen field read as a signed value, and salts that same value. The
// WordView specialization below must match this one exactly, or a probe would search a different
// slot from its key.
template <>
struct basis::Hashable<members_test::Word> {
  static std::int64_t hash(const members_test::Word& w) { return static_cast<std::int64_t>(w.hash); }
  static std::int64_t hashWithSalt(std::int64_t s, const members_test::Word& w) {
    return basis::hashWithSalt(s, static_cast<std::int64_t>(w.hash));
  }
};
// Mirrors Word's hashing field for field, so a probe and a Word with equal hash fields get equal
// hashes.
template <>
struct basis::Hashable<members_test::WordView> {
  static std::int64_t hash(const members_test::WordView& w) { return static_cast<std::int64_t>(w.hash); }
  static std::int64_t hashWithSalt(std::int64_t s, const members_test::WordView& w) {
    return basis::hashWithSalt(s, static_cast<std::int64_t>(w.hash));
  }
};
// Names WordView as Word's probe type, which is what lets find, contains and at accept a WordView
// below.
template <>
struct basis::TransparentKey<members_test::Word> {
  using probe = members_test::WordView;
};

namespace hashgrove {
namespace {

using members_test::Word;
using members_test::WordView;
using StringMap = HashMap<std::string, int>;

// An exception type of its own, so the tests can check that find and at let exactly the value's
// exception through.
struct Failure : std::runtime_error {
  Failure() : std::runtime_error("value demanded") {}
};

// The text of what f throws, or "nothing".
template <class F>
std::string thrown(F&& f) {
  // Only std::exception is caught, so anything else thrown by f still propagates out of this
  // helper.
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "nothing";
}

TEST(MapMembers, FindForcesTheStoredValueAndPointsAtItWithoutACopy) {
  int runs = 0;
  // The deferred value bumps runs each time it is computed. The first force gives 1 * 7 = 7, so
  // runs staying 1 later shows the value was computed only once.
  const StringMap m = lazy::insert(std::string("late"), basis::Lazy<int>::defer([&runs] { return ++runs * 7; }),
                                   StringMap{{"early", 1}});
  const int* p = m.find(std::string("late"));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(*p, 7);
  EXPECT_EQ(runs, 1);
  // The pointer is the stored value itself, now evaluated, and stays put.
  const basis::Lazy<int>* stored = internal::lookup_raw(std::string("late"), m);
  EXPECT_TRUE(stored->isEvaluated());
  EXPECT_EQ(p, &stored->force());
  EXPECT_EQ(m.find(std::string("late")), p);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(m.find(std::string("early")), &internal::lookup_raw(std::string("early"), m)->force());
  EXPECT_EQ(m.find(std::string("absent")), nullptr);
  // On an empty map, even the empty-string key finds nothing.
  EXPECT_EQ(StringMap().find(std::string("")), nullptr);
}

TEST(MapMembers, ContainsForcesNothingAndFindOrAtRaiseWhatTheValueRaises) {
  const StringMap m =
      lazy::insert(std::string("bad"), basis::Lazy<int>::defer([]() -> int { throw Failure(); }), StringMap());
  // These contains calls must leave the throwing value unforced; the isEvaluated check after them
  // confirms it.
  EXPECT_TRUE(m.contains(std::string("bad")));
  // A string literal probe, not a std::string key.
  EXPECT_TRUE(m.contains("bad"));
  EXPECT_FALSE(m.contains(std::string("good")));
  EXPECT_FALSE(internal::lookup_raw(std::string("bad"), m)->isEvaluated());
  EXPECT_THROW(m.find(std::string("bad")), Failure);
  EXPECT_THROW(m.find("bad"), Failure);
  EXPECT_THROW((void)m.at(std::string("bad")), Failure);
  EXPECT_THROW((void)m.at("bad"), Failure);
}

TEST(MapMembers, AtReturnsTheStoredValueAndThrowsWhatTheFreeAtThrows) {
  const StringMap m{{"one", 1}, {"two", 2}};
  EXPECT_EQ(m.at(std::string("two")), 2);
  EXPECT_EQ(&m.at(std::string("one")), m.find(std::string("one")));
  EXPECT_EQ(&m.at("one"), m.find(std::string("one")));

  // The expected text is taken from the free lazy::at, so each member at must reproduce it
  // exactly, whatever the probe type.
  const std::string expected = thrown([&] { (void)lazy::at(m, std::string("three")); });
  EXPECT_EQ(expected, "Data.HashMap.Internal.(!): key not found");
  EXPECT_EQ(thrown([&] { (void)m.at(std::string("three")); }), expected);
  EXPECT_EQ(thrown([&] { (void)m.at("three"); }), expected);
  EXPECT_EQ(thrown([&] { (void)m.at(std::string_view("three")); }), expected);
  EXPECT_THROW((void)StringMap().at("x"), basis::ErrorCall);
}

TEST(MapMembers, BracedListAndIteratorPairBuildWhatFromListBuilds) {
  // Keys a and b repeat, and the later pair wins: a is 3, b is 5 and c is 4.
  const std::vector<std::pair<std::string, int>> pairs{{"a", 1}, {"b", 2}, {"a", 3}, {"c", 4}, {"b", 5}};
  const StringMap expected = lazy::fromList(pairs);
  ASSERT_EQ(lazy::lookup(std::string("a"), expected)->force(), 3);  // a repeated key keeps its last value

  const StringMap braced{{"a", 1}, {"b", 2}, {"a", 3}, {"c", 4}, {"b", 5}};
  EXPECT_EQ(braced, expected);
  EXPECT_TRUE(internal::debug::valid(braced).isValid());

  struct Case {
    const char* name;
    StringMap built;
  };
  const std::list<std::pair<std::string, int>> linked(pairs.begin(), pairs.end());
  const std::vector<std::pair<const char*, long>> converted{{"a", 1}, {"b", 2}, {"a", 3}, {"c", 4}, {"b", 5}};
  // The cases cover iterator categories, convertible element types, a sentinel-ended range and an
  // empty range.
  const Case cases[] = {
      {"random access", StringMap(pairs.begin(), pairs.end())},
      {"bidirectional", StringMap(linked.begin(), linked.end())},
      {"other key and value types", StringMap(converted.begin(), converted.end())},
      {"counted", StringMap(std::counted_iterator(pairs.begin(), 3), std::default_sentinel)},
      {"empty", StringMap(pairs.begin(), pairs.begin())},
  };
  EXPECT_EQ(cases[0].built, expected);
  EXPECT_EQ(cases[1].built, expected);
  EXPECT_EQ(cases[2].built, expected);
  // The counted range sees only the first three pairs {a,1}, {b,2}, {a,3}, so a ends as 3 and b as
  // 2.
  EXPECT_EQ(cases[3].built, (StringMap{{"a", 3}, {"b", 2}}));
  EXPECT_TRUE(lazy::null(cases[4].built));
  for (const Case& c : cases) EXPECT_TRUE(internal::debug::valid(c.built).isValid()) << c.name;

  const std::map<std::string, int> ordered{{"x", 1}, {"y", 2}};
  // Map equality ignores order, so a sorted source equals a braced list written in reverse.
  EXPECT_EQ(StringMap(ordered.begin(), ordered.end()), (StringMap{{"y", 2}, {"x", 1}}));
  // Braces holding one map copy it; empty braces are the empty map.
  const StringMap copied{braced};
  EXPECT_TRUE(internal::ptrEq(copied, braced));
  EXPECT_TRUE(lazy::null(StringMap{}));
}

TEST(MapMembers, StringKeysAreFoundByViewsAndLiterals) {
  // A probe hashes as the equal key does.
  for (const char* s : {"", "a", "a somewhat longer key than the short-string buffer holds"}) {
    EXPECT_EQ(basis::hash(std::string_view(s)), basis::hash(std::string(s))) << s;
  }
  StringMap m;
  // 2000 keys spread across a deep trie; every 37th key is then probed by string, by view and by
  // literal.
  for (int i = 0; i < 2000; ++i) m = lazy::insert("key " + std::to_string(i), i, m);
  for (int i = 0; i < 2000; i += 37) {
    const std::string k = "key " + std::to_string(i);
    const std::string_view v = k;
    EXPECT_EQ(m.find(v), m.find(k)) << k;
    EXPECT_TRUE(m.contains(v));
    EXPECT_EQ(m.at(v), i);
  }
  EXPECT_EQ(*m.find("key 12"), 12);
  EXPECT_EQ(m.at("key 1999"), 1999);
  EXPECT_FALSE(m.contains("key 2000"));
  // A four-character view of "key 1" is "key ", a prefix that is not a key.
  EXPECT_FALSE(m.contains(std::string_view("key 1", 4)));
  EXPECT_EQ(m.find(std::string_view()), nullptr);
}

TEST(MapMembers, AProbeWalksACollisionBucketComparingItselfFirst) {
  using WordMap = HashMap<Word, int>;
  WordMap m;
  // All four Words share hash 42 and so form one bucket; "elsewhere" with hash 7 lands in another
  // slot.
  for (int i = 0; i < 4; ++i) m = lazy::insert(Word{"w" + std::to_string(i), 42}, i, m);
  m = lazy::insert(Word{"elsewhere", 7}, 9, m);
  ASSERT_TRUE(internal::debug::valid(m).isValid());

  WordView::comparisons = 0;
  ASSERT_NE(m.find(WordView{"w2", 42}), nullptr);
  EXPECT_EQ(*m.find(WordView{"w2", 42}), 2);
  // The counter spans both find calls, and each of them compares the probe with a stored Word at
  // least once.
  EXPECT_GE(WordView::comparisons, 2);  // the bucket was walked with the probe
  EXPECT_TRUE(m.contains(WordView{"w3", 42}));
  EXPECT_FALSE(m.contains(WordView{"w4", 42}));
  // Equal text under hash 43 leads to a slot with no bucket, so text equality alone does not find
  // a key.
  EXPECT_FALSE(m.contains(WordView{"w0", 43}));  // same text, other hash
  EXPECT_EQ(m.at(WordView{"elsewhere", 7}), 9);
  EXPECT_THROW((void)m.at(WordView{"w9", 42}), basis::ErrorCall);
}

TEST(SetMembers, ConstructionFindAndContains) {
  const std::vector<std::string> elements{"p", "q", "p", "r"};
  const HashSet<std::string> expected = set::fromList(elements);
  // The duplicate "p" collapses, as it does in fromList.
  const HashSet<std::string> braced{"p", "q", "p", "r"};
  EXPECT_EQ(braced, expected);
  EXPECT_EQ(HashSet<std::string>(elements.begin(), elements.end()), expected);
  const std::list<const char*> literals{"r", "q", "p"};
  // The const char* elements are converted to std::string as they are inserted.
  EXPECT_EQ(HashSet<std::string>(literals.begin(), literals.end()), expected);
  EXPECT_EQ(HashSet<int>({3, 1, 2, 3}), set::fromList(std::vector<int>{1, 2, 3}));
  EXPECT_TRUE(set::null(HashSet<int>{}));

  const std::string* p = braced.find(std::string("q"));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(*p, "q");
  // Each probe form returns the same address, the element stored in the set.
  EXPECT_EQ(braced.find("q"), p);  // the stored element itself
  EXPECT_EQ(braced.find(std::string_view("q")), p);
  EXPECT_EQ(braced.find("s"), nullptr);
  EXPECT_TRUE(braced.contains("r"));
  EXPECT_TRUE(braced.contains(std::string("p")));
  EXPECT_FALSE(braced.contains(std::string_view("pq")));
}

TEST(SizedRange, SizeWalksSoMapsAndSetsAreNotSizedRanges) {
  // size walks the whole structure in O(n), so neither container models sized_range, while
  // distance still works by iterating.
  static_assert(std::ranges::forward_range<StringMap>);
  static_assert(!std::ranges::sized_range<StringMap>);
  static_assert(std::ranges::forward_range<HashSet<int>>);
  static_assert(!std::ranges::sized_range<HashSet<int>>);
  // The member and the free size still count, in O(n).
  const StringMap m{{"a", 1}, {"b", 2}};
  EXPECT_EQ(m.size(), 2);
  EXPECT_EQ(lazy::size(m), 2);
  EXPECT_EQ(std::ranges::distance(m), 2);
  EXPECT_EQ(HashSet<int>({1, 2, 3}).size(), 3);
}

}  // namespace
}  // namespace hashgrove
