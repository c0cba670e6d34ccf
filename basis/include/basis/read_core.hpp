#pragma once
// Read<T>: parsing text forms back into values.
//
// A parser here is a list-of-successes precedence parser: given a precedence
// d (0 at top level, 11 for a constructor argument) and the input, it returns
// every parse as a (value, remaining input) pair; alternatives are all tried,
// none wins by order. A specialisation of Read<T> supplies
//
//   static Parses<T> readsPrec(int d, std::string_view in);
//
// and may inherit ReadDefaults<T> for `readList` (the list form "[a,b]").
//
// Input is UTF-8. Lexemes follow the platform's conventions: identifiers,
// operator symbols, punctuation, numbers, character and string literals with
// every escape the printer writes; blanks may stand before every lexeme.
//
// Hostile input is safe: parsers never throw on bad input (only
// std::bad_alloc passes), nested brackets beyond kMaxNesting levels yield no
// parse instead of deepening the stack, and the library's parsers read any
// text in work linear in its length: a run of parentheses is counted once,
// and a reader whose form starts with "(" (tuples, pairs of a map) first asks
// whether the bracket group there can hold it (mayHoldTuple), which lexes each
// group once per read. One parse that would read more than its budget (a
// large multiple of the input length, far above what any of these parsers
// needs) still gives up with no parse, a last guard for parsers written
// elsewhere.
//
// This is the interface alone (Read, ReadDefaults, read, reads, readsPrec,
// skipSpaces, the parse's budget and nesting guards, and the list form of a
// std::vector, read with its element type's readList): a type's header that
// gives its own instance includes it. basis/read.hpp adds the lexer, the
// combinators, the constructor and record readers and the instances of the
// standard and basis types (numbers, characters, strings, containers, Maybe,
// tuples, Lazy, ...).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace basis {

// Every parse of a value of type T with the input left after it.
template <class T>
using Parses = std::vector<std::pair<T, std::string_view>>;

template <class T>
struct Read;

template <class T>
concept ReadType = requires(std::string_view s) {
  { Read<T>::readsPrec(0, s) } -> std::convertible_to<Parses<T>>;
};

// The input with leading blanks (space, \t, \n, \r, \f, \v) removed.
std::string_view skipSpaces(std::string_view in) noexcept;

// ---------------------------------------------------------------------------
// Safety limits shared by every parser on a thread.

// The deepest bracket nesting ("(", "[", "{") a parse follows.
inline constexpr int kMaxNesting = 512;

namespace detail {
// What the outermost parse knows of its input's bracket groups: the state of
// the group opened at each "(" (filled as groups are lexed), and the groups
// open during a lexing pass. Made on the parse's first question, freed when
// the parse ends.
struct ReadTables {
  std::vector<unsigned char> groups;
  std::vector<std::uint32_t> open;
};
// The parse running on a thread. Plain words only (trivially destructible,
// constant-initialised): a thread's first parse registers nothing.
struct ReadContext {
  bool active = false;
  bool exhausted = false;
  int depth = 0;
  std::int64_t budget = 0;
  std::int64_t examined = 0;
  // The input of the outermost parse, and its tables once made.
  const char* begin = nullptr;
  std::size_t size = 0;
  ReadTables* tables = nullptr;
};
ReadContext& readContext() noexcept;
bool withinBudget() noexcept;
bool chargeRead(std::size_t bytes) noexcept;
// The bytes the last outermost parse on this thread examined (lexed or
// compared): the measure of a parse's work. O(1).
std::int64_t lastReadWork() noexcept;
}  // namespace detail

// False when the next two lexemes are "(" and the group the first opens
// (brackets of every kind nest; it ends at the closing bracket of its depth)
// never closes, or closes holding no comma outside inner brackets: a tuple of
// two or more elements cannot start there. True otherwise (one "(" alone
// leaves no way to split a run), and for input that is not the tail of the
// running parse's input. The first call for a group lexes it; later ones are
// O(1). Throws only std::bad_alloc.
bool mayHoldTuple(std::string_view in);
// False when the next lexeme is "(" and the bracket group it opens never
// closes; true otherwise (as mayHoldTuple). Amortised O(1).
bool mayClose(std::string_view in);

// Opens the budget of one parse when none is open on this thread; nested
// scopes join the outer one. A parser that owns the scope discards its
// results when the budget ran out.
class ReadScope {
 public:
  explicit ReadScope(std::string_view input) noexcept;
  ~ReadScope();
  ReadScope(const ReadScope&) = delete;
  ReadScope& operator=(const ReadScope&) = delete;
  bool owner() const noexcept { return owner_; }
  bool exhausted() const noexcept { return detail::readContext().exhausted; }

