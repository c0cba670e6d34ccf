#pragma once
// Values nested a million levels deep through a container (a type that holds
// a map, set, list or vector of itself, or a Fix whose layer holds a map),
// and the checks of every operation that walks one into its elements'
// operations: equality, ordering, hashing, the text form, the binary form
// and deep evaluation. Each check runs under a watchdog on the default stack
// (a million levels) and then on a 256 KiB thread (a tenth), in one forked
// child, the two reading values built once for both.
//
// A shape describes the type:
//   using T = ...;
//   static T leaf();                 // the innermost value
//   static T wrap(T inner);          // one level more, `inner` held evaluated
//   static T wrapDeferred(T inner);  // optional: `inner` held deferred; its
//                                    // computation counts itself in `computed`
//   static constexpr std::string_view open, bottom, close;
//                                    // optional: show of n levels is open^n
//                                    // bottom close^n
// and the operations the type has (==, <=>, basis::Hashable, basis::Show,
// basis::Binary, basis::NFData) get a check each. The values are never
// destroyed: a child ends without dropping them (dropping is tested
// elsewhere).

#include <compare>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <basis/binary.hpp>
#include <basis/hashable.hpp>
#include <basis/nfdata.hpp>
#include <basis/show.hpp>

#include "depth_check.hpp"

