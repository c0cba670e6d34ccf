// The instruction-count mode of hashgrove_bench:
//
//   hashgrove_bench --count OPERATION N REPEATS
//
// builds its input (core_bench's N random 64-bit keys, bench_keys.hpp),
// runs the operation REPEATS times and exits, outside the benchmark library's
// timing loop. Under `valgrind --tool=callgrind` a run with REPEATS = 0 counts
// everything but the operation, so the difference of two runs divided by the
// number of units is the cost of one unit: count_table.py does exactly that.
//
// Operations and their unit:
//   probe-only                       one step of the lookups' loop, no lookup
//   lookup-present                   one `lookup(k, m)->force()` in a map of
//                                    N keys, summed, as a caller that knows
//                                    its keys are present writes it
//   lookup-absent                    one `lookup` in a map of N keys, the
//                                    value read if found
//   find-present                     one `*m.find(k)` in a map of N keys, summed
//   lookup-present-string,           the same two with 16-character string
//   find-present-string              keys (bench_keys.hpp's String16)
//   member-present, member-absent    one `member` in a map of N keys
//   insert-lazy, insert-strict       one persistent insert, building a map of
//                                    REPEATS keys from empty (REPEATS <= N)
//   insert-moved-lazy,               the same with the map moved in
//   insert-moved-strict
//   insert-string                    insert-lazy with 16-character string keys
//   delete                           one persistent delete from a map of N
//                                    keys, REPEATS keys (REPEATS <= N)
//   delete-string                    the same with 16-character string keys
//   delete-moved                     one delete from a map of N keys held
//                                    once and moved in, REPEATS keys in
//                                    shuffled order (REPEATS <= N)
//   fromlist                         one key of REPEATS builds of N keys
//   iterate                          one pair of REPEATS passes over N pairs
//   union                            one key of REPEATS unions of two maps of
//                                    N keys sharing N/2
//   adjust-lazy, adjust-strict,      one persistent update of a present key
//   insertwith-lazy,                 in a map of N keys, REPEATS keys in turn
//   insertwith-strict,               (REPEATS <= N), the map kept from one
//   alter-lazy, update-lazy          update to the next
//   adjust-moved-lazy,               the same updates of a map of N keys held
//   adjust-moved-strict,             once and moved into each update (built
//   insertwith-moved-lazy,           in every run)
//   insertwith-moved-strict,
//   alter-moved-lazy,
//   update-moved-lazy

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <hashgrove/lazy.hpp>
#include <hashgrove/strict.hpp>

#include "bench_keys.hpp"

int countMain(int argc, char** argv);

