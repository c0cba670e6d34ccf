/*
 * Gives each counted type a small index into a shared table of free functions, and frees an
 * outermost object in a loop rather than by recursion: a per-thread drain points at stack room and
 * a pending list, and dropOutermost keeps running what is left there until both are empty.
 */
#include "basis/ref.hpp"

#include <atomic>
#include <stdexcept>

namespace basis::ref_detail {

thread_local constinit Drain drain __attribute__((tls_model("initial-exec"))) = {nullptr, nullptr, nullptr};

constinit Atomic<FreeFunction> freeFunctions[kFreeRecords] = {};

namespace {
// The last index given out; index 0 stays empty.
constinit std::atomic<std::uint32_t> lastFreeRecord{0};
}  // namespace

std::uint16_t recordFree(FreeFunction free) {
  // Adding one after the fetch makes the first type's index 1.
  const std::uint32_t index = lastFreeRecord.fetch_add(1, std::memory_order_relaxed) + 1;
  if (index >= kFreeRecords) {
    lastFreeRecord.store(kFreeRecords, std::memory_order_relaxed);
    throw std::length_error("basis: more counted types than the free table holds");
  }
  freeFunctions[index].store(free, std::memory_order_release);
  return static_cast<std::uint16_t>(index);
}

void dropOutermost(RefCounted* p, FreeFunction free) noexcept {
  PendingFree room[kFreeRoom];
  Drain& d = drain;
  d.top = room;
  d.limit = room + kFreeRoom;
  free(p);
  for (;;) {
    if (PendingFree* top = d.top; top != room) {
      d.top = --top;
      top->free(top->object);
    } else if (RefCounted* q = d.pending) {
      d.pending = q->nextPending();
      freeFunctions[q->free_].load(std::memory_order_acquire)(q);
    } else {
      break;
    }
  }
  d.top = nullptr;
  d.limit = nullptr;
}

}  // namespace basis::ref_detail
