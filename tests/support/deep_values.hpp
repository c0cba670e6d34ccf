#pragma once
// Values nested a million levels deep through a container (a type that holds
// a map, set, list or vector of itself, or a Fix whose layer holds a map),
// and the checks of every operation that walks one into its elements'
// operations: equality, ordering, hashing, the text form, the binary form
// and deep evaluation. Each check runs in a forked child under a watchdog,
// on the default stack and on a 256 KiB thread.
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

inline constexpr std::int64_t kDepth = depth_check::kDeepTable;

// The deferred levels whose computation has run.
inline std::int64_t computed = 0;

// A value of `depth` levels, in a heap allocation that is never freed.
template <class Shape>
const typename Shape::T& build(std::int64_t depth) {
  auto* t = new typename Shape::T(Shape::leaf());
  for (std::int64_t i = 0; i < depth; ++i) *t = Shape::wrap(std::move(*t));
  return *t;
}

template <class Shape>
const typename Shape::T& buildDeferred(std::int64_t depth) {
  auto* t = new typename Shape::T(Shape::leaf());
  for (std::int64_t i = 0; i < depth; ++i) *t = Shape::wrapDeferred(std::move(*t));
  return *t;
}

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

// The checks of every operation Shape's type has, at `depth` levels, a row
// per operation named after it: a test parameterised by the rows
// (testing::ValuesIn, depth_check::CaseName) runs each operation on its own.
template <class Shape>
std::vector<depth_check::Case> cases(std::int64_t depth = kDepth) {
  using T = typename Shape::T;
  std::vector<depth_check::Case> out;
  auto add = [&out](const char* name, depth_check::Check check) { out.push_back({name, depth_check::watched(600, std::move(check))}); };
  if constexpr (std::equality_comparable<T>) {
    add("equality", [depth]() -> std::string {
      const T& a = build<Shape>(depth);
      const T& b = build<Shape>(depth);
      if (!(a == b)) return "two equal values compare unequal";
      if (a != b) return "!= holds of two equal values";
      return "";
    });
  }
  if constexpr (std::three_way_comparable<T>) {
    add("ordering", [depth]() -> std::string {
      const T& a = build<Shape>(depth);
      const T& b = build<Shape>(depth);
      if ((a <=> b) != 0) return "<=> of two equal values is not equivalent";
      if (a < b || b < a) return "< holds of two equal values";
      if (!(a <= b) || !(a >= b)) return "<= or >= fails for two equal values";
      return "";
    });
  }
  if constexpr (basis::HashableType<T>) {
    add("hash", [depth]() -> std::string {
      const T& a = build<Shape>(depth);
      const T& b = build<Shape>(depth);
      if (basis::hash(a) != basis::hash(b)) return "equal values hash apart";
      if (basis::hashWithSalt(7, a) != basis::hashWithSalt(7, b)) return "equal values hash apart with a salt";
      return "";
    });
  }
  if constexpr (basis::ShowType<T> && requires { Shape::open; }) {
    add("show", [depth]() -> std::string {
      const T& a = build<Shape>(depth);
      const std::string want = repeat(Shape::open, depth) + std::string(Shape::bottom) + repeat(Shape::close, depth);
      const std::string got = basis::show(a);
      if (got != want) return "text of " + std::to_string(got.size()) + " bytes, not the expected " +
                               std::to_string(want.size()) + ": " + got.substr(0, 80);
      return "";
    });
  }
  if constexpr (basis::binary::BinaryType<T>) {
    add("binary", [depth]() -> std::string {
      const T& a = build<Shape>(depth);
      const std::string bytes = basis::binary::encode(a);
      const auto& back = keep(basis::binary::decode<T>(bytes));
      if (!back.ok()) return "decoding failed: " + back.message;
      if (back.consumed != bytes.size()) return "decoding read " + std::to_string(back.consumed) + " bytes";
      if (basis::binary::encode(*back.value) != bytes) return "the decoded value encodes differently";
      return "";
    });
  }
  if constexpr (basis::NFDataType<T>) {
    add("rnf", [depth]() -> std::string {
      if constexpr (requires(T x) { Shape::wrapDeferred(std::move(x)); }) {
        const T& a = buildDeferred<Shape>(depth);
        computed = 0;
        basis::rnf(a);
        if (computed != depth) return depth_check::expectEq(computed, depth);
        basis::rnf(a);
        return depth_check::expectEq(computed, depth);
      } else {
        basis::rnf(build<Shape>(depth));
        return "";
      }
    });
  }
  return out;
}

}  // namespace deep_values
