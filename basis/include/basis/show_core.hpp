#pragma once
// Show<T>: the text form of a value, at a precedence.
//
// A specialisation supplies `static void showsPrec(int d, const T& x,
// std::string& out)`, which appends the text of x as it reads in a context of
// precedence d (0 at top level, 11 for an argument of a constructor
// application). It may inherit ShowDefaults<T> for `show` and `showList`
// (the list form "[a,b,c]"); characters override `showList` to print a
// string literal. Every printer appends to a sink and never builds a part of
// the text twice. Printing forces every Lazy it reaches and lets what that
// throws pass through.
//
// This is the interface (Show, ShowDefaults, show, showsPrec, showList,
// showListWith, showParen, writeShown, and the list form of a std::vector,
// whose element type gives its own) with the printers of literals and
// numbers (compiled in libbasis) that a type's own printer writes with: a
// type's header that gives its own instance includes it. basis/show.hpp adds
// the building blocks of constructor and record forms and the instances of
// the standard and basis types (numbers, characters, strings, containers,
// Maybe, tuples, Lazy, ...).

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "basis/stack.hpp"
#include "basis/std_ranges.hpp"

namespace basis {

template <class T>
struct Show;

template <class T>
concept ShowType = requires(const T& x, std::string& out) { Show<T>::showsPrec(0, x, out); };

// Writes text to os as one formatted field, as `os << std::string` does: the
// width, fill and adjustment set on os apply to the whole text once, and the
// width is reset. Returns os.
std::ostream& writeField(std::ostream& os, std::string_view text);

// Appends the text of x at precedence d. Cost: that of the type's printer.
template <class T>
void showsPrec(int d, const T& x, std::string& out) {
  Show<T>::showsPrec(d, x, out);
}
// The text of x at precedence d.
template <class T>
std::string showsPrec(int d, const T& x) {
  std::string out;
  Show<T>::showsPrec(d, x, out);
  return out;
}
// The text of x at precedence 0.
template <class T>
std::string show(const T& x) {
  return showsPrec(0, x);
}

// Writes "(" body ")" when `parenthesise`, else body alone; `body(out)`
// appends the inner text.
template <class F>
void showParen(bool parenthesise, std::string& out, F&& body) {
  if (parenthesise) out += '(';
  std::forward<F>(body)(out);
  if (parenthesise) out += ')';
}

// The standard list form: "[", the elements separated by "," with no
// blanks, "]"; `shows(x, out)` appends one element. Walks the range once,
// with stack room (basis/stack.hpp), so elements that hold lists print at
// any depth.
template <std::ranges::input_range R, class F>
void showListWith(F&& shows, R&& xs, std::string& out) {
  withStackRoom([&] {
    out += '[';
    bool first = true;
    for (auto&& x : xs) {
      if (!first) out += ',';
      first = false;
      shows(x, out);
    }
    out += ']';
  });
}

// The defaults of a Show specialisation, from its `showsPrec`.
template <class T>
struct ShowDefaults {
  // The text of x at precedence 0.
  static std::string show(const T& x) {
    std::string out;
    Show<T>::showsPrec(0, x, out);
    return out;
  }
  // Appends the list form of xs, each element at precedence 0.
  template <std::ranges::input_range R>
  static void showList(R&& xs, std::string& out) {
    showListWith([](const auto& x, std::string& o) { Show<T>::showsPrec(0, x, o); },
                 std::forward<R>(xs), out);
  }
};

// Appends the list form of xs with the element type's own `showList` (so a
// list of characters prints as a string literal), or the standard list form
// when T's printer gives only `showsPrec`.
template <class T, std::ranges::input_range R>
void showList(R&& xs, std::string& out) {
  if constexpr (requires { Show<T>::showList(xs, out); }) {
    Show<T>::showList(std::forward<R>(xs), out);
  } else {
    ShowDefaults<T>::showList(std::forward<R>(xs), out);
  }
}

// A list prints with the element type's `showList`: «[1,2]», «"ab"».
template <class T, class Alloc>
struct Show<std::vector<T, Alloc>> : ShowDefaults<std::vector<T, Alloc>> {
  static void showsPrec(int, const std::vector<T, Alloc>& xs, std::string& out) {
    basis::showList<T>(xs, out);
  }
};

// `os << x` for a type with a text form: show(x), written as one field (see
// writeField). Throws what the printer throws (a forced value's failure),
// before anything is written.
template <class T>
std::ostream& writeShown(std::ostream& os, const T& x) {
  return writeField(os, show(x));
}

// ---------------------------------------------------------------------------
// Characters and strings with the platform's escapes.

// Appends c as it appears inside a literal, escaped: `\\`, `\a`..`\v`, the
// ASCII control names (`\NUL`, `\SOH`, ..., `\DEL`) and a decimal escape
// (`\233`) for anything above `\DEL`. `next` is the character printed right
// after (or -1 for none): a decimal escape before a digit, and `\SO` before
// 'H', are followed by the empty escape `\&`. Neither quote is escaped here.
void showLitChar(char32_t c, std::int64_t next, std::string& out);
// Appends the string literal of s: the characters escaped as above, `"` as
// `\"`, between double quotes. O(length).
void showStringLiteral(std::u32string_view s, std::string& out);
// The same for a byte string, each byte read as the character of its value.
void showByteStringLiteral(std::string_view bytes, std::string& out);
// The same for UTF-8 text, each code point read as one character. A byte that
// does not start a well-formed sequence is read as U+FFFD.
void showUtf8StringLiteral(std::string_view utf8, std::string& out);
// Appends the character literal of c: «'a'», «'\''», «'\n'», «'\233'».
void showCharLiteral(char32_t c, std::string& out);

// Appends a signed integer in decimal, in parentheses when it is negative
// and d > 6.
void showSignedInteger(int d, std::int64_t x, std::string& out);
// Appends an unsigned integer in decimal, never signed or parenthesised.
void showUnsignedInteger(std::uint64_t x, std::string& out);
// Appends a double in the platform's form: the shortest digits that read
// back to the same value, fixed notation («0.1», «1.0», «1234567.0») for
// magnitudes in [0.1, 10^7), else «1.0e-2» / «1.2345678e7»; «NaN»,
// «Infinity»; negative values (and -0.0) in parentheses when d > 6.
void showDouble(int d, double x, std::string& out);

}  // namespace basis
