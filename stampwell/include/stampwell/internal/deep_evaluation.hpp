#pragma once
// Deep evaluation of a UUID: its two words are always evaluated, so there is
// nothing to do beyond having the value (a deferred UUID is forced by the
// Lazy it sits in).

#include "stampwell/internal/representation.hpp"

// Declared here so that the specialisation needs no more than the type;
// basis/nfdata.hpp holds the interface.
namespace basis {
template <class T>
struct NFData;
}  // namespace basis

template <>
struct basis::NFData<stampwell::UUID> {
  static void rnf(const stampwell::UUID&) noexcept {}
};
