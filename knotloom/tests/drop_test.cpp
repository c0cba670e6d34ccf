// Long Fix, Mu and Nu values freed from every kind of holder, at exit and at
// thread end, in both orders of construction, and on a 64 KiB thread: each
// child ends normally and frees the value to its bottom layer.

#include <gtest/gtest.h>

#include <any>
#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <basis/basis.hpp>
#include <knotloom/knotloom.hpp>

#include "depth_check.hpp"
#include "drop_check.hpp"
#include "drop_suites.hpp"
#include "layers.hpp"

namespace {

using basis::Lazy;
using drop_check::Holder;
using drop_check::Kind;
using drop_check::MarkerRef;
using knotloom_test::ListF;
using knotloom_test::ListOf;
using Int = std::int64_t;
using L = ListOf<Int>;
using Step = ListF<Int, Int>;

// A million layers from every holder (a tenth under the sanitizers), and ten
// million on a 64 KiB thread: a value of ten million layers takes seconds to
// build and free, so the holders' cases keep to a million.
constexpr Int kDepth = depth_check::kSanitized ? 100'000 : 1'000'000;
constexpr Int kLongDepth = depth_check::kSanitized ? 1'000'000 : 10'000'000;
constexpr unsigned kSeconds = 60;

// The coalgebra of a list of ones from its length, keeping the marker.
struct CountDown {
  MarkerRef bottom;
  Step operator()(Int n) const { return n == 0 ? Step::nil() : Step::cons(1, n - 1); }
};

const std::vector<Kind>& kinds() {
  static const std::vector<Kind> all = {
      {"Fix layers",
       [](Int depth, MarkerRef bottom) -> std::any {
         using Layer = ListF<Int, knotloom::Fix<L>>;
         knotloom::Fix<L> x(Lazy<Layer>::defer([bottom] { return Layer::nil(); }));
         for (Int i = 0; i < depth; ++i) x = knotloom_test::fixCons<Int>(1, std::move(x));
         return x;
       }},
      {"wrapMu layers",
       [](Int depth, MarkerRef bottom) -> std::any {
         knotloom::Mu<L> m = knotloom::unfoldMu(CountDown{bottom}, Int{0});
         for (Int i = 0; i < depth; ++i) m = knotloom::wrapMu<L>(ListF<Int, knotloom::Mu<L>>::cons(1, std::move(m)));
         return m;
       }},
      {"wrapNu layers",
       [](Int depth, MarkerRef bottom) -> std::any {
         knotloom::Nu<L> n = knotloom::unfoldNu(CountDown{bottom}, Int{0});
         for (Int i = 0; i < depth; ++i) n = knotloom::wrapNu<L>(ListF<Int, knotloom::Nu<L>>::cons(1, std::move(n)));
         return n;
       }},
  };
  return all;
}

DROP_CHECK_SUITES(AValueIsFreedToItsBottom, kinds, kDepth, kLongDepth, kSeconds, "Fix", "Mu", "Nu");

}  // namespace
