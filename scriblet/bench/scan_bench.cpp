// Validation and code-point counting beside the obvious alternatives (a byte
// loop, std::count_if, utfcpp where installed), and text operations beside
// the same job on std::string / std::u32string. Throughput is reported in
// bytes/s.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "scan_avx512.hpp"
#include "scan_kernels.hpp"
#include "scriblet/partial.hpp"
#include "scriblet/scan.h"
#include "scriblet/scriblet.hpp"

#if __has_include(<utf8.h>)
#include <utf8.h>
// Defined only when the utfcpp header is found; it gates the utfcpp rivals below, so builds
// without it simply list fewer benchmarks.
#define SCRIBLET_BENCH_UTFCPP 1
#endif

namespace {

// ASCII prose, or a mix of Latin, accented Latin, CJK and emoji.
std::string sampleText(std::size_t bytes, bool mixed) {
  static const char* const ascii[] = {"the ", "quick ", "brown ", "fox ", "jumps ", "over ", "lazy ", "dogs. "};
  static const char* const multi[] = {"caf\xC3\xA9 ", "na\xC3\xAFve ", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E ",
                                      "\xE4\xB8\xAD\xE6\x96\x87 ", "\xF0\x9F\x98\x80 ", "text ",
                                      "\xC3\xBC\x62\x65r ", "\xE2\x82\xAC\x35 "};
  // A fixed seed makes every run build the same text for a given size and kind, so results from
  // different runs compare like for like.
  std::mt19937 rng(42);
  std::string s;
  // Both word tables hold 8 entries, which is what rng() % 8 below indexes; a table of another
  // length would need that modulus changed.
  const char* const* words = mixed ? multi : ascii;
  while (s.size() < bytes) s += words[rng() % 8];
  // Cut at a code-point boundary.
  s.resize(bytes);
  while (!s.empty() && (static_cast<unsigned char>(s.back()) & 0xC0) == 0x80) s.pop_back();
  // Then drops the lead byte left behind (11xxxxxx, so at least 0xC0). For example, a 3-byte
  // sequence cut after 2 bytes loses both bytes. The result can therefore be a few bytes shorter
  // than `bytes`.
  if (!s.empty() && static_cast<unsigned char>(s.back()) >= 0xC0) s.pop_back();
  return s;
}

// Builds each (size, mixed) text once and keeps it for the whole process. std::map nodes never
// move, so the returned reference stays valid as other entries are added.
const std::string& input(std::int64_t size, bool mixed) {
  static std::map<std::pair<std::int64_t, bool>, std::string> cache;
  // try_emplace inserts an empty string on the first request for a key, and fresh is true only
  // then, so sampleText runs once per key.
  auto [it, fresh] = cache.try_emplace({size, mixed});
  if (fresh) it->second = sampleText(static_cast<std::size_t>(size), mixed);
  return it->second;
}

// Shared body of every SCAN_BENCH: the input is fetched before the timed loop, and DoNotOptimize
// keeps each result from being discarded.
template <class F>
void run(benchmark::State& state, bool mixed, F f) {
  // Throughput uses s.size(), the trimmed length, which may be a few bytes under state.range(0).
  const std::string& s = input(state.range(0), mixed);
  for (auto _ : state) benchmark::DoNotOptimize(f(s));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(s.size()));
}

