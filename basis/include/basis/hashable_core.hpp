#pragma once
// Hashable<T>: hashing of keys and values to signed 64-bit integers.
//
// A type is made hashable by specialising basis::Hashable (static `hash` and
// `hashWithSalt`), or by providing std::hash, which the primary template
// falls back to.
//
// This is the interface alone (Hashable and its std::hash fallback, hash,
// hashWithSalt, the word and byte mixers): a type's header that gives its own
// instance includes it. basis/hashable.hpp adds the instances of the standard
// and basis types (integers, strings, Maybe, pairs, tuples, vectors, ...).

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>  // std::hash, declared here as in <functional>

namespace basis {

// The salt `hash` starts from where a type has no cheaper hash of its own.
inline constexpr std::int64_t defaultSalt = static_cast<std::int64_t>(0xcbf29ce484222325ULL);

// Mixes the word x into the salt s: the high and low halves of the 128-bit
// product s*x folded together, added to the byte-reversed x and s, then the
// 64-bit MurmurHash3 finaliser. Every integer's salted hash is this.
__extension__ typedef unsigned __int128 UInt128;

constexpr std::uint64_t hashWordWithSalt(std::uint64_t s, std::uint64_t x) noexcept {
  const UInt128 p = static_cast<UInt128>(s) * x;
  const std::uint64_t f = static_cast<std::uint64_t>(p >> 64) ^ static_cast<std::uint64_t>(p);
  std::uint64_t t = __builtin_bswap64(x) + s + f;
  t ^= t >> 33;
  t *= 0xff51afd7ed558ccdULL;
  t ^= t >> 33;
  t *= 0xc4ceb9fe1a85ec53ULL;
  t ^= t >> 33;
  return t;
}

// The salted hash of a byte sequence (XXH3 seeded with the salt).
std::int64_t hashBytesWithSalt(std::int64_t salt, const void* data, std::size_t size) noexcept;

template <class T>
struct Hashable;

template <class T>
concept HashableType = requires(const T& x, std::int64_t s) {
  { Hashable<T>::hash(x) } -> std::convertible_to<std::int64_t>;
  { Hashable<T>::hashWithSalt(s, x) } -> std::convertible_to<std::int64_t>;
};

// The fallback: a type that only has std::hash.
template <class T>
struct Hashable {
  static std::int64_t hash(const T& x) noexcept(noexcept(std::hash<T>{}(x)))
    requires requires { std::hash<T>{}(x); }
  {
    return static_cast<std::int64_t>(std::hash<T>{}(x));
  }
  static std::int64_t hashWithSalt(std::int64_t s, const T& x)
    requires requires { std::hash<T>{}(x); }
  {
    return static_cast<std::int64_t>(
        hashWordWithSalt(static_cast<std::uint64_t>(s), std::hash<T>{}(x)));
  }
};

// The hash of x.
template <class T>
std::int64_t hash(const T& x) {
  return Hashable<T>::hash(x);
}
// The hash of x mixed into the salt s.
template <class T>
std::int64_t hashWithSalt(std::int64_t s, const T& x) {
  return Hashable<T>::hashWithSalt(s, x);
}

}  // namespace basis
