// Decoding n 64-bit integers one after another, each decode continuing from
// the rest of the last, from each kind of start: a std::string the caller
// keeps (the first decode copies the rest once), a moved std::string (taken
// over), a std::string_view and 4 KiB chunks (both borrowed). All linear.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "basis/binary.hpp"

namespace {

using basis::binary::decode;

std::string encodedInts(std::int64_t n) {
  std::string buf;
  buf.reserve(static_cast<std::size_t>(8 * n));
  for (std::int64_t i = 0; i < n; ++i) buf += basis::binary::encode(i);
  return buf;
}

// Goes on from the first result `r`, each decode continuing from the last
// one's rest, until the input runs out; the values must count 0, 1, 2, ...
template <class R>
void drain(benchmark::State& state, R r) {
  std::int64_t count = 0;
  while (r.ok()) {
    if (*r.value != count) state.SkipWithError("wrong value");
    ++count;
    r = decode<std::int64_t>(r.remaining);
  }
  if (count != state.range(0)) state.SkipWithError("wrong count");
}

void BM_DecodeEachFromAKeptString(benchmark::State& state) {
  const std::string buf = encodedInts(state.range(0));
  for (auto _ : state) drain(state, decode<std::int64_t>(buf));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_DecodeEachFromAMovedString(benchmark::State& state) {
  const std::string buf = encodedInts(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    std::string copy = buf;
    state.ResumeTiming();
    drain(state, decode<std::int64_t>(std::move(copy)));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_DecodeEachFromAView(benchmark::State& state) {
  const std::string buf = encodedInts(state.range(0));
  for (auto _ : state) drain(state, decode<std::int64_t>(std::string_view(buf)));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_DecodeEachFromChunks(benchmark::State& state) {
  const std::string buf = encodedInts(state.range(0));
  std::vector<std::string_view> chunks;
  for (std::size_t at = 0; at < buf.size(); at += 4096) {
    chunks.push_back(std::string_view(buf).substr(at, std::min<std::size_t>(4096, buf.size() - at)));
  }
  for (auto _ : state) drain(state, decode<std::int64_t>(chunks));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_DecodeEachFromAKeptString)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodeEachFromAMovedString)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodeEachFromAView)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodeEachFromChunks)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMicrosecond);

}  // namespace
