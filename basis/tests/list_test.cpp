/*
 * Tests the lazy cons list in several ways. Folds and maps over endless on-demand lists must build
 * only the cells that are demanded. repeat must reuse its cells, and iterating forces a head only
 * when it is read. A step whose element copy throws must free everything it made, and long lists
 * must be destroyed without deep recursion on a small stack. Concurrent readers must share one
 * evaluation of each element. from() counts the cells it builds, which several tests read to see
 * how far evaluation went, and a property test compares the list with std::vector.
 */
#include "basis/list.hpp"

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <ranges>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "depth_check.hpp"

namespace {

using basis::ErrorCall;
using basis::Lazy;
using basis::List;

// Range-for and std::ranges algorithms need List to be an input range; its value type is the plain
// element, not a deferred one.
static_assert(std::ranges::input_range<List<int>>);
static_assert(std::is_same_v<std::ranges::range_value_t<List<std::string>>, std::string>);

// The natural numbers from n, produced on demand; counts the cells built.
List<std::int64_t> from(std::int64_t n, std::shared_ptr<int> built) {
  // Counted when cell n is built; the rest is a deferred call, so from(0) alone counts 1.
  ++*built;
  return List<std::int64_t>::cons(n, List<std::int64_t>::lazy([n, built] { return from(n + 1, built); }));
}

// foldr hands the step the rest as a deferred value, and the step stops at 10 without forcing it.
// So 0 through 9 sum to 45, and cells 0 through 10 are built, 11 in all.
TEST(List, RightFoldOverAnInfiniteListStopsEarly) {
  auto built = std::make_shared<int>(0);
  auto nats = from(0, built);
  auto sumBelow10 = basis::foldr(
      [](const Lazy<std::int64_t>& x, const Lazy<std::int64_t>& rest) -> std::int64_t {
        return x.force() >= 10 ? 0 : x.force() + rest.force();
      },
      std::int64_t{0}, nats);
  EXPECT_EQ(sumBelow10, 45);
  EXPECT_EQ(*built, 11);
  // The cells are shared: folding again builds nothing new.
  basis::foldr([](std::int64_t x, const Lazy<bool>& rest) { return x >= 10 || rest.force(); }, false,
               nats);
  EXPECT_EQ(*built, 11);
}

TEST(List, RepeatIsCyclicAndEndless) {
  auto ones = List<int>::repeat(1);
  auto first = ones.uncons();
  ASSERT_TRUE(first);
  auto second = first->second.uncons();
  ASSERT_TRUE(second);
  // One cell in a ring: every step reads the same stored element.
  EXPECT_EQ(first->first.cellAddress(), second->first.cellAddress());
  // elem stops at the first match on the endless list; sum is safe only on a taken prefix.
  EXPECT_FALSE(basis::null(ones));
  EXPECT_TRUE(basis::elem(1, ones));
  EXPECT_EQ(basis::sum(ones.take(100'000)), 100'000);
  auto cyc = List<int>::cycle(List<int>::fromRange({1, 2, 3}));
  EXPECT_EQ(cyc.take(7).toVector(), (std::vector<int>{1, 2, 3, 1, 2, 3, 1}));
  // cycle of the empty list raises ErrorCall instead of looping.
  EXPECT_THROW(List<int>::cycle(List<int>()), ErrorCall);
}

// The second head raises only when dereferenced; stepping past it still reaches end, since
// advancing does not read the head.
TEST(List, IteratesAsAnInputRangeForcingEachHeadWhenReached) {
  auto xs = List<int>::cons(Lazy<int>(1), List<int>::cons(Lazy<int>::raise(std::runtime_error("2")),
                                                          List<int>()));
  auto it = xs.begin();
  EXPECT_EQ(*it, 1);
  ++it;
  EXPECT_FALSE(it == xs.end());
  EXPECT_THROW(*it, std::runtime_error);
  ++it;
  EXPECT_TRUE(it == xs.end());
  // Unforced heads leave length and null undisturbed.
  EXPECT_EQ(basis::length(xs), 2);
  std::vector<std::string> out;
  for (const std::string& s : List<std::string>::fromRange({"a", "b"})) out.push_back(s);
  EXPECT_EQ(out, (std::vector<std::string>{"a", "b"}));
}

// Each call must throw ErrorCall with exactly the given message; reaching ADD_FAILURE means it
// returned normally.
TEST(List, HeadAndTailOfTheEmptyListRaise) {
  struct Case {
    std::function<void()> run;
    const char* message;
  };
  const Case cases[] = {{[] { List<int>().head(); }, "Prelude.head: empty list"},
                        {[] { List<int>().tail(); }, "Prelude.tail: empty list"}};
  for (const Case& c : cases) {
    try {
      c.run();
      ADD_FAILURE() << c.message;
    } catch (const ErrorCall& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

TEST(List, MappingIsLazyPerCellAndPerElement) {
  int applied = 0;
  auto built = std::make_shared<int>(0);
  auto doubled = basis::fmap(
      [&](std::int64_t x) {
        ++applied;
        return x * 2;
      },
      from(0, built));
  // fmap applies nothing until elements are read; take(3) then applies the function exactly 3
  // times.
  EXPECT_EQ(applied, 0);
  EXPECT_EQ(doubled.take(3).toVector(), (std::vector<std::int64_t>{0, 2, 4}));
  EXPECT_EQ(applied, 3);
  // A failing element fails only when read.
  auto xs = basis::fmap([](int x) { return x == 2 ? throw std::runtime_error("two"), 0 : x; },
                        List<int>::fromRange({1, 2, 3}));
  // length counts cells without reading elements, so the failing element 2 throws only when the
  // tail's head is read.
  EXPECT_EQ(basis::length(xs), 3);
  EXPECT_EQ(xs.head(), 1);
  EXPECT_THROW(xs.tail().head(), std::runtime_error);
}

// An element that counts its live objects and whose copy or move throws
// once a countdown of them runs out: each is a point where a step can fail.
struct Fragile {
  // Objects alive; each test expects 0 at the end, so a leaked or doubly destroyed element shows.
  static inline int live = 0;
  static inline int copiesLeft = -1;  // negative: none throws
  int v;
  explicit Fragile(int x) : v(x) { ++live; }
  Fragile(const Fragile& o) : v(o.v) {
    spend();
    ++live;
  }
  Fragile(Fragile&& o) : v(o.v) {
    spend();
    ++live;
  }
  Fragile& operator=(const Fragile&) = delete;
  ~Fragile() { --live; }
  // Runs on every copy and move. It throws at 0 and otherwise counts down, so copiesLeft = k lets
  // k copies or moves succeed before the next one throws.
  static void spend() {
    if (copiesLeft == 0) throw std::runtime_error("copy");
    if (copiesLeft > 0) --copiesLeft;
  }
};

// For k from 0 to 15, the first uncons of take(1) over a deferred step fails at the k-th copy or
// move, or succeeds if fewer are needed. The second read has no limit, so it may not fail with
// "copy". When each scope closes, live must be back to 0.
TEST(List, AStepFailingAtAnyCopyOfItsElementFailsWholeAndIsFreedWhole) {
  using Xs = List<Fragile>;
  bool threw = false;
  bool gave = false;
  for (int k = 0; k < 16; ++k) {
    {
      Xs xs = Xs::lazyStep([] { return Xs::Step(std::in_place, Lazy<Fragile>(Fragile(1)), Xs()); });
      Xs ys = xs.take(1);
      for (int read = 0; read < 2; ++read) {
        Fragile::copiesLeft = read == 0 ? k : -1;
        try {
          const auto u = ys.uncons();
          ASSERT_TRUE(u.has_value());
          EXPECT_EQ(u->first.force().v, 1);
          EXPECT_TRUE(u->second.isNil());
          gave = true;
        } catch (const std::runtime_error& e) {
          EXPECT_STREQ(e.what(), "copy");
          threw = true;
        }
      }
      Fragile::copiesLeft = -1;
    }
    EXPECT_EQ(Fragile::live, 0) << k;
  }
  // Some k must have been small enough to fail and some large enough to succeed, so both paths
  // ran.
  EXPECT_TRUE(threw && gave);
}

TEST(List, MonadAndApplicativeWorkOnInfiniteLists) {
  auto built = std::make_shared<int>(0);
  // Each n contributes n % 3 copies of n: 1, then 2 and 2, nothing for 3, then 4 and 5 give the
  // first five.
  auto pairs = basis::bind(from(1, built), [](std::int64_t n) {
    return List<std::int64_t>::fromRange(std::vector<std::int64_t>(static_cast<std::size_t>(n % 3), n));
  });
  EXPECT_EQ(pairs.take(5).toVector(), (std::vector<std::int64_t>{1, 2, 2, 4, 5}));
  // The first list is the outer loop: every a is paired with each b in turn.
  auto combos = basis::liftA2([](int a, char b) { return std::to_string(a) + b; },
                              List<int>::fromRange({1, 2}), List<char>::fromRange({'a', 'b'}));
  EXPECT_EQ(combos.toVector(), (std::vector<std::string>{"1a", "1b", "2a", "2b"}));
  auto endless = basis::liftA2([](int a, int b) { return a + b; }, List<int>::fromRange({10}),
                               List<int>::repeat(1));
  EXPECT_EQ(endless.take(3).toVector(), (std::vector<int>{11, 11, 11}));
  // With an empty first list, liftA2 must not force the second list, whose deferred value would
  // raise.
  EXPECT_TRUE(basis::liftA2([](int a, int b) { return a + b; }, List<int>(),
                            Lazy<List<int>>::raise(std::logic_error("demanded")))
                  .isNil());
}

// Each list is built, read and destroyed on a 256 KiB thread in a child: a
// destructor that recursed once per cell, even through a frame of 16 bytes,
// would need six times that stack for 100,000 cells.
TEST(List, LongListsAreDestroyedWithoutRecursion) {
  constexpr std::int64_t kLength = 100'000;
  const std::vector<depth_check::Case> cases = {
      {"built eagerly: cells linked directly", [] {
         auto xs = List<int>::fromRange(std::vector<int>(kLength, 7));
         return depth_check::expectEq(basis::length(xs), kLength);
       }},
      {"produced on demand: each rest sits in an evaluated deferred value", [] {
         auto built = std::make_shared<int>(0);
         auto xs = from(0, built);
         if (std::string r = depth_check::expectEq(basis::length(xs.take(kLength)), kLength); !r.empty()) return r;
         return depth_check::expectEq(*built, kLength);
       }},
      {"mapped on demand and held from the head while consumed", [] {
         // take on repeat, then fmap, summed while xs holds the head, so all 100,000 cells are
         // alive until xs is destroyed at once.
         auto xs = basis::fmap([](int x) { return x + 1; }, List<int>::repeat(0).take(kLength));
         return depth_check::expectEq(basis::sum(xs), kLength);
       }},
  };
  for (const depth_check::Case& c : cases) {
    // Each check runs in an isolated child on the small stack, wrapped by watched(120, ...); an
    // empty string means it passed.
    EXPECT_EQ(depth_check::isolated(depth_check::Stack::Small, depth_check::watched(120, c.check)), "") << c.name;
  }
}

TEST(List, SharedCellsSurviveTheirOtherOwners) {
  auto xs = List<int>::fromRange({1, 2, 3, 4});
  // rest shares the third and fourth cells, which must survive dropping xs.
  auto rest = xs.tail().tail();
  xs = List<int>();
  EXPECT_EQ(rest.toVector(), (std::vector<int>{3, 4}));
}

TEST(ListThreads, ConcurrentReadersShareOneEvaluation) {
  auto built = std::make_shared<int>(0);
  std::atomic<int> applied{0};
  auto xs = basis::fmap([&](std::int64_t x) { return ++applied, x; },
                        List<std::int64_t>::fromRange(std::vector<std::int64_t>(1000, 1)));
  std::vector<std::thread> readers;
  std::atomic<std::int64_t> total{0};
  // Four threads sum the same mapped list at once; the mapping must still run exactly 1000 times,
  // once per element, its result shared.
  for (int t = 0; t < 4; ++t) readers.emplace_back([&] { total += basis::sum(xs); });
  for (auto& r : readers) r.join();
  EXPECT_EQ(total.load(), 4000);
  EXPECT_EQ(applied.load(), 1000);
}

RC_GTEST_PROP(ListModel, AgreesWithVector, (std::vector<int> xs, std::int64_t n)) {
  auto list = List<int>::fromRange(xs);
  RC_ASSERT(list.toVector() == xs);
  RC_ASSERT(list == List<int>::fromRange(xs));
  // n % 50 lies in -49..49 and is clamped to 0..49; taking more than the length gives the whole
  // list, matching the prefix cut at the vector's size.
  const auto k = static_cast<std::size_t>(std::clamp<std::int64_t>(n % 50, 0, 50));
  std::vector<int> prefix(xs.begin(), xs.begin() + static_cast<std::ptrdiff_t>(std::min(k, xs.size())));
  RC_ASSERT(list.take(static_cast<std::int64_t>(k)).toVector() == prefix);
  RC_ASSERT(basis::toList(list) == list);
  if (!xs.empty()) {
    RC_ASSERT(list.head() == xs.front());
    RC_ASSERT(list.tail().toVector() == std::vector<int>(xs.begin() + 1, xs.end()));
    // A non-empty list never equals its own tail, which is one element shorter.
    RC_ASSERT(!(list == list.tail()));
  }
}

}  // namespace
