// Every scanning kernel this machine runs, held against the byte-at-a-time
// reference: short sequences of every class of byte at every offset of
// buffers of 1 to 256 bytes, every byte pair at the edges of the vectors and
// at the end of the buffer, and a corpus of random and damaged buffers. Each
// test records the kernels it ran (the "scan_kernels" property of its XML
// report).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "basis/sanitizer.hpp"
#include "scan_kernel_list.hpp"
#include "scan_kernels.hpp"
#include "test_util.hpp"

namespace scan_kernels_test {

using scriblet::testing::Bytes;
using scriblet::testing::ScanKernel;
using scriblet::testing::scanKernelNames;
using scriblet::testing::scanKernelsToRun;

// The sanitizers' build runs every eighth case of the large tables.
#if defined(BASIS_ASAN)
constexpr std::size_t kEvery = 8;
#else
constexpr std::size_t kEvery = 1;
#endif

void recordKernels() { ::testing::Test::RecordProperty("scan_kernels", scanKernelNames(scanKernelsToRun())); }

std::string hex(const unsigned char* p, std::size_t n) {
  std::string s = std::to_string(n) + " bytes:";
  char byte[4];
  for (std::size_t k = 0; k < n; ++k) {
    std::snprintf(byte, sizeof byte, " %02X", p[k]);
    s += byte;
  }
  return s;
}

// The first kernel whose validation or count differs from the reference's
// (`valid` and `length`), or nothing.
std::string mismatch(const unsigned char* p, std::size_t n, std::int32_t valid, std::uint64_t length) {
  for (const ScanKernel& k : scanKernelsToRun()) {
    if (const std::int32_t got = k.validate(p, n); got != valid) {
      return std::string(k.name) + " validates as " + std::to_string(got) + ", the reference as " +
             std::to_string(valid) + ": " + hex(p, n);
    }
    if (const std::uint64_t got = k.length(p, n); got != length) {
      return std::string(k.name) + " counts " + std::to_string(got) + ", the reference " + std::to_string(length) +
             ": " + hex(p, n);
    }
  }
  return {};
}

std::string mismatch(const unsigned char* p, std::size_t n) {
  return mismatch(p, n, scriblet::scan::validateReference(p, n), scriblet::scan::lengthReference(p, n));
}

TEST(ScanKernels, ReportTheKernelsThisMachineRuns) {
  std::string runs, cannot;
  for (const ScanKernel& k : scriblet::testing::allScanKernels()) {
    std::string& list = k.machineRuns ? runs : cannot;
    list += (list.empty() ? "" : ",") + std::string(k.name);
  }
  const std::string ran = scanKernelNames(scanKernelsToRun());
  std::printf("scan kernels: this machine runs %s; cannot run %s; the tests run %s\n", runs.c_str(),
              cannot.empty() ? "none" : cannot.c_str(), ran.c_str());
  RecordProperty("kernels_machine_runs", runs);
  RecordProperty("kernels_machine_cannot_run", cannot);
  RecordProperty("scan_kernels", ran);
  for (const std::string& name : scriblet::testing::forcedScanKernels()) {
    bool known = false, runnable = false;
    for (const ScanKernel& k : scriblet::testing::allScanKernels()) {
      if (name != k.name) continue;
      known = true;
      runnable = k.machineRuns;
    }
    EXPECT_TRUE(known) << "SCRIBLET_SCAN_KERNELS names no kernel " << name;
    EXPECT_TRUE(!known || runnable) << name << " is forced, but this machine cannot run it";
  }
  EXPECT_FALSE(scanKernelsToRun().empty());
}

// Bytes standing for their classes: every class the reference tells apart,
// at its edges, and every high and low half-byte the vector tables tell
// apart in a first byte (kFirst) and a second (kSecond). Bytes after the
// second are read only as continuation bytes or not.
constexpr std::uint8_t kFirst[] = {0x41, 0x80, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF, 0xE0,
                                   0xE1, 0xED, 0xEF, 0xF0, 0xF1, 0xF4, 0xF5, 0xFF};
constexpr std::uint8_t kSecond[] = {0x41, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC2, 0xF4};
constexpr std::uint8_t kLater[] = {0x41, 0x80, 0xBF, 0xC2, 0xF4};

// Every sequence of up to four of those bytes that is the start of a
// well-formed sequence until its last byte: whole code points of every
// length, the sequences cut short, and every way of breaking one off (an
// overlong form, a surrogate, a value past U+10FFFF, a missing or stray
// continuation byte, a byte that never appears).
std::vector<Bytes> shortSequences() {
  std::vector<Bytes> all;
  std::vector<Bytes> open;
  for (std::uint8_t b : kFirst) open.push_back({b});
  while (!open.empty()) {
    const Bytes s = open.back();
    open.pop_back();
    all.push_back(s);
    unsigned state = scriblet::scan::dfa::kAccept;
    for (std::uint8_t b : s) state = scriblet::scan::dfa::next(state, b);
    if (state == scriblet::scan::dfa::kAccept || state == scriblet::scan::dfa::kError) continue;
    const auto extend = [&](std::uint8_t b) {
      Bytes t = s;
      t.push_back(b);
      open.push_back(t);
    };
    if (s.size() == 1) {
      for (std::uint8_t b : kSecond) extend(b);
    } else {
      for (std::uint8_t b : kLater) extend(b);
    }
  }
  return all;
}

// Each sequence in ASCII at every offset of a buffer of every size from 1
// to 256 bytes: it ends the buffer or ASCII follows it.
// Bytes past the buffer's end are continuation bytes, so that a kernel that
// read them would be seen to.
TEST(ScanKernels, ShortSequencesAgreeAtEveryOffsetOfBlocksOf1To256Bytes) {
  recordKernels();
  const std::vector<Bytes> sequences = shortSequences();
  ASSERT_EQ(sequences.size(), 367u);
  Bytes buffer(256 + 64);
  std::size_t index = 0;
  for (const Bytes& s : sequences) {
    ++index;
    const std::size_t len = s.size();
    const std::size_t continuations = len - scriblet::scan::lengthReference(s.data(), len);
    // The reference's code with 0 to 4 ASCII bytes after the sequence (a
    // sequence cut short by the end is reported before its next byte is
    // read, so the code depends on how far the end is).
    std::int32_t want[5];
    for (std::size_t more = 0; more < 5; ++more) {
      Bytes followed = s;
      followed.insert(followed.end(), more, 'a');
      want[more] = scriblet::scan::validateReference(followed.data(), followed.size());
    }
    for (std::size_t n = len; n <= 256; ++n) {
      if ((n + index) % kEvery != 0) continue;
      std::memset(buffer.data(), 'a', n);
      std::memset(buffer.data() + n, 0x80, buffer.size() - n);
      for (std::size_t at = 0; at + len <= n; ++at) {
        std::memcpy(buffer.data() + at, s.data(), len);
        const std::string m =
            mismatch(buffer.data(), n, want[std::min<std::size_t>(n - at - len, 4)], n - continuations);
        ASSERT_TRUE(m.empty()) << m << " (sequence at " << at << ")";
        std::memset(buffer.data() + at, 'a', len);
      }
    }
  }
}

// Every pair of bytes (and every single byte) where a vector of 16, 32 or
// 64 bytes ends inside it or just after it, in ASCII and after a
// multi-byte sequence, and at the end of buffers of the sizes where the
// kernels change their way of reading the last bytes.
TEST(ScanKernels, EveryBytePairAgreesAtVectorEdgesAndAtTheEnd) {
  recordKernels();
  struct Place {
    std::size_t at, n;
  };
  std::vector<Place> places;
  for (std::size_t at : {0, 14, 15, 31, 62, 63, 64, 127, 190, 191, 255}) places.push_back({at, 300});
  for (std::size_t n : {2, 3, 16, 17, 32, 33, 63, 64, 65, 66, 128, 129, 257}) places.push_back({n - 2, n});
  const Bytes before = {0xE2, 0x82, 0xAC};  // a whole sequence just before, in the same vector or the last
  Bytes buffer(320);
  std::size_t k = 0;
  for (unsigned first = 0; first < 256; ++first) {
    for (unsigned second = 0; second < 256; ++second) {
      for (const Place& place : places) {
        for (bool afterSequence : {false, true}) {
          if (++k % kEvery != 0) continue;
          if (afterSequence && place.at < before.size()) continue;
          const std::size_t n = place.n;
          std::memset(buffer.data(), 'a', n);
          if (afterSequence) std::memcpy(buffer.data() + place.at - before.size(), before.data(), before.size());
          buffer[place.at] = static_cast<std::uint8_t>(first);
          buffer[place.at + 1] = static_cast<std::uint8_t>(second);
          const std::string m = mismatch(buffer.data(), n);
          ASSERT_TRUE(m.empty()) << m;
          // The first byte alone, last in the buffer.
          const std::string single = mismatch(buffer.data(), place.at + 1);
          ASSERT_TRUE(single.empty()) << single;
        }
      }
    }
  }
}

// Long buffers, where byte counters summed too late would wrap: every byte
// ASCII (each one counted), every byte a continuation byte, and text of
// every width, at lengths around the kernels' rounds of 32 KiB or so.
TEST(ScanKernels, CountsAndValidatesLongBuffersWhole) {
  recordKernels();
  Bytes mixed;
  const Bytes piece = {0x61, 0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80};
  while (mixed.size() < 200000) mixed.insert(mixed.end(), piece.begin(), piece.end());
  for (std::size_t n : {32767u, 32768u, 32769u, 65280u, 65536u, 65601u, 200000u}) {
    for (const Bytes& b : {Bytes(n, 'a'), Bytes(n, 0x80), Bytes(mixed.begin(), mixed.begin() + static_cast<std::ptrdiff_t>(n))}) {
      const std::string m = mismatch(b.data(), n);
      ASSERT_TRUE(m.empty()) << m.substr(0, 200);
    }
  }
}

// A small fast generator, so that a million buffers take a moment.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    state_ += 0x9E3779B97F4A7C15ULL;
    std::uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  std::size_t below(std::size_t bound) { return static_cast<std::size_t>(next() % bound); }

