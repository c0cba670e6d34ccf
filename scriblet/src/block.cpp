// The blocks behind texts: one allocation per text, counted in place, taken
// from and given back to the allocator directly. The library keeps no blocks
// of its own: the allocator's per-thread caches already serve the small
// blocks that texts make and drop at a high rate, and a cache here would
// have to be handed back when its thread ends.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "scriblet/internal/short_text.hpp"
#include "short_bytes.hpp"

namespace scriblet::detail {

constinit EmptyBlock emptyBlock{Block(Block::ImmortalTag{}, 0), {}};

Block* allocateBlock(std::size_t n) {
  if (n > SIZE_MAX - sizeof(Block)) throw std::bad_alloc();
  void* p = std::malloc(sizeof(Block) + n);
  if (!p) throw std::bad_alloc();
  return ::new (p) Block(n);
}

Block* shrinkBlock(Block* b, std::size_t n) noexcept {
  // A block of a few dozen bytes keeps its room: the allocator's size classes
  // would give little of it back. A larger one is shrunk in place: realloc to
  // a smaller size does not move on the allocators we target, and keeps the
  // block valid if it does.
  constexpr std::size_t kKeptRoom = 64;
  if (b->size() > kKeptRoom) {
    if (void* p = std::realloc(static_cast<void*>(b), sizeof(Block) + n)) b = static_cast<Block*>(p);
  }
  b->setSize(n);
  return b;
}

void freeBlock(Block* b) noexcept { std::free(b); }

void Block::destroy(Block* b) noexcept { freeBlock(b); }

ShortText copyBytes(const void* p, std::size_t n) {
  if (n == 0) return ShortText();
  Block* b = allocateBlock(n);
  const auto* from = static_cast<const unsigned char*>(p);
  if (n <= kShortBytes) {
    storeShort(b->bytes(), n, loadShort(from, n));
  } else {
    std::memcpy(b->bytes(), from, n);
  }
  return ShortText::adopt(b);
}

}  // namespace scriblet::detail
