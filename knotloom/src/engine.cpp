#include <atomic>
#include <cstddef>
#include <new>
#include <stdexcept>

#include <basis/sanitizer.hpp>

#include "knotloom/internal/engine.hpp"
#include "knotloom/internal/stack.hpp"

#ifdef BASIS_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace knotloom::internal {

constinit thread_local OpenWalk* openWalks = nullptr;

std::uint64_t newWalkId() noexcept {
  static std::atomic<std::uint64_t> last{0};
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

namespace {

// The blocks kept between walks, under a flag that is only ever tried: a
// thread that finds it taken allocates or frees instead of waiting, so a
// forked child whose parent was inside keeps none and still works.
constexpr std::size_t kKeptBlocks = 64;
std::atomic<bool> blocksBusy{false};
void* keptBlocks[kKeptBlocks];
std::size_t keptCount = 0;

}  // namespace

void* takeWalkBlock() noexcept {
  if (blocksBusy.exchange(true, std::memory_order_acquire)) return nullptr;
  void* block = keptCount == 0 ? nullptr : keptBlocks[--keptCount];
  blocksBusy.store(false, std::memory_order_release);
#ifdef BASIS_ASAN
  if (block != nullptr) ASAN_UNPOISON_MEMORY_REGION(block, kWalkBlockBytes);
#endif
  return block;
}

void giveWalkBlock(void* block) noexcept {
  if (!blocksBusy.exchange(true, std::memory_order_acquire)) {
    if (keptCount < kKeptBlocks) {
#ifdef BASIS_ASAN
      ASAN_POISON_MEMORY_REGION(block, kWalkBlockBytes);
#endif
      keptBlocks[keptCount++] = block;
      blocksBusy.store(false, std::memory_order_release);
      return;
    }
    blocksBusy.store(false, std::memory_order_release);
  }
  ::operator delete(block);
}

void throwUnwalkableLayer() {
  throw std::logic_error(
      "knotloom: the layer's fmap did not visit the same children in the same order on two calls "
      "over one layer; fold such a layer with an algebra over deferred children");
}

void throwChildReadLate() {
  throw std::logic_error(
      "knotloom: a folded child was read after its fold had returned; "
      "fold a layer whose fmap keeps its function with an algebra over deferred children");
}

}  // namespace knotloom::internal