 private:
  std::uint64_t state_;
};

// A buffer of the corpus: random bytes now and then, else UTF-8 text (runs
// of ASCII, and code points of every width, edges of the ranges included),
// then damaged a few times: a byte replaced by a random or a boundary byte,
// a byte inserted or dropped, two bytes swapped, or the end cut off.
Bytes corpusBuffer(Random& r) {
  static constexpr std::size_t kSizes[] = {16, 64, 80, 200, 320, 1200};
  const std::size_t size = r.below(kSizes[r.below(6)] + 1);
  Bytes b;
  b.reserve(size + 4);
  if (r.below(10) == 0) {
    while (b.size() < size) b.push_back(static_cast<std::uint8_t>(r.next()));
    return b;
  }
  const std::size_t asciiShare = r.below(5);  // in fifths
  static constexpr std::uint32_t kEdges[] = {0x7F, 0x80, 0x7FF, 0x800, 0xD7FF, 0xE000, 0xFFFF, 0x10000, 0x10FFFF};
  while (b.size() < size) {
    if (r.below(5) < asciiShare) {
      for (std::size_t run = r.below(r.below(4) == 0 ? 150 : 8) + 1; run > 0; --run) {
        b.push_back(static_cast<std::uint8_t>(0x20 + r.below(0x5F)));
      }
      continue;
    }
    std::uint32_t c;
    switch (r.below(5)) {
      case 0:
        c = kEdges[r.below(9)];
        break;
      case 1:
        c = 0x80 + static_cast<std::uint32_t>(r.below(0x780));
        break;
      case 2:
        c = 0x800 + static_cast<std::uint32_t>(r.below(0xD000));
        break;
      case 3:
        c = 0xE000 + static_cast<std::uint32_t>(r.below(0x2000));
        break;
      default:
        c = 0x10000 + static_cast<std::uint32_t>(r.below(0x100000));
    }
    unsigned char out[4];
    b.insert(b.end(), out, scriblet::detail::encode(c, out));
  }
  static constexpr std::uint8_t kBoundaries[] = {0x00, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1,
                                                 0xC2, 0xDF, 0xE0, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
  for (std::size_t damage = r.below(4); damage > 0 && !b.empty(); --damage) {
    const std::size_t at = r.below(b.size());
    switch (r.below(6)) {
      case 0:
        b[at] = static_cast<std::uint8_t>(r.next());
        break;
      case 1:
        b[at] = kBoundaries[r.below(sizeof kBoundaries)];
        break;
      case 2:
        b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), kBoundaries[r.below(sizeof kBoundaries)]);
        break;
      case 3:
        b.erase(b.begin() + static_cast<std::ptrdiff_t>(at));
        break;
      case 4:
        std::swap(b[at], b[r.below(b.size())]);
        break;
      default:
        b.resize(at);
    }
  }
  return b;
}

