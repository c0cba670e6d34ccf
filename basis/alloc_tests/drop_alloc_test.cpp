// Freeing while allocations fail: every allocation of the process goes
// through a malloc that fails the n-th one of a thread when asked to. For
// every kind of chain the libraries build (deferred cells, a lazy list,
// closures holding the functions below, unzip levels, Fix, Mu and Nu
// layers): building and freeing with the n-th allocation failing, for every
// n, either completes or throws std::bad_alloc, and the chain is freed to its
// bottom; a deep chain dropped by a thread whose allocations all fail, and by
// a thread at the end of its stack with no segment to move to, is freed too.
// Each case runs in a forked child under an alarm.

#include <pthread.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <basis/functor.hpp>
#include <basis/lazy.hpp>
#include <basis/lazy_list.hpp>
#include <juxtor/juxtor.hpp>
#include <knotloom/knotloom.hpp>

#include "depth_check.hpp"
#include "drop_basis.hpp"
#include "drop_check.hpp"
#include "drop_juxtor.hpp"
#include "failing_malloc.hpp"
#include "stack_probes.hpp"

namespace {

// The list layer: nothing, or an element and one child.
template <class A>
using Layer = std::optional<std::pair<std::int64_t, A>>;

struct LayerTag {
  template <class A>
  using apply = Layer<A>;
};

}  // namespace

template <>
struct basis::Functor<::LayerTag> : basis::FunctorDefaults<::LayerTag> {
  template <class Fn, class A>
  static Layer<basis::Mapped<Fn, A>> fmap(Fn f, const Layer<A>& l) {
    if (!l) return std::nullopt;
    return std::pair<std::int64_t, basis::Mapped<Fn, A>>(l->first, f(l->second));
  }
};