// The scan kernels take unsigned bytes; this reinterprets std::string storage without copying.
const unsigned char* bytes(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// 64 bytes, 1 KiB, 64 KiB and 1 MiB are the sizes the figures quote; 4 KiB is
// the smoke run's.
#define SCAN_BENCH(name, expr)                                                   \
  void name##_Ascii(benchmark::State& st) { run(st, false, [](const std::string& s) { return expr; }); } \
  void name##_Mixed(benchmark::State& st) { run(st, true, [](const std::string& s) { return expr; }); } \
  BENCHMARK(name##_Ascii)->Arg(64)->Arg(1024)->Arg(4096)->Arg(65536)->Arg(1 << 20); \
  BENCHMARK(name##_Mixed)->Arg(64)->Arg(1024)->Arg(4096)->Arg(65536)->Arg(1 << 20)

// A kernel the CPU may lack: the run is skipped where it cannot run.
#define SCAN_BENCH_IF(name, supported, expr)                                     \
  void name##_Ascii(benchmark::State& st) {                                      \
    if (!(supported)) return st.SkipWithError("not supported by this CPU");      \
    run(st, false, [](const std::string& s) { return expr; });                   \
  }                                                                              \
  void name##_Mixed(benchmark::State& st) {                                      \
    if (!(supported)) return st.SkipWithError("not supported by this CPU");      \
    run(st, true, [](const std::string& s) { return expr; });                    \
  }                                                                              \
  BENCHMARK(name##_Ascii)->Arg(64)->Arg(1024)->Arg(4096)->Arg(65536)->Arg(1 << 20); \
  BENCHMARK(name##_Mixed)->Arg(64)->Arg(1024)->Arg(4096)->Arg(65536)->Arg(1 << 20)

// Goes through the exported C entry point, which takes char data, so the bytes() cast is not
// needed here.
SCAN_BENCH(Validate_Exported, hs_scriblet_is_valid_utf8(s.data(), s.size()));
SCAN_BENCH(Validate_Portable, scriblet::scan::validatePortable(bytes(s), s.size()));
#if defined(SCRIBLET_HAVE_SSE_KERNELS)
SCAN_BENCH(Validate_Sse, scriblet::scan::validateSse(bytes(s), s.size()));
// The CPU is checked at run time inside each benchmark, so a binary built with AVX2 kernels still
// runs on a machine without AVX2 and reports the skip.
SCAN_BENCH_IF(Validate_Avx2, __builtin_cpu_supports("avx2"), scriblet::scan::validateAvx2(bytes(s), s.size()));
#endif
#if defined(SCRIBLET_HAVE_AVX512_KERNELS)
// Here the run-time check is scriblet::scan::cpuRunsAvx512() instead of __builtin_cpu_supports.
SCAN_BENCH_IF(Validate_Avx512, scriblet::scan::cpuRunsAvx512(), scriblet::scan::validateAvx512(bytes(s), s.size()));
#endif
SCAN_BENCH(Validate_ByteLoop, scriblet::scan::validateReference(bytes(s), s.size()));
SCAN_BENCH(Length_Exported, hs_scriblet_length(s.data(), s.size()));
SCAN_BENCH(Length_Portable, scriblet::scan::lengthPortable(bytes(s), s.size()));
#if defined(SCRIBLET_X86)
// Guarded by SCRIBLET_X86, not by SCRIBLET_HAVE_SSE_KERNELS as the validation kernels are.
SCAN_BENCH(Length_Sse, scriblet::scan::lengthSse(bytes(s), s.size()));
SCAN_BENCH_IF(Length_Avx2, __builtin_cpu_supports("avx2"), scriblet::scan::lengthAvx2(bytes(s), s.size()));
#endif
#if defined(SCRIBLET_HAVE_AVX512_KERNELS)
SCAN_BENCH_IF(Length_Avx512, scriblet::scan::cpuRunsAvx512(), scriblet::scan::lengthAvx512(bytes(s), s.size()));
#endif
SCAN_BENCH(Length_ByteLoop, scriblet::scan::lengthReference(bytes(s), s.size()));
// What a user would write: count the bytes that are not continuation bytes.
SCAN_BENCH(Length_CountIf, std::count_if(s.begin(), s.end(), [](char c) {
             // Counts every byte except continuation bytes, so each code point counts once; a
             // 4-byte sequence adds 1, not 4.
             return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
           }));
// Reading every byte once and nothing more (a byte no input holds, looked for
// by the C library): the floor where the input comes from beyond the caches.
SCAN_BENCH(Read_Memchr, std::memchr(s.data(), 0xFF, s.size()));
#if defined(SCRIBLET_BENCH_UTFCPP)
SCAN_BENCH(Validate_Utfcpp, utf8::is_valid(s.begin(), s.end()));
// The unchecked distance skips validation; every input here is built valid, so its count matches
// the checked kernels'.
SCAN_BENCH(Length_Utfcpp, utf8::unchecked::distance(s.begin(), s.end()));
#endif

// Checked construction from a few bytes, beside a plain std::string copy
// (which does not validate) and a std::string copy validated by utfcpp.
void FromBytes_ShortText(benchmark::State& st) {
  // range(1) picks ASCII (0) or mixed (1) text. A local copy is taken, and these FromBytes
  // benchmarks set no byte count, so they report time per call only.
  const std::string s = input(st.range(0), st.range(1) != 0);
  for (auto _ : st) {
    // Letting the data pointer escape on every iteration keeps the compiler from treating the
    // construction as loop-invariant and hoisting it out.
    benchmark::DoNotOptimize(s.data());
    benchmark::DoNotOptimize(scriblet::fromByteString(s));
  }
}
void FromBytes_StdString(benchmark::State& st) {
  const std::string s = input(st.range(0), st.range(1) != 0);
  for (auto _ : st) {
    benchmark::DoNotOptimize(s.data());
    std::string copy(s.data(), s.size());
    benchmark::DoNotOptimize(copy);
  }
}
// ArgsProduct gives 4 sizes × 2 kinds = 8 runs for each of these benchmarks.
BENCHMARK(FromBytes_ShortText)->ArgsProduct({{8, 16, 20, 32}, {0, 1}});
BENCHMARK(FromBytes_StdString)->ArgsProduct({{8, 16, 20, 32}, {0, 1}});
#if defined(SCRIBLET_BENCH_UTFCPP)
void FromBytes_StdStringUtfcpp(benchmark::State& st) {
  const std::string s = input(st.range(0), st.range(1) != 0);
  for (auto _ : st) {
    benchmark::DoNotOptimize(s.data());
    std::optional<std::string> copy;
    // copy stays empty only for invalid input; every generated input is valid, so the
    // validate-then-copy path is always the one timed.
    if (utf8::is_valid(s.begin(), s.end())) copy.emplace(s.data(), s.size());
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(FromBytes_StdStringUtfcpp)->ArgsProduct({{8, 16, 20, 32}, {0, 1}});
#endif

// Splitting comma-separated fields: every piece is made (a text, or a
// std::string from a find loop).
const std::string& fields(std::int64_t size) {
  // cache[size] default-inserts an empty string, and that emptiness marks an entry not yet built;
  // only nonzero sizes are requested, so a built entry is never empty.
  static std::map<std::int64_t, std::string> cache;
  std::string& s = cache[size];
  if (s.empty()) {
    s = input(size, false);
    // Every word in the ASCII table ends in a space, so each word becomes one field; "the quick "
    // becomes "the,quick,".
    std::replace(s.begin(), s.end(), ' ', ',');
  }
  return s;
}
void Split_ShortText(benchmark::State& st) {
  // The unchecked constructor is enough here because fields() is pure ASCII.
  const auto t = scriblet::fromByteStringUnsafe(fields(st.range(0)));
  for (auto _ : st) {
    for (const scriblet::ShortText& piece : scriblet::split([](char32_t c) { return c == U','; }, t)) {
      benchmark::DoNotOptimize(piece);
    }
  }
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations()) * static_cast<std::int64_t>(t.size()));
}
void Split_StdStringFind(benchmark::State& st) {
  const std::string& s = fields(st.range(0));
  for (auto _ : st) {
    std::size_t from = 0;
    for (;;) {
      // When no comma is left, at is npos and the substr runs to the end, giving the final piece.
      // A trailing comma yields an empty last piece, so each input gives commas + 1 pieces.
      const std::size_t at = s.find(',', from);
      std::string piece = s.substr(from, at == std::string::npos ? std::string::npos : at - from);
      benchmark::DoNotOptimize(piece);
      if (at == std::string::npos) break;
      from = at + 1;
    }
  }
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations()) * static_cast<std::int64_t>(s.size()));
}
BENCHMARK(Split_ShortText)->Arg(4096)->Arg(65536);
BENCHMARK(Split_StdStringFind)->Arg(4096)->Arg(65536);

// Positions by code point near the end of a 64 MiB text, beside counting
// the whole of it. Not part of the smoke run.
const scriblet::ShortText& huge(bool mixed) {
  // Indexed by the bool: texts[0] holds the ASCII text, texts[1] the mixed one.
  static scriblet::ShortText texts[2];
  scriblet::ShortText& t = texts[mixed];
  // A size of 0 marks a slot not yet built; the first caller builds it and later calls reuse it.
  if (t.size() == 0) {
    // 64 copies of the cached 1 MiB input, so the size is 64 × its trimmed length, just under 64
    // MiB.
    t = scriblet::replicate(64, scriblet::fromByteStringUnsafe(input(1 << 20, mixed)));
  }
  return t;
}
template <class F>
void onHuge(benchmark::State& st, F f) {
  const scriblet::ShortText& t = huge(st.range(0) != 0);
  // Counted once, outside the timed loop: k is the code-point count minus 10, passed to each
  // operation below.
  const std::int64_t near = scriblet::length(t) - 10;
  for (auto _ : st) f(t, near);
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations()) * static_cast<std::int64_t>(t.size()));
}
void Huge_Length(benchmark::State& st) {
  onHuge(st, [](const scriblet::ShortText& t, std::int64_t) { benchmark::DoNotOptimize(scriblet::length(t)); });
}
void Huge_IndexNearEnd(benchmark::State& st) {
  onHuge(st, [](const scriblet::ShortText& t, std::int64_t k) {
    benchmark::DoNotOptimize(scriblet::partial::index(t, k));
  });
}
void Huge_DropNearEnd(benchmark::State& st) {
  onHuge(st, [](const scriblet::ShortText& t, std::int64_t k) { benchmark::DoNotOptimize(scriblet::drop(k, t)); });
}
// The result is a copy of nearly the whole text: the copy is most of it.
void Huge_TakeNearEnd(benchmark::State& st) {
  onHuge(st, [](const scriblet::ShortText& t, std::int64_t k) { benchmark::DoNotOptimize(scriblet::take(k, t)); });
}
// The same from the end: all but 10 code points counted back, so the walk
// from the end crosses nearly the whole text.
void Huge_IndexEndNearStart(benchmark::State& st) {
  onHuge(st, [](const scriblet::ShortText& t, std::int64_t k) {
    benchmark::DoNotOptimize(scriblet::indexEndMaybe(t, k));
  });
}
void Huge_DropEndNearStart(benchmark::State& st) {
  onHuge(st, [](const scriblet::ShortText& t, std::int64_t k) { benchmark::DoNotOptimize(scriblet::dropEnd(k, t)); });
}
// A copy of nearly the whole text, as with take.
void Huge_TakeEndNearStart(benchmark::State& st) {
  onHuge(st, [](const scriblet::ShortText& t, std::int64_t k) { benchmark::DoNotOptimize(scriblet::takeEnd(k, t)); });
}
void Huge_StdStringCopy(benchmark::State& st) {
  onHuge(st, [](const scriblet::ShortText& t, std::int64_t) {
    // Cuts 10 bytes, not code points, off the end: a plain byte copy of about the size take
    // produces.
    std::string copy(t.bytes().substr(0, t.size() - 10));
    benchmark::DoNotOptimize(copy);
  });
}
// Arg 0 is the ASCII text and 1 the mixed one; milliseconds suit iterations that each cross about
// 64 MiB.
BENCHMARK(Huge_Length)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Huge_IndexNearEnd)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Huge_DropNearEnd)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Huge_TakeNearEnd)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Huge_IndexEndNearStart)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Huge_DropEndNearStart)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Huge_TakeEndNearStart)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Huge_StdStringCopy)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Operations: ShortText beside the same job on the standard strings.
void Op_Reverse_ShortText(benchmark::State& st) {
  // Dereferencing is sound only because fromByteString succeeds on generated input, which is
  // always valid.
  const auto t = *scriblet::fromByteString(input(st.range(0), true));
  for (auto _ : st) benchmark::DoNotOptimize(scriblet::reverse(t));
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations()) * static_cast<std::int64_t>(t.size()));
}
void Op_Reverse_U32String(benchmark::State& st) {
  const auto t = *scriblet::fromByteString(input(st.range(0), true));
  for (auto _ : st) {
    // Decode, reverse, encode: the job done through a character string.
    std::u32string chars = scriblet::toString(t);
    std::reverse(chars.begin(), chars.end());
    benchmark::DoNotOptimize(scriblet::fromString(chars));
  }
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations()) * static_cast<std::int64_t>(t.size()));
}
void Op_TakeCodePoints_ShortText(benchmark::State& st) {
  const auto t = *scriblet::fromByteString(input(st.range(0), true));
  // Half the code points, not half the bytes; with mixed text these differ.
  const std::int64_t half = scriblet::length(t) / 2;
  for (auto _ : st) benchmark::DoNotOptimize(scriblet::take(half, t));
  // Reports half the bytes as processed, which approximates the bytes take copies, since the first
  // half of the code points need not span half the bytes.
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations()) * static_cast<std::int64_t>(t.size() / 2));
}
void Op_TakeCodePoints_U32String(benchmark::State& st) {
  const auto t = *scriblet::fromByteString(input(st.range(0), true));
  const std::u32string chars = scriblet::toString(t);
  // A u32string holds one code point per element, so this cut needs no decoding; the decoding cost
  // is paid once, outside the loop.
  for (auto _ : st) benchmark::DoNotOptimize(chars.substr(0, chars.size() / 2));
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations()) * static_cast<std::int64_t>(t.size() / 2));
}
void Op_Equal_ShortText(benchmark::State& st) {
  const auto a = *scriblet::fromByteString(input(st.range(0), true));
  // Built separately so that a and b are distinct arrays holding equal bytes, as with the two
  // std::string copies below.
  const auto b = scriblet::fromByteStringUnsafe(input(st.range(0), true));
  for (auto _ : st) benchmark::DoNotOptimize(a == b);
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations()) * static_cast<std::int64_t>(a.size()));
}
void Op_Equal_StdString(benchmark::State& st) {
  const std::string a = input(st.range(0), true);
  const std::string b = a;
  for (auto _ : st) benchmark::DoNotOptimize(a == b);
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations()) * static_cast<std::int64_t>(a.size()));
}
void Op_Filter_ShortText(benchmark::State& st) {
  const auto t = *scriblet::fromByteString(input(st.range(0), true));
  // Drops U+0020 only; other code points are kept whole.
  for (auto _ : st) benchmark::DoNotOptimize(scriblet::filter([](char32_t c) { return c != U' '; }, t));
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations()) * static_cast<std::int64_t>(t.size()));
}
void Op_Filter_StdString(benchmark::State& st) {
  const std::string s = input(st.range(0), true);
  for (auto _ : st) {
    std::string out;
    // Dropping single ' ' bytes keeps the UTF-8 valid, since 0x20 never occurs inside a multi-byte
    // sequence (those bytes are all 0x80 or above).
    for (char c : s) {
      if (c != ' ') out += c;
    }
    benchmark::DoNotOptimize(out);
  }
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations()) * static_cast<std::int64_t>(s.size()));
}
BENCHMARK(Op_Reverse_ShortText)->Arg(4096)->Arg(1 << 20);
BENCHMARK(Op_Reverse_U32String)->Arg(4096)->Arg(1 << 20);
BENCHMARK(Op_TakeCodePoints_ShortText)->Arg(4096)->Arg(1 << 20);
BENCHMARK(Op_TakeCodePoints_U32String)->Arg(4096)->Arg(1 << 20);
BENCHMARK(Op_Equal_ShortText)->Arg(4096)->Arg(1 << 20);
BENCHMARK(Op_Equal_StdString)->Arg(4096)->Arg(1 << 20);
BENCHMARK(Op_Filter_ShortText)->Arg(4096)->Arg(1 << 20);
BENCHMARK(Op_Filter_StdString)->Arg(4096)->Arg(1 << 20);

}  // namespace

// Supplies main(), which parses the Google Benchmark command line and runs every benchmark
// registered above.
BENCHMARK_MAIN();
