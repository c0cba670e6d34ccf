// Who owns a decode's rest: a decode from a std::string never leaves a rest
// that refers to that string; only a std::string_view, chunks or a Rest made
// with Rest::view borrow the caller's bytes.

#include "basis/binary.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory_resource>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "depth_check.hpp"
#include "probes.hpp"

namespace {

using basis::binary::decode;
using basis::binary::encode;
using basis::binary::Get;
using basis::binary::Rest;
using basis::binary::Result;

// A std::string that overwrites its bytes as it dies, so that a rest still
// pointing at them reads garbage in the plain build too, wherever freed
// memory would keep its contents (AddressSanitizer reports the read).
struct Scribbled : std::string {
  explicit Scribbled(std::string s) : std::string(std::move(s)) {}
  Scribbled(const Scribbled&) = delete;
  Scribbled& operator=(const Scribbled&) = delete;
  ~Scribbled() { std::fill(begin(), end(), '\xee'); }
};

const std::string kText(40, 'q');

// An integer, then a 40-byte string: long enough to live on the heap.
std::string load() { return encode(std::int64_t{7}) + encode(kText); }

// What a check reports about the string decoded after the integer: "" when
// it is the one that was written.
std::string expectText(const Result<std::string>& r) {
  if (!r.ok()) return "failed: " + r.message;
  if (*r.value != kText) return "read a string of size " + std::to_string(r.value->size());
  return "";
}

// A helper that owns its buffer and returns the decode of it.
Result<std::int64_t> parseLocal() {
  Scribbled owner(load());
  const std::string& buf = owner;
  return decode<std::int64_t>(buf);
}

// A helper that decodes the caller's string.
Result<std::int64_t> parseRef(const std::string& s) { return decode<std::int64_t>(s); }

// Code that keeps a decode's rest after the string it came from is gone or
// changed. Each runs in a child of its own: reading freed bytes ends it under
// AddressSanitizer.
TEST(BinaryRest, ARestFromAStringOutlivesTheString) {
  const std::vector<depth_check::Case> cases = {
      {"the rest of a helper's own buffer",
       [] { return expectText(decode<std::string>(parseLocal().remaining)); }},
      {"the rest of a temporary passed by const reference",
       [] {
         auto r = parseRef(Scribbled(load()));
         return expectText(decode<std::string>(r.remaining));
       }},
      {"the rest of a buffer reallocated since",
       [] {
         std::string buf = load();
         auto r = decode<std::int64_t>(buf);
         std::fill(buf.begin(), buf.end(), '\xee');
         buf = std::string(1000, 'o');
         return expectText(decode<std::string>(r.remaining));
       }},
      {"the rest of a buffer overwritten in place",
       [] {
         std::string buf = load();
         auto r = decode<std::int64_t>(buf);
         const char* before = buf.data();
         buf.assign(buf.size(), '\xee');
         if (buf.data() != before) return std::string("the buffer moved");
         return expectText(decode<std::string>(r.remaining));
       }},
      {"the rest used as a string",
       [] {
         const std::string tail = parseLocal().remaining;
         return tail == encode(kText) ? "" : "copied other bytes";
       }},
  };
  for (const depth_check::Case& c : cases) {
    EXPECT_EQ(depth_check::isolated(depth_check::Stack::Default, c.check), "") << c.name;
  }
}

// The caller's bytes in each form a decode takes, all alive until the end
// of a case.
struct Sources {
  std::string str;
  std::pmr::string pmr;
  char array[64] = {};
  explicit Sources(const std::string& in) : str(in), pmr(in.begin(), in.end()) {
    std::copy(in.begin(), in.end(), array);
  }
  // Overwrites every byte in place (a rest that borrows them reads '#'
  // without reading freed memory, so that the fault fails a check rather
  // than ending the program under AddressSanitizer).
  void spoil() {
    std::fill(std::begin(array), std::end(array), '#');
    pmr.assign(pmr.size(), '#');
    str.assign(str.size(), '#');
  }
};

// Each way of handing the input over: the value and rest it gives, and
// whether the rest refers to the caller's bytes (only a view, chunks or an
// explicit Rest::view do), keeps a string taken over, or owns a copy.
TEST(BinaryRest, OnlyAViewChunksOrRestViewBorrow) {
  enum class Holds { Borrowed, TakenOver, Copy };
  const std::string input = std::string("ab") + std::string(30, 'z');  // no NUL, for const char*
  // A decode of a uint16 from one of the sources, and where that source's
  // bytes were when it began.
  using Run = std::function<std::pair<const char*, Result<std::uint16_t>>(Sources&)>;
  struct Case {
    const char* how;
    Holds holds;
    Run run;
  };
  const std::vector<Case> cases = {
      {"std::string&", Holds::Copy, [](Sources& s) { return std::pair{s.str.data(), decode<std::uint16_t>(s.str)}; }},
      {"const std::string&", Holds::Copy,
       [](Sources& s) {
         const std::string& c = s.str;
         return std::pair{c.data(), decode<std::uint16_t>(c)};
       }},
      {"const char*", Holds::Copy,
       [](Sources& s) { return std::pair{s.str.data(), decode<std::uint16_t>(s.str.c_str())}; }},
      {"char array", Holds::Copy,
       [](Sources& s) { return std::pair{+s.array, decode<std::uint16_t>(s.array)}; }},
      {"std::pmr::string", Holds::Copy,
       [](Sources& s) { return std::pair{s.pmr.data(), decode<std::uint16_t>(s.pmr)}; }},
      {"std::string&&", Holds::TakenOver,
       [](Sources& s) { return std::pair{s.str.data(), decode<std::uint16_t>(std::move(s.str))}; }},
      {"std::string_view", Holds::Borrowed,
       [](Sources& s) { return std::pair{s.str.data(), decode<std::uint16_t>(std::string_view(s.str))}; }},
      {"chunks", Holds::Borrowed,
       [](Sources& s) {
         const std::string_view v(s.str);
         return std::pair{v.data(), decode<std::uint16_t>(std::vector<std::string_view>{v.substr(0, 1), v.substr(1)})};
       }},
      {"Rest::view", Holds::Borrowed,
       [](Sources& s) { return std::pair{s.str.data(), decode<std::uint16_t>(Rest::view(s.str))}; }},
  };
  for (const Case& c : cases) {
    Sources sources(input);
    const auto [buffer, r] = c.run(sources);
    ASSERT_TRUE(r.ok()) << c.how << ": " << r.message;
    EXPECT_EQ(*r.value, 0x6162) << c.how;
    EXPECT_EQ(r.consumed, 2u) << c.how;
    ASSERT_EQ(r.remaining.size(), 30u) << c.how;
    const char* at = r.remaining.chunks().at(0).data();
    if (c.holds == Holds::Copy) {
      EXPECT_TRUE(at < buffer || at >= buffer + input.size()) << c.how << ": the rest refers to the caller's bytes";
    } else {
      // A view refers to the caller's bytes; a string taken over keeps its buffer.
      EXPECT_EQ(at, buffer + 2) << c.how;
    }
    if (c.holds != Holds::Borrowed) {
      // Whatever happens to the caller's bytes now, the rest keeps its own.
      sources.spoil();
      EXPECT_EQ(r.remaining, std::string(30, 'z')) << c.how;
    }
  }
}

// Continuing from a rest shares the rest's bytes, whoever owns them: the
// copy an lvalue's decode made is made once, not again at every step.
TEST(BinaryRest, ContinuingFromAnOwnedRestCopiesNothing) {
  std::string buf = encode(std::uint32_t{1}) + encode(std::uint32_t{2}) + "tail";
  auto first = decode<std::uint32_t>(buf);
  const char* owned = first.remaining.chunks().at(0).data();
  auto second = decode<std::uint32_t>(first.remaining);
  EXPECT_EQ(second.value, 2u);
  EXPECT_EQ(second.remaining.chunks().at(0).data(), owned + 4);
  std::fill(buf.begin(), buf.end(), '#');
  first = Result<std::uint32_t>();
  EXPECT_EQ(second.remaining, "tail");  // the copy lives as long as a rest of it
}

// A Get handed a std::string by value takes it over, as decode does, so a
// cursor over a temporary or a moved string keeps its bytes.
TEST(BinaryRest, AGetTakesOverAStringHandedOverByValue) {
  std::string s = encode(std::uint64_t{0x0102030405060708}) + std::string(30, 'r');
  Get g(std::move(s));
  s.assign(s.size(), '#');  // the string is used again
  EXPECT_EQ(g.getWord64be(), 0x0102030405060708u);
  EXPECT_EQ(g.rest(), std::string(30, 'r'));
}

// A Get over a std::string the caller keeps owns a copy of it, as a decode
// from one does: the caller's string may change or die while the cursor and
// its rest read on. A view lends the bytes.
TEST(BinaryRest, AGetOverAKeptStringOwnsACopy) {
  const std::string bytes = encode(std::uint64_t{0x0102030405060708}) + std::string(30, 'r');
  std::string s = bytes;
  std::optional<Get> g;
  g.emplace(s);
  EXPECT_NE(g->rest().chunks().at(0).data(), s.data());
  s.assign(s.size(), '#');
  EXPECT_EQ(g->getWord64be(), 0x0102030405060708u);
  EXPECT_EQ(g->rest(), std::string(30, 'r'));

  std::string lent = bytes;
  Get borrowing{std::string_view(lent)};
  EXPECT_EQ(borrowing.rest().chunks().at(0).data(), lent.data());
}

// A loop decoding one value after another, however it starts (a view,
// chunks, a kept string whose rest is copied once, a moved string taken
// over): every later decode shares the rest's bytes. At 16 times the values,
// the least CPU time of a few runs stays well under 16 * 16 times as long.
TEST(BinaryRest, DecodingOneValueAfterAnotherIsLinearFromEveryStart) {
  using Pair = std::pair<std::uint64_t, std::uint64_t>;
  enum class Start { View, Chunks, KeptString, MovedString };
  auto leastTime = [](std::size_t n, Start from) {
    std::string buf;
    for (std::size_t i = 0; i < n; ++i) buf += encode(Pair{i, ~i});
    std::vector<std::string_view> chunks;
    for (std::size_t i = 0; i < n; ++i) chunks.push_back(std::string_view(buf).substr(16 * i, 16));
    double least = 1e9;
    for (int turn = 0; turn < 7; ++turn) {
      std::string copy = buf;  // made outside the timing
      const double start = probes::threadCpuSeconds();
      Result<Pair> r;
      switch (from) {
        case Start::View: r = decode<Pair>(std::string_view(buf)); break;
        case Start::Chunks: r = decode<Pair>(chunks); break;
        case Start::KeptString: r = decode<Pair>(copy); break;
        case Start::MovedString: r = decode<Pair>(std::move(copy)); break;
      }
      std::size_t count = 0;
      while (r.ok()) {
        EXPECT_EQ(r.value->first, count);
        ++count;
        r = decode<Pair>(r.remaining);
      }
      least = std::min(least, probes::threadCpuSeconds() - start);
      EXPECT_EQ(count, n);
    }
    return least;
  };
  const std::pair<Start, const char*> starts[] = {
      {Start::View, "a view"}, {Start::Chunks, "chunks"}, {Start::KeptString, "a kept string"},
      {Start::MovedString, "a moved string"}};
  for (const auto& [from, name] : starts) {
    const double small = leastTime(1000, from);
    const double large = leastTime(16000, from);
    EXPECT_LT(large, 64 * small + 1e-3) << "from " << name << ": " << small << " s for 1000 values, " << large
                                        << " s for 16000";
  }
}

}  // namespace
