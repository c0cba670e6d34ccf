#pragma once
// std::function, std::hash, std::equal_to and std::less, and basis::invoke
// (std::invoke's call of any callable, member pointers included), without
// the rest of <functional>, which in C++20 also brings the searchers and the
// unordered containers (about 19 MB of the compiler's memory for every file
// that includes it, g++ 12). With libstdc++ the parts that define these are
// included alone; with another library, <functional> itself.

#include <version>

#if defined(__GLIBCXX__) && __has_include(<bits/std_function.h>) && __has_include(<bits/stl_function.h>)
#include <bits/functional_hash.h>
#include <bits/invoke.h>
#include <bits/std_function.h>
#include <bits/stl_function.h>
#include <type_traits>
#include <utility>
#else
#include <functional>
#endif

namespace basis {
// f called with args as std::invoke calls it. Throws what the call throws.
template <class F, class... Args>
constexpr decltype(auto) invoke(F&& f, Args&&... args) noexcept(std::is_nothrow_invocable_v<F, Args...>) {
#if defined(__GLIBCXX__) && __has_include(<bits/std_function.h>) && __has_include(<bits/stl_function.h>)
  return std::__invoke(std::forward<F>(f), std::forward<Args>(args)...);
#else
  return std::invoke(std::forward<F>(f), std::forward<Args>(args)...);
#endif
}
}  // namespace basis
