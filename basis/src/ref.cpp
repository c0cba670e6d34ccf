#include "basis/ref.hpp"

#include <stdexcept>

namespace basis::ref_detail {

thread_local constinit Drain drain __attribute__((tls_model("initial-exec"))) = {nullptr, false};

constinit std::atomic<FreeFunction> freeFunctions[kFreeRecords] = {};

namespace {
// The last index given out; index 0 stays empty.
constinit std::atomic<std::uint32_t> lastFreeRecord{0};
}  // namespace

std::uint16_t recordFree(FreeFunction free) {
  const std::uint32_t index = lastFreeRecord.fetch_add(1, std::memory_order_relaxed) + 1;
  if (index >= kFreeRecords) {
    lastFreeRecord.store(kFreeRecords, std::memory_order_relaxed);
    throw std::length_error("basis: more counted types than the free table holds");
  }
  freeFunctions[index].store(free, std::memory_order_release);
  return static_cast<std::uint16_t>(index);
}

namespace {
void freeByRecord(RefCounted* p, std::uint16_t record) noexcept {
  freeFunctions[record].load(std::memory_order_acquire)(p);
}
}  // namespace

void dropOutermost(RefCounted* p) noexcept {
  Drain& d = drain;
  d.running = true;
  freeByRecord(p, p->free_);
  while (RefCounted* q = d.pending) {
    d.pending = q->nextPending();
    freeByRecord(q, q->free_);
  }
  d.running = false;
}

}  // namespace basis::ref_detail
