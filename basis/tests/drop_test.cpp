// Long chains of every kind basis builds (deferred cells, a lazy list, a
// chain of function maps whose closures hold the functions below) freed from
// every kind of holder, at exit and at thread end, in both orders of
// construction, and on a 64 KiB thread: each child ends normally and frees
// the chain to its bottom.

#include <gtest/gtest.h>

#include <any>
#include <cstdint>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "basis/functor.hpp"
#include "basis/lazy.hpp"
#include "basis/lazy_list.hpp"
#include "depth_check.hpp"
#include "drop_basis.hpp"
#include "drop_check.hpp"
#include "drop_suites.hpp"

namespace {

using basis::Lazy;
using drop_check::Holder;
using drop_check::Kind;
using drop_check::MarkerRef;
using Int = std::int64_t;

// A million links from every holder (a tenth under the sanitizers, whose
// allocations cost ten times more), and ten million on a 64 KiB thread: a
// chain of ten million takes about 5 s to build and free on the machine,
// so the holders' cases keep to a million.
constexpr Int kDropDepth = depth_check::kSanitized ? 100'000 : 1'000'000;
constexpr Int kLongDropDepth = depth_check::kSanitized ? 1'000'000 : 10'000'000;
constexpr unsigned kSeconds = 60;

const std::vector<Kind>& kinds() { return drop_check::basisKinds(); }

DROP_CHECK_SUITES(AChainIsFreedToItsBottom, kinds, kDropDepth, kLongDropDepth, kSeconds, "Cells", "LazyList", "Closures");

// A node whose destructor looks at a Ref the program keeps, the one being
// reset, while the reset frees the node and what it held.
struct ResetWatcher : basis::RefCounted {
  basis::Ref<ResetWatcher> child;
  ~ResetWatcher();
};
basis::Ref<ResetWatcher> watchedRoot;
std::vector<bool> rootSeenNull;  // a destructor's view of watchedRoot, in order
bool replaceRootAtLeaf = false;

ResetWatcher::~ResetWatcher() {
  rootSeenNull.push_back(watchedRoot == nullptr);
  if (replaceRootAtLeaf && !child) {
    replaceRootAtLeaf = false;
    watchedRoot = basis::makeRef<ResetWatcher>();
  }
}

TEST(DropRef, AResetRefIsNullBeforeAnyDestructorRuns) {
  watchedRoot = basis::makeRef<ResetWatcher>();
  watchedRoot->child = basis::makeRef<ResetWatcher>();
  rootSeenNull.clear();
  watchedRoot.reset();
  EXPECT_EQ(rootSeenNull, (std::vector<bool>{true, true}));

  // A destructor may give that Ref a new target, which it keeps.
  watchedRoot = basis::makeRef<ResetWatcher>();
  watchedRoot->child = basis::makeRef<ResetWatcher>();
  replaceRootAtLeaf = true;
  watchedRoot.reset();
  EXPECT_TRUE(watchedRoot);
  watchedRoot.reset();
}

// A counted base without a virtual destructor, and a type made from it whose
// destructor counts its runs and frees a payload.
struct PlainBase : basis::RefCounted {
  int id = 0;
};
struct MadeDerived : PlainBase {
  explicit MadeDerived(int* freed) : freed(freed) {}
  ~MadeDerived() { ++*freed; }
  int* freed;
  std::vector<int> payload = std::vector<int>(64, 7);
};
struct HoldsBase : basis::RefCounted {
  basis::Ref<PlainBase> held;
  basis::Ref<HoldsBase> next;
};

// However a Ref to the base is made, dropping the last reference frees the
// object as what it was made as: its own destructor runs once.
TEST(DropRef, ARefToABaseFreesTheObjectAsItWasMade) {
  using basis::Ref;
  struct Case {
    const char* name;
    void (*run)(int* freed);
  };
  const Case cases[] = {
      {"a copy of a Ref to the made type",
       [](int* freed) {
         Ref<MadeDerived> made = basis::makeRef<MadeDerived>(freed);
         Ref<PlainBase> base = made;
         made.reset();
       }},
      {"a Ref to the made type moved in",
       [](int* freed) { Ref<PlainBase> base(basis::makeRef<MadeDerived>(freed)); }},
      {"a Ref made from the new object",
       [](int* freed) { Ref<PlainBase> base(new MadeDerived(freed)); }},
      {"a Ref adopting the new object",
       [](int* freed) {
         auto* made = new MadeDerived(freed);
         made->retain();
         Ref<MadeDerived> first = Ref<MadeDerived>::adopt(made);
         Ref<PlainBase> base = std::move(first);
       }},
      {"held at the end of a chain freed in one drop",
       [](int* freed) {
         Ref<HoldsBase> chain;
         for (int i = 0; i < 1000; ++i) {
           Ref<HoldsBase> link = basis::makeRef<HoldsBase>();
           link->next = std::move(chain);
           chain = std::move(link);
         }
         Ref<HoldsBase> last = chain;
         while (last->next) last = last->next;
         last->held = Ref<PlainBase>(basis::makeRef<MadeDerived>(freed));
         last.reset();
       }},
  };
  for (const Case& c : cases) {
    int freed = 0;
    c.run(&freed);
    EXPECT_EQ(freed, 1) << c.name;
  }
}

// The header is 16 bytes and leaves a byte and a word to the object's type,
// which keep their values while the object is shared.
struct Tagged : basis::RefCounted {
  Tagged(std::uint8_t kind, std::uint64_t word) : RefCounted(kind, word) {}
  std::uint8_t kind() const { return headerByte(); }
  std::uint64_t word() const { return headerWord(); }
};
TEST(DropRef, TheHeaderKeepsItsTypesByteAndWord) {
  static_assert(sizeof(basis::RefCounted) == 16 && sizeof(Tagged) == 16);
  basis::Ref<Tagged> a = basis::makeRef<Tagged>(std::uint8_t{0xab}, ~std::uint64_t{0} - 5);
  basis::Ref<Tagged> b = a;
  EXPECT_EQ(a->useCount(), 2u);
  b.reset();
  EXPECT_TRUE(a.isUnique());
  EXPECT_EQ(a->kind(), 0xab);
  EXPECT_EQ(a->word(), ~std::uint64_t{0} - 5);
}

// A node whose free reads its header word: it says, as it is freed, the word
// it read and whether it waited past the drain's room (keeping the word in
// its count's bytes) or in it (the word where it was).
struct Fan;
struct FanFree {
  std::uint64_t word;
  bool kept;
};
std::vector<FanFree> fanFrees;
struct Fan final : basis::RefCounted {
  explicit Fan(std::uint64_t word) : RefCounted(0, word) {}
  std::vector<basis::Ref<Fan>> kids;
  void keepAtDeath() const noexcept { setKept(static_cast<std::uint32_t>(headerWord())); }
  static void destroy(Fan* f) noexcept {
    fanFrees.push_back({f->headerWord(), false});
    delete f;
  }
  static void destroyKept(Fan* f) noexcept {
    fanFrees.push_back({f->kept(), true});
    delete f;
  }
};

// More children than the room holds, dropped with their parent: the first
// 128 wait in the room and are freed last first, reading their word; the
// rest are chained through their word, keep it first, and are freed after
// the room empties, last first. A grandchild dropped while the chained ones
// are freed is freed in turn, and every node once.
TEST(DropRef, PastTheRoomObjectsAreChainedAndKeepWhatTheirFreeReads) {
  constexpr std::uint64_t kKids = 300;
  constexpr std::uint64_t kRoom = 128;
  fanFrees.clear();
  fanFrees.reserve(2 * kKids + 1);
  {
    auto root = basis::makeRef<Fan>(std::uint64_t{1} << 40);
    for (std::uint64_t i = 1; i <= kKids; ++i) {
      root->kids.push_back(basis::makeRef<Fan>(i));
      root->kids.back()->kids.push_back(basis::makeRef<Fan>(1000 + i));
    }
  }
  ASSERT_EQ(fanFrees.size(), 2 * kKids + 1);
  EXPECT_EQ(fanFrees[0].word, std::uint64_t{1} << 40);
  EXPECT_FALSE(fanFrees[0].kept);
  std::size_t at = 1;
  // The room: kids 128..1, each followed by its grandchild (in the room).
  for (std::uint64_t i = kRoom; i >= 1; --i, at += 2) {
    EXPECT_EQ(fanFrees[at].word, i) << at;
    EXPECT_FALSE(fanFrees[at].kept) << at;
    EXPECT_EQ(fanFrees[at + 1].word, 1000 + i) << at;
    EXPECT_FALSE(fanFrees[at + 1].kept) << at;
  }
  // The list: kids 300..129, kept, each followed by its grandchild.
  for (std::uint64_t i = kKids; i > kRoom; --i, at += 2) {
    EXPECT_EQ(fanFrees[at].word, i) << at;
    EXPECT_TRUE(fanFrees[at].kept) << at;
    EXPECT_EQ(fanFrees[at + 1].word, 1000 + i) << at;
    EXPECT_FALSE(fanFrees[at + 1].kept) << at;
  }
}

}  // namespace
