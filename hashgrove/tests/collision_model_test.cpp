// The map against std::unordered_map when hashes collide on purpose: few
// distinct hash values, hashes that differ only in their top bits (the last,
// short fragment), and one full hash for every key. Single-key updates run in
// their persistent and moved forms; union, intersection and difference meet
// a second map drawn the same way. The validator runs after every step.

#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include <hashgrove/internal.hpp>
#include <hashgrove/internal/debug.hpp>

#include "test_key.hpp"

namespace hashgrove::internal {
namespace collision_model_test {

using testing::Key;
using Map = HashMap<Key, int>;
using Model = std::unordered_map<std::int64_t, int>;
using Pairs = std::vector<std::pair<std::int64_t, int>>;

// Ids run from 0 to kIds - 1, the range the generator draws from and checkAgainst probes, so
// absent ids are looked up too.
constexpr std::int64_t kIds = 40;

enum class Hashing { FewValues, TopBitsOnly, AllEqual };

// FewValues picks one of three hashes by id mod 3, the last two differing only in bit 63, the top
// fragment; TopBitsOnly gives id 17 the hash 1 << 60; AllEqual gives every id the same hash.
Key collidingKey(Hashing how, std::int64_t id) {
  const auto u = static_cast<std::uint64_t>(id);
  switch (how) {
    case Hashing::FewValues:
      return Key{id, u % 3 == 0 ? 0 : u % 3 == 1 ? 0x21 : 0x8000000000000021};
    case Hashing::TopBitsOnly:
      return Key{id, (u % 16) << 60};
    case Hashing::AllEqual:
      break;
  }
  return Key{id, 0x5555};
}

Pairs sorted(Pairs p) {
  std::sort(p.begin(), p.end());
  return p;
}

// Checks structure first, then the iterated contents against the model regardless of order, then a
// lookup of every id, present or absent.
void checkAgainst(Hashing how, const Map& m, const Model& model) {
  RC_ASSERT(debug::valid(m).isValid());
  Pairs seen;
  for (const auto& [k, v] : m) seen.emplace_back(k.id, v.force());
  RC_ASSERT(sorted(seen) == sorted(Pairs(model.begin(), model.end())));
  for (std::int64_t id = 0; id < kIds; ++id) {
    const auto found = lookup(collidingKey(how, id), m);
    const auto it = model.find(id);
    RC_ASSERT(found.has_value() == (it != model.end()));
    if (found) RC_ASSERT(found->force() == it->second);
  }
}

enum class Op { Insert, Delete, Alter, Union, Intersection, Difference };

// moved selects the rvalue form of the single-key update; other supplies the second map for the
// set operations and is ignored by the rest.
struct Step {
  Op op;
  bool moved;
  std::int64_t id;
  int value;
  Pairs other;
};

void apply(Hashing how, const Step& s, Map& m, Model& model) {
  const Key k = collidingKey(how, s.id);
  Map other;
  Model otherModel;
  // Built for every step; a repeated id in other overwrites both in the map and in its model, so
  // the two agree.
  for (const auto& [id, v] : s.other) {
    other = insert(collidingKey(how, id), v, std::move(other));
    otherModel[id] = v;
  }
  switch (s.op) {
    case Op::Insert:
      m = s.moved ? insert(k, s.value, std::move(m)) : insert(k, s.value, m);
      model[s.id] = s.value;
      break;
    case Op::Delete:
      m = s.moved ? delete_(k, std::move(m)) : delete_(k, m);
      model.erase(s.id);
      break;
    case Op::Alter: {
      // Odd values remove the key, even ones add to the stored value.
      const int v = s.value;
      auto f = [v](std::optional<basis::Lazy<int>> old) -> std::optional<int> {
        // v % 2 is -1 for a negative odd v, so those values remove the key as well.
        if (v % 2 != 0) return std::nullopt;
        return old ? old->force() + v : v;
      };
      m = s.moved ? alter(f, k, std::move(m)) : alter(f, k, m);
      if (v % 2 != 0) {
        model.erase(s.id);
      } else {
        // operator[] starts an absent id at 0, so the sum is v, matching the new-key branch of f.
        model[s.id] += v;
      }
      break;
    }
    case Op::Union:
      m = union_(m, other);
      // emplace never overwrites, so the model keeps m's value for shared ids, the left-biased
      // result union_ is held to.
      for (const auto& [id, v] : otherModel) model.emplace(id, v);
      break;
    case Op::Intersection:
      m = intersection(m, other);
      std::erase_if(model, [&](const auto& p) { return !otherModel.count(p.first); });
      break;
    case Op::Difference:
      m = difference(m, other);
      std::erase_if(model, [&](const auto& p) { return otherModel.count(p.first) != 0; });
      break;
  }
}

// Weights 6, 4, 3, 1, 1, 1 out of 16 favour single-key updates; values from -40 to 39 give alter
// odd and even values of both signs.
rc::Gen<Step> genStep() {
  return rc::gen::apply(
      [](int op, bool moved, std::int64_t id, int value, Pairs other) {
        return Step{static_cast<Op>(op), moved, id, value, std::move(other)};
      },
      rc::gen::weightedElement<int>({{6, 0}, {4, 1}, {3, 2}, {1, 3}, {1, 4}, {1, 5}}), rc::gen::arbitrary<bool>(),
      rc::gen::inRange<std::int64_t>(0, kIds), rc::gen::inRange(-40, 40),
      rc::gen::container<Pairs>(rc::gen::pair(rc::gen::inRange<std::int64_t>(0, kIds), rc::gen::inRange(0, 100))));
}

void run(Hashing how) {
  const auto steps = *rc::gen::container<std::vector<Step>>(genStep());
  Map m;
  Model model;
  for (const Step& s : steps) {
    apply(how, s, m, model);
    checkAgainst(how, m, model);
  }
}

RC_GTEST_PROP(CollisionModel, FewDistinctHashes, ()) { run(Hashing::FewValues); }
RC_GTEST_PROP(CollisionModel, HashesDifferingOnlyInTheTopBits, ()) { run(Hashing::TopBitsOnly); }
RC_GTEST_PROP(CollisionModel, OneFullHashForEveryKey, ()) { run(Hashing::AllEqual); }

}  // namespace collision_model_test
}  // namespace hashgrove::internal