namespace {

using basis::Lazy;
using basis::List;
using drop_check::Kind;
using drop_check::Marker;
using drop_check::MarkerRef;
using Int = std::int64_t;

struct CountDown {
  MarkerRef bottom;
  Layer<Int> operator()(Int n) const {
    if (n == 0) return std::nullopt;
    return std::pair(n, n - 1);
  }
};

// The Fix, Mu and Nu layers over the list layer.
std::vector<Kind> knotloomKinds() {
  return {
      {"Fix layers",
       [](Int depth, MarkerRef bottom) -> std::any {
         using X = knotloom::Fix<LayerTag>;
         X x(Lazy<Layer<X>>::defer([bottom] { return Layer<X>(); }));
         for (Int i = 0; i < depth; ++i) x = X(Layer<X>(std::pair(i, std::move(x))));
         return x;
       }},
      {"wrapMu layers",
       [](Int depth, MarkerRef bottom) -> std::any {
         using M = knotloom::Mu<LayerTag>;
         M m = knotloom::unfoldMu<LayerTag>(CountDown{bottom}, Int{0});
         for (Int i = 0; i < depth; ++i) m = knotloom::wrapMu<LayerTag>(Layer<M>(std::pair(i, std::move(m))));
         return m;
       }},
      {"wrapNu layers",
       [](Int depth, MarkerRef bottom) -> std::any {
         using N = knotloom::Nu<LayerTag>;
         N n = knotloom::unfoldNu<LayerTag>(CountDown{bottom}, Int{0});
         for (Int i = 0; i < depth; ++i) n = knotloom::wrapNu<LayerTag>(Layer<N>(std::pair(i, std::move(n))));
         return n;
       }},
  };
}

// Every kind of chain: basis's and juxtor's as their own drop tests build
// them, then knotloom's.
const std::vector<Kind>& kinds() {
  static const std::vector<Kind> all = [] {
    std::vector<Kind> kinds = drop_check::basisKinds();
    kinds.push_back({"unzip levels", &drop_check::unzipped});
    for (Kind& k : knotloomKinds()) kinds.push_back(std::move(k));
    return kinds;
  }();
  return all;
}

#ifdef FAILING_MALLOC

// Runs `body` on a fresh thread (one that has freed nothing yet) and joins it.
void onFreshThread(const std::function<void()>& body) {
  pthread_t thread;
  auto run = [](void* p) -> void* {
    (*static_cast<const std::function<void()>*>(p))();
    return nullptr;
  };
  if (pthread_create(&thread, nullptr, run, const_cast<std::function<void()>*>(&body)) != 0) std::_Exit(3);
  pthread_join(thread, nullptr);
}

constexpr Int kSmall = 40;

// Builds and frees a short chain with the n-th allocation failing (once, or
// from then on), for n = 0, 1, ... until one run makes fewer allocations
// than n; every run completes or throws std::bad_alloc, and frees the chain
// to its bottom. Each run is on a fresh thread, whose first frees happen
// while allocations fail.
std::string everyFailingAllocation(const Kind& kind, Failing mode) {
  return depth_check::isolated(depth_check::Stack::Default, [&]() -> std::string {
    alarm(120);
    for (long n = 0; n < 100'000; ++n) {
      std::weak_ptr<Marker> bottom;
      std::string report;
      bool failed = false;
      onFreshThread([&] {
        failing = mode;
        failedOne = false;
        allocationsLeft = n;
        try {
          auto marker = std::make_shared<Marker>(-1);
          bottom = marker;
          std::any chain = kind.build(kSmall, std::move(marker));
        } catch (const std::bad_alloc&) {
        } catch (...) {
          report = "an exception other than std::bad_alloc";
        }
        allocationsLeft = -1;
        failed = failedOne;
      });
      if (!report.empty()) return "allocation " + std::to_string(n) + ": " + report;
      if (!bottom.expired()) return "allocation " + std::to_string(n) + ": the chain was not freed";
      if (!failed) return "";
    }
    return "the allocations never end";
  });
}

TEST(DropAllocationFailure, EveryFailingAllocationWhileBuildingAndFreeing) {
  for (const Kind& kind : kinds()) {
    for (Failing mode : {Failing::Once, Failing::FromThenOn}) {
      EXPECT_EQ(everyFailingAllocation(kind, mode), "")
          << kind.name << (mode == Failing::Once ? ", one failing" : ", every one failing from then on");
    }
  }
}

// A deep chain built with memory, then dropped by a fresh thread whose n-th
// allocation (and, in the second mode, every later one) fails. The cases run
// in one child, which builds each chain in the memory the last one freed.
TEST(DropAllocationFailure, ADeepChainIsFreedByAThreadWithoutMemory) {
  constexpr Int kDeep = 100'000;
  std::vector<std::string> names;
  std::vector<depth_check::Case> cases;
  for (const Kind& kind : kinds()) {
    for (Failing mode : {Failing::Once, Failing::FromThenOn}) {
      for (long n = 0; n < 4; ++n) {
        names.push_back(std::string(kind.name) + ", allocation " + std::to_string(n) +
                        (mode == Failing::Once ? " failing" : " and every later one failing"));
        cases.push_back({nullptr, depth_check::watched(120, [&kind, mode, n]() -> std::string {
                           auto marker = std::make_shared<Marker>(-1);
                           std::weak_ptr<Marker> bottom = marker;
                           std::optional<std::any> chain(kind.build(kDeep, std::move(marker)));
                           onFreshThread([&] {
                             failing = mode;
                             allocationsLeft = n;
                             chain.reset();
                             allocationsLeft = -1;
                           });
                           return bottom.expired() ? "" : "the chain was not freed";
                         })});
      }
    }
  }
  for (std::size_t i = 0; i < cases.size(); ++i) cases[i].name = names[i].c_str();
  EXPECT_EQ(depth_check::failuresOn(depth_check::Stack::Default, cases), "");
}

// At the end of a thread's stack, with no segment to move to, after
// thousands of earlier frees there and with every allocation failing, a deep
// chain is freed.
TEST(DropAllocationFailure, ADeepChainIsFreedAtTheStacksEndWithoutSegmentsOrMemory) {
  EXPECT_EQ(depth_check::isolated(depth_check::Stack::Default,
                                  [&]() -> std::string {
                                    alarm(120);
                                    auto marker = std::make_shared<Marker>(-1);
                                    std::weak_ptr<Marker> bottom = marker;
                                    std::optional<std::any> chain(kinds()[0].build(100'000, std::move(marker)));
                                    std::vector<Lazy<Int>> earlier;
                                    for (int i = 0; i < 5000; ++i) earlier.push_back(Lazy<Int>::defer([] { return Int{1}; }));
                                    basis::stack_detail::failSegmentsForTesting(true);
                                    onFreshThread([&] {
                                      basis::withStackRoom([] {});  // finds the thread's stack
                                      stack_probes::atStackEnd([&] {
                                        while (!earlier.empty()) earlier.pop_back();
                                        failing = Failing::FromThenOn;
                                        allocationsLeft = 0;
                                        chain.reset();
                                        allocationsLeft = -1;
                                      });
                                    });
                                    basis::stack_detail::failSegmentsForTesting(false);
                                    return bottom.expired() ? "" : "the chain was not freed";
                                  }),
            "");
}

#else

// The sanitizers keep their own allocator, so no allocation is made to fail:
// each kind is built and freed, the free on a thread of its own, and the
// sanitizers check the heap and what is left at exit.
TEST(DropAllocationFailure, EveryKindIsFreedByAFreshThread) {
  for (const Kind& kind : kinds()) {
    auto marker = std::make_shared<Marker>(-1);
    std::weak_ptr<Marker> bottom = marker;
    std::optional<std::any> chain(kind.build(10'000, std::move(marker)));
    std::thread([&] { chain.reset(); }).join();
    EXPECT_TRUE(bottom.expired()) << kind.name;
  }
}

#endif

}  // namespace