namespace {

using Map = hashgrove::HashMap<std::int64_t, std::int64_t>;
namespace lazy = hashgrove::lazy;
namespace strict = hashgrove::strict;
using hashgrove_bench::pairsOf;
using hashgrove_bench::shuffled;

// `repeats` probes, through the keys in shuffled order as often as needed,
// their results summed, as a caller that uses them does.
template <class Probe>
void probeLoop(const std::vector<std::int64_t>& keys, std::int64_t repeats, Probe probe) {
  const std::vector<std::int64_t> order = shuffled(keys);
  const std::int64_t* const first = order.data();
  const auto size = static_cast<std::int64_t>(order.size());
  std::int64_t sum = 0;
  for (std::int64_t done = 0; done < repeats;) {
    const std::int64_t* const last = first + std::min(size, repeats - done);
    for (const std::int64_t* k = first; k != last; ++k) sum += probe(*k);
    done += last - first;
  }
  benchmark::DoNotOptimize(sum);
}

// The map of the N string keys, and the keys in a fixed shuffled order.
struct StringInput {
  using SMap = hashgrove::HashMap<std::string, std::int64_t>;
  explicit StringInput(std::int64_t n)
      : keys(hashgrove_bench::keys<hashgrove_bench::String16>(n).present),
        m(lazy::fromList(pairsOf(keys))),
        order(shuffled(keys)) {}
  const std::vector<std::string>& keys;
  SMap m;
  std::vector<std::string> order;
};

// `repeats` probes of the string keys in shuffled order, summed.
template <class Probe>
void stringProbeLoop(std::int64_t n, std::int64_t repeats, Probe probe) {
  const StringInput in(n);
  const auto size = static_cast<std::int64_t>(in.order.size());
  std::int64_t sum = 0;
  for (std::int64_t done = 0; done < repeats;) {
    const std::int64_t last = std::min(size, repeats - done);
    for (std::int64_t i = 0; i < last; ++i) sum += probe(in.m, in.order[static_cast<std::size_t>(i)]);
    done += last;
  }
  benchmark::DoNotOptimize(sum);
}

template <class Step>
void buildLoop(const std::vector<std::int64_t>& keys, std::int64_t repeats, Step step) {
  Map m;
  for (std::int64_t i = 0; i < repeats; ++i) step(m, keys[static_cast<std::size_t>(i)]);
  benchmark::DoNotOptimize(m);
}

using Keys = hashgrove_bench::Keys<std::int64_t>;

// `repeats` persistent updates of the present keys in turn, each of the map
// the previous one made (the first of m).
template <class Update>
void updateLoop(const std::vector<std::int64_t>& keys, const Map& m, std::int64_t repeats, Update update) {
  Map t = m;
  for (std::int64_t i = 0; i < repeats; ++i) t = update(keys[static_cast<std::size_t>(i)], t);
  benchmark::DoNotOptimize(t);
}

// `repeats` updates of the present keys in turn, of a map of them built
// here (so that the REPEATS = 0 run counts the build too), held once and
// moved into each update.
template <class Update>
void movedUpdateLoop(const std::vector<std::int64_t>& keys, std::int64_t repeats, Update update) {
  Map t = lazy::fromList(pairsOf(keys));
  for (std::int64_t i = 0; i < repeats; ++i) t = update(keys[static_cast<std::size_t>(i)], std::move(t));
  benchmark::DoNotOptimize(t);
}

std::int64_t plusOne(std::int64_t v) { return v + 1; }
std::int64_t sum(std::int64_t a, std::int64_t b) { return a + b; }

// One operation, run `repeats` times on core_bench's keys and on m, the map of
// the present keys. Each is called through a pointer, so that none is inlined
// into another's surroundings and each compiles the same in every build.
struct Operation {
  const char* name;
  bool building;  // one unit per key: repeats <= n
  void (*run)(const Keys& in, const Map& m, std::int64_t repeats);
};

// The value of k in m, read, or -1: what a caller of `lookup` does. Inlined
// into the probe loop, as `lookup` itself is into its callers.
[[gnu::always_inline]] inline std::int64_t valueOf(const Map& m, std::int64_t k) {
  if (const auto v = lazy::lookup(k, m)) return v->force();
  return -1;
}

const Operation operations[] = {
    {"probe-only", false,
     [](const Keys& in, const Map&, std::int64_t r) { probeLoop(in.present, r, [](std::int64_t k) { return k; }); }},
    {"lookup-present", false,
     [](const Keys& in, const Map& m, std::int64_t r) {
       probeLoop(in.present, r, [&](std::int64_t k) { return lazy::lookup(k, m)->force(); });
     }},
    {"lookup-absent", false,
     [](const Keys& in, const Map& m, std::int64_t r) {
       probeLoop(in.absent, r, [&](std::int64_t k) { return valueOf(m, k); });
     }},
    {"find-present", false,
     [](const Keys& in, const Map& m, std::int64_t r) {
       probeLoop(in.present, r, [&](std::int64_t k) { return *m.find(k); });
     }},
    {"lookup-present-string", false,
     [](const Keys& in, const Map&, std::int64_t r) {
       stringProbeLoop(static_cast<std::int64_t>(in.present.size()), r,
                       [](const StringInput::SMap& m, const std::string& k) { return lazy::lookup(k, m)->force(); });
     }},
    {"find-present-string", false,
     [](const Keys& in, const Map&, std::int64_t r) {
       stringProbeLoop(static_cast<std::int64_t>(in.present.size()), r,
                       [](const StringInput::SMap& m, const std::string& k) { return *m.find(k); });
     }},
    {"member-present", false,
     [](const Keys& in, const Map& m, std::int64_t r) {
       probeLoop(in.present, r, [&](std::int64_t k) { return lazy::member(k, m); });
     }},
    {"member-absent", false,
     [](const Keys& in, const Map& m, std::int64_t r) {
       probeLoop(in.absent, r, [&](std::int64_t k) { return lazy::member(k, m); });
     }},
    {"insert-lazy", true,
     [](const Keys& in, const Map&, std::int64_t r) {
       buildLoop(in.present, r, [](Map& t, std::int64_t k) { t = lazy::insert(k, k, t); });
     }},
    {"insert-strict", true,
     [](const Keys& in, const Map&, std::int64_t r) {
       buildLoop(in.present, r, [](Map& t, std::int64_t k) { t = strict::insert(k, k, t); });
     }},
    {"insert-moved-lazy", true,
     [](const Keys& in, const Map&, std::int64_t r) {
       buildLoop(in.present, r, [](Map& t, std::int64_t k) { t = lazy::insert(k, k, std::move(t)); });
     }},
    {"insert-moved-strict", true,
     [](const Keys& in, const Map&, std::int64_t r) {
       buildLoop(in.present, r, [](Map& t, std::int64_t k) { t = strict::insert(k, k, std::move(t)); });
     }},
    {"insert-string", true,
     [](const Keys& in, const Map&, std::int64_t r) {
       const auto& ks = hashgrove_bench::keys<hashgrove_bench::String16>(static_cast<std::int64_t>(in.present.size()));
       StringInput::SMap t;
       for (std::int64_t i = 0; i < r; ++i) t = lazy::insert(ks.present[static_cast<std::size_t>(i)], i, t);
       benchmark::DoNotOptimize(t);
     }},
    {"delete-string", true,
     [](const Keys& in, const Map&, std::int64_t r) {
       const StringInput s(static_cast<std::int64_t>(in.present.size()));
       StringInput::SMap t = s.m;
       for (std::int64_t i = 0; i < r; ++i) t = lazy::delete_(s.order[static_cast<std::size_t>(i)], t);
       benchmark::DoNotOptimize(t);
     }},
    {"delete", true,
     [](const Keys& in, const Map& m, std::int64_t r) {
       Map t = m;
       for (std::int64_t i = 0; i < r; ++i) t = lazy::delete_(in.present[static_cast<std::size_t>(i)], t);
       benchmark::DoNotOptimize(t);
     }},
    {"delete-moved", true,
     [](const Keys& in, const Map&, std::int64_t r) {
       // Built and shuffled in every run, so that the REPEATS = 0 run counts them too.
       Map t = lazy::fromList(pairsOf(in.present));
       const std::vector<std::int64_t> order = shuffled(in.present);
       for (std::int64_t i = 0; i < r; ++i) t = lazy::delete_(order[static_cast<std::size_t>(i)], std::move(t));
       benchmark::DoNotOptimize(t);
     }},
    {"fromlist", false,
     [](const Keys& in, const Map&, std::int64_t r) {
       const auto ps = pairsOf(in.present);
       for (std::int64_t i = 0; i < r; ++i) benchmark::DoNotOptimize(lazy::fromList(ps));
     }},
    {"iterate", false,
     [](const Keys&, const Map& m, std::int64_t r) {
       for (std::int64_t i = 0; i < r; ++i) {
         std::int64_t s = 0;
         for (const auto& [k, v] : m) s += k + v.force();
         benchmark::DoNotOptimize(s);
       }
     }},
    {"union", false,
     [](const Keys& in, const Map& m, std::int64_t r) {
       const Map b = lazy::fromList(pairsOf(in.other));
       for (std::int64_t i = 0; i < r; ++i) benchmark::DoNotOptimize(lazy::union_(m, b));
     }},
    {"adjust-lazy", true,
     [](const Keys& in, const Map& m, std::int64_t r) {
       updateLoop(in.present, m, r, [](std::int64_t k, const Map& t) { return lazy::adjust(plusOne, k, t); });
     }},
    {"adjust-strict", true,
     [](const Keys& in, const Map& m, std::int64_t r) {
       updateLoop(in.present, m, r, [](std::int64_t k, const Map& t) { return strict::adjust(plusOne, k, t); });
     }},
    {"insertwith-lazy", true,
     [](const Keys& in, const Map& m, std::int64_t r) {
       updateLoop(in.present, m, r, [](std::int64_t k, const Map& t) { return lazy::insertWith(sum, k, k, t); });
     }},
    {"insertwith-strict", true,
     [](const Keys& in, const Map& m, std::int64_t r) {
       updateLoop(in.present, m, r, [](std::int64_t k, const Map& t) { return strict::insertWith(sum, k, k, t); });
     }},
    {"alter-lazy", true,
     [](const Keys& in, const Map& m, std::int64_t r) {
       updateLoop(in.present, m, r, [](std::int64_t k, const Map& t) {
         return lazy::alter(
             [](std::optional<basis::Lazy<std::int64_t>> v) { return std::optional(v ? v->force() + 1 : 0); }, k, t);
       });
     }},
    {"update-lazy", true,
     [](const Keys& in, const Map& m, std::int64_t r) {
       updateLoop(in.present, m, r, [](std::int64_t k, const Map& t) {
         return lazy::update([](const basis::Lazy<std::int64_t>& v) { return std::optional(v.force() + 1); }, k, t);
       });
     }},
    {"adjust-moved-lazy", true,
     [](const Keys& in, const Map&, std::int64_t r) {
       movedUpdateLoop(in.present, r, [](std::int64_t k, Map&& t) { return lazy::adjust(plusOne, k, std::move(t)); });
     }},
    {"adjust-moved-strict", true,
     [](const Keys& in, const Map&, std::int64_t r) {
       movedUpdateLoop(in.present, r, [](std::int64_t k, Map&& t) { return strict::adjust(plusOne, k, std::move(t)); });
     }},
    {"insertwith-moved-lazy", true,
     [](const Keys& in, const Map&, std::int64_t r) {
       movedUpdateLoop(in.present, r,
                       [](std::int64_t k, Map&& t) { return lazy::insertWith(sum, k, k, std::move(t)); });
     }},
    {"insertwith-moved-strict", true,
     [](const Keys& in, const Map&, std::int64_t r) {
       movedUpdateLoop(in.present, r,
                       [](std::int64_t k, Map&& t) { return strict::insertWith(sum, k, k, std::move(t)); });
     }},
    {"alter-moved-lazy", true,
     [](const Keys& in, const Map&, std::int64_t r) {
       movedUpdateLoop(in.present, r, [](std::int64_t k, Map&& t) {
         return lazy::alter(
             [](std::optional<basis::Lazy<std::int64_t>> v) { return std::optional(v ? v->force() + 1 : 0); }, k,
             std::move(t));
       });
     }},
    {"update-moved-lazy", true,
     [](const Keys& in, const Map&, std::int64_t r) {
       movedUpdateLoop(in.present, r, [](std::int64_t k, Map&& t) {
         return lazy::update([](const basis::Lazy<std::int64_t>& v) { return std::optional(v.force() + 1); }, k,
                             std::move(t));
       });
     }},
};

int usage() {
  std::fprintf(stderr, "usage: hashgrove_bench --count OPERATION N REPEATS (see bench/count.cpp)\n");
  return 2;
}

}  // namespace

int countMain(int argc, char** argv) {
  if (argc != 5) return usage();
  const std::string name = argv[2];
  const std::int64_t n = std::atoll(argv[3]);
  const std::int64_t repeats = std::atoll(argv[4]);
  const Operation* op = std::find_if(std::begin(operations), std::end(operations),
                                     [&](const Operation& o) { return name == o.name; });
  if (op == std::end(operations) || n <= 0 || repeats < 0 || (op->building && repeats > n)) return usage();
  const Keys& in = hashgrove_bench::keys<hashgrove_bench::Random>(n);
  const Map m = lazy::fromList(pairsOf(in.present));
  // Through a volatile pointer: the call cannot be resolved, so not inlined.
  void (*volatile run)(const Keys&, const Map&, std::int64_t) = op->run;
  run(in, m, repeats);
  return 0;
}