// A million buffers (an eighth under the sanitizers), each validated and
// counted by every kernel and walked to one code-point offset from either
// end.
TEST(ScanKernels, AgreeWithTheReferenceOnARandomAndDamagedCorpus) {
  recordKernels();
  Random r(0x5C81B1E7);
  const std::size_t buffers = (std::size_t{1} << 20) / kEvery;
  std::size_t invalid = 0;
  for (std::size_t k = 0; k < buffers; ++k) {
    const Bytes b = corpusBuffer(r);
    const std::int32_t valid = scriblet::scan::validateReference(b.data(), b.size());
    invalid += valid != 0;
    const std::string m = mismatch(b.data(), b.size(), valid, scriblet::scan::lengthReference(b.data(), b.size()));
    ASSERT_TRUE(m.empty()) << m << " (buffer " << k << ")";
    const std::uint64_t n = b.size();
    const std::uint64_t i = r.below(r.below(2) == 0 ? 8 : n + 3);
    const std::uint64_t forward = scriblet::scan::indexOffsetReference(b.data(), n, i);
    const std::uint64_t backward = scriblet::scan::indexOffsetRevReference(b.data(), n, i);
    for (const ScanKernel& kernel : scanKernelsToRun()) {
      if (kernel.indexOffset == nullptr) continue;
      ASSERT_EQ(kernel.indexOffset(b.data(), n, i), forward) << kernel.name << " at " << i << ": " << hex(b.data(), n);
      ASSERT_EQ(kernel.indexOffsetRev(b.data(), n, i), backward)
          << kernel.name << " from the end at " << i << ": " << hex(b.data(), n);
    }
  }
  // Both outcomes are common enough to matter.
  EXPECT_GT(invalid, buffers / 4);
  EXPECT_LT(invalid, buffers * 3 / 4);
}

}  // namespace scan_kernels_test
