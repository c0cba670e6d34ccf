#pragma once
// The standard interfaces of ShortText that holding, combining and hashing
// texts need: concatenation as semigroup and monoid, hashing of its bytes,
// deep evaluation, list and string-literal conversions, formatted printing,
// and std::hash / operator<< for the standard library. The text form and
// parser, the expression and the generic view are in
// scriblet/internal/text_interfaces.hpp, the binary form in
// scriblet/internal/binary.hpp.

#include <basis/hashable.hpp>
#include <basis/nfdata.hpp>
#include <basis/semigroup.hpp>

#include <cstddef>
#include <cstdint>
#include <basis/std_function.hpp>
#include <initializer_list>
#include <iosfwd>
#include <optional>
#include <basis/std_ranges.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "scriblet/export.h"
#include "scriblet/internal/building.hpp"
#include "scriblet/internal/core.hpp"
#include "scriblet/internal/errors.hpp"

namespace scriblet {

// ---- List and string-literal conversions ------------------------------------

// The text of the characters (surrogates become U+FFFD). A character array
// ending in U+0000 is a string literal: its terminator is not a character of
// the text. O(n).
template <std::ranges::input_range R>
  requires std::convertible_to<std::ranges::range_reference_t<R>, char32_t>
ShortText fromList(R&& chars) {
  if constexpr (std::ranges::contiguous_range<R> &&
                std::is_same_v<std::ranges::range_value_t<R>, char32_t>) {
    std::u32string_view s(std::ranges::data(chars), std::ranges::size(chars));
    if constexpr (std::is_array_v<std::remove_cvref_t<R>>) {
      if (!s.empty() && s.back() == U'\0') s.remove_suffix(1);
    }
    return fromString(s);
  } else {
    std::u32string s;
    for (auto&& c : chars) s += static_cast<char32_t>(c);
    return fromString(s);
  }
}
inline ShortText fromList(std::initializer_list<char32_t> chars) {
  return fromString(std::u32string_view(chars.begin(), chars.size()));
}
// The same as fromList; the count is ignored (the whole list is converted).
template <std::ranges::input_range R>
  requires std::convertible_to<std::ranges::range_reference_t<R>, char32_t>
ShortText fromListN(std::int64_t, R&& chars) {
  return scriblet::fromList(std::forward<R>(chars));
}
inline ShortText fromListN(std::int64_t, std::initializer_list<char32_t> chars) {
  return scriblet::fromList(chars);
}
// The characters. O(n).
inline std::u32string toList(const ShortText& t) { return toString(t); }

namespace literals {
// U"..."_st: the text of a string literal (surrogates become U+FFFD).
inline ShortText operator""_st(const char32_t* s, std::size_t n) {
  return fromString(std::u32string_view(s, n));
}
}  // namespace literals

// ---- Formatted printing -----------------------------------------------------

// One field of a format string, as `%-8.3s` describes it.
struct FieldFormat {
  std::optional<std::int64_t> width;
  std::optional<std::int64_t> precision;
  bool leftAdjust = false;
  char32_t conversion = U's';
};

// t formatted as a string argument: at most `precision` characters, padded
// with blanks to `width` (after the text when left-adjusted). O(n). Throws
// basis::ErrorCall "printf: bad formatting char 'c'" for a conversion other
// than 's' or 'v'.
SCRIBLET_API std::string formatArg(const ShortText& t, const FieldFormat& format);
// The field a format string starts with, for a text argument: its first
// character as the conversion with no modifiers, and the rest. Throws
// basis::ErrorCall "printf: formatting string ended prematurely" for an
// empty format.
SCRIBLET_API std::pair<FieldFormat, std::u32string> parseFormat(const ShortText& t,
                                                                std::u32string_view format);

// Prints the text's UTF-8 bytes as they stand, as one field, as `out <<
// std::string` does: the width, fill and adjustment set on out apply to the
// whole text once (counted in bytes), and the width is reset.
SCRIBLET_API std::ostream& operator<<(std::ostream& out, const ShortText& t);

}  // namespace scriblet

// A text holds nothing deferred: evaluating it deeply does nothing more.
template <>
struct basis::NFData<scriblet::ShortText> {
  static void rnf(const scriblet::ShortText&) noexcept {}
};

// Byte concatenation.
template <>
struct basis::Semigroup<scriblet::ShortText> {
  static scriblet::ShortText combine(const scriblet::ShortText& a, const scriblet::ShortText& b) {
    const scriblet::ShortText pieces[2] = {a, b};
    return scriblet::detail::joinPieces(pieces, 2, nullptr);
  }
  // The texts of a non-empty range joined; throws std::invalid_argument for
  // an empty one. One allocation.
  template <std::ranges::input_range R>
  static scriblet::ShortText sconcat(R&& xs) {
    auto&& all = scriblet::detail::gatherTexts(std::forward<R>(xs));
    if (std::ranges::size(all) == 0) throw std::invalid_argument("sconcat: empty list");
    return scriblet::detail::joinPieces(std::ranges::data(all), std::ranges::size(all), nullptr);
  }
  // n copies of x (the empty text for 0). Throws basis::ErrorCall
  // "stimes: negative multiplier" for n < 0.
  static scriblet::ShortText stimes(std::int64_t n, const scriblet::ShortText& x) {
    if (n < 0) throw basis::ErrorCall("stimes: negative multiplier");
    return scriblet::replicate(n, x);
  }
};
template <>
struct basis::Monoid<scriblet::ShortText> {
  static scriblet::ShortText mempty() noexcept { return scriblet::ShortText(); }
  static scriblet::ShortText mappend(const scriblet::ShortText& a, const scriblet::ShortText& b) {
    return basis::Semigroup<scriblet::ShortText>::combine(a, b);
  }
  template <std::ranges::input_range R>
  static scriblet::ShortText mconcat(R&& xs) {
    auto&& all = scriblet::detail::gatherTexts(std::forward<R>(xs));
    return scriblet::detail::joinPieces(std::ranges::data(all), std::ranges::size(all), nullptr);
  }
};

// A text hashes exactly as its bytes do.
template <>
struct basis::Hashable<scriblet::ShortText> {
  static std::int64_t hashWithSalt(std::int64_t s, const scriblet::ShortText& t) noexcept {
    return basis::Hashable<std::string_view>::hashWithSalt(s, t.bytes());
  }
  static std::int64_t hash(const scriblet::ShortText& t) noexcept {
    return basis::Hashable<std::string_view>::hash(t.bytes());
  }
};

// A std::string_view or a string literal looks a text key up in a hash map
// or set without building a text: it hashes as the text of its bytes does.
template <>
struct basis::TransparentKey<scriblet::ShortText> {
  using probe = std::string_view;
};

template <>
struct std::hash<scriblet::ShortText> {
  std::size_t operator()(const scriblet::ShortText& t) const noexcept {
    return static_cast<std::size_t>(basis::Hashable<scriblet::ShortText>::hash(t));
  }
};
