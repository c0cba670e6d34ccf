// Pairs held in their branches, with keys and values that own resources: string
// keys, and values that are sometimes deferred (held in a shared cell). Maps
// are edited persistently and, held once, in place; the old versions a test
// keeps must not change, and every map must match a std::unordered_map model,
// pass the validator and free cleanly (the sanitizers watch the moves).

#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <hashgrove/internal.hpp>
#include <hashgrove/internal/debug.hpp>

namespace hashgrove::internal {
namespace owned_pairs_model_test {

using Map = HashMap<std::string, int>;
using Model = std::unordered_map<std::string, int>;
using Pairs = std::vector<std::pair<std::string, int>>;

// Keys long enough to live on the heap; 300 ids fill a few branch levels.
std::string keyOf(int id) { return "key number " + std::to_string(id) + " of the owned pairs test"; }

// The value v, stored evaluated or deferred.
basis::Lazy<int> valueOf(int v) {
  if (v % 3 == 0) return basis::Lazy<int>::defer([v] { return v; });
  return basis::Lazy<int>(v);
}

Pairs contents(const Map& m) {
  Pairs seen;
  for (const auto& [k, v] : m) seen.emplace_back(k, v.force());
  std::sort(seen.begin(), seen.end());
  return seen;
}

Pairs contents(const Model& model) {
  Pairs p(model.begin(), model.end());
  std::sort(p.begin(), p.end());
  return p;
}

enum class Op { Insert, InsertMoved, Delete, DeleteMoved, Alter, AlterMoved, Filter, Union, Intersection };

struct Step {
  Op op;
  int id;
  int value;
};

void apply(const Step& s, Map& m, Model& model) {
  const std::string k = keyOf(s.id);
  switch (s.op) {
    case Op::Insert:
      m = insert(k, valueOf(s.value), m);
      model[k] = s.value;
      return;
    case Op::InsertMoved:
      m = insert(k, valueOf(s.value), std::move(m));
      model[k] = s.value;
      return;
    case Op::Delete:
      m = delete_(k, m);
      model.erase(k);
      return;
    case Op::DeleteMoved:
      m = delete_(k, std::move(m));
      model.erase(k);
      return;
    case Op::Alter:
    case Op::AlterMoved: {
      // Odd values remove the key, even ones bind it.
      auto f = [&s](const std::optional<basis::Lazy<int>>&) -> std::optional<basis::Lazy<int>> {
        if (s.value % 2 != 0) return std::nullopt;
        return valueOf(s.value);
      };
      m = s.op == Op::Alter ? alter(f, k, m) : alter(f, k, std::move(m));
      if (s.value % 2 != 0) {
        model.erase(k);
      } else {
        model[k] = s.value;
      }
      return;
    }
    case Op::Filter: {
      const int mod = 2 + s.value % 5;
      m = filterWithKey([mod](const std::string& key, const basis::Lazy<int>&) { return key.size() % mod != 0; }, m);
      std::erase_if(model, [mod](const auto& kv) { return kv.first.size() % mod == 0; });
      return;
    }
    case Op::Union:
    case Op::Intersection: {
      // A second map of every id in a window, the values negated.
      Map other;
      Model otherModel;
      for (int id = s.id; id < s.id + 40; ++id) {
        other = insert(keyOf(id), valueOf(-id), std::move(other));
        otherModel[keyOf(id)] = -id;
      }
      if (s.op == Op::Union) {
        m = union_(m, other);
        for (const auto& [key, v] : otherModel) model.emplace(key, v);
      } else {
        m = intersection(m, other);
        std::erase_if(model, [&](const auto& kv) { return otherModel.count(kv.first) == 0; });
      }
      return;
    }
  }
}

RC_GTEST_PROP(OwnedPairs, EveryFormMatchesTheModelAndLeavesOldVersionsAlone, ()) {
  // Up to a few hundred steps: maps deep enough for branches of branches.
  const auto steps = *rc::gen::scale(4, rc::gen::container<std::vector<Step>>(rc::gen::build<Step>(
      rc::gen::set(&Step::op, rc::gen::element(Op::Insert, Op::InsertMoved, Op::InsertMoved, Op::Delete,
                                               Op::DeleteMoved, Op::DeleteMoved, Op::Alter, Op::AlterMoved,
                                               Op::Filter, Op::Union, Op::Intersection)),
      rc::gen::set(&Step::id, rc::gen::inRange(0, 300)), rc::gen::set(&Step::value, rc::gen::inRange(0, 1000)))));
  Map m;
  Model model;
  // Now and then a version is kept aside, with what it must go on holding.
  std::vector<std::pair<Map, Pairs>> kept;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    if (i % 7 == 0) kept.emplace_back(m, contents(model));
    apply(steps[i], m, model);
    RC_ASSERT(debug::valid(m).isValid());
    RC_ASSERT(contents(m) == contents(model));
    for (int id = 0; id < 300; id += 7) {
      const auto found = lookup(keyOf(id), m);
      const auto it = model.find(keyOf(id));
      RC_ASSERT(found.has_value() == (it != model.end()));
      if (found) RC_ASSERT(found->force() == it->second);
    }
  }
  for (const auto& [old, pairs] : kept) RC_ASSERT(contents(old) == pairs);
}

}  // namespace owned_pairs_model_test
}  // namespace hashgrove::internal
