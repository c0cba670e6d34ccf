/*
 * Tests of Lazy values and the List built on them. An evaluated value sits inline with no cell. A
 * deferred one runs its computation at most once, however many copies or threads force it, and a
 * thrown exception is kept and rethrown as the same object. A demand on a running cell, by itself
 * or through a cycle across threads, ends in basis::NonTermination rather than a hang. Assignment,
 * comparison and identical are checked across evaluated and deferred forms, and a shared_ptr
 * token's use count shows that each kind of cell, dropped in each state, releases what it captured
 * exactly once.
 */
#include "basis/lazy.hpp"
#include "basis/lazy_list.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using basis::Lazy;

TEST(Lazy, EvaluatedValueIsInlineAndNeedsNoCell) {
  Lazy<std::string> x("abc");
  EXPECT_TRUE(x.isEvaluated());
  EXPECT_TRUE(x.isInline());
  EXPECT_EQ(x.cellAddress(), nullptr);
  EXPECT_EQ(x.force(), "abc");
}

TEST(Lazy, DeferredComputationRunsOnceAndIsShared) {
  int runs = 0;
  auto x = Lazy<int>::defer([&] { return ++runs * 10; });
  // The copy shares x's cell, so forcing either one runs the computation once: runs goes from 0 to
  // 1, and 1 * 10 gives 10 for both.
  Lazy<int> copy = x;
  EXPECT_EQ(runs, 0);
  EXPECT_FALSE(copy.isEvaluated());
  EXPECT_EQ(x.force(), 10);
  EXPECT_EQ(copy.force(), 10);
  EXPECT_TRUE(copy.isEvaluated());
  EXPECT_EQ(runs, 1);
}

TEST(Lazy, RunsOnceWhenManyThreadsForceTogether) {
  std::atomic<int> runs{0};
  std::atomic<bool> go{false};
  auto x = Lazy<int>::defer([&] {
    ++runs;
    // The 5 ms sleep keeps the first run in progress while the other threads arrive, so they must
    // wait for its result rather than run it again; eight results of 7 sum to 56.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return 7;
  });
  std::vector<std::thread> threads;
  std::atomic<int> seen{0};
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&] {
      while (!go) std::this_thread::yield();
      seen += x.force();
    });
  }
  go = true;
  for (auto& t : threads) t.join();
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(seen, 56);
}

TEST(Lazy, TheSameExceptionIsRethrownOnEveryDemand) {
  int runs = 0;
  auto x = Lazy<int>::defer([&]() -> int {
    ++runs;
    throw std::runtime_error("boom");
  });
  const std::exception* first = nullptr;
  for (int i = 0; i < 3; ++i) {
    try {
      (void)x.force();
      FAIL() << "expected a throw";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "boom");
      // first keeps the address of the first caught exception, and each later catch must bind that
      // same object, so the error is stored once rather than rebuilt on each demand.
      if (first == nullptr) first = &e;
      EXPECT_EQ(first, &e);
    }
  }
  EXPECT_EQ(runs, 1);
}

TEST(Lazy, ComputationDemandingItselfIsReportedNotDeadlocked) {
  Lazy<int>* self = nullptr;
  auto x = Lazy<int>::defer([&] { return self->force() + 1; });
  // self is set after defer because the lambda captures it by reference; forcing x then reaches x
  // again while its run is still going.
  self = &x;
  EXPECT_THROW((void)x.force(), basis::NonTermination);
  // The failure is kept, as any other exception.
  EXPECT_THROW((void)x.force(), basis::NonTermination);
}

TEST(Lazy, DeferredLazyResultIsForcedThrough) {
  auto inner = Lazy<int>::defer([] { return 3; });
  // A computation of a Lazy<int> that returns a Lazy<int> is forced through to the inner int, here
  // 3.
  auto outer = Lazy<int>::defer([inner] { return inner; });
  EXPECT_EQ(outer.force(), 3);
}

TEST(Lazy, ADeferredValueOfADeferredValueKeepsTheInnerOneUnforced) {
  auto outer = Lazy<Lazy<int>>::defer([] { return Lazy<int>::raise(std::runtime_error("inner")); });
  const Lazy<int>* inner = nullptr;
  // Here the element type is itself Lazy<int>, so the returned deferred value is the result as it
  // stands: forcing outer must not force it or throw its error.
  ASSERT_NO_THROW(inner = &outer.force());
  EXPECT_FALSE(inner->isEvaluated());
  EXPECT_THROW((void)inner->force(), std::runtime_error);
}

