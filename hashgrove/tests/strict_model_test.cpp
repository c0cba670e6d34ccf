// The model test of the trie rerun with the value-strict operations: random
// sequences of single-key updates and two-map combinations over keys of a
// small hash range, each result checked against std::unordered_map, for its
// invariants, and for holding no deferred value.

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <optional>
#include <vector>

#include <hashgrove/strict.hpp>

#include "algebra_support.hpp"

namespace hashgrove {
namespace {

using testing::algebra::holdsExactly;
using testing::algebra::idKey;
using testing::algebra::kIdCount;
using testing::algebra::Map;
using testing::algebra::Model;
using Value = basis::Lazy<int>;

// A value that is deferred until something evaluates it.
Value deferred(int x) {
  // The thunk captures x by value, so the deferred value stays usable after this call returns;
  // nothing evaluates it until some operation forces it.
  return Value::defer([x] { return x; });
}

// True only when every stored value has already been forced; an empty map gives true. The strict
// operations must leave no deferred value behind, and this is what checks it.
bool allEvaluated(const Map& m) {
  for (const auto& [k, v] : internal::toList(m)) {
    if (!v.isEvaluated()) return false;
  }
  return true;
}

// A map built from random pairs by the strict list construction.
std::pair<Map, Model> genStrictMap() {
  // When an id repeats, the model keeps the later value (model[id] = v), so holdsExactly also
  // requires strict::fromList to keep the last pair for a key.
  const auto pairs = *testing::algebra::genPairs();
  std::vector<std::pair<testing::Key, Value>> input;
  Model model;
  for (const auto& [id, v] : pairs) {
    // Each value goes in deferred, so allEvaluated right after construction shows that
    // strict::fromList forced all of them.
    input.emplace_back(idKey(id), deferred(v));
    model[id] = v;
  }
  return {strict::fromList(input), model};
}

RC_GTEST_PROP(StrictModel, SingleKeyUpdatesAgreeWithTheModel, ()) {
  auto [m, model] = genStrictMap();
  RC_ASSERT(holdsExactly(m, model));
  RC_ASSERT(allEvaluated(m));
  // Zero steps is allowed, in which case only the construction is checked.
  const int steps = *rc::gen::inRange(0, 60);
  for (int step = 0; step < steps; ++step) {
    const auto id = *rc::gen::inRange<std::int64_t>(0, kIdCount);
    const int v = *rc::gen::inRange(-50, 50);
    // The old entry is looked up before the update, and the model cases read the previous value
    // through it.
    const auto found = model.find(id);
    // The persistent forms, or those of a moved map (written in place where
    // nothing else holds the nodes).
    const bool moved = *rc::gen::arbitrary<bool>();
    // The new value comes first and the old one second, so the model stores v - old; for example,
    // old 3 and new 5 give 2. The result is deferred again, so the strict form has to force it.
    auto minus = [](const Value& x, const Value& y) { return deferred(x.force() - y.force()); };
    auto twice = [](const Value& x) { return deferred(x.force() * 2); };
    // inRange excludes its upper bound, so the draws are 0 to 6, and 6 falls to the default case,
    // which deletes.
    switch (*rc::gen::inRange(0, 7)) {
      case 0:
        m = strict::insert(idKey(id), deferred(v), m);
        model[id] = v;
        break;
      case 1:
        m = moved ? strict::insertWith(minus, idKey(id), deferred(v), std::move(m))
                  : strict::insertWith(minus, idKey(id), deferred(v), m);
        // For an absent key, insertWith stores the new value as it is and never calls minus.
        model[id] = found == model.end() ? v : v - found->second;
        break;
      case 2:
        m = moved ? strict::adjust(twice, idKey(id), std::move(m)) : strict::adjust(twice, idKey(id), m);
        // adjust leaves the map unchanged for an absent key, so the model is left alone too.
        if (found != model.end()) found->second *= 2;
        break;
      case 3: {
        // Removes a present key with an even value, sets every other to v.
        auto f = [v](std::optional<Value> x) -> std::optional<Value> {
          // A present 4 is removed, while a present 3 or an absent key becomes v.
          if (x && x->force() % 2 == 0) return std::nullopt;
          return deferred(v);
        };
        m = moved ? strict::alter(f, idKey(id), std::move(m)) : strict::alter(f, idKey(id), m);
        if (found != model.end() && found->second % 2 == 0) {
          model.erase(found);
        } else {
          model[id] = v;
        }
        break;
      }
      case 4: {
        auto f = [](const Value& x) -> std::optional<Value> {
          // An odd value is dropped and an even one is incremented, so 4 becomes 5; an absent key
          // is not touched.
          if (x.force() % 2 != 0) return std::nullopt;
          return deferred(x.force() + 1);
        };
        m = moved ? strict::update(f, idKey(id), std::move(m)) : strict::update(f, idKey(id), m);
        if (found != model.end()) {
          if (found->second % 2 != 0) {
            model.erase(found);
          } else {
            found->second += 1;
          }
        }
        break;
      }
      case 5: {
        // The function ignores the lookup and always yields v, so this always inserts or replaces.
        // It runs on the persistent form only.
        auto f = [v](const auto&) { return basis::Identity<std::optional<Value>>{deferred(v)}; };
        m = strict::alterF(f, idKey(id), m).value;
        model[id] = v;
        break;
      }
      default:
        // Deleting an absent id leaves both the map and the model as they were.
        m = strict::delete_(idKey(id), m);
        model.erase(id);
        break;
    }
    // Checking after every step makes the first diverging step the one that fails.
    RC_ASSERT(holdsExactly(m, model));
    RC_ASSERT(allEvaluated(m));
  }
}

RC_GTEST_PROP(StrictModel, CombinationsOfTwoMapsAgreeWithTheModel, ()) {
  const auto [a, ma] = genStrictMap();
  const auto [b, mb] = genStrictMap();
  // x * 1000 + y records which map supplied the first argument; for example, 3 from a and 4 from b
  // give 3004.
  auto combine = [](const Value& x, const Value& y) { return deferred(x.force() * 1000 + y.force()); };
  // Starting from b's pairs, every key of a either adds its value or overwrites with the combined
  // value.
  Model united = mb;
  Model common;
  Model left;
  for (const auto& [id, v] : ma) {
    const auto it = mb.find(id);
    if (it == mb.end()) {
      united[id] = v;
      left[id] = v;
    } else {
      united[id] = v * 1000 + it->second;
      common[id] = v * 1000 + it->second;
      // A shared key survives the difference only when the two values sum to an even number, and
      // then holds the left value minus the right; 5 and 3 give 2, while 5 and 4 drop the key. A
      // key found only in a keeps its value.
      if ((v + it->second) % 2 == 0) left[id] = v - it->second;
    }
  }
  const Map u = strict::unionWith(combine, a, b);
  RC_ASSERT(holdsExactly(u, united));
  RC_ASSERT(allEvaluated(u));
  const Map i = strict::intersectionWith(combine, a, b);
  RC_ASSERT(holdsExactly(i, common));
  RC_ASSERT(allEvaluated(i));
  auto f = [](const Value& x, const Value& y) -> std::optional<Value> {
    if ((x.force() + y.force()) % 2 != 0) return std::nullopt;
    return deferred(x.force() - y.force());
  };
  const Map d = strict::differenceWith(f, a, b);
  RC_ASSERT(holdsExactly(d, left));
  RC_ASSERT(allEvaluated(d));
  Model doubled;
  Model evens;
  for (const auto& [id, v] : ma) {
    doubled[id] = 2 * v;
    // Odd values have no entry in evens, and even ones are halved, so 6 becomes 3.
    if (v % 2 == 0) evens[id] = v / 2;
  }
  const Map mapped = strict::map([](const Value& x) { return deferred(2 * x.force()); }, a);
  RC_ASSERT(holdsExactly(mapped, doubled));
  RC_ASSERT(allEvaluated(mapped));
  const Map halves = strict::mapMaybe(
      [](const Value& x) { return x.force() % 2 == 0 ? std::optional<Value>(deferred(x.force() / 2)) : std::nullopt; },
      a);
  RC_ASSERT(holdsExactly(halves, evens));
  RC_ASSERT(allEvaluated(halves));
  // The Identity functor makes traverseWithKey act as a keyed map, and .value unwraps the result.
  const Map traversed =
      strict::traverseWithKey([](const testing::Key&, const Value& x) { return basis::Identity<Value>{deferred(2 * x.force())}; }, a)
          .value;
  RC_ASSERT(holdsExactly(traversed, doubled));
  RC_ASSERT(allEvaluated(traversed));
}

}  // namespace
}  // namespace hashgrove
