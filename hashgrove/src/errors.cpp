// The error values the trie raises, each built once.

#include <basis/error.hpp>

#include <stdexcept>
#include <string>

#include "hashgrove/internal/array.hpp"
#include "hashgrove/internal/alter.hpp"
#include "hashgrove/internal/lookup.hpp"

namespace hashgrove::internal {

namespace {
// Every site it builds starts and ends on the same line; only the module, file, line and column
// span vary between callers.
basis::CallSite errorSite(const char* module, const char* file, int line, int startColumn, int endColumn) {
  return basis::CallSite{"error", "hashgrove", module, file, line, startColumn, line, endColumn};
}
}  // namespace

// Raises the key-not-found error, carrying the caller's stack with this function's site added as
// its first entry.
void throwKeyNotFound(const basis::CallStack& callers) {
  // A function-local static, so the site is built on the first call and reused by every later
  // throw.
  static const basis::CallSite site =
      errorSite("Data.HashMap.Internal", "./Data/HashMap/Internal", 774, 16, 21);
  // A copy, because the callers' stack is const and must stay as it was.
  basis::CallStack stack = callers;
  // A frozen stack is passed on unchanged, so the site is not added.
  if (!stack.frozen) stack.entries.insert(stack.entries.begin(), site);
  throw basis::ErrorCall("Data.HashMap.Internal.(!): key not found", std::move(stack));
}

// The error is built on the first call and then shared; a throw copies it, so forcing the probe
// again raises the same message and site.
const basis::ErrorCall& testBottomError() {
  static const basis::ErrorCall error(
      "Data.HashMap.alterF internal error: hit test_bottom",
      basis::CallStack{{errorSite("Data.HashMap.Internal", "./Data/HashMap/Internal", 1349, 15, 20)}, false});
  return error;
}

const basis::ErrorCall& bogusError() {
  static const basis::ErrorCall error(
      "Data.HashMap.alterF internal error: hit bogus#",
      basis::CallStack{{errorSite("Data.HashMap.Internal", "./Data/HashMap/Internal", 1354, 12, 17)}, false});
  return error;
}

// Throws a copy of the shared bogus error, so any number of raises read the same object.
void bogus_raw() { throw bogusError(); }

}  // namespace hashgrove::internal

namespace hashgrove::internal::array {

const basis::ErrorCall& undefinedElementError() {
  static const basis::ErrorCall error(
      "Data.HashMap.Internal.Array: Undefined element",
      basis::CallStack{{basis::CallSite{"error", "hashgrove", "Data.HashMap.Internal.Array",
                                        "./Data/HashMap/Internal/Array", 432, 17, 432, 22}},
                       false});
  return error;
}

}  // namespace hashgrove::internal::array

namespace hashgrove::internal::array::detail {

// With what "read", i 5 and n 3, the message after the fixed prefix reads "read: index 5 out of
// range for length 3".
void throwIndexOutOfRange(std::int64_t i, std::int64_t n, const char* what) {
  throw std::out_of_range(std::string("Data.HashMap.Internal.Array.") + what + ": index " +
                          std::to_string(i) + " out of range for length " + std::to_string(n));
}

// With off 2, count 4 and n 5, the message after the fixed prefix reads "range 2+4 outside length
// 5".
void throwRangeOutOfRange(std::int64_t off, std::int64_t count, std::int64_t n, const char* what) {
  throw std::out_of_range(std::string("Data.HashMap.Internal.Array.") + what + ": range " +
                          std::to_string(off) + "+" + std::to_string(count) + " outside length " +
                          std::to_string(n));
}

}  // namespace hashgrove::internal::array::detail

namespace hashgrove::internal::detail {

void throwEqualHashes() { throw std::invalid_argument("hashgrove::internal::two: equal hashes"); }

void throwNoFragmentApart() {
  throw std::invalid_argument(
      "hashgrove: two keys of different hashes meet where their hashes' fragments no longer differ "
      "(a damaged trie: a pair held where its hash does not lead)");
}

}  // namespace hashgrove::internal::detail
