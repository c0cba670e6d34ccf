#pragma once
// Every allocation of the process goes through the malloc below, which fails
// the n-th one of a thread when asked to (FAILING_MALLOC is then defined).
// Include it in one file of a program only: it replaces malloc for the whole
// process. The sanitizers keep their own allocator, so there it is absent.

#include <cerrno>
#include <cstddef>

#include "basis/sanitizer.hpp"

#if !defined(BASIS_ASAN) && !defined(BASIS_TSAN)
#define FAILING_MALLOC 1

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
}

namespace {

enum class Failing { Once, FromThenOn };

// The allocations this thread may still make before one fails; negative
// when none is to fail. Plain thread-locals of the program: reading them
// allocates nothing.
constinit thread_local long allocationsLeft = -1;
constinit thread_local Failing failing = Failing::Once;
constinit thread_local bool failedOne = false;

bool failsNow() noexcept {
  if (allocationsLeft < 0) return false;
  if (allocationsLeft > 0) {
    --allocationsLeft;
    return false;
  }
  if (failing == Failing::Once) allocationsLeft = -1;
  failedOne = true;
  errno = ENOMEM;
  return true;
}

}  // namespace

extern "C" void* malloc(std::size_t size) { return failsNow() ? nullptr : __libc_malloc(size); }
extern "C" void* calloc(std::size_t count, std::size_t size) {
  return failsNow() ? nullptr : __libc_calloc(count, size);
}
extern "C" void* realloc(void* p, std::size_t size) {
  return failsNow() ? nullptr : __libc_realloc(p, size);
}
#endif