namespace deep_values {

// The depth on the default stack, whose million levels are many times the
// main thread's 8 MiB (a tenth under AddressSanitizer, a hundredth under
// ThreadSanitizer: depth_check::kDeepTable).
inline constexpr std::int64_t kDepth = depth_check::kDeepTable;
// The depth on the 256 KiB thread: a tenth, already several segments and
// many times that stack for any walk that nested a frame per level; more
// levels there only add page faults of fresh heap and segments.
inline constexpr std::int64_t kSmallDepth = kDepth / 10;

// The deferred levels whose computation has run.
inline std::int64_t computed = 0;

// A value of `depth` levels, in a heap allocation that is never freed.
template <class Shape>
const typename Shape::T& buildDeferred(std::int64_t depth) {
  auto* t = new typename Shape::T(Shape::leaf());
  for (std::int64_t i = 0; i < depth; ++i) *t = Shape::wrapDeferred(std::move(*t));
  return *t;
}

// A value of `depth` levels and the one of its innermost `inner` levels,
// which it holds (a copy of a level shares its structure), in heap
// allocations that are never freed.
template <class Shape>
struct Nested {
  const typename Shape::T* outer;
  const typename Shape::T* inner;
};

template <class Shape>
Nested<Shape> buildNested(std::int64_t depth, std::int64_t inner) {
  using T = typename Shape::T;
  auto* t = new T(Shape::leaf());
  const T* in = nullptr;
  for (std::int64_t i = 0; i < depth; ++i) {
    if (i == inner) in = new T(*t);
    *t = Shape::wrap(std::move(*t));
  }
  return {t, in != nullptr ? in : t};
}

// Two equal values of kDepth levels and two of kSmallDepth held inside
// them, built (two values, each once) by the first check of a row that
// asks for them, in the child that runs the row, and read by both of the
// row's checks: the one on the default stack reads the deep ones, the one
// on the 256 KiB thread the shallow ones.
template <class Shape>
struct Shared {
  Nested<Shape> a{}, b{};
  const typename Shape::T& get(bool deep, int which) {
    if (a.outer == nullptr) {
      a = buildNested<Shape>(kDepth, kSmallDepth);
      b = buildNested<Shape>(kDepth, kSmallDepth);
    }
    const Nested<Shape>& n = which == 0 ? a : b;
    return deep ? *n.outer : *n.inner;
  }
};

// Keeps x alive for good.
template <class X>
const X& keep(X x) {
  return *new X(std::move(x));
}

inline std::string repeat(std::string_view s, std::int64_t n) {
  std::string out;
  out.reserve(s.size() * static_cast<std::size_t>(n));
  for (std::int64_t i = 0; i < n; ++i) out += s;
  return out;
}

// The checks of every operation Shape's type has, a row per operation named
// after it: kDepth levels on the default stack, kSmallDepth on the 256 KiB
// thread, each check in a forked child under a watchdog. A test
// parameterised by the rows (testing::ValuesIn, depth_check::CaseName) runs
// each operation on its own, through depth_check::failuresOnEveryStack. The
// checks that only read evaluated values read those of the row's Shared,
// built once for both stacks; deep evaluation of deferred levels builds its
// own value per stack, since forcing changes it.
template <class Shape>
std::vector<depth_check::Row> rows() {
  using T = typename Shape::T;
  using Read = std::string (*)(const T& a, const T& b, std::int64_t depth);
  std::vector<depth_check::Row> out;
  // A row whose checks read the shared values.
  auto add = [&out](const char* name, Read read) {
    auto shared = std::make_shared<Shared<Shape>>();
    auto on = [shared, read](bool deep) {
      return depth_check::watched(600, [shared, read, deep] {
        return read(shared->get(deep, 0), shared->get(deep, 1), deep ? kDepth : kSmallDepth);
      });
    };
    out.push_back({name, on(true), on(false)});
  };
  if constexpr (std::equality_comparable<T>) {
    add("equality", [](const T& a, const T& b, std::int64_t) -> std::string {
      if (!(a == b)) return "two equal values compare unequal";
      if (a != b) return "!= holds of two equal values";
      return "";
    });
  }
  if constexpr (std::three_way_comparable<T>) {
    add("ordering", [](const T& a, const T& b, std::int64_t) -> std::string {
      if ((a <=> b) != 0) return "<=> of two equal values is not equivalent";
      if (a < b || b < a) return "< holds of two equal values";
      if (!(a <= b) || !(a >= b)) return "<= or >= fails for two equal values";
      return "";
    });
  }
  if constexpr (basis::HashableType<T>) {
    add("hash", [](const T& a, const T& b, std::int64_t) -> std::string {
      if (basis::hash(a) != basis::hash(b)) return "equal values hash apart";
      if (basis::hashWithSalt(7, a) != basis::hashWithSalt(7, b)) return "equal values hash apart with a salt";
      return "";
    });
  }
  if constexpr (basis::ShowType<T> && requires { Shape::open; }) {
    add("show", [](const T& a, const T&, std::int64_t depth) -> std::string {
      const std::string want = repeat(Shape::open, depth) + std::string(Shape::bottom) + repeat(Shape::close, depth);
      const std::string got = basis::show(a);
      if (got != want) return "text of " + std::to_string(got.size()) + " bytes, not the expected " +
                               std::to_string(want.size()) + ": " + got.substr(0, 80);
      return "";
    });
  }
  if constexpr (basis::binary::BinaryType<T>) {
    add("binary", [](const T& a, const T&, std::int64_t) -> std::string {
      const std::string bytes = basis::binary::encode(a);
      const auto& back = keep(basis::binary::decode<T>(bytes));
      if (!back.ok()) return "decoding failed: " + back.message;
      if (back.consumed != bytes.size()) return "decoding read " + std::to_string(back.consumed) + " bytes";
      if (basis::binary::encode(*back.value) != bytes) return "the decoded value encodes differently";
      return "";
    });
  }
  if constexpr (basis::NFDataType<T>) {
    if constexpr (requires(T x) { Shape::wrapDeferred(std::move(x)); }) {
      auto at = [](std::int64_t depth) {
        return depth_check::watched(600, [depth]() -> std::string {
          const T& a = buildDeferred<Shape>(depth);
          computed = 0;
          basis::rnf(a);
          if (computed != depth) return depth_check::expectEq(computed, depth);
          basis::rnf(a);
          return depth_check::expectEq(computed, depth);
        });
      };
      out.push_back({"rnf", at(kDepth), at(kSmallDepth)});
    } else {
      add("rnf", [](const T& a, const T&, std::int64_t) -> std::string {
        basis::rnf(a);
        return "";
      });
    }
  }
  return out;
}

}  // namespace deep_values
