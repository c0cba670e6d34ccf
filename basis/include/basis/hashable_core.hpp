#pragma once
// Hashable<T>: hashing of keys and values to signed 64-bit integers.
//
// A type is made hashable by specialising basis::Hashable (static `hash` and
// `hashWithSalt`), or by providing std::hash, which the primary template
// falls back to.
//
// This is the interface (Hashable and its std::hash fallback, hash,
// hashWithSalt, the word and byte mixers, TransparentKey) with the instances
// the mixers make directly, integers and byte strings: a type's header that
// gives its own instance includes it. basis/hashable.hpp adds the instances
// of the other standard and basis types (strings of characters, Maybe,
// pairs, tuples, vectors, Either, ...).

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>  // std::hash, declared here as in <functional>
#include <string>
#include <string_view>
#include <type_traits>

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

// Integers (and bool, characters): `hash` is the value itself, so a test can
// choose the hash of its keys; the salted hash mixes the value as a word.
template <class T>
  requires(std::is_integral_v<T> || std::is_enum_v<T>)
struct Hashable<T> {
  static constexpr std::int64_t hash(T x) noexcept {
    if constexpr (std::is_enum_v<T>) {
      return static_cast<std::int64_t>(static_cast<std::underlying_type_t<T>>(x));
    } else {
      return static_cast<std::int64_t>(x);
    }
  }
  static constexpr std::int64_t hashWithSalt(std::int64_t s, T x) noexcept {
    return static_cast<std::int64_t>(
        hashWordWithSalt(static_cast<std::uint64_t>(s), static_cast<std::uint64_t>(hash(x))));
  }
};

// Byte strings: XXH3 over the bytes, seeded with the salt, with the length
// mixed in after.
template <class CharT>
  requires(sizeof(CharT) == 1)
struct Hashable<std::basic_string_view<CharT>> {
  static std::int64_t hashWithSalt(std::int64_t s, std::basic_string_view<CharT> x) noexcept {
    return Hashable<std::uint64_t>::hashWithSalt(hashBytesWithSalt(s, x.data(), x.size()),
                                                 x.size());
  }
  static std::int64_t hash(std::basic_string_view<CharT> x) noexcept {
    return hashWithSalt(defaultSalt, x);
  }
};
template <class CharT>
  requires(sizeof(CharT) == 1)
struct Hashable<std::basic_string<CharT>> {
  static std::int64_t hashWithSalt(std::int64_t s, const std::basic_string<CharT>& x) noexcept {
    return Hashable<std::basic_string_view<CharT>>::hashWithSalt(s, x);
  }
  static std::int64_t hash(const std::basic_string<CharT>& x) noexcept {
    return hashWithSalt(defaultSalt, x);
  }
};

// Heterogeneous lookup: `TransparentKey<K>::probe` names a borrowed form of
// the key type K that finds a K without building one. A probe p and a key k
// that compare equal (p == k) must hash alike. Specialise it for a key type
// of one's own; the byte strings name their views.
template <class K>
struct TransparentKey {};
template <>
struct TransparentKey<std::string> {
  using probe = std::string_view;
};
template <>
struct TransparentKey<std::u32string> {
  using probe = std::u32string_view;
};

}  // namespace basis
