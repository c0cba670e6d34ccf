// What a thread asks the C library to run when it ends: thread-local
// destructors, thread-specific values with destructors. The libraries keep
// nothing per thread that needs either, so a fresh thread that reads, builds
// texts and forces registers nothing. The calls are counted per thread by
// replacing them for the whole process, then forwarded.

#include <dlfcn.h>
#include <pthread.h>

#include <gtest/gtest.h>
#include <scriblet/scriblet.hpp>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "basis/lazy.hpp"
#include "basis/read.hpp"

namespace {
// Registrations the calling thread asked for.
constinit thread_local int registrations = 0;

// The C library's own function: looked up at the first call (a call may come
// before this file's globals are initialised).
template <class F>
F real(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}
}  // namespace

extern "C" int __pthread_key_create(pthread_key_t*, void (*)(void*)) noexcept;

// A C++ thread_local with a destructor registers it here at its first use.
extern "C" int __cxa_thread_atexit_impl(void (*destructor)(void*), void* object, void* dso) {
  ++registrations;
  using Real = int (*)(void (*)(void*), void*, void*);
  static const Real realThreadAtexit = real<Real>("__cxa_thread_atexit_impl");
  return realThreadAtexit(destructor, object, dso);
}
extern "C" int pthread_key_create(pthread_key_t* key, void (*destructor)(void*)) noexcept {
  if (destructor != nullptr) ++registrations;
  return __pthread_key_create(key, destructor);
}
// A value set under a key: its destructor runs when the thread ends.
extern "C" int pthread_setspecific(pthread_key_t key, const void* value) noexcept {
  if (value != nullptr) ++registrations;
  using Real = int (*)(pthread_key_t, const void*);
  static const Real realSetSpecific = real<Real>("pthread_setspecific");
  return realSetSpecific(key, value);
}

namespace {

// The registrations a fresh thread asks for while it runs `work`.
int registrationsOfAFreshThread(const std::function<void()>& work) {
  int counted = -1;
  std::thread t([&] {
    const int before = registrations;
    work();
    counted = registrations - before;
  });
  t.join();
  return counted;
}

TEST(Registration, AFreshThreadRegistersNothingToRunAtItsEnd) {
  struct Case {
    const char* name;
    std::function<void()> work;
  };
  const std::vector<Case> cases = {
      {"reads", [] {
         // "((" makes the reader index the input's bracket groups.
         const auto pairs = basis::read<std::vector<std::pair<std::int64_t, std::int64_t>>>("[((1),2),(3,4)]");
         ASSERT_TRUE(pairs.has_value());
         EXPECT_EQ(pairs->size(), 2u);
         EXPECT_EQ(basis::read<std::int64_t>(" ((-7))"), std::optional<std::int64_t>(-7));
       }},
      {"texts", [] {
         // Small texts made and dropped, and texts of every small size.
         for (int i = 0; i < 1000; ++i) {
           const scriblet::ShortText t = *scriblet::fromByteString(std::string(1 + i % 80, 'a'));
           EXPECT_EQ(scriblet::toLength(scriblet::take(3, t)), std::min(3, 1 + i % 80));
         }
       }},
      {"forces", [] {
         const auto x = basis::Lazy<int>::defer([] { return 6 * 7; });
         EXPECT_EQ(x.force(), 42);
       }},
  };
  for (const Case& c : cases) {
    registrationsOfAFreshThread(c.work);  // the process's first use made its constants
    EXPECT_EQ(registrationsOfAFreshThread(c.work), 0) << c.name;
  }
}

}  // namespace
