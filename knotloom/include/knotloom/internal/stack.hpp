#pragma once
// A stack in chunks: the walk stack of the folds. Growing it never moves
// what it holds and touches each new byte once, which matters for a walk a
// million levels deep. The first chunks are small and double in size up to
// a fixed one, so a walk that stays shallow (as the many nested walks of a
// layer with a lazy fmap do) takes little memory. The chunk holding the top
// is kept at hand, so pushing, popping and reading near the top (where a
// walk works) cost a compare and a pointer step; reading further down works
// out the chunk.

#include <bit>
#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace knotloom::internal {

// The size of a full chunk's block, and the blocks that walks share: up to
// 64 of them (4 MiB) stay with the process between walks, so a deep walk
// repeated takes its memory from them instead of growing the heap again and
// faulting its pages in (glibc gives the top of its heap back to the kernel
// once a walk frees its chunks). takeWalkBlock returns one, or null when
// none is kept (or another thread is taking or giving one at that moment);
// giveWalkBlock keeps the block or frees it. Neither waits or throws; a kept
// block is poisoned for AddressSanitizer.
inline constexpr std::size_t kWalkBlockBytes = std::size_t{64} << 10;
void* takeWalkBlock() noexcept;
void giveWalkBlock(void* block) noexcept;

template <class T>
class ChunkedStack {
 public:
  ChunkedStack() = default;
  ChunkedStack(const ChunkedStack&) = delete;
  ChunkedStack& operator=(const ChunkedStack&) = delete;
  ~ChunkedStack() {
    truncate(0);
    for (std::size_t k = 0; k < chunks_.size(); ++k) {
      if (k >= kSmallChunks && kBlocks) {
        giveWalkBlock(chunks_[k]);
      } else {
        ::operator delete(chunks_[k], std::align_val_t(alignof(T)));
      }
    }
  }

  std::size_t size() const noexcept { return base_ + static_cast<std::size_t>(top_ - start_); }
  bool empty() const noexcept { return top_ == start_ && base_ == 0; }
  T& operator[](std::size_t i) noexcept {
    if (i >= base_) [[likely]] return start_[i - base_];
    return at(i);
  }
  T& back() noexcept { return top_[-1]; }

  template <class... Args>
  T& emplace_back(Args&&... args) {
    if (top_ == end_) [[unlikely]] advance();
    T* slot = ::new (static_cast<void*>(top_)) T(std::forward<Args>(args)...);
    ++top_;
    return *slot;
  }
  void pop_back() noexcept {
    (--top_)->~T();
    if (top_ == start_ && base_ != 0) [[unlikely]] retreat();
  }
  // Drops the elements from position n on.
  void truncate(std::size_t n) noexcept {
    if constexpr (std::is_trivially_destructible_v<T>) {
      // Within the current chunk (or the first) the top just moves down.
      if (n > base_ || base_ == 0) [[likely]] {
        T* const at = start_ + (n - base_);
        if (at < top_) top_ = at;
        return;
      }
    }
    while (n < size()) pop_back();
  }

 private:
  // Chunks of 16, 16, 32, ... elements up to half a full one, then full
  // ones: a shared block of 64 KiB holds a full chunk (kFull elements, the
  // most that fit, rounded down to a power of two). Small enough to come
  // from the heap's arena, large enough that chunk changes are rare.
  static constexpr std::size_t kShift =
      sizeof(T) >= kWalkBlockBytes ? 0 : std::bit_width(kWalkBlockBytes / sizeof(T)) - 1;
  static constexpr std::size_t kFirstShift = kShift < 4 ? kShift : 4;
  static constexpr std::size_t kFirst = std::size_t{1} << kFirstShift;
  static constexpr std::size_t kFull = std::size_t{1} << kShift;
  static constexpr std::size_t kMask = kFull - 1;
  // The number of chunks smaller than kFull, which together hold kFull
  // (one chunk of kFull when kFull is kFirst).
  static constexpr std::size_t kSmallChunks = kShift - kFirstShift + 1;
  // Whether full chunks are shared blocks.
  static constexpr bool kBlocks =
      kFull * sizeof(T) <= kWalkBlockBytes && alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__;

  static constexpr std::size_t chunkSize(std::size_t k) noexcept {
    if (k >= kSmallChunks) return kFull;
    return k == 0 ? kFirst : kFirst << (k - 1);
  }
  // The position of chunk k's first element.
  static constexpr std::size_t chunkBase(std::size_t k) noexcept {
    if (k >= kSmallChunks) return (k - kSmallChunks + 1) << kShift;
    return k == 0 ? 0 : kFirst << (k - 1);
  }

  [[gnu::noinline]] T& at(std::size_t i) noexcept {
    if (i >= kFull) return chunks_[kSmallChunks + (i >> kShift) - 1][i & kMask];
    const std::size_t k = std::bit_width(i >> kFirstShift);
    return chunks_[k][k == 0 ? i : i - (kFirst << (k - 1))];
  }

  // Makes the chunk after the current one current (allocating it the first
  // time), when the current one is full.
  [[gnu::noinline]] void advance() {
    const std::size_t next = start_ == nullptr ? 0 : chunk_ + 1;
    if (next == chunks_.size()) {
      // Room for the new chunk's pointer first (growing geometrically), so
      // that nothing can fail once the chunk is allocated.
      if (chunks_.size() == chunks_.capacity()) chunks_.reserve(2 * chunks_.size() + 1);
      void* chunk = nullptr;
      if (next >= kSmallChunks && kBlocks) {
        chunk = takeWalkBlock();
        if (chunk == nullptr) chunk = ::operator new(kWalkBlockBytes);
      } else {
        chunk = ::operator new(sizeof(T) * chunkSize(next), std::align_val_t(alignof(T)));
      }
      chunks_.push_back(static_cast<T*>(chunk));
    }
    select(next);
    top_ = start_;
  }
  // Makes the chunk before the current one current, when the top has left
  // the current one.
  [[gnu::noinline]] void retreat() noexcept {
    select(chunk_ - 1);
    top_ = end_;
  }
  void select(std::size_t k) noexcept {
    chunk_ = k;
    start_ = chunks_[k];
    end_ = start_ + chunkSize(k);
    base_ = chunkBase(k);
  }

  std::vector<T*> chunks_;
  // The current chunk: the one holding the top element (the first one when
  // the stack is empty), with the top's place in it, its end, its number and
  // the position of its first element.
  T* top_ = nullptr;
  T* start_ = nullptr;
  T* end_ = nullptr;
  std::size_t chunk_ = 0;
  std::size_t base_ = 0;
};

}  // namespace knotloom::internal
