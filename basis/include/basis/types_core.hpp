#pragma once
// Unit, Void and Ordering: the small value types that need no <variant>
// (basis/types.hpp, which includes this, adds Either, These and Identity).

#include <compare>
#include <type_traits>

namespace basis {

// The unit value: one value, equal to itself.
struct Unit {
  friend constexpr bool operator==(Unit, Unit) noexcept { return true; }
  friend constexpr std::strong_ordering operator<=>(Unit, Unit) noexcept {
    return std::strong_ordering::equal;
  }
};
inline constexpr Unit unit{};

// The type with no values; a function taking Void can never be called.
struct Void {
  Void() = delete;
  friend constexpr bool operator==(const Void&, const Void&) noexcept { return true; }
};
// Any type from an impossible value.
template <class T>
[[noreturn]] T absurd(const Void&) {
  __builtin_unreachable();
}

// The result of a three-way comparison, ordered LT < EQ < GT.
enum class Ordering : signed char { LT = -1, EQ = 0, GT = 1 };
inline constexpr Ordering LT = Ordering::LT;
inline constexpr Ordering EQ = Ordering::EQ;
inline constexpr Ordering GT = Ordering::GT;

constexpr std::strong_ordering operator<=>(Ordering a, Ordering b) noexcept {
  return static_cast<signed char>(a) <=> static_cast<signed char>(b);
}
// The Ordering of a C++ comparison result.
template <class Cmp>
constexpr Ordering toOrdering(Cmp c) noexcept {
  return c < 0 ? LT : (c > 0 ? GT : EQ);
}
constexpr std::strong_ordering toStdOrdering(Ordering o) noexcept {
  return o == LT ? std::strong_ordering::less
                 : (o == GT ? std::strong_ordering::greater : std::strong_ordering::equal);
}
// Three-way comparison by `<` and `==` only.
template <class T>
constexpr Ordering compare(const T& a, const T& b) {
  if constexpr (std::three_way_comparable<T>) {
    return toOrdering(a <=> b);
  } else {
    return a == b ? EQ : (a < b ? LT : GT);
  }
}

}  // namespace basis
