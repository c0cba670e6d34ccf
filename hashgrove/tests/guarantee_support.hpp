#pragma once
// The strong guarantee of the single-key updates, tried call by call: an
// update whose n-th call of one kind (a key's hash or `==`, a key or value
// copy, the caller's function or deferred value, an allocation) throws must
// leave the map it was given as it was, for every n until the update
// completes. The keys' hashes come from a small pool, so that keys share
// fragments, part only at the last fragment, or collide in full.
//
// Shared by the program of the throwing user code (tests/) and by that of the
// failing allocations (probe_tests/), which replaces malloc for its process.

#include <algorithm>
#include <cstdint>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include <rapidcheck.h>

#include <basis/hashable.hpp>
#include <basis/lazy.hpp>
#include <hashgrove/internal/debug.hpp>
#include <hashgrove/lazy.hpp>
#include <hashgrove/set.hpp>
#include <hashgrove/strict.hpp>

namespace hashgrove::guarantee {

struct Boom {};

// The calls a test may make throw.
enum class Fault { Hash, Equality, KeyCopy, ValueCopy, Compute };

// The calls of the armed kind left before one throws; negative: none will.
// Only the one call throws: the calls after it (the clean-up's) go through.
inline thread_local long callsLeft = -1;
inline thread_local Fault armedFault = Fault::Hash;

inline void tick(Fault f) {
  if (callsLeft < 0 || f != armedFault) return;
  if (callsLeft-- == 0) throw Boom{};
}

// A key whose hash the test chooses; with Brittle, its copies may throw
// (its moves never do).
template <bool Brittle>
struct KeyOf {
  std::int64_t id = 0;
  std::uint64_t hash = 0;
  KeyOf(std::int64_t i, std::uint64_t h) : id(i), hash(h) {}
  KeyOf(const KeyOf& o) requires Brittle : id(o.id), hash(o.hash) { tick(Fault::KeyCopy); }
  KeyOf(const KeyOf&) requires(!Brittle) = default;
  KeyOf(KeyOf&&) noexcept = default;
  KeyOf& operator=(const KeyOf& o) requires Brittle {
    tick(Fault::KeyCopy);
    id = o.id;
    hash = o.hash;
    return *this;
  }
  KeyOf& operator=(const KeyOf&) requires(!Brittle) = default;
  KeyOf& operator=(KeyOf&&) noexcept = default;
  ~KeyOf() = default;
  friend bool operator==(const KeyOf& a, const KeyOf& b) {
    tick(Fault::Equality);
    return a.id == b.id;
  }
};

// A value whose copies may throw (its moves never do).
struct Value {
  std::int64_t v = 0;
  explicit Value(std::int64_t x) : v(x) {}
  Value(const Value& o) : v(o.v) { tick(Fault::ValueCopy); }
  Value(Value&&) noexcept = default;
  Value& operator=(const Value& o) {
    tick(Fault::ValueCopy);
    v = o.v;
    return *this;
  }
  Value& operator=(Value&&) noexcept = default;
  ~Value() = default;
};

inline std::int64_t number(const Value& x) { return x.v; }
inline std::int64_t number(std::int64_t x) { return x; }

}  // namespace hashgrove::guarantee

template <bool Brittle>
struct basis::Hashable<hashgrove::guarantee::KeyOf<Brittle>> {
  static std::int64_t hash(const hashgrove::guarantee::KeyOf<Brittle>& k) {
    hashgrove::guarantee::tick(hashgrove::guarantee::Fault::Hash);
    return static_cast<std::int64_t>(k.hash);
  }
  static std::int64_t hashWithSalt(std::int64_t s, const hashgrove::guarantee::KeyOf<Brittle>& k) {
    return basis::hashWithSalt(s, static_cast<std::int64_t>(k.hash));
  }
};

