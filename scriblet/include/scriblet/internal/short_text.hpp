#pragma once
// ShortText: an immutable text held as its well-formed UTF-8 bytes in one
// reference-counted block (count, size, bytes), reached through one pointer.
// There is no terminator, offset or cached code-point count.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include <basis/ref.hpp>

#include "scriblet/export.h"

namespace scriblet {

class ShortText;

namespace detail {

// The block of a text: basis's counted header, whose word holds the byte
// count, then the bytes in the same allocation. A block holds no counted
// object: basis frees it at once unless a free is running on the thread.
class Block : public basis::RefCounted {
 public:
  static constexpr bool kHoldsNoCounted = true;
  struct ImmortalTag {};
  // A fresh block of n bytes under one reference.
  explicit Block(std::size_t n) noexcept : RefCounted(0, n, 1) {}
  // A constant block of n bytes, never counted or freed.
  constexpr Block(ImmortalTag, std::size_t n) noexcept : RefCounted(Immortal{}, 0, n) {}

  std::size_t size() const noexcept { return headerWord(); }
  void setSize(std::size_t n) noexcept { setHeaderWord(n); }
  // Makes a fresh block no one else refers to a constant.
  void makeImmortal() noexcept { RefCounted::makeImmortal(); }
  unsigned char* bytes() noexcept { return reinterpret_cast<unsigned char*>(this + 1); }
  const unsigned char* bytes() const noexcept {
    return reinterpret_cast<const unsigned char*>(this + 1);
  }
  // Frees a block whose count reached zero (the free of a Ref<Block>).
  SCRIBLET_API static void destroy(Block* b) noexcept;
};
static_assert(sizeof(Block) == 16);

// A fresh block of n uninitialised bytes under one reference. Throws
// std::bad_alloc.
SCRIBLET_API Block* allocateBlock(std::size_t n);
// Shrinks a fresh block that no one else refers to to n bytes (n <= size).
SCRIBLET_API Block* shrinkBlock(Block* b, std::size_t n) noexcept;
SCRIBLET_API void freeBlock(Block* b) noexcept;

// The one shared empty block; constant data, never counted. A few zero
// bytes follow the header so that its (empty) byte range lies inside the
// object.
struct EmptyBlock {
  Block header;
  unsigned char bytes[16];
};
SCRIBLET_API extern EmptyBlock emptyBlock;
inline Block* emptyBlockHeader() noexcept { return &emptyBlock.header; }

}  // namespace detail

class ShortText {
 public:
  // The shared empty text. No allocation. A copy shares the block; the last
  // text frees it (basis::CountedHandle; a moved-from text is empty).
  ShortText() noexcept = default;

  // The UTF-8 bytes; valid while this text (or a copy) lives.
  const unsigned char* data() const noexcept { return block()->bytes(); }
  // The byte count.
  std::size_t size() const noexcept { return block()->size(); }
  // The bytes as a view.
  std::string_view bytes() const noexcept {
    return {reinterpret_cast<const char*>(block()->bytes()), block()->size()};
  }
  // True when both texts are the very same byte array.
  bool sameArray(const ShortText& o) const noexcept { return block() == o.block(); }

  // Adopts a fresh block whose reference the caller hands over.
  static ShortText adopt(detail::Block* b) noexcept { return ShortText(b); }

 private:
  // The policy of a text's handle: an empty text holds the shared empty
  // block; the last holder frees the block through basis (without a locked
  // decrement when its count is one: see basis::RefCounted::release).
  struct Policy {
    static constexpr bool kNullable = false;
    static detail::Block* empty() noexcept { return detail::emptyBlockHeader(); }
    static void release(detail::Block* b) noexcept {
      if (b->release()) basis::destroyCounted(b);
    }
  };
  explicit ShortText(detail::Block* b) noexcept : h_(b, basis::adoptRef) {}
  detail::Block* block() const noexcept { return h_.get(); }

  basis::CountedHandle<detail::Block, Policy> h_;
};

namespace detail {

// Fills a fresh array and freezes it into a text; the array never escapes
// before it is frozen. An empty result is the shared empty text.
class TextBuilder {
 public:
  explicit TextBuilder(std::size_t n) : b_(n == 0 ? nullptr : allocateBlock(n)) {}
  TextBuilder(const TextBuilder&) = delete;
  TextBuilder& operator=(const TextBuilder&) = delete;
  ~TextBuilder() {
    if (b_) freeBlock(b_);
  }
  unsigned char* data() noexcept { return b_ ? b_->bytes() : nullptr; }
  // Gives up the unused tail: the text keeps its first n bytes.
  void shrink(std::size_t n) noexcept {
    if (!b_ || n == b_->size()) return;
    if (n == 0) {
      freeBlock(std::exchange(b_, nullptr));
    } else {
      b_ = shrinkBlock(b_, n);
    }
  }
  ShortText freeze() noexcept {
    if (!b_) return ShortText();
    return ShortText::adopt(std::exchange(b_, nullptr));
  }

 private:
  Block* b_;
};

// A new text holding a copy of n bytes (the empty text for n = 0). O(n);
// throws std::bad_alloc.
SCRIBLET_API ShortText copyBytes(const void* p, std::size_t n);

}  // namespace detail

// Equality: byte equality; the same array is equal without comparing.
inline bool operator==(const ShortText& a, const ShortText& b) noexcept {
  const std::size_t n = a.size();
  if (n != b.size()) return false;
  if (n == 0 || a.sameArray(b)) return true;
  return std::memcmp(a.data(), b.data(), n) == 0;
}

// Ordering: the unsigned bytes lexicographically (for UTF-8, the code-point
// order); one memcmp at most, skipped for the same array.
inline std::strong_ordering operator<=>(const ShortText& a, const ShortText& b) noexcept {
  const std::size_t la = a.size();
  const std::size_t lb = b.size();
  const std::size_t m = la < lb ? la : lb;
  if (m != 0) {
    const int r = a.sameArray(b) ? 0 : std::memcmp(a.data(), b.data(), m);
    if (r != 0) return r < 0 ? std::strong_ordering::less : std::strong_ordering::greater;
  }
  return la <=> lb;
}

// Comparison with bytes (a std::string_view, a std::string or a string
// literal), as with the text holding exactly those bytes: equal when the
// bytes are, ordered by the unsigned bytes. Either side may come first. O(n).
inline bool operator==(const ShortText& a, std::string_view b) noexcept { return a.bytes() == b; }
inline std::strong_ordering operator<=>(const ShortText& a, std::string_view b) noexcept {
  return a.bytes().compare(b) <=> 0;
}

}  // namespace scriblet
