#pragma once
// Shared<T>: a reference-counted value. The lazy unzips link their levels
// through such values (each level's unread side holds the next level); a
// long chain of them is freed by basis's loop over counted objects
// (basis/ref.hpp), not by one stack frame per level.

#include <utility>

#include <basis/ref.hpp>

namespace juxtor::detail {

template <class T>
class Shared final : public basis::RefCounted {
 public:
  explicit Shared(const T& v) : value_(v) {}
  Shared(const Shared&) = delete;
  Shared& operator=(const Shared&) = delete;
  // The value. O(1), never throws.
  const T& get() const noexcept { return value_; }

 private:
  T value_;
};

// v in a new counted cell. One allocation; throws what copying v throws.
template <class T>
basis::Ref<Shared<T>> share(const T& v) {
  return basis::makeRef<Shared<T>>(v);
}

}  // namespace juxtor::detail
