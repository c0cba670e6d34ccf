#pragma once
// A stack in chunks: the walk stack of the folds. Growing it never moves
// what it holds and touches each new byte once, which matters for a walk a
// million levels deep. The first chunks are small and double in size up to
// a fixed one, so a walk that stays shallow (as the many nested walks of a
// layer with a lazy fmap do) takes little memory. The chunk holding the top
// is kept at hand, so pushing, popping and reading near the top (where a
// walk works) cost a compare and an add; reading further down works out the
// chunk.

#include <bit>
#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace knotloom::internal {

template <class T>
class ChunkedStack {
 public:
  ChunkedStack() = default;
  ChunkedStack(const ChunkedStack&) = delete;
  ChunkedStack& operator=(const ChunkedStack&) = delete;
  ~ChunkedStack() {
    truncate(0);
    for (T* chunk : chunks_) ::operator delete(chunk, std::align_val_t(alignof(T)));
  }

  std::size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  T& operator[](std::size_t i) noexcept {
    if (i >= base_) [[likely]] return begin_[i - base_];
    return at(i);
  }
  T& back() noexcept { return begin_[size_ - 1 - base_]; }

  template <class... Args>
  T& emplace_back(Args&&... args) {
    if (size_ == limit_) [[unlikely]] advance();
    T* slot = begin_ + (size_ - base_);
    ::new (static_cast<void*>(slot)) T(std::forward<Args>(args)...);
    ++size_;
    return *slot;
  }
  void pop_back() noexcept {
    --size_;
    begin_[size_ - base_].~T();
    if (size_ == base_ && chunk_ > 0) [[unlikely]] retreat();
  }
  // Drops the elements from position n on.
  void truncate(std::size_t n) noexcept {
    if constexpr (std::is_trivially_destructible_v<T>) {
      if (n >= size_) return;
      size_ = n;
      while (size_ <= base_ && chunk_ > 0) retreat();
    } else {
      while (size_ > n) pop_back();
    }
  }

 private:
  // Chunks of 16, 16, 32, ..., 512 elements, then of 1024: small enough to
  // come from the heap's arena, large enough that chunk changes are rare.
  static constexpr std::size_t kFirstShift = 4;
  static constexpr std::size_t kFirst = std::size_t{1} << kFirstShift;
  static constexpr std::size_t kShift = 10;
  static constexpr std::size_t kFull = std::size_t{1} << kShift;
  static constexpr std::size_t kMask = kFull - 1;
  // The number of chunks smaller than kFull, which together hold kFull.
  static constexpr std::size_t kSmallChunks = kShift - kFirstShift + 1;

  static constexpr std::size_t chunkSize(std::size_t k) noexcept {
    if (k >= kSmallChunks) return kFull;
    return k == 0 ? kFirst : kFirst << (k - 1);
  }
  // The position of chunk k's first element.
  static constexpr std::size_t chunkBase(std::size_t k) noexcept {
    if (k >= kSmallChunks) return (k - kSmallChunks + 1) << kShift;
    return k == 0 ? 0 : kFirst << (k - 1);
  }

  T& at(std::size_t i) noexcept {
    if (i >= kFull) return chunks_[kSmallChunks + (i >> kShift) - 1][i & kMask];
    const std::size_t k = std::bit_width(i >> kFirstShift);
    return chunks_[k][k == 0 ? i : i - (kFirst << (k - 1))];
  }

  // Makes the chunk after the current one current (allocating it the first
  // time), when the current one is full.
  void advance() {
    const std::size_t next = begin_ == nullptr ? 0 : chunk_ + 1;
    if (next == chunks_.size()) {
      // Room for the new chunk's pointer first (growing geometrically), so
      // that nothing can fail once the chunk is allocated.
      if (chunks_.size() == chunks_.capacity()) chunks_.reserve(2 * chunks_.size() + 1);
      chunks_.push_back(
          static_cast<T*>(::operator new(sizeof(T) * chunkSize(next), std::align_val_t(alignof(T)))));
    }
    select(next);
  }
  // Makes the chunk before the current one current, when the top has left
  // the current one.
  void retreat() noexcept { select(chunk_ - 1); }
  void select(std::size_t k) noexcept {
    chunk_ = k;
    begin_ = chunks_[k];
    base_ = chunkBase(k);
    limit_ = base_ + chunkSize(k);
  }

  std::vector<T*> chunks_;
  // The current chunk: the one holding the top element (the first one when
  // the stack is empty), its number, and the positions it spans.
  T* begin_ = nullptr;
  std::size_t chunk_ = 0;
  std::size_t base_ = 0;
  std::size_t limit_ = 0;
  std::size_t size_ = 0;
};

}  // namespace knotloom::internal