namespace hashgrove::guarantee {

using Pairs = std::vector<std::pair<std::int64_t, std::int64_t>>;
using Model = std::unordered_map<std::int64_t, std::int64_t>;

// The hash of key id: the pool's entry id mod its size.
struct Keys {
  std::vector<std::uint64_t> hashes;
  std::vector<std::int64_t> ids;  // inserted in this order, key id bound to id
  std::uint64_t hashOf(std::int64_t id) const { return hashes[static_cast<std::size_t>(id) % hashes.size()]; }
};

// A hash of fragments f0, f1, f2 and `top` in its top four bits.
constexpr std::uint64_t hashOf(std::uint64_t f0, std::uint64_t f1, std::uint64_t f2 = 0, std::uint64_t top = 0) {
  return f0 | f1 << 5 | f2 << 10 | top << 60;
}

// The updates, each in its persistent and moved form.
enum class Op {
  Insert,
  InsertWith,
  Delete,
  Adjust,
  Alter,
  Update,
  StrictInsert,
  StrictInsertDeferred,
  StrictInsertWith,
  StrictAdjust,
  StrictAlter,
  StrictUpdate,
  SetInsert,
  SetDelete,
};
constexpr int kOps = 14;
inline const char* const kOpNames[kOps] = {
    "insert",       "insertWith",   "delete_",      "adjust",       "alter",        "update",
    "strict insert", "strict insert of a deferred value", "strict insertWith", "strict adjust", "strict alter",
    "strict update", "set insert",   "set delete_",
};
inline bool onSet(Op op) { return op == Op::SetInsert || op == Op::SetDelete; }

// How the map reaches the update: kept by the caller (persistent), handed
// over and held once, handed over while another map shares its subtries off
// one key's path, or handed over while a copy of it is held.
enum class Form { Persistent, Moved, MovedSharing, MovedCopied };
inline const char* const kFormNames[] = {"persistent", "moved", "moved, sharing subtries", "moved, copied"};
constexpr Form kForms[] = {Form::Persistent, Form::Moved, Form::MovedSharing, Form::MovedCopied};

struct Update {
  Op op;
  std::int64_t id;     // the key updated
  std::int64_t value;  // the value given; alter and update answer nothing when it is odd
  std::int64_t other;  // the key off whose path a sharing map is made
};

inline std::string describe(const Keys& ks, const Update& u, Form form) {
  std::ostringstream os;
  os << kFormNames[static_cast<int>(form)] << " " << kOpNames[static_cast<int>(u.op)] << " of key " << u.id
     << " (hash " << ks.hashOf(u.id) << ", value " << u.value << ") on keys";
  for (std::int64_t id : ks.ids) os << " " << id << "#" << ks.hashOf(id);
  return os.str();
}

// What the update makes of the model.
inline Model expected(Model m, const Update& u) {
  const auto it = m.find(u.id);
  const bool present = it != m.end();
  const bool none = u.value % 2 != 0;
  switch (u.op) {
    case Op::Insert:
    case Op::StrictInsert:
    case Op::StrictInsertDeferred:
      m[u.id] = u.value;
      break;
    case Op::InsertWith:
    case Op::StrictInsertWith:
      m[u.id] = present ? it->second + u.value : u.value;
      break;
    case Op::Delete:
    case Op::SetDelete:
      m.erase(u.id);
      break;
    case Op::Adjust:
    case Op::StrictAdjust:
      if (present) it->second += 1;
      break;
    case Op::Alter:
    case Op::StrictAlter:
      if (none) {
        m.erase(u.id);
      } else {
        m[u.id] = present ? it->second + u.value : u.value;
      }
      break;
    case Op::Update:
    case Op::StrictUpdate:
      if (present && none) {
        m.erase(u.id);
      } else if (present) {
        it->second += u.value;
      }
      break;
    case Op::SetInsert:
      m[u.id] = 0;
      break;
  }
  return m;
}

// A small pool of hashes: keys share the first fragments, part only at the
// last, four-bit one, or collide in full.
inline rc::Gen<std::vector<std::uint64_t>> genHashes() {
  auto one = rc::gen::apply(
      [](int f0, int f1, int f2, int top) {
        return hashOf(std::uint64_t(f0), std::uint64_t(f1), std::uint64_t(f2), std::uint64_t(top));
      },
      rc::gen::inRange(0, 2), rc::gen::inRange(0, 2), rc::gen::inRange(0, 2), rc::gen::element(0, 1, 8));
  return rc::gen::mapcat(rc::gen::inRange<std::size_t>(1, 5), [one](std::size_t n) {
    return rc::gen::container<std::vector<std::uint64_t>>(n, one);
  });
}

// A map of up to 12 keys out of 40, and the key (most often one of the
// map's, else any of 44), value and sharing map's missing key of an update.
inline std::pair<Keys, Update> drawCase() {
  Keys ks;
  ks.hashes = *genHashes();
  ks.ids = *rc::gen::resize(12, rc::gen::container<std::vector<std::int64_t>>(rc::gen::inRange<std::int64_t>(0, 40)));
  const std::int64_t id = ks.ids.empty() || *rc::gen::inRange(0, 4) == 0 ? *rc::gen::inRange<std::int64_t>(0, 44)
                                                                          : *rc::gen::elementOf(ks.ids);
  return {ks, Update{Op::Insert, id, *rc::gen::inRange<std::int64_t>(-20, 20), *rc::gen::inRange<std::int64_t>(0, 40)}};
}

template <class K, class V>
struct Subject {
  using Map = hashgrove::lazy::HashMap<K, V>;
  using Set = hashgrove::set::HashSet<K>;
  using LazyV = basis::Lazy<V>;

