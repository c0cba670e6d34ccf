// The single-key updates of a moved map: the same map as the persistent
// forms give, written into the branches only that map refers to, and never
// into a node another map shares.

#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <hashgrove/internal.hpp>
#include <hashgrove/internal/debug.hpp>
#include <hashgrove/internal/strict.hpp>

#include "depth_check.hpp"
#include "test_key.hpp"

namespace hashgrove::internal {
namespace edit_in_place_test {

using testing::Key;
using Map = HashMap<Key, int>;
using Lazy = basis::Lazy<int>;

// Ids 0..95 over few hashes: ids equal modulo 8 share their low fragments,
// ids equal modulo 24 share the whole hash, and the others part at shift 0,
// 5 or 60.
Key editKey(std::int64_t id) {
  const auto u = static_cast<std::uint64_t>(id);
  return Key{id, (u % 8) | ((u / 8 % 3) << 61)};
}

// The pairs of m in iteration order, values forced, and the trie checked.
std::vector<std::pair<std::int64_t, int>> contents(const Map& m) {
  EXPECT_TRUE(debug::valid(m).isValid());
  std::vector<std::pair<std::int64_t, int>> out;
  for (const auto& [k, v] : m) out.emplace_back(k.id, v.force());
  return out;
}

// Each single-key update in its persistent form (a map the caller keeps)
// and its moved form.
struct Update {
  std::string name;
  std::function<Map(const Map&)> persistent;
  std::function<Map(Map&&)> moved;
};

std::vector<Update> updatesOf(std::int64_t id, int x) {
  const Key k = editKey(id);
  auto evenOrNothing = [x](std::optional<Lazy> v) -> std::optional<int> {
    if (x % 3 == 0) return std::nullopt;
    return v ? v->force() + x : x;
  };
  auto halveOrDrop = [x](const Lazy& v) -> std::optional<int> {
    if (x % 2 != 0) return std::nullopt;
    return v.force() / 2;
  };
  auto plus = [x](const Lazy& v) { return v.force() + x; };
  auto minus = [](const Lazy& a, const Lazy& b) { return a.force() - b.force(); };
  namespace st = strict;
  return {
      {"delete", [=](const Map& m) { return delete_(k, m); }, [=](Map&& m) { return delete_(k, std::move(m)); }},
      {"delete'", [=](const Map& m) { return delete_(k.hash, k, m); },
       [=](Map&& m) { return delete_(k.hash, k, std::move(m)); }},
      {"adjust", [=](const Map& m) { return adjust(plus, k, m); }, [=](Map&& m) { return adjust(plus, k, std::move(m)); }},
      {"insertWith", [=](const Map& m) { return insertWith(minus, k, x, m); },
       [=](Map&& m) { return insertWith(minus, k, x, std::move(m)); }},
      {"alter", [=](const Map& m) { return alter(evenOrNothing, k, m); },
       [=](Map&& m) { return alter(evenOrNothing, k, std::move(m)); }},
      {"update", [=](const Map& m) { return update(halveOrDrop, k, m); },
       [=](Map&& m) { return update(halveOrDrop, k, std::move(m)); }},
      {"strict adjust", [=](const Map& m) { return st::adjust(plus, k, m); },
       [=](Map&& m) { return st::adjust(plus, k, std::move(m)); }},
      {"strict insertWith", [=](const Map& m) { return st::insertWith(minus, k, x, m); },
       [=](Map&& m) { return st::insertWith(minus, k, x, std::move(m)); }},
      {"strict alter", [=](const Map& m) { return st::alter(evenOrNothing, k, m); },
       [=](Map&& m) { return st::alter(evenOrNothing, k, std::move(m)); }},
      {"strict update", [=](const Map& m) { return st::update(halveOrDrop, k, m); },
       [=](Map&& m) { return st::update(halveOrDrop, k, std::move(m)); }},
  };
}

// Random updates applied to a map held once (moved) and, beside it, to a
// copy by the persistent form: both give the same trie, in the same order.
// Now and then another map keeps the moved map's nodes, and must not change.
RC_GTEST_PROP(EditInPlace, MovedFormsBuildWhatThePersistentFormsBuild, ()) {
  const auto start = *rc::gen::container<std::vector<std::int64_t>>(rc::gen::inRange<std::int64_t>(0, 96));
  const auto steps = *rc::gen::container<std::vector<std::tuple<int, std::int64_t, int, bool>>>(rc::gen::tuple(
      rc::gen::inRange(0, 10), rc::gen::inRange<std::int64_t>(0, 96), rc::gen::inRange(-20, 20), rc::gen::arbitrary<bool>()));
  Map m;
  for (std::int64_t id : start) m = insert(editKey(id), static_cast<int>(id), std::move(m));
  Map reference = m;  // shares every node with m at first: the first edits copy
  for (const auto& [op, id, x, keepOld] : steps) {
    const Update u = updatesOf(id, x)[static_cast<std::size_t>(op)];
    std::optional<Map> old;
    std::vector<std::pair<std::int64_t, int>> oldContents;
    if (keepOld) {
      old = m;
      oldContents = contents(*old);
    }
    reference = u.persistent(reference);
    m = u.moved(std::move(m));
    RC_ASSERT(contents(m) == contents(reference));
    if (old) RC_ASSERT(contents(*old) == oldContents);
  }
}

// Keys 0..2047, hashed by their value, in a map built and then held once.
Map consecutive(std::int64_t n) {
  Map m;
  for (std::int64_t i = 0; i < n; ++i) m = insert(testing::key(i), static_cast<int>(i), std::move(m));
  return m;
}

TEST(EditInPlace, EraseFromAMapHeldOnceKeepsItsRootBlock) {
  Map m = consecutive(2048);
  const void* root = m.node();
  for (std::int64_t i = 0; i < 2048; i += 3) {
    m = delete_(testing::key(i), std::move(m));
    ASSERT_EQ(static_cast<const void*>(m.node()), root) << "after deleting " << i;
  }
  EXPECT_TRUE(debug::valid(m).isValid());
  EXPECT_EQ(size(m), 2048 - 683);
  for (std::int64_t i = 0; i < 2048; ++i) EXPECT_EQ(member(testing::key(i), m), i % 3 != 0) << i;
}

TEST(EditInPlace, UpdatesOfAMapHeldOnceKeepItsRootBlock) {
  Map m = consecutive(2048);
  const void* root = m.node();
  m = adjust([](const Lazy& v) { return v.force() + 1; }, testing::key(5), std::move(m));
  m = strict::adjust([](const Lazy& v) { return v.force() + 1; }, testing::key(6), std::move(m));
  m = alter([](std::optional<Lazy>) { return std::optional<int>(70); }, testing::key(7), std::move(m));
  m = alter([](std::optional<Lazy>) { return std::optional<int>(); }, testing::key(8), std::move(m));
  m = update([](const Lazy& v) { return std::optional<int>(v.force() * 10); }, testing::key(9), std::move(m));
  m = insertWith([](const Lazy& a, const Lazy& b) { return a.force() + b.force(); }, testing::key(10), 100,
                 std::move(m));
  m = strict::insertWith([](const Lazy& a, const Lazy& b) { return a.force() + b.force(); }, testing::key(100), 1,
                         std::move(m));
  EXPECT_EQ(static_cast<const void*>(m.node()), root);
  EXPECT_EQ(lookup(testing::key(5), m)->force(), 6);
  EXPECT_EQ(lookup(testing::key(6), m)->force(), 7);
  EXPECT_EQ(lookup(testing::key(7), m)->force(), 70);
  EXPECT_FALSE(member(testing::key(8), m));
  EXPECT_EQ(lookup(testing::key(9), m)->force(), 90);
  EXPECT_EQ(lookup(testing::key(10), m)->force(), 110);
  EXPECT_EQ(lookup(testing::key(100), m)->force(), 101);
  EXPECT_EQ(size(m), 2047);
}

// The moved form stores the caller's key object, as the persistent one does.
TEST(EditInPlace, AdjustStoresTheCallersKey) {
  Map m = consecutive(100);
  m = adjust([](const Lazy& v) { return v.force(); }, testing::tagged(40, 40, 7), std::move(m));
  m = strict::adjust([](const Lazy& v) { return v.force(); }, testing::tagged(41, 41, 8), std::move(m));
  int tag40 = 0, tag41 = 0;
  for (const auto& [k, v] : m) {
    if (k.id == 40) tag40 = k.tag;
    if (k.id == 41) tag41 = k.tag;
  }
  EXPECT_EQ(tag40, 7);
  EXPECT_EQ(tag41, 8);
}

// A deletion that thins a branch out collapses it as the persistent one does,
// also when the branch is edited in place: a one-child chain above two keys
// that part deep down goes when one of them goes.
TEST(EditInPlace, DeletionCollapsesBranchesHeldOnce) {
  const Key a = testing::key(1, 0x1);
  const Key b = testing::key(2, 0x1 | (std::uint64_t{1} << 40));
  const Key c = testing::key(3, 0x2);
  Map m;
  for (const Key& k : {a, b, c}) m = insert(k, static_cast<int>(k.id), std::move(m));
  Map persistent = delete_(b, m);
  m = delete_(b, std::move(m));
  ASSERT_EQ(m.kind(), Kind::BitmapIndexed);
  ASSERT_EQ(m.childCount(), 2);
  EXPECT_EQ(m.child(0).kind(), Kind::Leaf);
  EXPECT_EQ(contents(m), contents(persistent));
  m = delete_(c, std::move(m));
  EXPECT_EQ(m.kind(), Kind::Leaf);
  m = delete_(a, std::move(m));
  EXPECT_EQ(m.kind(), Kind::Empty);
}

// A damaged trie whose one key sits under a chain of one-child branches far
// deeper than any hash reaches: the moved forms follow it to the end (a
// walk past its kept path goes on by recursion) and build what the
// persistent forms build.
TEST(EditInPlace, AChainDeeperThanTheHashIsEditedAsThePersistentFormsEditIt) {
  const Key k = editKey(0);
  auto chain = [&] {
    Map m = singleton(k, 1);
    for (int i = 0; i < 40; ++i) m = BitmapIndexed(1, array::singleton(m));
    return m;
  };
  for (std::int64_t id : {0, 1, 5}) {
    for (int x : {-3, 2, 3}) {
      for (const Update& u : updatesOf(id, x)) {
        SCOPED_TRACE(u.name + " " + std::to_string(id) + " " + std::to_string(x));
        // What a form gives: the size and the value of each key, or the
        // text it throws.
        auto outcome = [&](auto form) -> std::string {
          try {
            const Map m = form();
            std::string out = std::to_string(size(m));
            for (std::int64_t j : {0, 1, 5}) {
              const auto v = lookup(editKey(j), m);
              out += v ? " " + std::to_string(v->force()) : " -";
            }
            return out;
          } catch (const std::exception& e) {
            return e.what();
          }
        };
        EXPECT_EQ(outcome([&] { return u.moved(chain()); }), outcome([&] { return u.persistent(chain()); }));
      }
    }
  }
}

// A damaged (loose) branch may have fewer children than its bitmap has bits.
// Where an update's path meets a slot past the children there is no child:
// the key is absent there, and storing it there throws std::out_of_range, as
// the arrays do. Every update, persistent and on a map held once, leaves
// the one key the branch holds as it is or throws so. In a forked child: a
// read or write past the children crashes.
TEST(EditInPlace, AnUpdateMeetingASlotPastADamagedBranchsChildrenReadsNothingThere) {
  const std::string report = depth_check::isolated(depth_check::Stack::Default, []() -> std::string {
    struct Shape {
      const char* name;
      std::function<Map()> make;
      std::int64_t id;  // editKey(id)'s fragment at the top
    };
    const Map one = singleton(editKey(24), 0);  // hash 0, fragment 0
    const Shape shapes[] = {
        {"a Full branch of one child, fragment 5", [=] { return Full<Key, int>(array::singleton(one)); }, 5},
        {"three bits over one child, the third", [=] { return BitmapIndexed<Key, int>(0b111, array::singleton(one)); },
         2},
        {"three bits over one child, a fragment past them",
         [=] { return BitmapIndexed<Key, int>(0b111, array::singleton(one)); }, 4},
    };
    std::string out;
    for (const Shape& shape : shapes) {
      if (!isLooseBranch(shape.make())) return std::string(shape.name) + ": not a loose branch";
      for (int x : {2, 3}) {
        std::vector<Update> updates = updatesOf(shape.id, x);
        const Key k = editKey(shape.id);
        updates.push_back({"insert", [=](const Map& m) { return insert(k, x, m); },
                           [=](Map&& m) { return insert(k, x, std::move(m)); }});
        for (const Update& u : updates) {
          // The branch's one key and value, or the text thrown.
          auto outcome = [&](auto form) -> std::string {
            try {
              const Map m = form();
              std::string r = std::to_string(size(m));
              for (const auto& [key, v] : m) r += " " + std::to_string(key.id) + ":" + std::to_string(v.force());
              return r;
            } catch (const std::out_of_range& e) {
              return e.what();
            }
          };
          const Map given = shape.make();
          const std::string persistent = outcome([&] { return u.persistent(given); });
          const std::string moved = outcome([&] { return u.moved(shape.make()); });
          const std::string where = std::string(shape.name) + ", " + u.name + " " + std::to_string(x) + ": ";
          if (persistent != "1 24:0" && persistent.rfind("Data.HashMap.Internal.Array.insert: ", 0) != 0) {
            out += where + "gave " + persistent + "; ";
          }
          if (moved != persistent) out += where + "moved gave " + moved + ", persistent " + persistent + "; ";
          if (outcome([&] { return given; }) != "1 24:0") out += where + "the map given changed; ";
        }
      }
    }
    return out;
  });
  EXPECT_EQ(report, "");
}

// A pair pushed down by a new key of its fragment, in a branch held once,
// leaves the branch in its block: the pairs move past one more handle and
// the new node's handle goes among the others, in order. The values are
// long strings (on the heap), every other one deferred, so that a pair
// moved or ended wrongly reads or frees memory it should not.
TEST(EditInPlace, APairPushedDownInABranchHeldOnceStaysInItsBlock) {
  using SMap = HashMap<Key, std::string>;
  using SLazy = basis::Lazy<std::string>;
  auto text = [](std::int64_t id) { return std::string(40, static_cast<char>('a' + id % 26)) + std::to_string(id); };
  auto value = [&](std::int64_t id) { return id % 2 == 0 ? SLazy(text(id)) : SLazy::defer([=] { return text(id); }); };
  struct Case {
    const char* name;
    int fragments;  // the root's children: fragments 0 .. fragments - 1
    int nodeEvery;  // fragment f holds a node when f % nodeEvery == 0 (0: none)
    int pushed;     // the fragment of the pair pushed down
  };
  const Case cases[] = {
      {"two pairs, the first pushed", 2, 0, 0},
      {"two pairs, the second pushed", 2, 0, 1},
      {"seven children, every third a node, a middle pair pushed", 7, 3, 4},
      {"seven children, every third a node, the first pair pushed", 7, 3, 1},
      {"seven children, every third a node, the last pair pushed", 7, 3, 5},
      {"a Full branch of pairs, the first pushed", 32, 0, 0},
      {"a Full branch of pairs, the last pushed", 32, 0, 31},
      {"a Full branch, every other child a node, the last pair pushed", 32, 2, 31},
      {"a Full branch, one pair left, pushed", 32, 32, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool lastPair = c.nodeEvery == 32;  // every fragment but the pushed one a node
    auto isNode = [&](int f) { return lastPair ? f != c.pushed : c.nodeEvery != 0 && f % c.nodeEvery == 0; };
    auto build = [&] {
      SMap m;
      for (int f = 0; f < c.fragments; ++f) {
        const auto u = static_cast<std::uint64_t>(f);
        if (isNode(f)) {
          m = insert(testing::key(100 + f, u | 1u << 5), value(100 + f), std::move(m));
          m = insert(testing::key(200 + f, u | 2u << 5), value(200 + f), std::move(m));
        } else {
          m = insert(testing::key(f, u), value(f), std::move(m));
        }
      }
      return m;
    };
    const Key pushKey = testing::key(300, static_cast<std::uint64_t>(c.pushed) | 3u << 5);
    const SMap reference = insert(pushKey, value(300), build());
    SMap m = build();
    ASSERT_FALSE(isNode(c.pushed));
    const void* root = m.node();
    m = insert(pushKey, value(300), std::move(m));
    EXPECT_EQ(static_cast<const void*>(m.node()), root);
    EXPECT_TRUE(debug::valid(m).isValid());
    auto forced = [](const SMap& t) {
      std::vector<std::pair<std::int64_t, std::string>> out;
      for (const auto& [k, v] : t) out.emplace_back(k.id, v.force());
      return out;
    };
    EXPECT_EQ(forced(m), forced(reference));
    EXPECT_EQ(size(m), size(reference));
  }
}

// The caller's function may keep a copy of the map it was handed with
// std::move while the update runs (an undo list, a snapshot): the copy is a
// map of its own, which the update must then leave as it was, writing only
// what the moved map alone holds. Each case is a kind of edit in place
// (rewrite, removal, push-down, reshaped block, replaced handle)
// that such a copy used to see made, or whose freed block it kept. In a
// forked child: the copy of a block freed under it reads and frees freed
// memory.
TEST(EditInPlace, ACopyTheCallersFunctionKeepsOfTheMovedMapStaysAsItWas) {
  const std::string report = depth_check::isolated(depth_check::Stack::Default, []() -> std::string {
    using Kept = std::optional<Map>;
    // The update of m, moved in, whose function stores a copy of m in kept.
    using Edit = std::function<Map(Map& m, Kept& kept)>;
    auto alterTo = [](std::optional<int> answer, Key k) -> Edit {
      return [=](Map& m, Kept& kept) {
        return alter(
            [&m, &kept, answer](std::optional<Lazy>) {
              kept = m;
              return answer;
            },
            k, std::move(m));
      };
    };
    auto plusOne = [](const Lazy& v) { return v.force() + 1; };
    struct Case {
      const char* name;
      std::vector<Key> keys;  // the map, inserted into a map held once
      Edit edit;
      Key key;                   // the key edited
      std::optional<int> value;  // what it is bound to after the edit
      bool shared = false;       // another map shares the root's children off key 99's path
    };
    const Key a = testing::key(1, 0x1), b = testing::key(2, 0x2), c = testing::key(3, 0x3);
    const Key below = testing::key(4, 0x1 | 1u << 5);  // a's fragment at the root
    std::vector<Key> hundred;
    for (std::int64_t i = 0; i < 100; ++i) hundred.push_back(testing::key(i));
    const Case cases[] = {
        {"alter rewriting a pair", hundred, alterTo(70, testing::key(5)), testing::key(5), 70},
        {"alter inserting into the root's block", {a, b}, alterTo(70, c), c, 70},
        {"alter removing from a branch of three", {a, b, c}, alterTo(std::nullopt, b), b, std::nullopt},
        {"alter pushing a pair down", {a, b, c}, alterTo(70, below), below, 70},
        {"alter rewriting a pair below a shared branch", hundred, alterTo(70, testing::key(37)), testing::key(37), 70,
         true},
        {"update removing a pair", hundred,
         [](Map& m, Kept& kept) {
           return update(
               [&](const Lazy&) {
                 kept = m;
                 return std::optional<int>();
               },
               testing::key(5), std::move(m));
         },
         testing::key(5), std::nullopt},
        {"strict adjust", hundred,
         [&](Map& m, Kept& kept) {
           return strict::adjust(
               [&](const Lazy& v) {
                 kept = m;
                 return plusOne(v);
               },
               testing::key(5), std::move(m));
         },
         testing::key(5), 6},
        {"strict insertWith", hundred,
         [](Map& m, Kept& kept) {
           return strict::insertWith(
               [&](const Lazy& x, const Lazy& y) {
                 kept = m;
                 return x.force() + y.force();
               },
               testing::key(5), 10, std::move(m));
         },
         testing::key(5), 15},
    };
    std::string out;
    for (const Case& cs : cases) {
      Map m;
      for (const Key& k : cs.keys) m = insert(k, static_cast<int>(k.id), std::move(m));
      // The edit copies the shared branch and replaces its handle in the root.
      const Map sharer = cs.shared ? delete_(testing::key(99), m) : Map();
      const auto before = contents(m);
      std::map<std::int64_t, int> expected(before.begin(), before.end());
      if (cs.value) {
        expected[cs.key.id] = *cs.value;
      } else {
        expected.erase(cs.key.id);
      }
      Kept kept;
      const Map result = cs.edit(m, kept);
      const std::string at = std::string(cs.name) + ": ";
      if (!kept) {
        out += at + "the function was not called; ";
        continue;
      }
      if (!debug::valid(*kept).isValid() || contents(*kept) != before) out += at + "the copy changed; ";
      const auto got = contents(result);
      if (std::map<std::int64_t, int>(got.begin(), got.end()) != expected) out += at + "the result is wrong; ";
    }
    return out;
  });
  EXPECT_EQ(report, "");
}

}  // namespace edit_in_place_test
}  // namespace hashgrove::internal
