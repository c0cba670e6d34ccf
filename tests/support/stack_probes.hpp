#pragma once
// Probes of where work runs and how it ends: whether a frame lies on the
// thread's own stack, running at the very end of the stack's room, and an
// exception of another language.

#include <pthread.h>
#include <unwind.h>

#include <cstddef>
#include <cstdlib>

#include "basis/stack.hpp"

namespace stack_probes {

// Whether the calling frame lies on the calling thread's own stack.
inline bool onOwnStack() {
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return true;
  void* low = nullptr;
  std::size_t size = 0;
  pthread_attr_getstack(&attr, &low, &size);
  pthread_attr_destroy(&attr);
  auto* frame = static_cast<char*>(__builtin_frame_address(0));
  return frame >= static_cast<char*>(low) && frame < static_cast<char*>(low) + size;
}

// Recurses until the stack check finds no room, then runs f there.
template <class F>
void atStackEnd(F&& f) {
  if (basis::stack_detail::hasRoom()) {
    volatile char pad[512];
    pad[0] = 0;
    atStackEnd(f);
    pad[1] = pad[0];  // keeps the call from becoming a jump
  } else {
    f();
  }
}

// Raises an exception of another language (not a C++ exception's class);
// aborts when nothing handles it.
[[noreturn]] inline void raiseForeign() {
  auto* e = new _Unwind_Exception{};
  e->exception_class = 0x4241534953464f52;
  e->exception_cleanup = [](_Unwind_Reason_Code, _Unwind_Exception* x) { delete x; };
  _Unwind_RaiseException(e);
  std::abort();
}

}  // namespace stack_probes
