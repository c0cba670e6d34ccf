#pragma once
// The AVX-512 forms of the bulk scans, 64 bytes a vector: validation,
// code-point counting and the block marks of the offset walks. They are
// compiled for AVX-512 F and BW by function attributes (the library itself
// targets x86-64-v2) and chosen at run time where the CPU has both and the
// OS saves the opmask and ZMM registers. Inputs of up to 64 bytes, and the
// last partial vector of longer ones, are read with masked loads, which
// touch no byte outside the mask. Every form returns exactly what the
// byte-at-a-time reference returns; the test program includes this header to
// check each against it.

#include <cstddef>
#include <cstdint>

#include "scan_kernels.hpp"

#if defined(SCRIBLET_HAVE_SSE_KERNELS)
#include <cpuid.h>

#define SCRIBLET_HAVE_AVX512_KERNELS 1
#define SCRIBLET_AVX512 __attribute__((target("avx512f,avx512bw")))

namespace scriblet::scan {

// True when the CPU has AVX-512 F and BW and the OS has enabled the state
// they use (SSE, AVX, opmask and both halves of the ZMM registers) in XCR0,
// which it only does when it saves that state on a context switch.
inline bool cpuRunsAvx512() noexcept {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return false;
  constexpr unsigned kOsxsave = 1u << 27;
  if ((ecx & kOsxsave) == 0) return false;
  unsigned xcr0Low = 0, xcr0High = 0;
  __asm__("xgetbv" : "=a"(xcr0Low), "=d"(xcr0High) : "c"(0));
  constexpr unsigned kSseAvxOpmaskZmm = 0x02 | 0x04 | 0x20 | 0x40 | 0x80;
  if ((xcr0Low & kSseAvxOpmaskZmm) != kSseAvxOpmaskZmm) return false;
  if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0) return false;
  constexpr unsigned kAvx512F = 1u << 16;
  constexpr unsigned kAvx512BW = 1u << 30;
  return (ebx & (kAvx512F | kAvx512BW)) == (kAvx512F | kAvx512BW);
}

// The mask of the first n < 64 lanes, or of all 64.
inline std::uint64_t firstLanes(std::size_t n) noexcept {
  return n >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1;
}

SCRIBLET_AVX512 inline __m512i loadFirst(const unsigned char* p, std::size_t n) noexcept {
  return _mm512_maskz_loadu_epi8(firstLanes(n), p);
}

// ---------------------------------------------------------------------------
// Validation: the nibble tables of the SSE and AVX2 forms over 64 lanes.

SCRIBLET_AVX512 inline __m512i lanesOf(const std::uint8_t (&t)[16]) noexcept {
  return _mm512_broadcast_i32x4(lookup::table(t));
}

// The constants of the check, set up once per call so that they stay in
// registers.
struct CheckConstants {
  __m512i byte1High, byte1Low, byte2High, nibble, third, fourth, high;
};

SCRIBLET_AVX512 inline CheckConstants checkConstants() noexcept {
  using namespace lookup;
  return {lanesOf(kByte1High),
          lanesOf(kByte1Low),
          lanesOf(kByte2High),
          _mm512_set1_epi8(0x0F),
          _mm512_set1_epi8(static_cast<char>(0xE0 - 0x80)),
          _mm512_set1_epi8(static_cast<char>(0xF0 - 0x80)),
          _mm512_set1_epi8(static_cast<char>(0x80))};
}