  static K keyOf(const Keys& ks, std::int64_t id) { return K(id, ks.hashOf(id)); }

  static Map build(const Keys& ks, const std::vector<std::int64_t>& ids) {
    Map m;
    for (std::int64_t id : ids) m = hashgrove::lazy::insert(keyOf(ks, id), V(id), std::move(m));
    return m;
  }
  static Set buildSet(const Keys& ks, const std::vector<std::int64_t>& ids) {
    Set s;
    for (std::int64_t id : ids) s = hashgrove::set::insert(keyOf(ks, id), std::move(s));
    return s;
  }

  static Pairs pairsOf(const Map& m) {
    Pairs out;
    for (const auto& [k, v] : m) out.emplace_back(k.id, number(v.force()));
    std::sort(out.begin(), out.end());
    return out;
  }
  static Pairs pairsOf(const Set& s) {
    Pairs out = hashgrove::set::foldl_(
        [](Pairs acc, const K& k) {
          acc.emplace_back(k.id, 0);
          return acc;
        },
        Pairs(), s);
    std::sort(out.begin(), out.end());
    return out;
  }
  static bool valid(const Map& m) { return hashgrove::internal::debug::valid(m).isValid(); }
  static bool valid(const Set& s) { return hashgrove::internal::debug::valid(s.asMap()).isValid(); }

  // The update of m, which is moved in when `moved`.
  static Map run(const Keys& ks, const Update& u, Map& m, bool moved) {
    namespace lazy = hashgrove::lazy;
    namespace strict = hashgrove::strict;
    const K k = keyOf(ks, u.id);
    const std::int64_t x = u.value;
    const bool none = x % 2 != 0;
    auto sum = [](const LazyV& a, const LazyV& b) {
      tick(Fault::Compute);
      return V(number(a.force()) + number(b.force()));
    };
    auto plusOne = [](const LazyV& a) {
      tick(Fault::Compute);
      return V(number(a.force()) + 1);
    };
    auto alterBy = [x, none](std::optional<LazyV> old) -> std::optional<V> {
      tick(Fault::Compute);
      if (none) return std::nullopt;
      return V(old ? number(old->force()) + x : x);
    };
    auto updateBy = [x, none](const LazyV& old) -> std::optional<V> {
      tick(Fault::Compute);
      if (none) return std::nullopt;
      return V(number(old.force()) + x);
    };
#define HASHGROVE_GIVEN(call) (moved ? call(std::move(m)) : call(std::as_const(m)))
#define HASHGROVE_ON(expr) [&](auto&& given) { return expr; }
#define M std::forward<decltype(given)>(given)
    switch (u.op) {
      case Op::Insert:
        return HASHGROVE_GIVEN(HASHGROVE_ON(lazy::insert(k, V(x), M)));
      case Op::InsertWith:
        return HASHGROVE_GIVEN(HASHGROVE_ON(lazy::insertWith(sum, k, V(x), M)));
      case Op::Delete:
        return HASHGROVE_GIVEN(HASHGROVE_ON(lazy::delete_(k, M)));
      case Op::Adjust:
        return HASHGROVE_GIVEN(HASHGROVE_ON(lazy::adjust(plusOne, k, M)));
      case Op::Alter:
        return HASHGROVE_GIVEN(HASHGROVE_ON(lazy::alter(alterBy, k, M)));
      case Op::Update:
        return HASHGROVE_GIVEN(HASHGROVE_ON(lazy::update(updateBy, k, M)));
      case Op::StrictInsert:
        return HASHGROVE_GIVEN(HASHGROVE_ON(strict::insert(k, V(x), M)));
      case Op::StrictInsertDeferred:
        return HASHGROVE_GIVEN(HASHGROVE_ON(strict::insert(k,
                                                           LazyV::defer([x] {
                                                             tick(Fault::Compute);
                                                             return V(x);
                                                           }),
                                                           M)));
      case Op::StrictInsertWith:
        return HASHGROVE_GIVEN(HASHGROVE_ON(strict::insertWith(sum, k, V(x), M)));
      case Op::StrictAdjust:
        return HASHGROVE_GIVEN(HASHGROVE_ON(strict::adjust(plusOne, k, M)));
      case Op::StrictAlter:
        return HASHGROVE_GIVEN(HASHGROVE_ON(strict::alter(alterBy, k, M)));
      case Op::StrictUpdate:
        return HASHGROVE_GIVEN(HASHGROVE_ON(strict::update(updateBy, k, M)));
      case Op::SetInsert:
      case Op::SetDelete:
        break;
    }
    return m;
  }
  static Set run(const Keys& ks, const Update& u, Set& s, bool moved) {
    namespace set = hashgrove::set;
    const K k = keyOf(ks, u.id);
    Set& m = s;
    if (u.op == Op::SetInsert) return HASHGROVE_GIVEN(HASHGROVE_ON(set::insert(k, M)));
    return HASHGROVE_GIVEN(HASHGROVE_ON(set::delete_(k, M)));
  }
#undef M
#undef HASHGROVE_ON
#undef HASHGROVE_GIVEN

