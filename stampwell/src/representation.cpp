/*
 * Converts a UUID, held as two 64-bit words, to and from 16 bytes and a field record. toByteString
 * emits the bytes of toList as one chunk. fromByteString gathers exactly 16 bytes across any
 * chunking and folds them, most significant first, into the two words. unpack splits the words
 * into the record's fields, and pack forces each lazy field and rebuilds the words. compareFields
 * orders two records field by field.
 */
#include "stampwell/internal/representation.hpp"

#include <cstring>
#include <string>

namespace stampwell {

basis::LazyByteString toByteString(UUID u) {
  const std::array<std::uint8_t, 16> bytes = toList(u);
  return basis::LazyByteString::fromStrict(std::string(bytes.begin(), bytes.end()));
}

std::optional<UUID> fromByteString(const basis::LazyByteString& bytes) noexcept {
  // The size check before each memcpy returns as soon as the running total would pass 16, so the
  // 16-byte buffer is not written past its end.
  unsigned char buffer[16];
  std::size_t have = 0;
  for (const std::string& chunk : bytes.chunks()) {
    if (chunk.size() > 16 - have) return std::nullopt;  // a 17th byte exists
    std::memcpy(buffer + have, chunk.data(), chunk.size());
    have += chunk.size();
  }
  // Fewer than 16 bytes in all, including an empty string, gives no UUID.
  if (have != 16) return std::nullopt;
  std::uint64_t f = 0, s = 0;
  // Bytes 0 to 7 build the first word and bytes 8 to 15 the second, each most significant first.
  // For example, bytes 00 11 22 33 44 55 66 77 make 0x0011223344556677.
  for (int i = 0; i < 8; ++i) {
    f = f << 8 | buffer[i];
    s = s << 8 | buffer[8 + i];
  }
  return UUID(f, s);
}

namespace detail {
namespace {

// Calls f(a.field, b.field) for each field in order while it returns true.
template <class F>
constexpr void forEachFieldPair(const UnpackedUUID& a, const UnpackedUUID& b, F&& f) {
  (void)(f(a.time_low, b.time_low) && f(a.time_mid, b.time_mid) &&
         f(a.time_hi_and_version, b.time_hi_and_version) &&
         f(a.clock_seq_hi_res, b.clock_seq_hi_res) && f(a.clock_seq_low, b.clock_seq_low) &&
         f(a.node_0, b.node_0) && f(a.node_1, b.node_1) && f(a.node_2, b.node_2) &&
         f(a.node_3, b.node_3) && f(a.node_4, b.node_4) && f(a.node_5, b.node_5));
}

}  // namespace

std::strong_ordering compareFields(const UnpackedUUID& a, const UnpackedUUID& b) {
  std::strong_ordering result = std::strong_ordering::equal;
  // The walk stops at the first unequal pair, so an earlier field outranks all later ones. If all
  // eleven are equal, the result stays equal.
  forEachFieldPair(a, b, [&](const auto& x, const auto& y) {
    // Fields are lazy, so each is forced before the comparison.
    const auto vx = x.force();
    const auto vy = y.force();
    if (vx == vy) return true;
    result = vx < vy ? std::strong_ordering::less : std::strong_ordering::greater;
    return false;
  });
  return result;
}

}  // namespace detail

UnpackedUUID unpack(UUID u) {
  const std::uint64_t f = u.firstWord();
  const std::uint64_t s = u.secondWord();
  // byte(56) is the top byte of the second word (clock_seq_hi_res) and byte(0) is the lowest
  // (node_5).
  auto byte = [&](int shift) { return static_cast<std::uint8_t>(s >> shift); };
  // The first word splits high to low into 32, 16 and 16 bits. The casts drop the higher bits each
  // time.
  return UnpackedUUID{static_cast<std::uint32_t>(f >> 32),
                      static_cast<std::uint16_t>(f >> 16),
                      static_cast<std::uint16_t>(f),
                      byte(56),
                      byte(48),
                      byte(40),
                      byte(32),
                      byte(24),
                      byte(16),
                      byte(8),
                      byte(0)};
}

UUID pack(const UnpackedUUID& r) {
  std::uint64_t f = std::uint64_t{r.time_low.force()} << 32;
  f |= std::uint64_t{r.time_mid.force()} << 16;
  f |= r.time_hi_and_version.force();
  std::uint64_t s = 0;
  // Each step shifts left by 8, so clock_seq_hi_res ends in the top byte and node_5 in the bottom,
  // mirroring unpack.
  for (const basis::Lazy<std::uint8_t>* b :
       {&r.clock_seq_hi_res, &r.clock_seq_low, &r.node_0, &r.node_1, &r.node_2, &r.node_3,
        &r.node_4, &r.node_5}) {
    s = s << 8 | b->force();
  }
  return UUID(f, s);
}

}  // namespace stampwell
