#pragma once
// BASIS_LIFETIMEBOUND marks a parameter whose bytes the result goes on
// referring to, so that clang warns where a temporary is lent to it and the
// result outlives the temporary. Empty where the attribute is unknown (GCC).

#if defined(__has_cpp_attribute)
#if __has_cpp_attribute(clang::lifetimebound)
#define BASIS_LIFETIMEBOUND [[clang::lifetimebound]]
#endif
#endif

#ifndef BASIS_LIFETIMEBOUND
#define BASIS_LIFETIMEBOUND
#endif
