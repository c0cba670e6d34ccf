// The strong guarantee of every single-key update when an allocation fails:
// with the n-th allocation of the update failing, for every n until it
// completes, std::bad_alloc leaves the map given with its pairs, a valid
// trie, and a map sharing its nodes unchanged (see guarantee_support.hpp),
// for keys and values whose copies are plain (int64 values) and for ones
// whose copies are user code. A program of its own, since it replaces malloc
// for the whole process (under the sanitizers, which keep their own
// allocator, it is skipped).

#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include "failing_malloc.hpp"

#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "guarantee_support.hpp"

namespace hashgrove::guarantee {
namespace {

using Plain = Subject<KeyOf<false>, std::int64_t>;
using Brittle = Subject<KeyOf<true>, Value>;

void failAt(long n) {
#ifdef FAILING_MALLOC
  failing = Failing::Once;
  allocationsLeft = n;
#else
  static_cast<void>(n);
#endif
}
void failNone() {
#ifdef FAILING_MALLOC
  allocationsLeft = -1;
#endif
}

template <class S>
std::string check(const Keys& ks, const Update& u, Form form) {
  if (onSet(u.op)) return S::template check<typename S::Set>(ks, u, form, failAt, failNone);
  return S::template check<typename S::Map>(ks, u, form, failAt, failNone);
}

// Every update of a key drawn against a map drawn, in every form, with the
// allocations failing.
template <class S>
void tryEveryForm() {
  auto [ks, u] = drawCase();
  for (int op = 0; op < kOps; ++op) {
    u.op = static_cast<Op>(op);
    for (Form form : kForms) {
      const std::string broken = check<S>(ks, u, form);
      if (!broken.empty()) RC_FAIL(broken);
    }
  }
}

#ifdef FAILING_MALLOC
RC_GTEST_PROP(UpdateAllocationFailure, LeavesAMapOfPlainPairsAsItWas, ()) { tryEveryForm<Plain>(); }
RC_GTEST_PROP(UpdateAllocationFailure, LeavesAMapOfCopiedPairsAsItWas, ()) { tryEveryForm<Brittle>(); }
#endif

// Removals from a two-key bucket of a moved map used to write the bucket's
// slot before the branch taking the lone pair was allocated.
// The set makes the unit it stores at the first insertion of the process.
// With that allocation failing, the insertion throws std::bad_alloc and the
// set stays empty (it ended the process once). ctest runs each suite in a
// process of its own, and this suite holds this test alone, so it meets the
// unit unmade; a forked child keeps a failure from taking the other tests
// down.
TEST(FirstSetInsertionAllocationFailure, ThrowsAndLeavesTheSetEmpty) {
#ifndef FAILING_MALLOC
  GTEST_SKIP() << "the sanitizers keep their own allocator";
#else
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    alarm(60);
    int code = 1;
    for (long n = 0; n < 8 && code != 0; ++n) {
      hashgrove::HashSet<std::int64_t> s;
      failAt(n);
      try {
        s = hashgrove::set::insert(std::int64_t{7}, s);
        failNone();
        code = hashgrove::set::member(std::int64_t{7}, s) ? 0 : 2;
      } catch (const std::bad_alloc&) {
        failNone();
        if (!hashgrove::set::null(s)) code = 3;
      }
    }
    _exit(code);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the child died of signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
#endif
}

TEST(UpdateAllocationFailure, ARemovalFromATwoKeyBucketLeavesAMovedMapAsItWas) {
#ifndef FAILING_MALLOC
  GTEST_SKIP() << "allocations cannot be made to fail under the sanitizers";
#endif
  // Keys 0 and 4 a bucket of the root beside the pairs 1 to 3.
  const Keys five{{hashOf(1, 0), hashOf(2, 0), hashOf(3, 0), hashOf(4, 0)}, {0, 4, 1, 2, 3}};
  // Keys 0 and 39 a bucket among 38 pairs, two levels deep.
  Keys forty;
  for (std::uint64_t i = 0; i < 39; ++i) forty.hashes.push_back(hashOf(i % 32, i / 32 + 1));
  for (std::int64_t id = 0; id < 40; ++id) forty.ids.push_back(id);
  for (const Keys& ks : {five, forty}) {
    for (Op op : {Op::Delete, Op::Update, Op::Alter, Op::StrictUpdate, Op::StrictAlter}) {
      const Update u{op, 0, 1, 2};
      for (Form form : kForms) {
        EXPECT_EQ(check<Plain>(ks, u, form), "");
        EXPECT_EQ(check<Brittle>(ks, u, form), "");
      }
    }
  }
}

}  // namespace
}  // namespace hashgrove::guarantee
