#pragma once
// Binary serialisation (the interface is in basis/binary_core.hpp, which this
// includes) with the instances of standard types: integers, bool, char32_t,
// std::string (bytes), std::u32string, std::pair, std::map and std::set
// (std::vector's, the list form, is in the interface's header). The
// libraries' own types (a short text, a UUID) give theirs in their headers.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "basis/binary_core.hpp"

namespace basis {

// ---------------------------------------------------------------------------
// Standard instances.

// Integers: big-endian, in their own width (a 64-bit `Int` in 8 bytes).
template <class T>
  requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char> &&
           !std::is_same_v<T, wchar_t> && !std::is_same_v<T, char8_t> &&
           !std::is_same_v<T, char16_t> && !std::is_same_v<T, char32_t>)
struct Binary<T> : BinaryDefaults<T> {
  using U = std::make_unsigned_t<T>;
  static constexpr std::size_t leastSize = sizeof(T);
  static void put(T x, binary::Put& p) {
    const auto u = static_cast<U>(x);
    if constexpr (sizeof(T) == 1) {
      p.putWord8(static_cast<std::uint8_t>(u));
    } else if constexpr (sizeof(T) == 2) {
      p.putWord16be(static_cast<std::uint16_t>(u));
    } else if constexpr (sizeof(T) == 4) {
      p.putWord32be(static_cast<std::uint32_t>(u));
    } else {
      p.putWord64be(static_cast<std::uint64_t>(u));
    }
  }
  static std::optional<T> get(binary::Get& g) {
    auto as = [](auto w) -> std::optional<T> {
      if (!w) return std::nullopt;
      return static_cast<T>(static_cast<U>(*w));
    };
    if constexpr (sizeof(T) == 1) {
      return as(g.getWord8());
    } else if constexpr (sizeof(T) == 2) {
      return as(g.getWord16be());
    } else if constexpr (sizeof(T) == 4) {
      return as(g.getWord32be());
    } else {
      return as(g.getWord64be());
    }
  }
};

// One byte, 0 or 1; any other byte fails with "Could not map value N to Bool".
template <>
struct Binary<bool> : BinaryDefaults<bool> {
  static void put(bool x, binary::Put& p) { p.putWord8(x ? 1 : 0); }
  static std::optional<bool> get(binary::Get& g);
};

// A character in UTF-8 (1 to 4 bytes; a surrogate is written like any other
// code point). Reading is as lenient as the platform's: continuation bytes
// are not checked, and a value above 0x10FFFF fails with "Not a valid
// Unicode code point!". A char32_t above 0x10FFFF is written as U+FFFD.
template <>
struct Binary<char32_t> : BinaryDefaults<char32_t> {
  static void put(char32_t c, binary::Put& p);
  static std::optional<char32_t> get(binary::Get& g);
};

// A byte string: its length as a signed 64-bit integer, then the bytes.
template <>
struct Binary<std::string> : BinaryDefaults<std::string> {
  static constexpr std::size_t leastSize = 8;
  static void put(const std::string& s, binary::Put& p) {
    p.putInt64be(static_cast<std::int64_t>(s.size()));
    p.putByteString(s);
  }
  static std::optional<std::string> get(binary::Get& g);
};

// A String: the list form of its characters.
template <>
struct Binary<std::u32string> : BinaryDefaults<std::u32string> {
  static constexpr std::size_t leastSize = 8;
  static void put(const std::u32string& s, binary::Put& p);
  static std::optional<std::u32string> get(binary::Get& g);
};

// A pair: the first component, then the second.
template <class A, class B>
struct Binary<std::pair<A, B>> : BinaryDefaults<std::pair<A, B>> {
  static constexpr std::size_t leastSize = binary::leastEncodedSize<A>() + binary::leastEncodedSize<B>();
  static void put(const std::pair<A, B>& x, binary::Put& p) {
    Binary<A>::put(x.first, p);
    Binary<B>::put(x.second, p);
  }
  static std::optional<std::pair<A, B>> get(binary::Get& g) {
    std::optional<A> a = Binary<A>::get(g);
    if (!a) return std::nullopt;
    std::optional<B> b = Binary<B>::get(g);
    if (!b) return std::nullopt;
    return std::pair<A, B>(std::move(*a), std::move(*b));
  }
};

// An ordered map: the count, then each (key, value) pair in ascending key
// order. Read back in any order; a repeated key keeps its last value.
template <class K, class V, class Compare, class Alloc>
struct Binary<std::map<K, V, Compare, Alloc>> : BinaryDefaults<std::map<K, V, Compare, Alloc>> {
  static constexpr std::size_t leastSize = 8;
  static void put(const std::map<K, V, Compare, Alloc>& m, binary::Put& p) {
    withStackRoom([&] {
      p.putInt64be(static_cast<std::int64_t>(m.size()));
      for (const auto& [k, v] : m) {
        Binary<K>::put(k, p);
        Binary<V>::put(v, p);
      }
    });
  }
  static std::optional<std::map<K, V, Compare, Alloc>> get(binary::Get& g) {
    std::map<K, V, Compare, Alloc> m;
    const bool ok = binary::getCounted(g, [&m](binary::Get& h) {
      std::optional<std::pair<K, V>> kv = Binary<std::pair<K, V>>::get(h);
      if (!kv) return false;
      m.insert_or_assign(m.end(), std::move(kv->first), std::move(kv->second));
      return true;
    });
    if (!ok) return std::nullopt;
    return m;
  }
};

// An ordered set: the count, then each element in ascending order. Read back
// in any order; a repeated element is kept once.
template <class T, class Compare, class Alloc>
struct Binary<std::set<T, Compare, Alloc>> : BinaryDefaults<std::set<T, Compare, Alloc>> {
  static constexpr std::size_t leastSize = 8;
  static void put(const std::set<T, Compare, Alloc>& s, binary::Put& p) {
    binary::putListWith([](const T& x, binary::Put& q) { Binary<T>::put(x, q); }, s, p);
  }
  static std::optional<std::set<T, Compare, Alloc>> get(binary::Get& g) {
    std::set<T, Compare, Alloc> s;
    const bool ok = binary::getCounted(g, [&s](binary::Get& h) {
      std::optional<T> x = Binary<T>::get(h);
      if (!x) return false;
      s.insert(s.end(), std::move(*x));
      return true;
    });
    if (!ok) return std::nullopt;
    return s;
  }
};

}  // namespace basis
