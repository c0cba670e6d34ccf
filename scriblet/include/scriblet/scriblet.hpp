#pragma once
// scriblet: compact immutable UTF-8 text. The library's umbrella header:
// the module Data.Scriblet, with scriblet/partial.hpp (the partial
// operations) included.
//
// A ShortText is its well-formed UTF-8 bytes in one reference-counted block.
// Operations count and index in code points, never build a list of
// characters, and return the input itself when the result has its bytes, the
// one shared empty text when the result is empty, and otherwise one fresh
// array of exactly the result's size. This header adds the public module's
// own operations (below) to those of scriblet/internal.hpp (listed here).
// They throw nothing of their own unless said: only std::bad_alloc and what
// a caller's predicate throws. n is the length in code points (or bytes).
//
// The type. ShortText() is the shared empty text (no allocation); a copy
// shares the bytes (O(1)). t.data(), t.size() (bytes), t.bytes() (a
// string_view), t.sameArray(u). ==, <=>, compare(a, b), max, min: by the
// unsigned bytes, one memcmp at most; also against a std::string_view.
// B: a byte count that wraps as the machine word does (negate, abs, signum,
// fromInteger).
//
// From scriblet/internal.hpp:
//   null(t) O(1); length(t) code points, O(n) vectorised; toLength(t) bytes,
//     O(1); isAscii(t), isValidUtf8(t): O(n) vectorised.
//   fromByteString(bytes), fromShortByteString(bytes): the text of the bytes,
//     or std::nullopt when they are not UTF-8; one copy. The *Unsafe forms
//     skip the check. toByteString(t), toShortByteString(t): the bytes.
//   fromText(text), toText(t): to and from basis::Text, one copy.
//   fromString(u32), toString(t), fromList(chars), fromListN(n, chars),
//     toList(t): to and from characters (a surrogate becomes U+FFFD); O(n).
//   U"..."_st (namespace scriblet::literals): the text of a literal.
//   singleton(c), cons(c, t), snoc(t, c): one allocation; cons and snoc O(n).
//   replicate(k, t): t k times, a fresh array even for k = 1; throws
//     basis::ErrorCall "replicate: size overflow" past the address range.
//     intersperse(c, t), reverse(t), intercalate(sep, texts): O(total), one
//     allocation.
//   indexMaybe(t, i), indexEndMaybe(t, i): code point i from the start / the
//     end, or nothing. O(i).
//   splitAt(k, t), splitAtEnd(k, t): (first k, rest), (all but last k, last
//     k). uncons(t), unsnoc(t): first / last character and the rest, or
//     nothing. O(n).
//   isPrefixOf(p, t), isSuffixOf(s, t): one memcmp. stripPrefix(p, t),
//     stripSuffix(s, t): t without it, or nothing. O(n).
//   slice(t, offset, count): a copy of count bytes from byte offset, clamped;
//     throws basis::ErrorCall "invalid offset" / "invalid length" for a
//     negative one.
//   split(p, t): a view of the pieces between the characters satisfying p;
//     O(n) when read to the end.
//   span(p, t), spanEnd(p, t): (longest prefix satisfying p, rest), (rest,
//     longest suffix satisfying p). O(n).
//   all(p, t), find(p, t), findIndex(p, t): O(n), stopping at the answer.
//   filter(p, t): the characters satisfying p (t itself when all do).
//     dropAround(p, t): t without its prefix and suffix satisfying p. O(n).
//   foldl(f, z, t), foldl_(f, z, t), foldr(f, z, t): folds over the
//     characters (with a deferred z the lazy folds give a deferred result;
//     foldr walks only as far as f demands). foldl1, foldl1_, foldr1: from
//     the first character; throw basis::ErrorCall "foldl1: empty ShortText"
//     ("foldr1: ...") for the empty text.
//   encodeStringShort(enc, u32), decodeStringShort_(enc, bytes): through a
//     basis::TextEncoding, raising as it decides.
//   formatArg(t, format), parseFormat(t, ...): t as a printf string argument;
//     throw basis::ErrorCall for a bad format (formatArg: std::length_error
//     or std::bad_alloc for a width past what a std::string holds).
//   shortTextDataType(), packConstr(): the generic description.
//   os << t: the bytes as one formatted field.
// The interfaces: basis::Show and basis::Read (those of the string of its
// characters), basis::Semigroup and basis::Monoid (concatenation),
// basis::Hashable and std::hash (of the bytes; a std::string_view probe
// finds a text key), basis::NFData, basis::Binary (the length, then the
// bytes; a stream that is not UTF-8 fails to decode), basis::Lift,
// basis::Data and basis::generic::Typeable. They come with each interface
// alone (basis's show_core, read_core, semigroup_core, hashable_core,
// nfdata_core, binary_core, lift_core and generic_core headers): with this
// header only, a text prints, parses, combines, hashes, encodes, lifts and
// answers the one-layer generic operations, and a std::vector<ShortText>
// prints, parses, encodes and decodes as a list. The other instances of the
// standard and basis types over texts (an optional text's text form, a
// pair's hash, gmapM in one of basis's monads, ...) are in each interface's
// own header (basis/show.hpp, read.hpp, semigroup.hpp, hashable.hpp,
// nfdata.hpp, binary.hpp, lift.hpp, generic.hpp) or basis/basis.hpp.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <basis/std_ranges.hpp>
#include <string>
#include <string_view>
#include <utility>

