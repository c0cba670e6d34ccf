#pragma once
// Hashable<T>: hashing of keys and values to signed 64-bit integers.
//
// A type is made hashable by specialising basis::Hashable (static `hash` and
// `hashWithSalt`), or by providing std::hash, which the primary template
// falls back to.

#include <cstddef>
#include <cstdint>
#include <optional>  // std::hash, declared here as in <functional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "basis/hashable_core.hpp"
#include "basis/stack.hpp"
#include "basis/types.hpp"

namespace basis {

template <>
struct Hashable<Unit> {
  static constexpr std::int64_t hash(Unit) noexcept { return 0; }
  static constexpr std::int64_t hashWithSalt(std::int64_t s, Unit) noexcept {
    return Hashable<std::int64_t>::hashWithSalt(s, 0);
  }
};

template <>
struct Hashable<Ordering> {
  static constexpr std::int64_t hash(Ordering o) noexcept {
    return static_cast<std::int64_t>(o) + 1;
  }
  static constexpr std::int64_t hashWithSalt(std::int64_t s, Ordering o) noexcept {
    return Hashable<std::int64_t>::hashWithSalt(s, hash(o));
  }
};


// Strings of characters: the code points as bytes, then the length.
template <>
struct Hashable<std::u32string_view> {
  static std::int64_t hashWithSalt(std::int64_t s, std::u32string_view x) noexcept {
    return Hashable<std::uint64_t>::hashWithSalt(
        hashBytesWithSalt(s, x.data(), x.size() * sizeof(char32_t)), x.size());
  }
  static std::int64_t hash(std::u32string_view x) noexcept { return hashWithSalt(defaultSalt, x); }
};
template <>
struct Hashable<std::u32string> {
  static std::int64_t hashWithSalt(std::int64_t s, const std::u32string& x) noexcept {
    return Hashable<std::u32string_view>::hashWithSalt(s, x);
  }
  static std::int64_t hash(const std::u32string& x) noexcept { return hashWithSalt(defaultSalt, x); }
};

// Nothing mixes 0; Just x mixes a distinguishing word, then x.
template <class T>
struct Hashable<std::optional<T>> {
  static std::int64_t hashWithSalt(std::int64_t s, const std::optional<T>& x) {
    if (!x) return Hashable<std::int64_t>::hashWithSalt(s, 0);
    return basis::hashWithSalt(Hashable<std::int64_t>::hashWithSalt(s, kJust), *x);
  }
  static std::int64_t hash(const std::optional<T>& x) {
    return x ? basis::hashWithSalt(kJust, *x) : 0;
  }
  static constexpr std::int64_t kJust = static_cast<std::int64_t>(0x087fc72c);
};

// Pairs and tuples: the components mixed left to right; `hash` starts from
// the first component's hash.
template <class A, class B>
struct Hashable<std::pair<A, B>> {
  static std::int64_t hashWithSalt(std::int64_t s, const std::pair<A, B>& p) {
    return basis::hashWithSalt(basis::hashWithSalt(s, p.first), p.second);
  }
  static std::int64_t hash(const std::pair<A, B>& p) {
    return basis::hashWithSalt(basis::hash(p.first), p.second);
  }
};
template <class... Ts>
struct Hashable<std::tuple<Ts...>> {
  static std::int64_t hashWithSalt(std::int64_t s, const std::tuple<Ts...>& t) {
    return std::apply(
        [&](const auto&... xs) {
          ((s = basis::hashWithSalt(s, xs)), ...);
          return s;
        },
        t);
  }
  static std::int64_t hash(const std::tuple<Ts...>& t) { return hashWithSalt(defaultSalt, t); }
};

// Sequences: the elements mixed in order, then the length; with stack room
// (basis/stack.hpp), so elements that hold sequences hash at any depth.
template <class T, class Alloc>
struct Hashable<std::vector<T, Alloc>> {
  static std::int64_t hashWithSalt(std::int64_t s, const std::vector<T, Alloc>& xs) {
    return withStackRoom([&] {
      for (const T& x : xs) s = basis::hashWithSalt(s, x);
      return Hashable<std::uint64_t>::hashWithSalt(s, xs.size());
    });
  }
  static std::int64_t hash(const std::vector<T, Alloc>& xs) { return hashWithSalt(defaultSalt, xs); }
};

template <class A, class B>
struct Hashable<Either<A, B>> {
  static std::int64_t hashWithSalt(std::int64_t s, const Either<A, B>& e) {
    return e.either(
        [&](const A& a) { return basis::hashWithSalt(Hashable<std::int64_t>::hashWithSalt(s, 0), a); },
        [&](const B& b) { return basis::hashWithSalt(Hashable<std::int64_t>::hashWithSalt(s, 1), b); });
  }
  static std::int64_t hash(const Either<A, B>& e) { return hashWithSalt(defaultSalt, e); }
};

template <class A>
struct Hashable<Identity<A>> {
  static std::int64_t hashWithSalt(std::int64_t s, const Identity<A>& x) {
    return basis::hashWithSalt(s, x.value);
  }
  static std::int64_t hash(const Identity<A>& x) { return basis::hash(x.value); }
};

// Adapts Hashable to the standard containers' hasher slot.
template <class T>
struct StdHash {
  std::size_t operator()(const T& x) const { return static_cast<std::size_t>(basis::hash(x)); }
};

}  // namespace basis
