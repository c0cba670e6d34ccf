// A key's hash, its `==` or a combining function that throws part way
// through an update leaves a map handed over by value (`m = op(..., std::move(m))`)
// with exactly the pairs it had, whether the update would have written into
// the map's own nodes in place or copied a shared path. A key or value whose
// copy throws part way through an insertion or deletion leaves the map given
// whole, and the nodes half built are freed.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <basis/hashable.hpp>
#include <basis/lazy.hpp>
#include <hashgrove/internal.hpp>
#include <hashgrove/internal/debug.hpp>
#include <hashgrove/internal/strict.hpp>
#include <hashgrove/lazy.hpp>
#include <hashgrove/set.hpp>
#include <hashgrove/strict.hpp>

namespace {

struct Boom {};

// Calls of a key's hash and `==` and of the combining functions left before
// one throws; negative: none throws.
thread_local long callsBeforeThrow = -1;
void mayThrow() {
  if (callsBeforeThrow < 0) return;
  if (callsBeforeThrow == 0) throw Boom{};
  --callsBeforeThrow;
}

struct Fragile {
  int id = 0;
  std::uint64_t hash = 0;
  friend bool operator==(const Fragile& a, const Fragile& b) {
    mayThrow();
    return a.id == b.id;
  }
};

}  // namespace

template <>
struct basis::Hashable<Fragile> {
  static std::int64_t hash(const Fragile& k) {
    mayThrow();
    return static_cast<std::int64_t>(k.hash);
  }
  static std::int64_t hashWithSalt(std::int64_t s, const Fragile& k) {
    return basis::hashWithSalt(s, static_cast<std::int64_t>(k.hash));
  }
};

