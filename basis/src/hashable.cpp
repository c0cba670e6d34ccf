#include "basis/hashable.hpp"

// XXH3 compiled here, with the library's flags, and inlined into the
// functions below: a key's hash takes no call into libxxhash and none of
// its entry's dispatch.
#define XXH_INLINE_ALL
#include <xxhash.h>

namespace basis {

namespace {
// Inputs over 16 bytes, out of line: the short keys' path then saves no
// registers for the long inputs' loops.
[[gnu::noinline]] XXH64_hash_t hashLong(const void* data, std::size_t size, XXH64_hash_t seed) noexcept {
  return XXH3_64bits_withSeed(data, size, seed);
}
}  // namespace

std::int64_t hashBytesWithSalt(std::int64_t salt, const void* data, std::size_t size) noexcept {
  const auto seed = static_cast<XXH64_hash_t>(salt);
  if (size > 16) return static_cast<std::int64_t>(hashLong(data, size, seed));
  return static_cast<std::int64_t>(XXH3_64bits_withSeed(data, size, seed));
}

}  // namespace basis
