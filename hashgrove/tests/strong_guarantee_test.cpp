// The strong guarantee of every single-key update (insert, insertWith,
// delete_, adjust, alter, update, lazy and strict, the set's insert and
// delete_), persistent and moved: with the n-th call of a key's hash, its
// `==`, a key copy, a value copy or the caller's function throwing, for every
// n until the update completes, the map given keeps its pairs and stays a
// valid trie, a map sharing its nodes is unchanged, and the completed update
// gives what a std::unordered_map model gives. The keys' hashes collide on
// purpose (see guarantee_support.hpp); the failing allocations have a
// program of their own (probe_tests/update_alloc_failure_test.cpp).

#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "guarantee_support.hpp"

namespace hashgrove::guarantee {
namespace {

using Brittle = Subject<KeyOf<true>, Value>;

void armAt(Fault f, long n) {
  armedFault = f;
  callsLeft = n;
}
void disarm() { callsLeft = -1; }

std::string check(const Keys& ks, const Update& u, Form form, Fault f) {
  auto arm = [f](long n) { armAt(f, n); };
  if (onSet(u.op)) return Brittle::check<Brittle::Set>(ks, u, form, arm, disarm);
  return Brittle::check<Brittle::Map>(ks, u, form, arm, disarm);
}

// Every update of a key drawn against a map drawn, in every form, with the
// calls of kind f throwing.
void tryEveryForm(Fault f) {
  auto [ks, u] = drawCase();
  for (int op = 0; op < kOps; ++op) {
    u.op = static_cast<Op>(op);
    for (Form form : kForms) {
      const std::string broken = check(ks, u, form, f);
      if (!broken.empty()) RC_FAIL(broken);
    }
  }
}

RC_GTEST_PROP(StrongGuarantee, AThrowingHashLeavesTheMapGiven, ()) { tryEveryForm(Fault::Hash); }
RC_GTEST_PROP(StrongGuarantee, AThrowingEqualityLeavesTheMapGiven, ()) { tryEveryForm(Fault::Equality); }
RC_GTEST_PROP(StrongGuarantee, AThrowingKeyCopyLeavesTheMapGiven, ()) { tryEveryForm(Fault::KeyCopy); }
RC_GTEST_PROP(StrongGuarantee, AThrowingValueCopyLeavesTheMapGiven, ()) { tryEveryForm(Fault::ValueCopy); }
RC_GTEST_PROP(StrongGuarantee, AThrowingFunctionLeavesTheMapGiven, ()) { tryEveryForm(Fault::Compute); }

// Updates one after another in every form, a call of one kind throwing at
// a drawn number in some of them: a map that earlier updates edited in
// place (its blocks reshaped, pairs pushed down or taken out, buckets made
// and thinned) keeps its pairs when a later update throws, the maps kept
// along the way keep theirs, and each completed update gives the model's.
// The hashes part at the first two fragments or collide, so that branches
// hold pairs beside nodes and buckets.
RC_GTEST_PROP(StrongGuarantee, AThrowAmidEditsInPlaceLeavesEveryMapWhole, ()) {
  Keys ks;
  ks.hashes = *rc::gen::nonEmpty(rc::gen::container<std::vector<std::uint64_t>>(rc::gen::apply(
      [](int f0, int f1, bool top) { return hashOf(std::uint64_t(f0), std::uint64_t(f1), 0, top ? 8 : 0); },
      rc::gen::inRange(0, 8), rc::gen::inRange(0, 3), rc::gen::arbitrary<bool>())));
  // op (the map's updates), key, value, form, fault (5: none), call number
  const auto steps = *rc::gen::container<std::vector<std::tuple<int, int, int, int, int, int>>>(
      rc::gen::tuple(rc::gen::inRange(0, kOps - 2), rc::gen::inRange(0, 48), rc::gen::inRange(-20, 20),
                     rc::gen::inRange(0, 4), rc::gen::inRange(0, 6), rc::gen::inRange(0, 12)));
  using Map = Brittle::Map;
  Map m;
  Model model;
  std::vector<std::pair<Map, Pairs>> kept;
  for (const auto& [op, id, value, form, fault, n] : steps) {
    const Update u{static_cast<Op>(op), id, value, (id * 7 + 3) % 48};
    const Form f = kForms[form];
    std::optional<Map> sharer;
    if (f == Form::MovedSharing) sharer = hashgrove::lazy::delete_(Brittle::keyOf(ks, u.other), m);
    if (f == Form::MovedCopied) sharer = m;
    const Pairs sharerPairs = sharer ? Brittle::pairsOf(*sharer) : Pairs();
    std::optional<Map> result;
    if (fault < 5) armAt(static_cast<Fault>(fault), n);
    try {
      result = Brittle::run(ks, u, m, f != Form::Persistent);
    } catch (const Boom&) {
    }
    disarm();
    const std::string at = describe(ks, u, f) + ", call " + std::to_string(n) + " of kind " + std::to_string(fault);
    if (sharer) RC_ASSERT(Brittle::valid(*sharer) && Brittle::pairsOf(*sharer) == sharerPairs);
    for (const auto& [map, pairs] : kept) RC_ASSERT(Brittle::valid(map) && Brittle::pairsOf(map) == pairs);
    if (!result || f == Form::Persistent) {
      if (!Brittle::valid(m) || Brittle::pairsOf(m) != Brittle::sorted(model)) RC_FAIL(at + ": the map given changed");
    }
    if (result) {
      model = expected(model, u);
      if (!Brittle::valid(*result) || Brittle::pairsOf(*result) != Brittle::sorted(model)) RC_FAIL(at + ": wrong");
      m = std::move(*result);
    }
    if (id % 8 == 0) kept.emplace_back(m, Brittle::sorted(model));
  }
}

// Maps where an update used to write into the map it was given before a
// copy threw.
TEST(StrongGuarantee, AThrowingValueCopyInAMovedMapsBucketLeavesItWhole) {
  const std::uint64_t a = hashOf(1, 0), b = hashOf(2, 0);
  struct Case {
    const char* name;
    Keys keys;
    Update update;
  };
  const Case cases[] = {
      // Keys 1 and 3 a bucket of the root beside key 2: the removal lifts 3
      // into the root.
      {"delete_ from a two-key bucket beside a pair", {{a, b}, {1, 3, 2}}, {Op::Delete, 1, 0, 0}},
      {"alter to nothing in a two-key bucket beside a pair", {{a, b}, {1, 3, 2}}, {Op::Alter, 1, 1, 0}},
      {"strict update to nothing in a two-key bucket beside a pair", {{a, b}, {1, 3, 2}}, {Op::StrictUpdate, 1, 1, 0}},
      // Keys 0 and 7 a bucket of the root beside six pairs.
      {"strict update to nothing in a two-key bucket beside six pairs",
       {{a, b, hashOf(3, 0), hashOf(4, 0), hashOf(5, 0), hashOf(6, 0), hashOf(7, 0)}, {0, 1, 2, 3, 4, 5, 6, 7}},
       {Op::StrictUpdate, 0, 1, 0}},
      // Two buckets of four keys.
      {"strict update to nothing in a bucket of four", {{a, b}, {0, 1, 2, 3, 4, 5, 6, 7}}, {Op::StrictUpdate, 0, 1, 0}},
      {"update to nothing in a bucket of four", {{a, b}, {0, 1, 2, 3, 4, 5, 6, 7}}, {Op::Update, 0, 1, 0}},
  };
  for (const Case& c : cases) {
    for (Form form : kForms) {
      EXPECT_EQ(check(c.keys, c.update, form, Fault::ValueCopy), "") << c.name;
    }
  }
}

}  // namespace
}  // namespace hashgrove::guarantee