namespace {

using Map = hashgrove::internal::HashMap<Fragile, int>;
using Set = hashgrove::set::HashSet<Fragile>;
using Pairs = std::vector<std::pair<int, int>>;
using Lazy = basis::Lazy<int>;

Fragile key(int id, std::uint64_t hash) { return Fragile{id, hash}; }

// Keys spread over every fragment of the first two levels, a bucket of five
// keys sharing hash 7 (with key 7) and one of two sharing hash 1000.
std::vector<Fragile> sampleKeys() {
  std::vector<Fragile> ks;
  for (int i = 0; i < 70; ++i) ks.push_back(key(i, static_cast<std::uint64_t>(i) * 33));
  for (int i = 100; i < 104; ++i) ks.push_back(key(i, 7 * 33));
  ks.push_back(key(200, 1000));
  ks.push_back(key(201, 1000));
  return ks;
}

// A map of the sample keys (key i bound to i) that nothing else refers to.
Map freshMap() {
  Map m;
  for (const Fragile& k : sampleKeys()) m = hashgrove::lazy::insert(k, k.id, std::move(m));
  return m;
}

// The pairs of m, in key order, every value evaluated.
Pairs pairsOf(const Map& m) {
  Pairs out = hashgrove::lazy::foldlWithKey_(
      [](Pairs acc, const Fragile& k, const Lazy& v) {
        acc.emplace_back(k.id, v.force());
        return acc;
      },
      Pairs(), m);
  std::sort(out.begin(), out.end());
  return out;
}

struct Case {
  std::string name;
  std::function<void(Map&)> update;  // m = op(..., std::move(m))
};

// Runs the update of every case with the n-th call of a hash, `==` or
// combining function throwing, for every n until the update completes: after
// each throw the map holds its pairs, and the completed update gives what it
// gives when nothing throws. With `shared`, a copy of the map is kept too
// (so nothing is written in place) and must be unchanged as well.
void expectNothingLost(const std::vector<Case>& cases, bool shared) {
  const Pairs before = pairsOf(freshMap());
  for (const Case& c : cases) {
    Map reference = freshMap();
    c.update(reference);
    const Pairs after = pairsOf(reference);
    bool completed = false;
    for (long n = 0; n < 10000 && !completed; ++n) {
      Map m = freshMap();
      std::optional<Map> copy;
      if (shared) copy = m;
      callsBeforeThrow = n;
      try {
        c.update(m);
        completed = true;
      } catch (const Boom&) {
      }
      callsBeforeThrow = -1;
      if (completed) {
        EXPECT_EQ(pairsOf(m), after) << c.name << " completing after " << n << " calls";
      } else {
        ASSERT_EQ(pairsOf(m), before) << c.name << ": a throw at call " << n << " lost or changed pairs";
      }
      if (copy) {
        EXPECT_EQ(pairsOf(*copy), before) << c.name << " changed a shared map";
      }
    }
    EXPECT_TRUE(completed) << c.name;
  }
}

// A combining function of two values that may throw.
int combined(const Lazy& a, const Lazy& b) {
  mayThrow();
  return a.force() * 1000 + b.force();
}

// A value that may throw when it is evaluated.
Lazy deferred(int x) {
  return Lazy::defer([x] {
    mayThrow();
    return x;
  });
}

// The keys each operation meets: a new key on an empty fragment, a key in a
// Leaf, a new key sharing a Leaf's hash, a key in a bucket, a new key for the
// bucket, and a key beside a bucket on its fragment.
const std::vector<std::pair<std::string, Fragile>> kTargets = {
    {"new", key(500, 500)},           {"leaf", key(3, 3 * 33)},   {"collides", key(300, 3 * 33)},
    {"bucket", key(102, 7 * 33)},     {"bucketNew", key(104, 7 * 33)}, {"bucket2", key(201, 1000)},
    {"nearBucket", key(400, 7 * 33 + (std::uint64_t{1} << 40))},
};

template <bool Strict>
std::vector<Case> mapCases() {
  std::vector<Case> cases;
  for (const auto& t : kTargets) {
    const std::string& where = t.first;
    const Fragile target = t.second;
    auto add = [&cases, &where](const std::string& op, std::function<void(Map&)> f) {
      cases.push_back({op + " " + where, std::move(f)});
    };
    if constexpr (Strict) {
      namespace ns = hashgrove::strict;
      add("insert", [target](Map& m) { m = ns::insert(target, 9, std::move(m)); });
      add("insertDeferred", [target](Map& m) { m = ns::insert(target, deferred(9), std::move(m)); });
      add("insertWith", [target](Map& m) { m = ns::insertWith(combined, target, 9, std::move(m)); });
      add("adjust", [target](Map& m) {
        m = ns::adjust([](const Lazy& v) { return combined(v, v); }, target, std::move(m));
      });
      add("alter", [target](Map& m) {
        m = ns::alter(
            [](std::optional<Lazy> v) -> std::optional<int> {
              mayThrow();
              return v ? std::optional<int>() : std::optional<int>(8);
            },
            target, std::move(m));
      });
      add("update", [target](Map& m) {
        m = ns::update([](const Lazy& v) { return std::optional<int>(combined(v, v)); }, target, std::move(m));
      });
      add("unsafeInsertWithKey", [target](Map& m) {
        m = hashgrove::internal::strict::unsafeInsertWithKey<Fragile, int>(
            [](const Fragile&, const Lazy& a, const Lazy& b) { return combined(a, b); }, target, deferred(9),
            std::move(m));
      });
    } else {
      namespace ns = hashgrove::lazy;
      add("insert", [target](Map& m) { m = ns::insert(target, 9, std::move(m)); });
      add("insertWith", [target](Map& m) { m = ns::insertWith(combined, target, 9, std::move(m)); });
      add("adjust", [target](Map& m) {
        m = ns::adjust([](const Lazy& v) { return combined(v, v); }, target, std::move(m));
      });
      add("alter", [target](Map& m) {
        m = ns::alter(
            [](std::optional<Lazy> v) -> std::optional<int> {
              mayThrow();
              return v ? std::optional<int>() : std::optional<int>(8);
            },
            target, std::move(m));
      });
      add("update", [target](Map& m) {
        m = ns::update(
            [](const Lazy& v) -> std::optional<int> {
              mayThrow();
              return v.force() % 2 ? std::optional<int>() : std::optional<int>(v.force() + 1);
            },
            target, std::move(m));
      });
      add("unsafeInsert", [target](Map& m) { m = hashgrove::internal::unsafeInsert<Fragile, int>(target, 9, std::move(m)); });
      add("unsafeInsertWithKey", [target](Map& m) {
        m = hashgrove::internal::unsafeInsertWithKey<Fragile, int>(
            [](const Fragile&, const Lazy& a, const Lazy& b) { return combined(a, b); }, target, 9, std::move(m));
      });
    }
    add("delete", [target](Map& m) { m = hashgrove::lazy::delete_(target, std::move(m)); });
  }
  return cases;
}

TEST(MovedMapUnderThrowingUserCode, TheLazyMapKeepsItsPairs) {
  expectNothingLost(mapCases<false>(), false);
  expectNothingLost(mapCases<false>(), true);
}

TEST(MovedMapUnderThrowingUserCode, TheStrictMapKeepsItsPairs) {
  expectNothingLost(mapCases<true>(), false);
  expectNothingLost(mapCases<true>(), true);
}

// A key and value type whose copies may throw (the same countdown as
// above). Its moves never throw, or (MovesThrow) may throw as copies do, so
// that the updates copy pairs where they would move them.
template <bool MovesThrow>
struct BrittleOf {
  int id = 0;
  std::uint64_t hash = 0;
  BrittleOf(int i, std::uint64_t h) : id(i), hash(h) {}
  BrittleOf(const BrittleOf& o) : id(o.id), hash(o.hash) { mayThrow(); }
  BrittleOf(BrittleOf&& o) noexcept(!MovesThrow) : id(o.id), hash(o.hash) {
    if constexpr (MovesThrow) mayThrow();
  }
  BrittleOf& operator=(const BrittleOf& o) {
    mayThrow();
    id = o.id;
    hash = o.hash;
    return *this;
  }
  BrittleOf& operator=(BrittleOf&& o) noexcept(!MovesThrow) {
    if constexpr (MovesThrow) mayThrow();
    id = o.id;
    hash = o.hash;
    return *this;
  }
  ~BrittleOf() = default;
  friend bool operator==(const BrittleOf& a, const BrittleOf& b) { return a.id == b.id; }
};
using Brittle = BrittleOf<false>;
using BrittleKey = BrittleOf<true>;

}  // namespace