// Two cells that demand each other, forced from two threads at once: the
// thread that closes the cycle gets NonTermination, the other one then sees
// its cell fail with it. A watchdog turns a deadlock into a failure.
TEST(Lazy, ADemandCycleAcrossThreadsIsReportedNotDeadlocked) {
  // Fifty rounds give the two threads many chances to interleave differently.
  for (int round = 0; round < 50; ++round) {
    std::atomic<int> started{0};
    Lazy<int> a, b;
    // meet holds each computation until both threads are inside their own cells, so each demands
    // the other's cell while it is running and the cycle is closed.
    auto meet = [&] {
      ++started;
      while (started < 2) std::this_thread::yield();
    };
    a = Lazy<int>::defer([&] { meet(); return b.force() + 1; });
    b = Lazy<int>::defer([&] { meet(); return a.force() + 1; });
    std::atomic<int> cycles{0}, finished{0};
    auto run = [&](const Lazy<int>& x) {
      try {
        (void)x.force();
      } catch (const basis::NonTermination&) {
        ++cycles;
      }
      ++finished;
    };
    std::thread t1(run, std::cref(a)), t2(run, std::cref(b));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (finished < 2 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Joining a deadlocked thread would block the test for ever, so the threads are detached and
    // the test fails instead.
    if (finished < 2) {
      t1.detach();
      t2.detach();
      FAIL() << "the two threads deadlocked";
    }
    t1.join();
    t2.join();
    EXPECT_EQ(cycles, 2);
  }
}

TEST(Lazy, WaitingOnAnotherThreadWithoutACycleIsAPlainWait) {
  std::atomic<bool> running{false}, release{false};
  auto slow = Lazy<int>::defer([&] {
    // The owner holds slow running until release is set, so viaSlow's thread really waits on
    // another thread's run.
    running = true;
    while (!release) std::this_thread::yield();
    return 5;
  });
  auto viaSlow = Lazy<int>::defer([&] { return slow.force() * 2; });
  std::thread owner([&] { (void)slow.force(); });
  while (!running) std::this_thread::yield();
  std::thread waiter([&] { EXPECT_EQ(viaSlow.force(), 10); });
  // The 20 ms sleep lets the waiter reach slow and wait on it before the run is released; with no
  // cycle it must get 5 * 2 = 10, not NonTermination.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  release = true;
  owner.join();
  waiter.join();
}

TEST(Lazy, ComparesWithPlainValuesOnEitherSide) {
  auto x = Lazy<int>::defer([] { return 3; });
  EXPECT_EQ(x, 3);
  EXPECT_EQ(3, x);
  EXPECT_NE(x, 4);
  EXPECT_EQ(x, Lazy<int>(3));
  EXPECT_EQ(Lazy<std::string>("a"), std::string("a"));
}

// Every pairing of evaluated and deferred values through copy and move
// assignment: the target then holds the source's value (sharing its cell),
// and a value whose copy throws leaves the target as it was.
TEST(Lazy, AssignmentBetweenEvaluatedAndDeferredValues) {
  auto deferred = [](std::string s) { return Lazy<std::string>::defer([s] { return s; }); };
  for (bool fromDeferred : {false, true}) {
    for (bool toDeferred : {false, true}) {
      for (bool moving : {false, true}) {
        SCOPED_TRACE(testing::Message() << fromDeferred << toDeferred << moving);
        Lazy<std::string> from = fromDeferred ? deferred("from") : Lazy<std::string>("from");
        Lazy<std::string> to = toDeferred ? deferred("to") : Lazy<std::string>("to");
        // The cell address is taken before the assignment because a move may leave from empty; it
        // is null when from is evaluated, so to must then hold no cell either.
        const void* cell = from.cellAddress();
        if (moving) {
          to = std::move(from);
        } else {
          to = from;
          EXPECT_EQ(from.force(), "from");
        }
        // The target is inline exactly when the source was evaluated, whatever the target held
        // before.
        EXPECT_EQ(to.isInline(), !fromDeferred);
        EXPECT_EQ(to.cellAddress(), cell);
        EXPECT_EQ(to.force(), "from");
      }
    }
  }
  struct Brittle {
    int n = 0;
    Brittle() = default;
    explicit Brittle(int k) : n(k) {}
    // Copying a negative n throws, so a copy assignment of such a value fails partway.
    Brittle(const Brittle& o) : n(o.n) {
      if (o.n < 0) throw std::runtime_error("copy");
    }
    Brittle(Brittle&&) noexcept = default;
    Brittle& operator=(const Brittle&) = default;
  };
  const Lazy<Brittle> bad(Brittle{-1});
  auto target = Lazy<Brittle>::defer([] { return Brittle{7}; });
  Lazy<Brittle> keep = target;
  // Copying Brittle{-1} into target throws; target must still share keep's cell and still give 7.
  EXPECT_THROW(target = bad, std::runtime_error);
  EXPECT_FALSE(target.isInline());
  EXPECT_EQ(target.cellAddress(), keep.cellAddress());
  EXPECT_EQ(target.force().n, 7);
}

TEST(Identical, FollowsCellsAndValueRepresentations) {
  Lazy<int> a(1), b(1), c(2);
  // Equal int values and copies sharing a cell count as identical, but two equal strings built
  // apart do not, so identical does not fall back to operator==.
  EXPECT_TRUE(basis::identical(a, b));
  EXPECT_FALSE(basis::identical(a, c));
  auto d = Lazy<int>::defer([] { return 1; });
  Lazy<int> e = d;
  EXPECT_TRUE(basis::identical(d, e));
  EXPECT_FALSE(basis::identical(a, d));
  Lazy<std::string> s("x"), t("x");
  EXPECT_FALSE(basis::identical(s, t));
  EXPECT_TRUE(basis::identical(s, s));
}

// A value that holds a share of a token and asks for a whole cache line.
struct alignas(64) Wide {
  // The share makes the token's use count reveal whether a Wide value was destroyed.
  std::shared_ptr<int> token;
};

// Each kind of cell, in each state it can die in, frees what it holds
// exactly once: its computation, its value or its error, its element and
// rest. An over-aligned value type takes the aligned block's free.
TEST(Lazy, EveryKindOfCellFreesWhatItHoldsOnce) {
  struct Case {
    const char* name;
    std::function<void(const std::shared_ptr<int>&)> run;  // builds, uses and drops cells sharing the token
  };
  const std::vector<Case> cases = {
      {"deferred, never forced", [](const std::shared_ptr<int>& t) { auto x = Lazy<std::int64_t>::defer([t] { return std::int64_t{*t}; }); }},
      {"deferred and forced", [](const std::shared_ptr<int>& t) {
         auto x = Lazy<std::shared_ptr<int>>::defer([t] { return t; });
         EXPECT_EQ(x.force(), t);
       }},
      {"deferred and failed", [](const std::shared_ptr<int>& t) {
         auto x = Lazy<int>::defer([t]() -> int { throw std::runtime_error("no"); });
         EXPECT_THROW(x.force(), std::runtime_error);
       }},
      {"over-aligned, never forced", [](const std::shared_ptr<int>& t) { auto x = Lazy<Wide>::defer([t] { return Wide{t}; }); }},
      {"over-aligned, forced", [](const std::shared_ptr<int>& t) {
         auto x = Lazy<Wide>::defer([t] { return Wide{t}; });
         // The forced value's address must be a multiple of 64, the alignment Wide asks for.
         EXPECT_EQ(reinterpret_cast<std::uintptr_t>(&x.force()) % 64, 0u);
       }},
      {"a chain of deferred cells", [](const std::shared_ptr<int>& t) {
         Lazy<std::shared_ptr<int>> x(t);
         // Each link owns the one below through its capture, so dropping x frees a chain of 1000
         // cells; the last link's force reaches down to the evaluated bottom.
         for (int i = 0; i < 1000; ++i) x = Lazy<std::shared_ptr<int>>::defer([below = std::move(x)] { return below.force(); });
         EXPECT_EQ(x.force(), t);
       }},
      {"a comb of deferred cells, each holding the next and a leaf", [](const std::shared_ptr<int>& t) {
         // Each free goes on with the next link and leaves the leaf (a cell
         // of another type) waiting: past 128 leaves the room is full.
         using L = Lazy<std::shared_ptr<int>>;
         L x(t);
         for (int i = 0; i < 1000; ++i) {
           L leaf = L::defer([t] { return t; });
           x = L::defer([below = std::move(x), leaf = std::move(leaf)] { return below.force(); });
         }
       }},
      {"a chain of deferred cells of two alternating types", [](const std::shared_ptr<int>& t) {
         using L = Lazy<std::shared_ptr<int>>;
         L x(t);
         for (int i = 0; i < 1000; ++i) {
           if (i % 2 == 0) {
             x = L::defer([below = std::move(x)] { return below.force(); });
           } else {
             // Odd links own below but never force it, so the freeing alternates between two
             // closure types.
             x = L::defer([below = std::move(x), t] { return t; });
           }
         }
       }},
      {"a list built by cons", [](const std::shared_ptr<int>& t) {
         basis::List<std::shared_ptr<int>> xs;
         // Each cons takes the rest by move, so the list's 1000 cells each hold one share of the
         // token.
         for (int i = 0; i < 1000; ++i) xs = basis::List<std::shared_ptr<int>>::cons(Lazy<std::shared_ptr<int>>(t), std::move(xs));
       }},
      {"a list of over-aligned elements", [](const std::shared_ptr<int>& t) {
         auto xs = basis::List<Wide>::cons(Lazy<Wide>(Wide{t}), basis::List<Wide>::cons(Lazy<Wide>(Wide{t}), {}));
         EXPECT_EQ(xs.toVector().size(), 2u);
       }},
      {"a repeated list", [](const std::shared_ptr<int>& t) {
         // repeat(t).take(3) gives three elements, each a share of t.
         auto xs = basis::List<std::shared_ptr<int>>::repeat(t).take(3);
         EXPECT_EQ(xs.toVector().size(), 3u);
       }},
  };
  for (const Case& c : cases) {
    // A fresh token per case, held only here: a cell left unfreed, or one freed twice, would leave
    // its use count other than 1 after the case runs.
    auto token = std::make_shared<int>(1);
    c.run(token);
    EXPECT_EQ(token.use_count(), 1) << c.name;
  }
}

}  // namespace