  // Runs the update in `form` with the n-th call (arm(n)) throwing, for
  // n = 0, 1, ... until it completes; the first broken promise, or "".
  // `disarm` stops the throwing. C is the map, or the set for the set's
  // updates.
  template <class C, class Arm, class Disarm>
  static std::string check(const Keys& ks, const Update& u, Form form, Arm arm, Disarm disarm) {
    Model model;
    for (std::int64_t id : ks.ids) model[id] = onSet(u.op) ? 0 : id;
    const Pairs before = sorted(model);
    const Pairs after = sorted(expected(model, u));
    auto fresh = [&ks] {
      if constexpr (std::is_same_v<C, Set>) {
        return buildSet(ks, ks.ids);
      } else {
        return build(ks, ks.ids);
      }
    };
    for (long n = 0; n < 100000; ++n) {
      C m = fresh();
      std::optional<C> sharer;
      Pairs sharerPairs;
      if (form == Form::MovedSharing) {
        if constexpr (std::is_same_v<C, Set>) {
          sharer = hashgrove::set::delete_(keyOf(ks, u.other), m);
        } else {
          sharer = hashgrove::lazy::delete_(keyOf(ks, u.other), m);
        }
      }
      if (form == Form::MovedCopied) sharer = m;
      if (sharer) sharerPairs = pairsOf(*sharer);
      std::optional<C> result;
      bool threw = false;
      arm(n);
      try {
        result = run(ks, u, m, form != Form::Persistent);
      } catch (const Boom&) {
        threw = true;
      } catch (const std::bad_alloc&) {
        threw = true;
      }
      disarm();
      const std::string at = describe(ks, u, form) + ", the call numbered " + std::to_string(n) + " throwing: ";
      if (sharer && (pairsOf(*sharer) != sharerPairs || !valid(*sharer))) return at + "a map sharing nodes changed";
      if (threw || form == Form::Persistent) {
        if (!valid(m)) return at + "the map given is no valid trie";
        if (pairsOf(m) != before) return at + "the map given lost or changed pairs";
      }
      if (!threw) {
        if (!valid(*result)) return at + "the result is no valid trie";
        if (pairsOf(*result) != after) return at + "the result is wrong";
        return "";
      }
    }
    return describe(ks, u, form) + ": never completed";
  }

  static Pairs sorted(const Model& m) {
    Pairs p(m.begin(), m.end());
    std::sort(p.begin(), p.end());
    return p;
  }
};

}  // namespace hashgrove::guarantee