template <bool MovesThrow>
struct basis::Hashable<BrittleOf<MovesThrow>> {
  static std::int64_t hash(const BrittleOf<MovesThrow>& k) { return static_cast<std::int64_t>(k.hash); }
  static std::int64_t hashWithSalt(std::int64_t s, const BrittleOf<MovesThrow>& k) {
    return basis::hashWithSalt(s, static_cast<std::int64_t>(k.hash));
  }
};

namespace {

// Every sample key deleted from, inserted anew into or adjusted in a map
// held once, and deleted from a shared one, with the n-th key copy
// throwing, for every n until the update completes: a throw leaves the map
// with its pairs. The deletions thin branches out until their last pair
// moves up into the parent.
TEST(MovedMapUnderThrowingUserCode, AKeyCopyThatThrowsLeavesTheMapWhole) {
  using BMap = hashgrove::internal::HashMap<BrittleKey, int>;
  auto fresh = [] {
    BMap m;
    for (const Fragile& k : sampleKeys()) m = hashgrove::lazy::insert(BrittleKey(k.id, k.hash), k.id, std::move(m));
    return m;
  };
  auto pairs = [](const BMap& m) {
    Pairs out;
    for (const auto& [k, v] : m) out.emplace_back(k.id, v.force());
    std::sort(out.begin(), out.end());
    return out;
  };
  const Pairs before = pairs(fresh());
  std::vector<std::pair<std::string, std::function<void(BMap&)>>> updates;
  for (const Fragile& f : sampleKeys()) {
    const BrittleKey k(f.id, f.hash);
    const std::string id = std::to_string(f.id);
    updates.emplace_back("delete " + id, [k](BMap& m) { m = hashgrove::lazy::delete_(k, std::move(m)); });
    updates.emplace_back("shared delete " + id, [k](BMap& m) { m = hashgrove::lazy::delete_(k, m); });
    updates.emplace_back("adjust " + id, [k](BMap& m) {
      m = hashgrove::lazy::adjust([](const Lazy& v) { return v.force() + 1; }, k, std::move(m));
    });
    const BrittleKey fresh(f.id + 1000, f.hash);
    updates.emplace_back("insert " + id, [fresh](BMap& m) { m = hashgrove::lazy::insert(fresh, 9, std::move(m)); });
  }
  for (const auto& [name, update] : updates) {
    bool completed = false;
    for (long n = 0; n < 10000 && !completed; ++n) {
      BMap m = fresh();
      callsBeforeThrow = n;
      try {
        update(m);
        completed = true;
      } catch (const Boom&) {
      }
      callsBeforeThrow = -1;
      if (!completed) {
        ASSERT_EQ(pairs(m), before) << name << ": a throw at copy " << n << " lost or changed pairs";
      }
    }
    EXPECT_TRUE(completed) << name;
  }
}

TEST(MovedMapUnderThrowingUserCode, TheSetKeepsItsElements) {
  auto elements = [](const Set& s) {
    std::vector<int> out = hashgrove::set::foldl_(
        [](std::vector<int> acc, const Fragile& x) {
          acc.push_back(x.id);
          return acc;
        },
        std::vector<int>(), s);
    std::sort(out.begin(), out.end());
    return out;
  };
  auto fresh = [] {
    Set s;
    for (const Fragile& k : sampleKeys()) s = hashgrove::set::insert(k, std::move(s));
    return s;
  };
  const std::vector<int> before = elements(fresh());
  for (const auto& [where, target] : kTargets) {
    for (bool remove : {false, true}) {
      bool completed = false;
      for (long n = 0; n < 10000 && !completed; ++n) {
        Set s = fresh();
        callsBeforeThrow = n;
        try {
          s = remove ? hashgrove::set::delete_(target, std::move(s)) : hashgrove::set::insert(target, std::move(s));
          completed = true;
        } catch (const Boom&) {
        }
        callsBeforeThrow = -1;
        if (!completed) {
          ASSERT_EQ(elements(s), before) << (remove ? "delete " : "insert ") << where << " at " << n;
        }
      }
      EXPECT_TRUE(completed);
    }
  }
}

using BrittleMap = hashgrove::internal::HashMap<Brittle, Brittle>;

// A key whose hash is key 20's with the sign bit set: the two part only at
// the last, four-bit fragment, at the end of a chain of one-child branches.
const Brittle kEndOfChain(600, 20 * 33 | (std::uint64_t{1} << 63));

// The sample keys and kEndOfChain, each bound to a value of its own id plus
// 1000.
BrittleMap freshBrittleMap() {
  BrittleMap m;
  for (const Fragile& k : sampleKeys()) {
    m = hashgrove::lazy::insert(Brittle(k.id, k.hash), Brittle(k.id + 1000, 0), std::move(m));
  }
  return hashgrove::lazy::insert(kEndOfChain, Brittle(kEndOfChain.id + 1000, 0), std::move(m));
}

Pairs pairsOf(const BrittleMap& m) {
  Pairs out;
  for (const auto& [k, v] : m) out.emplace_back(k.id, v.force().id);
  std::sort(out.begin(), out.end());
  return out;
}

// Every update copies keys and values into the nodes it builds; with the
// n-th copy throwing, for every n until the update completes, the map given
// keeps its pairs (and AddressSanitizer sees no node left behind).
TEST(UpdatesUnderThrowingCopies, TheMapGivenKeepsItsPairs) {
  struct Target {
    const char* name;
    Brittle key;
  };
  const Target targets[] = {
      {"new, two levels down", Brittle(500, 500)},
      {"new, beside a pair it pushes down", Brittle(501, 3 * 33 + (std::uint64_t{1} << 20))},
      {"in a pair", Brittle(3, 3 * 33)},
      {"in a pair beside one other in its branch", Brittle(10, 10 * 33)},
      {"in a pair at the end of a chain", kEndOfChain},
      {"in a pair whose partner ends a chain", Brittle(20, 20 * 33)},
      {"new, the hash of a pair", Brittle(300, 3 * 33)},
      {"in a bucket", Brittle(102, 7 * 33)},
      {"new, into a bucket", Brittle(104, 7 * 33)},
      {"new, beside a bucket", Brittle(400, 7 * 33 + (std::uint64_t{1} << 40))},
  };
  namespace lazy = hashgrove::lazy;
  namespace strict = hashgrove::strict;
  using Update = std::function<BrittleMap(BrittleMap&, const Brittle&)>;
  using LazyBrittle = basis::Lazy<Brittle>;
  // What an update makes of the target: bound to 9, gone, or 9 if present.
  enum class Effect { Stores9, Removes, Sets9IfPresent };
  struct Op {
    const char* name;
    Update update;
    Effect effect;
  };
  auto nine = [](const auto&...) { return Brittle(9, 0); };
  auto someNine = [](const auto&...) { return std::optional<Brittle>(Brittle(9, 0)); };
  static constexpr auto noValue = [](const auto&) { return std::optional<Brittle>(); };
  const Op updates[] = {
      {"insert", [](BrittleMap& m, const Brittle& k) { return lazy::insert(k, Brittle(9, 0), m); }, Effect::Stores9},
      {"insert moved", [](BrittleMap& m, const Brittle& k) { return lazy::insert(k, Brittle(9, 0), std::move(m)); },
       Effect::Stores9},
      {"delete", [](BrittleMap& m, const Brittle& k) { return lazy::delete_(k, m); }, Effect::Removes},
      {"delete moved", [](BrittleMap& m, const Brittle& k) { return lazy::delete_(k, std::move(m)); },
       Effect::Removes},
      {"insertWith moved",
       [nine](BrittleMap& m, const Brittle& k) { return lazy::insertWith(nine, k, Brittle(9, 0), std::move(m)); },
       Effect::Stores9},
      {"strict insertWith moved",
       [nine](BrittleMap& m, const Brittle& k) { return strict::insertWith(nine, k, Brittle(9, 0), std::move(m)); },
       Effect::Stores9},
      {"adjust moved", [nine](BrittleMap& m, const Brittle& k) { return lazy::adjust(nine, k, std::move(m)); },
       Effect::Sets9IfPresent},
      {"strict adjust moved", [nine](BrittleMap& m, const Brittle& k) { return strict::adjust(nine, k, std::move(m)); },
       Effect::Sets9IfPresent},
      {"alter moved",
       [someNine](BrittleMap& m, const Brittle& k) {
         return lazy::alter([&](std::optional<LazyBrittle>) { return someNine(); }, k, std::move(m));
       },
       Effect::Stores9},
      {"update moved",
       [someNine](BrittleMap& m, const Brittle& k) {
         return lazy::update([&](const LazyBrittle&) { return someNine(); }, k, std::move(m));
       },
       Effect::Sets9IfPresent},
      {"alter to nothing", [](BrittleMap& m, const Brittle& k) { return lazy::alter(noValue, k, m); },
       Effect::Removes},
      {"alter to nothing moved",
       [](BrittleMap& m, const Brittle& k) { return lazy::alter(noValue, k, std::move(m)); }, Effect::Removes},
      {"update to nothing", [](BrittleMap& m, const Brittle& k) { return lazy::update(noValue, k, m); },
       Effect::Removes},
      {"update to nothing moved",
       [](BrittleMap& m, const Brittle& k) { return lazy::update(noValue, k, std::move(m)); }, Effect::Removes},
  };
  const Pairs before = pairsOf(freshBrittleMap());
  auto check = [&before](Effect effect, const Update& update, const Brittle& target, bool keepCopy) {
    bool completed = false;
    for (long n = 0; n < 10000 && !completed; ++n) {
      BrittleMap m = freshBrittleMap();
      std::optional<BrittleMap> copy;
      if (keepCopy) copy = m;
      BrittleMap result;
      callsBeforeThrow = n;
      try {
        result = update(m, target);
        completed = true;
      } catch (const Boom&) {
      }
      callsBeforeThrow = -1;
      if (copy) {
        EXPECT_EQ(pairsOf(*copy), before) << "a throw at copy " << n << " changed a shared map";
      }
      if (!completed) {
        ASSERT_EQ(pairsOf(m), before) << "a throw at copy " << n << " lost or changed pairs";
        continue;
      }
      Pairs expected = before;
      const bool present = std::erase_if(expected, [&](const auto& p) { return p.first == target.id; }) != 0;
      if (effect == Effect::Stores9 || (effect == Effect::Sets9IfPresent && present)) {
        expected.emplace_back(target.id, 9);
        std::sort(expected.begin(), expected.end());
      }
      EXPECT_EQ(pairsOf(result), expected);
    }
    EXPECT_TRUE(completed);
  };
  for (const Target& t : targets) {
    for (const Op& op : updates) {
      for (bool keepCopy : {false, true}) {
        SCOPED_TRACE(std::string(op.name) + " " + t.name + (keepCopy ? ", the map shared" : ""));
        check(op.effect, op.update, t.key, keepCopy);
      }
    }
  }
}


// A removal from a two-key bucket of a moved map, beside one key of the root
// or beside a bucket's other keys, with the n-th key or value copy throwing
// for every n: the lone pair left is copied into the root's new block before
// anything is written, so the map keeps its pairs and a valid trie.
TEST(UpdatesUnderThrowingCopies, ARemovalFromATwoKeyBucketOfAMovedMapKeepsItsPairs) {
  namespace lazy = hashgrove::lazy;
  namespace strict = hashgrove::strict;
  using LazyBrittle = basis::Lazy<Brittle>;
  using Remove = std::function<BrittleMap(BrittleMap&&, const Brittle&)>;
  static constexpr auto none = [](const auto&) { return std::optional<Brittle>(); };
  const std::pair<const char*, Remove> removals[] = {
      {"delete", [](BrittleMap&& m, const Brittle& k) { return lazy::delete_(k, std::move(m)); }},
      {"lazy update", [](BrittleMap&& m, const Brittle& k) { return lazy::update(none, k, std::move(m)); }},
      {"lazy alter", [](BrittleMap&& m, const Brittle& k) { return lazy::alter(none, k, std::move(m)); }},
      {"strict update",
       [](BrittleMap&& m, const Brittle& k) {
         return strict::update([](const LazyBrittle&) { return std::optional<Brittle>(); }, k, std::move(m));
       }},
      {"strict alter", [](BrittleMap&& m, const Brittle& k) { return strict::alter(none, k, std::move(m)); }},
  };
  const std::vector<std::vector<Brittle>> maps = {
      {Brittle(1, 5), Brittle(2, 5), Brittle(3, 6)},
      {Brittle(1, 5), Brittle(2, 5), Brittle(3, 6), Brittle(4, 7), Brittle(5, 5 + 32)},
      {Brittle(1, 5), Brittle(2, 5), Brittle(3, 5 + 32), Brittle(4, 6)},
      {Brittle(1, 5), Brittle(2, 5), Brittle(3, 5), Brittle(4, 6), Brittle(5, 7), Brittle(6, 8), Brittle(7, 9),
       Brittle(8, 10)},
  };
  for (const auto& keys : maps) {
    auto fresh = [&keys] {
      BrittleMap m;
      for (const Brittle& k : keys) m = lazy::insert(k, Brittle(k.id + 1000, 0), std::move(m));
      return m;
    };
    const Pairs before = pairsOf(fresh());
    for (const auto& [name, remove] : removals) {
      bool completed = false;
      for (long n = 0; n < 1000 && !completed; ++n) {
        BrittleMap m = fresh();
        callsBeforeThrow = n;
        try {
          m = remove(std::move(m), keys[0]);
          completed = true;
        } catch (const Boom&) {
        }
        callsBeforeThrow = -1;
        if (!completed) {
          ASSERT_TRUE(hashgrove::internal::debug::valid(m).isValid()) << name << ", copy " << n;
          ASSERT_EQ(pairsOf(m), before) << name << ": a throw at copy " << n << " lost or changed pairs";
        } else {
          EXPECT_EQ(pairsOf(m).size() + 1, before.size()) << name;
        }
      }
      EXPECT_TRUE(completed) << name;
    }
  }
}

}  // namespace
