#include "basis/ref.hpp"

namespace basis::ref_detail {

thread_local constinit Drain drain __attribute__((tls_model("initial-exec"))) = {nullptr, false};

void dropOutermost(RefCounted* p, FreeFunction free) noexcept {
  Drain& d = drain;
  d.running = true;
  free(p);
  while (RefCounted* q = d.pending) {
    d.pending = q->nextDead_;
    const auto next = reinterpret_cast<FreeFunction>(q->refs_.load(std::memory_order_relaxed));
    next(q);
  }
  d.running = false;
}

}  // namespace basis::ref_detail