#include "scriblet/internal.hpp"
#include "scriblet/partial.hpp"

namespace scriblet {

// The shared empty text.
inline ShortText empty() noexcept { return ShortText(); }

// The text of the characters (surrogates become U+FFFD). O(n).
inline ShortText pack(std::u32string_view s) { return fromString(s); }
// The characters of the text. O(n).
inline std::u32string unpack(const ShortText& t) { return toString(t); }

// a followed by b: one new array (a side that is empty gives the other side
// itself). O(n).
inline ShortText append(const ShortText& a, const ShortText& b) {
  const ShortText pieces[2] = {a, b};
  return detail::joinPieces(pieces, 2, nullptr);
}

// The texts of a range one after another; the empty text for none. One
// allocation. O(total bytes).
template <std::ranges::input_range R>
  requires std::convertible_to<std::ranges::range_reference_t<R>, const ShortText&>
ShortText concat(R&& texts) {
  auto&& all = detail::gatherTexts(std::forward<R>(texts));
  return detail::joinPieces(std::ranges::data(all), std::ranges::size(all), nullptr);
}
inline ShortText concat(std::initializer_list<ShortText> texts) {
  return detail::joinPieces(texts.begin(), texts.size(), nullptr);
}

// Code point i, or nothing for i < 0 or i at or beyond the length (`!?`).
// O(i).
inline std::optional<char32_t> atMaybe(const ShortText& t, std::int64_t i) noexcept {
  return indexMaybe(t, i);
}

namespace detail {
SCRIBLET_API std::uint64_t prefixEnd(std::int64_t k, const ShortText& t) noexcept;
SCRIBLET_API std::uint64_t suffixStart(std::int64_t k, const ShortText& t) noexcept;
}  // namespace detail

// The first n code points: empty for n <= 0, t itself when n covers it. O(n).
SCRIBLET_API ShortText take(std::int64_t n, const ShortText& t);
// All but the first n code points: t itself for n <= 0. O(n).
SCRIBLET_API ShortText drop(std::int64_t n, const ShortText& t);
// The last n code points: empty for n <= 0, t itself when n covers it. O(n).
SCRIBLET_API ShortText takeEnd(std::int64_t n, const ShortText& t);
// All but the last n code points: t itself for n <= 0. O(n).
SCRIBLET_API ShortText dropEnd(std::int64_t n, const ShortText& t);

// The longest prefix whose characters satisfy p (t itself when all do).
// O(n); p runs once per character up to the first that fails.
template <class Pred>
ShortText takeWhile(Pred p, const ShortText& t) {
  return detail::sliceRange(t, 0, detail::spanOffset(p, t));
}
// t without its longest prefix satisfying p (t itself when the first fails).
// O(n).
template <class Pred>
ShortText dropWhile(Pred p, const ShortText& t) {
  return detail::sliceRange(t, detail::spanOffset(p, t), t.size());
}
// The longest suffix whose characters satisfy p (t itself when all do).
// O(n); p runs from the last character back to the first that fails.
template <class Pred>
ShortText takeWhileEnd(Pred p, const ShortText& t) {
  return detail::sliceRange(t, detail::spanEndOffset(p, t), t.size());
}
// t without its longest suffix satisfying p (t itself when the last fails).
// O(n).
template <class Pred>
ShortText dropWhileEnd(Pred p, const ShortText& t) {
  return detail::sliceRange(t, 0, detail::spanEndOffset(p, t));
}

// (the longest prefix of characters failing p, the rest from the first
// character satisfying it). O(n).
template <class Pred>
std::pair<ShortText, ShortText> break_(Pred p, const ShortText& t) {
  return span([p = std::move(p)](char32_t c) mutable { return !basis::invoke(p, c); }, t);
}
// (everything up to and including the last character satisfying p, the
// suffix after it). O(n).
template <class Pred>
std::pair<ShortText, ShortText> breakEnd(Pred p, const ShortText& t) {
  return spanEnd([p = std::move(p)](char32_t c) mutable { return !basis::invoke(p, c); }, t);
}

// True when some character satisfies p (stops at the first). O(n).
template <class Pred>
bool any(Pred p, const ShortText& t) {
  return find(std::move(p), t).has_value();
}

namespace detail {
// A narrow string literal as a template argument (see operator""_st below).
template <std::size_t N>
struct NarrowLiteral {
  char text[N];
  constexpr NarrowLiteral(const char (&s)[N]) noexcept {
    for (std::size_t i = 0; i < N; ++i) text[i] = s[i];
  }
};
template <class... T>
inline constexpr bool misuse = false;
}  // namespace detail

namespace literals {
// "..."_st, a narrow literal, lands here (a U"..." literal is no argument of
// this template and takes the operator of scriblet/internal.hpp): no correct
// program selects it; it stops the build with a message that names the
// literal to write, where the compiler would only say that no operator
// takes a narrow literal.
template <detail::NarrowLiteral S>
ShortText operator""_st() {
  static_assert(detail::misuse<decltype(S)>, "scriblet: _st takes a UTF-32 literal: write U\"...\"_st, not \"...\"_st");
  return {};
}
}  // namespace literals

}  // namespace scriblet