 private:
  bool owner_;
};

// Enters `levels` bracket levels for as long as it lives; false (converts to
// false) when that would pass kMaxNesting, and the caller must then give up.
class NestingGuard {
 public:
  explicit NestingGuard(int levels = 1) noexcept : levels_(levels) {
    detail::readContext().depth += levels;
  }
  ~NestingGuard() { detail::readContext().depth -= levels_; }
  NestingGuard(const NestingGuard&) = delete;
  NestingGuard& operator=(const NestingGuard&) = delete;
  explicit operator bool() const noexcept { return detail::readContext().depth <= kMaxNesting; }

 private:
  int levels_;
};

// The bracket nesting of the parse running on this thread.
inline int nestingDepth() noexcept { return detail::readContext().depth; }

// Counts the nesting from `depth` levels for as long as it lives, then puts
// the count back. For the reader of a recursive type that reads each of its
// levels with stack room (withStackRoom): counted from the depth at which
// its outermost level began, each level may hold up to kMaxNesting brackets
// of its own, and the levels themselves are limited by memory alone.
class NestingRebase {
 public:
  explicit NestingRebase(int depth) noexcept : saved_(detail::readContext().depth) {
    detail::readContext().depth = depth;
  }
  ~NestingRebase() { detail::readContext().depth = saved_; }
  NestingRebase(const NestingRebase&) = delete;
  NestingRebase& operator=(const NestingRebase&) = delete;

 private:
  int saved_;
};

// Runs `body()` (which returns a Parses) inside a ReadScope over `in`;
// discards the parses when this call owned the scope and the budget ran out.
template <class F>
auto withReadScope(std::string_view in, F&& body) {
  ReadScope scope(in);
  auto parses = std::forward<F>(body)();
  if (scope.owner() && scope.exhausted()) parses.clear();
  return parses;
}

// ---------------------------------------------------------------------------
// Parsers. A parser is any callable p(int d, std::string_view in) returning
// Parses<T>.

template <class P>
using ParsesOf = std::invoke_result_t<const P&, int, std::string_view>;
template <class P>
using ParsedType = typename ParsesOf<P>::value_type::first_type;

// The parser of T's own Read.
template <class T>
auto readPrecOf() {
  return [](int d, std::string_view in) { return Read<T>::readsPrec(d, in); };
}

// The list form "[a,b]" read with `elem` per element (basis/read.hpp).
template <class P>
Parses<std::vector<ParsedType<P>>> readListWith(const P& elem, std::string_view in);

// ---------------------------------------------------------------------------
// Entry points.

// Every parse of a T at precedence d, with the input left after each.
template <class T>
Parses<T> readsPrec(int d, std::string_view in) {
  return withReadScope(in, [&] { return Read<T>::readsPrec(d, in); });
}
// Every parse of a T at precedence 0.
template <class T>
Parses<T> reads(std::string_view in) {
  return readsPrec<T>(0, in);
}
// The one parse of a T that consumes the whole text (trailing blanks
// allowed), or nothing when there is none or more than one. Never throws
// on bad input.
template <class T>
std::optional<T> read(std::string_view text) {
  Parses<T> parses = readsPrec<T>(0, text);
  std::size_t complete = parses.size();
  for (std::size_t i = 0; i < parses.size(); ++i) {
    if (!skipSpaces(parses[i].second).empty()) continue;
    if (complete != parses.size()) return std::nullopt;
    complete = i;
  }
  if (complete == parses.size()) return std::nullopt;
  return std::optional<T>(std::move(parses[complete].first));
}

// The defaults of a Read specialisation, from its `readsPrec`.
template <class T>
struct ReadDefaults {
  // Every parse of the list form of T values.
  static Parses<std::vector<T>> readList(std::string_view in) {
    return readListWith(readPrecOf<T>(), in);
  }
};

// A list reads with the element type's `readList`.
template <class T, class Alloc>
struct Read<std::vector<T, Alloc>> : ReadDefaults<std::vector<T, Alloc>> {
  static Parses<std::vector<T, Alloc>> readsPrec(int, std::string_view in) {
    if constexpr (std::is_same_v<Alloc, std::allocator<T>>) {
      return Read<T>::readList(in);
    } else {
      Parses<std::vector<T, Alloc>> out;
      for (auto& [xs, rest] : Read<T>::readList(in)) {
        out.emplace_back(std::vector<T, Alloc>(xs.begin(), xs.end()), rest);
      }
      return out;
    }
  }
};

}  // namespace basis