// GCC 12 at -Og takes the don't-care operand that `_mm512_alignr_epi32`
// passes to its builtin (`_mm512_undefined_epi32()`, a self-initialised
// variable) for a read of an uninitialised one.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
// Error bits for the 64 bytes `in`, the 64 before them being `prev`; each of
// the three bytes before a lane comes from one shift within 16-byte lanes of
// `in` and of the vector one lane (16 bytes) later in the stream.
SCRIBLET_AVX512 inline __m512i checkBlock64(__m512i in, __m512i prev, const CheckConstants& c) noexcept {
  const __m512i laneBefore = _mm512_alignr_epi32(in, prev, 12);
  const __m512i prev1 = _mm512_alignr_epi8(in, laneBefore, 15);
  const __m512i prev2 = _mm512_alignr_epi8(in, laneBefore, 14);
  const __m512i prev3 = _mm512_alignr_epi8(in, laneBefore, 13);
  const __m512i b1h = _mm512_shuffle_epi8(c.byte1High, _mm512_and_si512(_mm512_srli_epi16(prev1, 4), c.nibble));
  const __m512i b1l = _mm512_shuffle_epi8(c.byte1Low, _mm512_and_si512(prev1, c.nibble));
  const __m512i b2h = _mm512_shuffle_epi8(c.byte2High, _mm512_and_si512(_mm512_srli_epi16(in, 4), c.nibble));
  // A continuation after a continuation is right exactly where it is the
  // third or fourth byte of a sequence: bit 7 of `third` or `fourth`.
  const __m512i third = _mm512_subs_epu8(prev2, c.third);
  const __m512i fourth = _mm512_subs_epu8(prev3, c.fourth);
  // Truth tables over (a, b, c) = (0xF0, 0xCC, 0xAA): a & b & c, (a | b) & c.
  const __m512i special = _mm512_ternarylogic_epi32(b1h, b1l, b2h, 0x80);
  const __m512i must23 = _mm512_ternarylogic_epi32(third, fourth, c.high, 0xA8);
  return _mm512_xor_si512(must23, special);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// Nonzero when the 64 bytes end inside a sequence (a lead among the last three).
SCRIBLET_AVX512 inline __m512i incompleteTail64(__m512i in) noexcept {
  // Bytes 61, 62 and 63 (the top of the last 64-bit lane): F0, E0 and C0
  // less one; all ones elsewhere.
  const __m512i limits = _mm512_set_epi64(static_cast<long long>(0xBFDFEFFFFFFFFFFFULL), -1, -1, -1, -1, -1, -1, -1);
  return _mm512_subs_epu8(in, limits);
}

// Asks for the four lines 4 KiB past q: without it, a stream from memory
// (beyond the caches) was read a fifth more slowly by 64-byte loads than by
// 32-byte ones (AMD Zen 5). A prefetch never faults, so the address may lie
// past the buffer; it is formed as an integer, not as a pointer past it.
inline void prefetchAhead(const unsigned char* q) noexcept {
  const std::uintptr_t ahead = reinterpret_cast<std::uintptr_t>(q) + 4096;
  for (std::uintptr_t line = 0; line < 4; ++line) {
    _mm_prefetch(reinterpret_cast<const char*>(ahead + 64 * line), _MM_HINT_T0);
  }
}

SCRIBLET_AVX512 inline bool anySet(__m512i v) noexcept { return _mm512_test_epi8_mask(v, v) != 0; }

SCRIBLET_AVX512 inline bool isAscii64(__m512i v) noexcept { return _mm512_movepi8_mask(v) == 0; }

// The end of the run of whole ASCII vectors from i: four vectors a test,
// then one at a time near the end.
SCRIBLET_AVX512 inline std::size_t asciiRun(const unsigned char* p, std::size_t n, std::size_t i) noexcept {
  while (i + 256 <= n) {
    prefetchAhead(p + i);
    const __m512i a = _mm512_loadu_si512(p + i);
    const __m512i b = _mm512_loadu_si512(p + i + 64);
    const __m512i c = _mm512_loadu_si512(p + i + 128);
    const __m512i d = _mm512_loadu_si512(p + i + 192);
    // 0xFE: a | b | c.
    if (!isAscii64(_mm512_or_si512(_mm512_ternarylogic_epi32(a, b, c, 0xFE), d))) break;
    i += 256;
  }
  while (i + 64 <= n && isAscii64(_mm512_loadu_si512(p + i))) i += 64;
  return i;
}

// Up to 64 bytes: one masked load, one test for ASCII, then one check with
// zeros after the bytes, which also fails an unfinished last sequence (at
// exactly 64 bytes the tail is tested on its own).
SCRIBLET_AVX512 inline std::int32_t validateShortAvx512(const unsigned char* p, std::size_t n) noexcept {
  const __m512i in = loadFirst(p, n);
  if (isAscii64(in)) return 0;
  __m512i error = checkBlock64(in, _mm512_setzero_si512(), checkConstants());
  if (n >= 64) error = _mm512_or_si512(error, incompleteTail64(in));
  if (!anySet(error)) return 0;
  return validateReference(p, n);
}

// 64 bytes a vector. A vector of ASCII needs one test, and only an
// unfinished sequence before it can be an error in it; runs of ASCII are
// then passed four vectors a test (a leading run before anything is set up
// for the other vectors). Other vectors are checked by the nibble
// tables, their error bits gathered and tested once per four vectors (256
// bytes). The last partial vector is a masked load with zeros after the
// buffer's end, which also fails an unfinished last sequence. An error is
// located exactly by the reference walk from the last sequence start before
// the stretch whose test failed.
SCRIBLET_AVX512 inline std::int32_t validateAvx512(const unsigned char* p, std::size_t n) noexcept {
  if (n <= 64) return validateShortAvx512(p, n);
  // A leading run of ASCII, passed before the constants of the check are
  // set up.
  std::size_t i = asciiRun(p, n, 0);
  if (i == n) return 0;
  const CheckConstants constants = checkConstants();
  const __m512i zero = _mm512_setzero_si512();
  __m512i prev = zero;
  __m512i error = zero;
  std::size_t checked = i;  // the bytes before it are well-formed, bar a sequence running on
  while (i + 64 <= n) {
    const __m512i in = _mm512_loadu_si512(p + i);
    if (isAscii64(in)) {
      if (anySet(_mm512_or_si512(error, incompleteTail64(prev)))) return validateFrom(p, n, resumePoint(p, checked));
      i = asciiRun(p, n, i + 64);
      // ASCII before a vector checks as zeros do.
      prev = zero;
      checked = i;
      continue;
    }
    error = _mm512_or_si512(error, checkBlock64(in, prev, constants));
    prev = in;
    i += 64;
    if (((i - checked) & 255) == 0) {
      if (anySet(error)) return validateFrom(p, n, resumePoint(p, checked));
      checked = i;
    }
  }
  if (i < n) {
    error = _mm512_or_si512(error, checkBlock64(loadFirst(p + i, n - i), prev, constants));
  } else {
    error = _mm512_or_si512(error, incompleteTail64(prev));
  }
  if (anySet(error)) return validateFrom(p, n, resumePoint(p, checked));
  return 0;
}

// ---------------------------------------------------------------------------
// Code-point counting: the bytes above -65, signed, are not continuation
// bytes.

// Up to 64 bytes: one masked load and a population count.
SCRIBLET_AVX512 inline std::uint64_t lengthShortAvx512(const unsigned char* p, std::size_t n) noexcept {
  const std::uint64_t lanes = firstLanes(n);
  const __m512i in = _mm512_maskz_loadu_epi8(lanes, p);
  return static_cast<std::uint64_t>(
      __builtin_popcountll(_mm512_mask_cmpgt_epi8_mask(lanes, in, _mm512_set1_epi8(-65))));
}

// Four vectors a step into two sets of byte counters, each counter raised
// by one per lane that starts a code point (at most 127 steps before they
// would wrap), summed into 64-bit lanes between rounds; the last partial
// vector is a masked load.
SCRIBLET_AVX512 inline std::uint64_t lengthAvx512(const unsigned char* p, std::size_t n) noexcept {
  if (n <= 64) return lengthShortAvx512(p, n);
  const __m512i zero = _mm512_setzero_si512();
  const __m512i threshold = _mm512_set1_epi8(-65);
  const __m512i one = _mm512_set1_epi8(1);
  __m512i sums = zero;
  std::size_t i = 0;
  while (i + 256 <= n) {
    __m512i counts1 = zero;
    __m512i counts2 = zero;
    const std::size_t steps = (n - i) / 256 < 127 ? (n - i) / 256 : 127;
    for (std::size_t r = 0; r < steps; ++r, i += 256) {
      prefetchAhead(p + i);
      const __mmask64 k0 = _mm512_cmpgt_epi8_mask(_mm512_loadu_si512(p + i), threshold);
      const __mmask64 k1 = _mm512_cmpgt_epi8_mask(_mm512_loadu_si512(p + i + 64), threshold);
      const __mmask64 k2 = _mm512_cmpgt_epi8_mask(_mm512_loadu_si512(p + i + 128), threshold);
      const __mmask64 k3 = _mm512_cmpgt_epi8_mask(_mm512_loadu_si512(p + i + 192), threshold);
      counts1 = _mm512_mask_add_epi8(counts1, k0, counts1, one);
      counts2 = _mm512_mask_add_epi8(counts2, k1, counts2, one);
      counts1 = _mm512_mask_add_epi8(counts1, k2, counts1, one);
      counts2 = _mm512_mask_add_epi8(counts2, k3, counts2, one);
    }
    sums = _mm512_add_epi64(sums, _mm512_add_epi64(_mm512_sad_epu8(counts1, zero), _mm512_sad_epu8(counts2, zero)));
  }
  std::uint64_t total = static_cast<std::uint64_t>(_mm512_reduce_add_epi64(sums));
  for (; i + 64 <= n; i += 64) {
    total += static_cast<std::uint64_t>(
        __builtin_popcountll(_mm512_cmpgt_epi8_mask(_mm512_loadu_si512(p + i), threshold)));
  }
  if (i < n) total += lengthShortAvx512(p + i, n - i);
  return total;
}

// ---------------------------------------------------------------------------
// Offsets by code point: the block tests of the walks, one load a block.

// The walk from the start asks for the line 4 KiB ahead of each block, the
// walk from the end for the line 4 KiB behind it (see prefetchAhead).
template <int direction>
inline void prefetchLine(const unsigned char* q) noexcept {
  _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<std::uintptr_t>(q) + direction * 4096), _MM_HINT_T0);
}

template <int direction>
SCRIBLET_AVX512 inline bool asciiBlockAvx512(const unsigned char* q) noexcept {
  prefetchLine<direction>(q);
  return isAscii64(_mm512_loadu_si512(q));
}

template <int direction>
SCRIBLET_AVX512 inline BlockMarks blockMarksAvx512(const unsigned char* q) noexcept {
  prefetchLine<direction>(q);
  const __m512i in = _mm512_loadu_si512(q);
  const std::uint64_t high = _mm512_movepi8_mask(in);
  const std::uint64_t lead2 = _mm512_cmpge_epu8_mask(in, _mm512_set1_epi8(static_cast<char>(0xC0)));
  const std::uint64_t lead3 = _mm512_cmpge_epu8_mask(in, _mm512_set1_epi8(static_cast<char>(0xE0)));
  const std::uint64_t lead4 = _mm512_cmpge_epu8_mask(in, _mm512_set1_epi8(static_cast<char>(0xF0)));
  return {high & ~lead2, lead2, lead3, lead4};
}

__attribute__((target("avx512f,avx512bw"), flatten)) inline std::uint64_t indexOffsetAvx512(
    const unsigned char* p, std::uint64_t n, std::uint64_t i) noexcept {
  return indexOffsetBlocks<asciiBlockAvx512<1>, blockMarksAvx512<1>>(p, n, i);
}

__attribute__((target("avx512f,avx512bw"), flatten)) inline std::uint64_t indexOffsetRevAvx512(
    const unsigned char* p, std::uint64_t n, std::uint64_t i) noexcept {
  return indexOffsetRevBlocks<asciiBlockAvx512<-1>, blockMarksAvx512<-1>>(p, n, i);
}

}  // namespace scriblet::scan

#endif  // SCRIBLET_HAVE_SSE_KERNELS
